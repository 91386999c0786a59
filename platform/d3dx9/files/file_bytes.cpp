/*
 * Loads a file into a byte vector through the Win32 calls, and writes one out through C stdio,
 * reporting failures as HRESULTs. The two functions share no state.
 */
#include "platform/d3dx9/files/file_bytes.h"

#include <windows.h>

#include <cstdio>
#include <new>
#include <string>

namespace platform::d3dx9 {

// The vector is emptied at the start and again on failure, so no old or partial data is left with
// an error. An empty file succeeds with no bytes.
HRESULT ReadWholeFile(const char* path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (path == nullptr) return D3DERR_INVALIDCALL;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  HRESULT result = D3D_OK;
  // 0xFFFFFFFF can also be the low half of a real size, so the last error decides whether the call
  // failed.
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
    result = HRESULT_FROM_WIN32(GetLastError());
  } else if (high != 0 || low > 0x7FFFFFFF) {
    result = E_OUTOFMEMORY;  // larger than any buffer this library makes
  } else {
    try {
      bytes.resize(low);
      DWORD read = 0;
      // A short read counts as a failure, with E_FAIL when there is no error code to pass on.
      if (low > 0 && (!ReadFile(file, bytes.data(), low, &read, nullptr) || read != low))
        result = GetLastError() ? HRESULT_FROM_WIN32(GetLastError()) : E_FAIL;
    } catch (const std::bad_alloc&) {
      result = E_OUTOFMEMORY;
    }
  }
  // Reached after a caught allocation failure as well, so the handle is closed on that path too.
  CloseHandle(file);
  if (FAILED(result)) bytes.clear();
  return result;
}

HRESULT WriteWholeFile(const char* path, const std::vector<std::uint8_t>& bytes) {
  if (path == nullptr || *path == '\0') return D3DERR_INVALIDCALL;
  // The platform's file functions do not write; host paths take '/'.
  std::string host(path);
  for (char& c : host)
    if (c == '\\') c = '/';
  std::FILE* file = std::fopen(host.c_str(), "wb");
  if (file == nullptr) return E_FAIL;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered data may reach the disk only on closing, so a failed close also fails the write. The
  // file is closed even when fwrite fell short.
  const bool closed = std::fclose(file) == 0;
  return written && closed ? D3D_OK : E_FAIL;
}

}  // namespace platform::d3dx9
