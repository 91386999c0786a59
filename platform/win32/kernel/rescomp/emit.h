// Writes a compiled ResourceModule as C++ that builds the same module and
// registers it during static initialisation.
#pragma once

#include <ostream>

#include "platform/win32/resource_types.h"

namespace platform::win32::rescomp {

void EmitModule(const res::ResourceModule& module, std::ostream& out);

}  // namespace platform::win32::rescomp
