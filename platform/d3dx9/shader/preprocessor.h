// The C preprocessor of HLSL and effect files: #define (object and
// function-like, # and ##), #undef, #include, #if/#ifdef/#ifndef/#elif/
// #else/#endif, #error, #line, #pragma (dropped).
//
// The output keeps every source line on its own line and every column of a
// line that needed no macro expansion, comments become spaces, and
// `#line N "file"` markers say where each stretch of text came from, so
// that later stages (the effect parser, glslang) report the positions of
// the original files.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/d3dx9/shader/diagnostics.h"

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
  size_t maxOutputBytes = 64u << 20;
  int maxIncludeDepth = 32;
};

// Preprocesses `text` (named `file` in messages). Errors go to `messages`;
// the output is meaningful only without errors.
std::string Preprocess(std::string_view text, const std::string& file, const PreprocessOptions& options,
                       Messages& messages);

}  // namespace platform::d3dx9
