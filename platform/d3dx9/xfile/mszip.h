// The compressed .x forms ("tzip", "bzip"): after the 16-byte header, the
// size of the whole decompressed file (header included) as a DWORD, then
// MSZIP blocks: a WORD of decompressed size (at most 32 KiB), a WORD of
// compressed size, and that many bytes: "CK" and a deflate stream that may
// refer back into the previous block's output.
#pragma once

#include <d3dx9.h>

#include <cstdint>
#include <vector>

namespace platform::d3dx9::xfile {

// The most a compressed body may inflate to: a multiple of its compressed
// size (real .x files shrink three to ten times; only filler shrinks a
// hundred times) and a cap for any file.
constexpr std::size_t kMaxInflateRatio = 128;
constexpr std::size_t kMaxInflatedBytes = std::size_t{256} << 20;
std::size_t MaxInflated(std::size_t compressedBytes);

// Inflates the blocks of `data` (what follows the header) into `body`.
// D3DXERR_INVALIDDATA for a malformed or truncated stream, E_OUTOFMEMORY
// when memory runs out or the body would grow past MaxInflated(size).
HRESULT InflateMszip(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& body);

// The reverse, for tools and tests: the blocks of a body, after the size.
std::vector<std::uint8_t> DeflateMszip(const std::uint8_t* body, std::size_t size);

}  // namespace platform::d3dx9::xfile
