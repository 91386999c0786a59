// Finding media files: the name as given (against the current directory),
// the bare file name in the current directory, then the media folder of
// the installed samples, which the registry names.
//
// Lengths are in characters and include the terminating zero.
#pragma once

#include <windows.h>

// 0 with a usable path in destPath; E_INVALIDARG, E_FAIL or
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) (destPath = fileName) otherwise.
HRESULT FindMediaFile(char* destPath, int destLength, const char* fileName);

// The registry's samples folder followed by "\Media\".
HRESULT MediaFolderFromRegistry(char* dest, int destLength);

// Copies at most destLength - 1 characters, pads with zeros and always
// terminates. 0 or E_INVALIDARG.
HRESULT BoundedCopy(char* dest, const char* source, int destLength);

// The same operations with the length counted in bytes; with single-byte
// text that is the same count, so they only forward.
HRESULT FindMediaFileCb(char* destPath, int destLength, const char* fileName);
HRESULT BoundedCopyCb(char* dest, const char* source, int destLength);
