// Full path names (GetFullPathNameA) and the mapping of platform paths to
// host paths.
#include "platform/win32/kernel/paths.h"


#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/win32/kernel/last_error.h"

namespace platform::win32::kernel {
namespace {

// Turns platform path names into two forms: a normalised full name for the caller, and a host path
// that can be opened. The full name is built from text alone, plus the current directory for
// relative names, and need not exist. The host path swaps the drive letter for a folder, turns
// backslashes round and, if nothing exists under that spelling, searches the directories for names
// that differ only in case. Both report failure through a bool and an error code.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDriveLetter(std::string_view path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// Splits on both separators, resolving "." and ".." on the way; ".." at the
// root stays at the root.
void AppendComponents(std::string_view path, std::vector<std::string_view>& components) {
  // The components are views into `path`, so its text must outlive the vector. The vector may
  // already hold a base directory, which ".." can then climb: "a\..\b" after "/home" leaves "home"
  // and "b". Empty components from doubled separators are dropped.
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view component = path.substr(start, end - start);
    if (component == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    start = end + 1;
  }
}

bool CurrentDirectory(std::string& directory) {
  std::error_code failure;
  const std::filesystem::path current = std::filesystem::current_path(failure);
  if (failure) return false;
  directory = current.string();
  return true;
}

// The folder that a drive letter stands for, from PLATFORM_DRIVE_X.
bool DriveFolder(char letter, std::string& folder) {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  char variable[] = "PLATFORM_DRIVE_X";
  // The last two bytes of the array are the placeholder X and the terminating null, so this index
  // replaces the X: letter d looks up PLATFORM_DRIVE_D.
  variable[sizeof variable - 2] = upper;
  if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
    folder = value;
    return true;
  }
  // Only C has a default, the host's root; another letter without a variable makes the lookup
  // fail.
  if (upper == 'C') {
    folder = "/";
    return true;
  }
  return false;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Follows `relative` below `base` one component at a time; where a component
// does not exist as written, takes the entry that differs only in case.
std::filesystem::path MatchIgnoringCase(const std::filesystem::path& base, const std::filesystem::path& relative) {
  std::filesystem::path current = base;
  std::error_code failure;
  for (const std::filesystem::path& component : relative) {
    std::filesystem::path candidate = current / component;
    if (!std::filesystem::exists(candidate, failure)) {
      const std::string wanted = component.string();
      // With the error code passed in, a directory that cannot be opened yields no entries instead
      // of throwing. The candidate then stays as written, so a missing name passes through
      // unchanged. If several entries match, the first one listed wins.
      for (const auto& entry : std::filesystem::directory_iterator(current, failure)) {
        if (EqualsIgnoringCase(entry.path().filename().string(), wanted)) {
          candidate = entry.path();
          break;
        }
      }
    }
    current = candidate;
  }
  return current;
}

}  // namespace

bool ResolveFullPath(std::string_view name, FullPath& result, DWORD& error) {
  if (name.empty()) {
    error = ERROR_INVALID_NAME;
    return false;
  }
  std::string root;
  char separator = '/';
  // Declared out here because `components` keeps views into it until the result is assembled.
  std::string base;
  std::vector<std::string_view> components;
  if (HasDriveLetter(name)) {
    // A drive-relative name ("C:file") has no current directory per drive
    // here; it counts from the drive's root.
    root.assign(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
    root += ':';
    separator = '\\';
    name.remove_prefix(2);
  } else if (!IsSeparator(name.front())) {
    if (!CurrentDirectory(base)) {
      error = ERROR_PATH_NOT_FOUND;
      return false;
    }
    AppendComponents(base, components);
  }
  const bool trailingSeparator = IsSeparator(name.back());
  AppendComponents(name, components);

  result.text = root;
  result.text += separator;
  result.filePart = std::string::npos;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) result.text += separator;
    // The offset is noted just before the last component is added. "c:\Games\..\data.txt" becomes
    // "C:\data.txt" with filePart 3.
    if (i + 1 == components.size()) result.filePart = result.text.size();
    result.text += components[i];
  }
  // A name ending in a separator denotes a directory and has no file part. With no components the
  // root's own separator is already there, so "C:\" does not gain a second one.
  if (trailingSeparator && !components.empty()) {
    result.text += separator;
    result.filePart = std::string::npos;
  }
  return true;
}

bool ToHostPath(std::string_view path, std::string& hostPath, DWORD& error) {
  std::string folder;
  if (HasDriveLetter(path)) {
    if (!DriveFolder(path[0], folder)) {
      error = ERROR_PATH_NOT_FOUND;
      return false;
    }
    path.remove_prefix(2);
  }
  std::string rest(path);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  // Leading separators go first, so the rest always counts from the drive's folder: with D
  // standing for /srv/d, "D:\Data\a.txt" becomes "/srv/d/Data/a.txt".
  if (!folder.empty()) {
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    if (folder.back() != '/') folder += '/';
    rest = folder + rest;
  }
  if (rest.empty()) {
    error = ERROR_PATH_NOT_FOUND;
    return false;
  }

  std::error_code failure;
  const std::filesystem::path written(rest);
  // The exact spelling wins, so the slower directory search runs only when it finds nothing.
  if (std::filesystem::exists(written, failure)) {
    hostPath = rest;
    return true;
  }
  const std::filesystem::path base = written.is_absolute() ? written.root_path() : std::filesystem::path(".");
  std::filesystem::path matched = MatchIgnoringCase(base, written.relative_path());
  // A relative path was searched from ".", and that prefix is taken off again. Success does not
  // mean that the file exists; opening it reports that.
  hostPath = written.is_absolute() ? matched.string() : matched.lexically_relative(".").string();
  if (hostPath.empty()) hostPath = rest;
  return true;
}

}  // namespace platform::win32::kernel

DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart) {
  using platform::win32::kernel::FailWith;
  using platform::win32::kernel::FullPath;
  if (lpFileName == nullptr || (lpBuffer == nullptr && nBufferLength != 0)) {
    return FailWith<DWORD>(ERROR_INVALID_PARAMETER, 0);
  }
  FullPath full;
  DWORD error = ERROR_SUCCESS;
  if (!platform::win32::kernel::ResolveFullPath(lpFileName, full, error)) return FailWith<DWORD>(error, 0);
  const std::size_t length = full.text.size();
  if (length >= 0xFFFFFFFFu) return FailWith<DWORD>(ERROR_FILENAME_EXCED_RANGE, 0);
  // A short buffer is left untouched and the result counts the terminating null, while success
  // returns the length without it. "C:\data.txt" has 11 characters: a buffer of 11 returns 12, a
  // buffer of 12 is filled and returns 11. A null buffer has size 0 and always leaves here, before
  // the copy.
  if (length + 1 > nBufferLength) return static_cast<DWORD>(length + 1);
  std::memcpy(lpBuffer, full.text.c_str(), length + 1);
  if (lpFilePart != nullptr) {
    *lpFilePart = full.filePart == std::string::npos ? nullptr : lpBuffer + full.filePart;
  }
  return static_cast<DWORD>(length);
}
