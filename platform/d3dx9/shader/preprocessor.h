// The C preprocessor of HLSL and effect files: #define (object and
// function-like, # and ##), #undef, #include, #if/#ifdef/#ifndef/#elif/
// #else/#endif, #error, #line, #pragma (dropped).
//
// Macros expand as in C: a macro's replacement is rescanned together with
// the text after it, each token remembers the macros it came out of (and
// is not expanded by them again), arguments are expanded before they are
// substituted except next to # and ##, and a call's arguments may run over
// several lines.
//
// The output has no directives left and comes with a source map: every
// byte says which file, line and column it stands for, so that later
// stages (the effect parser, glslang) report the positions of the text as
// written. Text a macro wrote stands where the macro was used.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/d3dx9/shader/diagnostics.h"
#include "platform/d3dx9/shader/source_map.h"

namespace platform::d3dx9 {

struct IncludeRequest {
  std::string name;        // as written between the quotes or brackets
  bool system = false;     // <name>
  std::string parentFile;  // the including file, as named in messages
  std::string_view parentText;
};

// Fills `text` and `file` (the name messages use for it); false when the
// file cannot be had.
using IncludeReader = std::function<bool(const IncludeRequest& request, std::string& text, std::string& file)>;

struct PreprocessOptions {
  std::vector<std::pair<std::string, std::string>> macros;  // NAME -> definition
  IncludeReader include;                                    // none: #include fails
  size_t maxOutputBytes = 64u << 20;  // also the largest source it reads
  int maxIncludeDepth = 32;
};

struct Preprocessed {
  std::string text;
  SourceMap map;  // of `text`
};

// Preprocesses `text` (named `file` in messages). Errors go to `messages`;
// the output is meaningful only without errors.
Preprocessed Preprocess(std::string_view text, const std::string& file, const PreprocessOptions& options,
                       Messages& messages);

}  // namespace platform::d3dx9
