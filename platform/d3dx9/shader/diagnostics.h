// Compiler messages in the form the HLSL compiler writes them:
//   file(line,col): error X3000: syntax error: unexpected token '}'
// Every message code the compiler front ends use is named here, once.
#pragma once

#include <string>
#include <vector>

namespace platform::d3dx9 {

enum class MessageCode : int {
  PreprocessorDirective = 1000,  // malformed or unknown directive, #error
  IncludeNotFound = 1507,
  IncludeTooDeep = 1508,
  MacroExpansion = 1510,  // runaway expansion, bad macro call
  Syntax = 3000,
  UndeclaredIdentifier = 3004,
  Redefinition = 3003,
  TypeMismatch = 3017,
  UnknownState = 3049,
  BadStateValue = 3050,
  UnsupportedTechnique = 3051,  // a file with only technique10 / technique11 blocks
  LaterApiSkipped = 4580,  // warning: a technique10 / technique11 / fxgroup block is skipped
  UnknownProfile = 3052,
  UnsupportedProfile = 3053,  // above 3.0
  AsmNotSupported = 3054,
  EntryPointNotFound = 3501,
  CompileArguments = 3502,
  HlslCompiler = 3500,  // anything the HLSL compiler reports beyond the above
  TooManyConstants = 4509,
  TooManySamplers = 4510,
  ProfileLimit = 4717,  // warning: more constant registers than the profile has
  InstructionLimit = 4550,  // warning: more instructions or temporaries than the profile allows
  InvalidSemantic = 4502,  // an input or output semantic the shader model does not have
  InputTooLarge = 1100,  // more than the compiler or the effect loader holds
  ArraySize = 3058,  // an array size that is not a positive integer constant
  Unsupported = 3055,  // effect pools and other parts this platform does not offer
  // The shader assembler
  AsmSyntax = 2000,
  AsmUnknownInstruction = 2001,
  AsmNotInModel = 2002,  // an instruction, register or modifier the shader model lacks
  AsmOperandCount = 2003,
  AsmBadRegister = 2004,
  AsmVersion = 2005,
};

struct SourcePoint {
  std::string file;
  int line = 1;
  int column = 1;
};

struct Message {
  SourcePoint at;
  bool error = true;
  MessageCode code = MessageCode::Syntax;
  std::string text;
};

class Messages {
 public:
  void Error(const SourcePoint& at, MessageCode code, std::string text);
  void Warning(const SourcePoint& at, MessageCode code, std::string text);
  bool HasErrors() const { return errors_ > 0; }
  bool HasError(MessageCode code) const;
  const std::vector<Message>& All() const { return messages_; }
  // One message per line, each ending in '\n'.
  std::string Text() const;
  void Append(const Messages& other);

 private:
  std::vector<Message> messages_;
  int errors_ = 0;
};

std::string FormatMessage(const Message& message);

}  // namespace platform::d3dx9
