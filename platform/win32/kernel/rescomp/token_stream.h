// Tokens of a resource script, after the preprocessor: comments removed,
// #include files read in place, #define'd names replaced by their bodies and
// #if/#ifdef/#ifndef/#else/#endif applied.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/kernel/rescomp/compile.h"
#include "platform/win32/kernel/rescomp/failure.h"

namespace platform::win32::rescomp {

enum class TokenKind { End, Identifier, Number, String, Punctuation };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;         // identifier, string contents (escapes applied) or the punctuation character
  std::int64_t number = 0;  // TokenKind::Number
  SourcePosition at;
};

class TokenStream {
 public:
  TokenStream(const CompileOptions& options, std::vector<std::string>& dependencies);

  // Starts with the script itself.
  void Open(const std::string& name, std::string text);

  const Token& Peek();
  Token Next();
  // The position of the next token, for messages.
  SourcePosition Position();

 private:
  struct Source {
    const std::string* name;
    std::string folder;
    std::string text;
    std::size_t offset = 0;
    int line = 1;
    bool atLineStart = true;
  };
  struct Condition {
    bool active;        // this branch is being read
    bool taken;         // some branch of this #if was active
    bool parentActive;  // the enclosing text was being read
  };

  bool ReadRawToken(Token& token);  // false at the end of every source
  void ReadDirective(Source& source);
  void Include(const std::string& name, bool angled, const SourcePosition& at);
  std::int64_t EvaluateCondition(const std::string& expression, const SourcePosition& at);
  bool Active() const;
  void Fill();
  void Expand(const Token& token);
  // Counts tokens that macros produce; fails once the script's total passes
  // the limit, so that macros doubling each other cannot exhaust memory.
  void SpendExpansion(std::size_t tokens, const SourcePosition& at);

  // Far above what any resource script needs (each use of a name costs the
  // length of its body).
  static constexpr std::size_t kMaxExpandedTokens = 1u << 20;

  const CompileOptions& options_;
  std::vector<std::string>& dependencies_;
  std::list<std::string> names_;  // stable storage for SourcePosition::file
  std::vector<Source> sources_;   // include stack, innermost last
  std::vector<Condition> conditions_;
  std::map<std::string, std::vector<Token>> macros_;
  std::deque<Token> pending_;  // expanded tokens waiting to be read
  std::size_t expandedTokens_ = 0;
  Token end_;
};

}  // namespace platform::win32::rescomp
