// RegOpenKeyExA, RegQueryValueExA and RegCloseKey over the registry file.
//
// An open key takes a copy of its values from the file as it is at the time
// of opening; the file is read anew by every open, so a changed setting or
// file is seen by the next open.
#include <windows.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <map>
#include <string>

#include "platform/win32/kernel/registry_file.h"

namespace {

using platform::win32::kernel::RegistryValue;

struct OpenKey {
  std::string path;
  std::vector<RegistryValue> values;
};

// Open keys by handle value: the handle is the key object's address.
struct KeyTable {
  std::mutex lock;
  std::map<HKEY, std::unique_ptr<OpenKey>> keys;
};

KeyTable& Keys() {
  static KeyTable table;
  return table;
}

struct PredefinedKey {
  HKEY handle;
  const char* name;
};

const PredefinedKey kPredefinedKeys[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},   {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"}, {HKEY_USERS, "HKEY_USERS"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
};

const char* PredefinedName(HKEY key) {
  for (const PredefinedKey& predefined : kPredefinedKeys) {
    if (predefined.handle == key) return predefined.name;
  }
  return nullptr;
}

// The open key behind a handle, or null; the caller holds the table lock.
OpenKey* FindOpenKey(KeyTable& table, HKEY key) {
  const auto found = table.keys.find(key);
  return found == table.keys.end() ? nullptr : found->second.get();
}

constexpr REGSAM kWriteAccess = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

}  // namespace

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  if ((samDesired & kWriteAccess) != 0) return ERROR_ACCESS_DENIED;

  KeyTable& table = Keys();
  std::string parent;
  if (const char* name = PredefinedName(hKey)) {
    parent = name;
  } else {
    std::lock_guard<std::mutex> guard(table.lock);
    const OpenKey* open = FindOpenKey(table, hKey);
    if (open == nullptr) return ERROR_INVALID_HANDLE;
    parent = open->path;
  }
  const std::string path = platform::win32::kernel::JoinRegistryPath(parent, lpSubKey != nullptr ? lpSubKey : "");

  const std::optional<platform::win32::kernel::RegistryFile> file = platform::win32::kernel::LoadRegistryFile();
  if (!file || !file->HasKey(path)) return ERROR_FILE_NOT_FOUND;

  auto key = std::make_unique<OpenKey>(OpenKey{path, file->ValuesOf(path)});
  const HKEY handle = reinterpret_cast<HKEY>(key.get());
  std::lock_guard<std::mutex> guard(table.lock);
  table.keys.emplace(handle, std::move(key));
  *phkResult = handle;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
  if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr)) return ERROR_INVALID_PARAMETER;
  KeyTable& table = Keys();
  std::lock_guard<std::mutex> guard(table.lock);
  const OpenKey* key = FindOpenKey(table, hKey);
  // The roots hold no values of their own in this registry.
  if (key == nullptr) return PredefinedName(hKey) != nullptr ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE;

  const std::string wanted = lpValueName != nullptr ? lpValueName : "";
  for (const RegistryValue& value : key->values) {
    if (!platform::win32::kernel::SameRegistryName(value.name, wanted)) continue;
    const auto size = static_cast<DWORD>(value.data.size());
    if (lpType != nullptr) *lpType = value.type;
    if (lpData == nullptr) {
      if (lpcbData != nullptr) *lpcbData = size;
      return ERROR_SUCCESS;
    }
    if (*lpcbData < size) {
      *lpcbData = size;
      return ERROR_MORE_DATA;
    }
    std::memcpy(lpData, value.data.data(), size);
    *lpcbData = size;
    return ERROR_SUCCESS;
  }
  return ERROR_FILE_NOT_FOUND;
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  if (PredefinedName(hKey) != nullptr) return ERROR_SUCCESS;
  KeyTable& table = Keys();
  std::lock_guard<std::mutex> guard(table.lock);
  if (table.keys.erase(hKey) == 0) return ERROR_INVALID_HANDLE;
  return ERROR_SUCCESS;
}
