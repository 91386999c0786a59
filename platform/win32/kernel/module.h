// The program's module handle.
//
// The process has one module, the program itself; its compiled resources are
// every ResourceModule registered at start-up. A null HINSTANCE means the
// same module, as on the platform.
#pragma once

#include <windows.h>

namespace platform::win32::kernel {

HINSTANCE ProgramModule();

// True for NULL and for the program's handle: the modules whose resources
// the lookups in resource_types.h search.
bool IsProgramModule(HINSTANCE module);

}  // namespace platform::win32::kernel
