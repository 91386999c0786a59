// DXTraceA: "file(line): message: hr=0x80004005" on the debugger output.
#include <dxerr.h>

#include <cstdio>

// Output beyond 511 characters is cut off, final newline included. The last argument is ignored,
// and `hr` comes back unchanged so a caller can return the call's result.
HRESULT WINAPI DXTraceA(const char* strFile, DWORD dwLine, HRESULT hr, const char* strMsg, BOOL) {
  char line[512];
  std::snprintf(line, sizeof line, "%s(%lu): %s: hr=0x%08lX\n", strFile != nullptr ? strFile : "?",
                static_cast<unsigned long>(dwLine), strMsg != nullptr ? strMsg : "",
                static_cast<unsigned long>(static_cast<DWORD>(hr)));
  OutputDebugStringA(line);
  return hr;
}
