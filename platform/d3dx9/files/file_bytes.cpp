#include "platform/d3dx9/files/file_bytes.h"

#include <windows.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

namespace platform::d3dx9 {
namespace {

DWORD ErrorFromErrno(int number) {
  switch (number) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_FUNCTION;
  }
}

}  // namespace

HRESULT ReadWholeFile(const char* path, std::vector<std::uint8_t>& bytes, std::size_t maxBytes) {
  bytes.clear();
  if (path == nullptr) return D3DERR_INVALIDCALL;
  // The platform's CreateFileA opens only regular files, without waiting on
  // a pipe.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  HRESULT result = D3D_OK;
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
    result = HRESULT_FROM_WIN32(GetLastError());
  } else if (high != 0 || low > maxBytes) {
    result = E_OUTOFMEMORY;  // larger than any file of its kind this library reads
  } else {
    try {
      bytes.resize(low);
      DWORD read = 0;
      if (low > 0 && (!ReadFile(file, bytes.data(), low, &read, nullptr) || read != low))
        result = GetLastError() ? HRESULT_FROM_WIN32(GetLastError()) : E_FAIL;
    } catch (const std::bad_alloc&) {
      result = E_OUTOFMEMORY;
    }
  }
  CloseHandle(file);
  if (FAILED(result)) bytes.clear();
  return result;
}

HRESULT ReadHostFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t maxBytes) {
  bytes.clear();
  // O_NONBLOCK: opening a named pipe must not wait for a writer before the
  // check below refuses it.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return HRESULT_FROM_WIN32(ErrorFromErrno(errno));
  HRESULT result = D3D_OK;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    result = HRESULT_FROM_WIN32(ErrorFromErrno(errno));
  } else if (!S_ISREG(status.st_mode)) {
    result = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  } else if (static_cast<std::uint64_t>(status.st_size) > maxBytes) {
    result = E_OUTOFMEMORY;
  } else {
    try {
      // What fstat gave, and no more: a file that grows while it is read
      // cannot push the read past the cap.
      bytes.resize(static_cast<std::size_t>(status.st_size));
      std::size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t count = ::read(descriptor, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
          result = HRESULT_FROM_WIN32(ErrorFromErrno(errno));
          break;
        }
        if (count == 0) break;  // it shrank: what is there
        done += static_cast<std::size_t>(count);
      }
      bytes.resize(done);
    } catch (const std::bad_alloc&) {
      result = E_OUTOFMEMORY;
    }
  }
  ::close(descriptor);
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
