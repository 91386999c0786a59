// Media file search over the current directory and the registry's folder.
#include "helpers/media_search.h"

namespace {

constexpr int kShortNameLength = MAX_PATH;
const char kMediaKey[] = "Software\\Microsoft\\DirectX SDK";
const char kSamplesPathValue[] = "DX9SDK Samples Path";
const char kMediaSubfolder[] = "\\Media\\";

// Tests that a file exists and can be read; nothing stays open.
bool CanOpenForReading(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// strncpy semantics: at most destLength characters, then the last one
// forced to zero.
void CopyTerminated(char* dest, const char* source, int destLength) {
  int index = 0;
  for (; index < destLength && source[index] != '\0'; ++index) dest[index] = source[index];
  for (; index < destLength; ++index) dest[index] = '\0';
  dest[destLength - 1] = '\0';
}

}  // namespace

HRESULT FindMediaFile(char* destPath, int destLength, const char* fileName) {
  if (fileName == NULL || destPath == NULL || destLength < 1) return E_INVALIDARG;

  char strShortName[kShortNameLength];
  destPath[0] = '\0';
  strShortName[0] = '\0';

  // The first place: the name as given, made absolute.
  char* strShortNameTmp = NULL;
  const DWORD length = GetFullPathNameA(fileName, static_cast<DWORD>(destLength), destPath, &strShortNameTmp);
  if (length == 0 || length >= static_cast<DWORD>(destLength)) return E_FAIL;
  if (strShortNameTmp != NULL) lstrcpynA(strShortName, strShortNameTmp, kShortNameLength);
  if (CanOpenForReading(destPath)) return S_OK;

  // The second place: the bare file name in the current directory.
  if (CanOpenForReading(strShortName)) {
    CopyTerminated(destPath, strShortName, destLength);
    return S_OK;
  }

  // The third place: the samples' media folder.
  const HRESULT hr = MediaFolderFromRegistry(destPath, destLength);
  if (FAILED(hr)) return hr;
  if (lstrlenA(destPath) + lstrlenA(strShortName) >= destLength) return E_INVALIDARG;
  lstrcatA(destPath, strShortName);
  if (CanOpenForReading(destPath)) return S_OK;

  // Found nowhere: the caller gets the name it asked for.
  CopyTerminated(destPath, fileName, destLength);
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

HRESULT MediaFolderFromRegistry(char* dest, int destLength) {
  if (dest == NULL || destLength < 1) return E_INVALIDARG;
  dest[0] = '\0';

  HKEY hKey = NULL;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMediaKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return E_FAIL;

  DWORD dwType = 0;
  DWORD dwSize = static_cast<DWORD>(destLength);
  const LONG result =
      RegQueryValueExA(hKey, kSamplesPathValue, NULL, &dwType, reinterpret_cast<BYTE*>(dest), &dwSize);
  dest[destLength - 1] = '\0';
  RegCloseKey(hKey);
  if (result != ERROR_SUCCESS) return E_FAIL;

  if (lstrlenA(dest) + lstrlenA(kMediaSubfolder) >= destLength) return E_INVALIDARG;
  lstrcatA(dest, kMediaSubfolder);
  return S_OK;
}

HRESULT BoundedCopy(char* dest, const char* source, int destLength) {
  if (dest == NULL || source == NULL || destLength < 1) return E_INVALIDARG;
  CopyTerminated(dest, source, destLength);
  return S_OK;
}

HRESULT FindMediaFileCb(char* destPath, int destLength, const char* fileName) {
  return FindMediaFile(destPath, destLength, fileName);
}

HRESULT BoundedCopyCb(char* dest, const char* source, int destLength) {
  return BoundedCopy(dest, source, destLength);
}
