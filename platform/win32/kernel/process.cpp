// Per-thread last error, debug output and the program's module handle.
#include <windows.h>

#include <cstdio>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

// The module handle only has to be unique and non-null; the address of a
// private object is both.
HINSTANCE__ programModule{};

constexpr DWORD kErrorModNotFound = 126;

}  // namespace

namespace platform::win32::kernel {

HINSTANCE ProgramModule() { return &programModule; }

bool IsProgramModule(HINSTANCE module) { return module == nullptr || module == &programModule; }

}  // namespace platform::win32::kernel

DWORD WINAPI GetLastError(void) { return lastError; }

void WINAPI SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

// There is no debugger to listen; standard error is where a developer on
// this platform looks.
void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
  if (lpOutputString == nullptr) return;
  std::fputs(lpOutputString, stderr);
  std::fflush(stderr);
}

// The process holds no modules besides the program: every name is unknown.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (lpModuleName == nullptr) return platform::win32::kernel::ProgramModule();
  return platform::win32::kernel::FailWith<HMODULE>(kErrorModNotFound, nullptr);
}
