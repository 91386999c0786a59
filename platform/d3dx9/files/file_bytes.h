// Whole files in and out for the D3DX file functions.
//
// Only regular files are read: a device never ends and a named pipe waits
// for a writer, so both are refused (ERROR_ACCESS_DENIED, as for a folder)
// before anything is read. Each kind of file has a cap on its size, so that
// no file makes the library allocate more than a real one of its kind
// needs; a larger file is E_OUTOFMEMORY.
#pragma once

#include <d3dx9.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::d3dx9 {

// The caps, in bytes.
constexpr std::size_t kMaxMeshFileBytes = std::size_t{256} << 20;     // .x files
constexpr std::size_t kMaxEffectFileBytes = std::size_t{16} << 20;    // effect sources and their includes
constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;         // any other file (images)

// The file's bytes, or the file error as an HRESULT (0x80070002 for a
// missing file). Names follow the platform's path rules (either separator,
// drive letters, any letter case): the file is opened through the
// platform's own file functions.
HRESULT ReadWholeFile(const char* path, std::vector<std::uint8_t>& bytes, std::size_t maxBytes = kMaxFileBytes);

// The same for a host path, as the effect compiler and the tools take them.
HRESULT ReadHostFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t maxBytes);

// Creates or replaces the file; E_FAIL when it cannot be written.
HRESULT WriteWholeFile(const char* path, const std::vector<std::uint8_t>& bytes);

}  // namespace platform::d3dx9
