// The registry file: the platform's export syntax, read only.
//
//   Windows Registry Editor Version 5.00        (optional header)
//   ; comment
//   [HKEY_LOCAL_MACHINE\Software\Microsoft\DirectX SDK]
//   "DX9SDK Samples Path"="C:\\Samples"          REG_SZ, escapes \\ and \"
//   "Flags"=dword:0000001f                       REG_DWORD, hexadecimal
//   "Blob"=hex:01,02,ff                          REG_BINARY
//   @="default value"                            the key's unnamed value
//
// Lines that do not fit the syntax are reported on standard error with their
// line number and skipped, so one typo does not hide the whole registry.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::win32::kernel {

struct RegistryValue {
  std::string name;  // "" for the default value
  DWORD type = REG_NONE;
  std::vector<BYTE> data;  // REG_SZ: text with its terminator
};

struct RegistryKey {
  std::string path;  // "HKEY_LOCAL_MACHINE\Software\...", single separators, no trailing one
  std::vector<RegistryValue> values;
};

struct RegistryFile {
  std::vector<RegistryKey> keys;

  // Does the key exist: listed itself, or the parent of a listed key, or a root.
  bool HasKey(std::string_view path) const;
  // The key's values (keys listed twice are merged; a later value wins).
  std::vector<RegistryValue> ValuesOf(std::string_view path) const;
};

RegistryFile ParseRegistryFile(std::string_view text, std::string_view fileName);

// Reads the file the PLATFORM_REGISTRY setting names (or the default
// location); empty when there is none.
std::optional<RegistryFile> LoadRegistryFile();

// Case-insensitive equality, as registry names compare.
bool SameRegistryName(std::string_view a, std::string_view b);

// Joins and normalises a key path: separators single, none at either end.
std::string JoinRegistryPath(std::string_view parent, std::string_view child);

}  // namespace platform::win32::kernel
