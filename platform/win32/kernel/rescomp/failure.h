// How the compiler's stages stop at the first error: they throw a
// CompileFailure, which the entry points in compile.cpp turn into a
// CompileError. Nothing outside the compiler sees it.
#pragma once

#include <string>

#include "platform/win32/kernel/rescomp/compile.h"

namespace platform::win32::rescomp {

struct SourcePosition {
  const std::string* file = nullptr;  // owned by the token stream, lives as long as it
  int line = 0;
};

struct CompileFailure {
  CompileError error;
};

[[noreturn]] inline void Fail(const SourcePosition& at, const std::string& message) {
  throw CompileFailure{CompileError{at.file != nullptr ? *at.file : std::string(), at.line, message}};
}

}  // namespace platform::win32::rescomp
