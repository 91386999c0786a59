// The resource compiler's entry points: a resource script in, a filled
// ResourceModule (and the files it read) out.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/resource_types.h"

namespace platform::win32::rescomp {

// A malformed script: where, and what is wrong. Text() gives "file:line: message".
struct CompileError {
  std::string file;
  int line = 0;
  std::string message;
  std::string Text() const;
};

// Reads a file the script names (#include, ICON). False when it cannot.
using FileReader = std::function<bool(const std::string& path, std::string& contents)>;

struct CompileOptions {
  std::vector<std::string> includeDirectories;  // searched after the including file's folder
  FileReader readFile;                          // default: the host file system
};

struct CompileResult {
  res::ResourceModule module;
  std::vector<std::string> dependencies;  // every file read, the script first
};

bool CompileScriptFile(const std::string& path, const CompileOptions& options, CompileResult& result,
                       CompileError& error);
bool CompileScriptText(const std::string& name, std::string_view text, const CompileOptions& options,
                       CompileResult& result, CompileError& error);

}  // namespace platform::win32::rescomp
