// The report fxcheck prints for a compiled effect.
#pragma once

#include <string>

#include "platform/d3dx9/effect/fx_compile.h"

namespace fxcheck {

struct ReportOptions {
  bool spirv = false;  // disassemble each shader's SPIR-V as well
};

std::string Report(const platform::d3dx9::fx::CompiledEffect& effect, const ReportOptions& options);

}  // namespace fxcheck
