// File handles: open an existing file for reading, read it, close it.
//
// Handles are numbers from a table, never reused, so a stale or made-up
// handle is recognised and refused with ERROR_INVALID_HANDLE.
#include <windows.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/paths.h"

namespace {

using platform::win32::kernel::FailWith;

// Gives callers read-only access to existing files by mapping handle numbers to host descriptors
// in one process-wide table. Opening resolves the path, opens the file and checks it, and only
// then enters it in the table; reading and sizing look the descriptor up first; closing takes the
// entry out before the descriptor is closed. Host errno values go through one translation, so
// callers see the platform's error codes.
struct FileTable {
  std::mutex lock;
  std::map<std::uintptr_t, int> descriptors;  // handle value -> host descriptor
  std::uintptr_t nextHandle = 0x1000;
};

FileTable& Files() {
  static FileTable table;
  return table;
}

// An errno that is not listed, such as EIO, becomes ERROR_INVALID_FUNCTION, so a failed call never
// reports ERROR_SUCCESS.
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

// Looks a handle up; -1 when the table does not hold it.
int DescriptorOf(HANDLE handle) {
  FileTable& table = Files();
  std::lock_guard<std::mutex> guard(table.lock);
  const auto found = table.descriptors.find(reinterpret_cast<std::uintptr_t>(handle));
  return found == table.descriptors.end() ? -1 : found->second;
}

}  // namespace

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  if (lpFileName == nullptr || *lpFileName == '\0') return FailWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  if (dwCreationDisposition != OPEN_EXISTING) return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  // Nothing on this platform writes files through the kernel.
  if ((dwDesiredAccess & GENERIC_WRITE) != 0) return FailWith(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);

  std::string hostPath;
  DWORD error = ERROR_SUCCESS;
  if (!platform::win32::kernel::ToHostPath(lpFileName, hostPath, error)) {
    return FailWith(error, INVALID_HANDLE_VALUE);
  }
  // O_NONBLOCK so that a named pipe does not wait for a writer before the
  // check below refuses it.
  const int descriptor = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return FailWith(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
  // As on the platform, a directory is not a file that can be opened; nor
  // is a host device or pipe, which no file name of the platform names
  // (and whose reads never end or wait).
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(descriptor);
    return FailWith(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  }

  FileTable& table = Files();
  std::lock_guard<std::mutex> guard(table.lock);
  const std::uintptr_t handle = table.nextHandle;
  table.nextHandle += 4;
  table.descriptors.emplace(handle, descriptor);
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HANDLE>(handle);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  // Cleared before any check, so every failure below leaves the caller a count of 0, even when
  // some bytes had already reached the buffer.
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
  const int descriptor = DescriptorOf(hFile);
  if (descriptor < 0) return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  if (lpOverlapped != nullptr || (lpBuffer == nullptr && nNumberOfBytesToRead != 0)) {
    return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  }
  DWORD total = 0;
  auto* bytes = static_cast<unsigned char*>(lpBuffer);
  // The host may return fewer bytes than asked, so the loop goes on until the request is filled or
  // the file ends. Asking for 100 bytes with 30 left gives a count of 30, then 0, and the call
  // succeeds with 30.
  while (total < nNumberOfBytesToRead) {
    const ssize_t count = ::read(descriptor, bytes + total, nNumberOfBytesToRead - total);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return FailWith<BOOL>(ErrorFromErrno(errno), FALSE);
    if (count == 0) break;  // end of file: success with fewer bytes
    total += static_cast<DWORD>(count);
  }
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = total;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  const int descriptor = DescriptorOf(hFile);
  if (descriptor < 0) return FailWith(ERROR_INVALID_HANDLE, INVALID_FILE_SIZE);
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return FailWith(ErrorFromErrno(errno), INVALID_FILE_SIZE);
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (lpFileSizeHigh != nullptr) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  // A low half of 0xFFFFFFFF equals INVALID_FILE_SIZE, so the cleared error is what tells such a
  // size from a failure. A 5 GiB file gives high 1 and low 0x40000000.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
  FileTable& table = Files();
  int descriptor = -1;
  {
    std::lock_guard<std::mutex> guard(table.lock);
    const auto found = table.descriptors.find(reinterpret_cast<std::uintptr_t>(hObject));
    if (found == table.descriptors.end()) return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    descriptor = found->second;
    // Erased under the lock, so of two threads closing the same handle only one gets the
    // descriptor; the other gets ERROR_INVALID_HANDLE. A second close could otherwise hit an
    // unrelated file that had received the same descriptor number.
    table.descriptors.erase(found);
  }
  ::close(descriptor);
  return TRUE;
}
