// Whole files in and out for the D3DX file functions. Reading goes through
// the platform's own file functions, so that names follow the platform's
// path rules (either separator, drive letters, any letter case).
#pragma once

#include <d3dx9.h>

#include <cstdint>
#include <vector>

namespace platform::d3dx9 {

// The file's bytes, or the file error as an HRESULT (0x80070002 for a
// missing file).
HRESULT ReadWholeFile(const char* path, std::vector<std::uint8_t>& bytes);

// Creates or replaces the file; E_FAIL when it cannot be written.
HRESULT WriteWholeFile(const char* path, const std::vector<std::uint8_t>& bytes);

}  // namespace platform::d3dx9
