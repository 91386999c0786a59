// Windows path rules on a POSIX file system.
//
// Platform paths take `\` and `/` alike as separators. A path that starts with
// a drive letter stays a drive path ("C:\Samples\Media") and is mapped to a
// host folder only when a file is opened: the environment variable
// PLATFORM_DRIVE_X names the folder of drive X, and drive C defaults to "/".
// Every other path is a host path, resolved against the host's current
// directory. Opening tolerates differences of letter case, since names in
// programs and data files were written for a case-insensitive file system.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::win32::kernel {

struct FullPath {
  std::string text;
  // Offset of the last component in `text`; npos when the path ends in a
  // separator or is a root.
  std::size_t filePart = std::string::npos;
};

// Canonical absolute form: "." and ".." resolved, separators unified (`\` for
// drive paths, `/` for host paths), a trailing separator kept. False with a
// Win32 error code for an empty name or an unreadable current directory.
bool ResolveFullPath(std::string_view name, FullPath& result, DWORD& error);

// The host file-system path that a platform path designates. False with
// ERROR_PATH_NOT_FOUND for a drive that no setting maps.
bool ToHostPath(std::string_view path, std::string& hostPath, DWORD& error);

}  // namespace platform::win32::kernel
