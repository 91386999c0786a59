// D3DXFillTexture: one call of the function per texel, at the texel centre
// of each level, the output converted to the texture's format.
#include <d3dx9.h>

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "platform/d3dx9/math/half.h"
#include "platform/d3dx9/tex/pixel_format.h"
#include "platform/d3dx9/tex/texture_access.h"

namespace {

using platform::d3dx9::HalfFromFloat;

// One level, texel by texel. `Store` writes the colour into the texel; the
// demo's R16F tables get their own, so the common case converts directly.
template <typename Store>
void FillLevel(const D3DSURFACE_DESC& desc, const D3DLOCKED_RECT& bits, UINT texelBytes, LPD3DXFILL2D function,
               LPVOID data, std::vector<float>& across, Store store) {
  const float width = static_cast<float>(desc.Width), height = static_cast<float>(desc.Height);
  const D3DXVECTOR2 texelSize(1.0f / width, 1.0f / height);
  // The centres along a row, divided once per level rather than per texel.
  across.resize(desc.Width);
  for (UINT x = 0; x < desc.Width; ++x) across[x] = (static_cast<float>(x) + 0.5f) / width;
  BYTE* row = static_cast<BYTE*>(bits.pBits);
  for (UINT y = 0; y < desc.Height; ++y, row += bits.Pitch) {
    BYTE* texel = row;
    const float v = (static_cast<float>(y) + 0.5f) / height;
    for (UINT x = 0; x < desc.Width; ++x, texel += texelBytes) {
      const D3DXVECTOR2 coord(across[x], v);
      // Every texel starts from opaque black, so a channel the function
      // leaves alone is the same everywhere.
      D3DXVECTOR4 colour(0.0f, 0.0f, 0.0f, 1.0f);
      function(&colour, &coord, &texelSize, data);
      store(colour, texel);
    }
  }
}

#if defined(__x86_64__)
// The R16F level with the F16C conversion instruction (round to nearest
// even, subnormals exact): no data-dependent branches per texel. The loop is
// written out here because the instruction may only be used inside a
// function compiled for it.
// Asked through CPUID rather than __builtin_cpu_supports, whose "f16c" not
// every compiler knows. The instruction is VEX-encoded, so the system must
// also save the AVX registers (OSXSAVE, and the SSE and AVX bits of XCR0).
bool ProcessorHasF16c() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  const unsigned needed = bit_F16C | bit_AVX | bit_OSXSAVE;
  if ((ecx & needed) != needed) return false;
  unsigned xcr0Low = 0, xcr0High = 0;
  __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  constexpr unsigned kSseAndAvxState = 0x6;
  return (xcr0Low & kSseAndAvxState) == kSseAndAvxState;
}

const bool kHasF16c = ProcessorHasF16c();

__attribute__((target("f16c"))) void FillR16F(const D3DSURFACE_DESC& desc, const D3DLOCKED_RECT& bits,
                                              LPD3DXFILL2D function, LPVOID data, std::vector<float>& across) {
  const float width = static_cast<float>(desc.Width), height = static_cast<float>(desc.Height);
  const D3DXVECTOR2 texelSize(1.0f / width, 1.0f / height);
  across.resize(desc.Width);
  for (UINT x = 0; x < desc.Width; ++x) across[x] = (static_cast<float>(x) + 0.5f) / width;
  BYTE* row = static_cast<BYTE*>(bits.pBits);
  for (UINT y = 0; y < desc.Height; ++y, row += bits.Pitch) {
    BYTE* texel = row;
    const float v = (static_cast<float>(y) + 0.5f) / height;
    for (UINT x = 0; x < desc.Width; ++x, texel += 2) {
      const D3DXVECTOR2 coord(across[x], v);
      D3DXVECTOR4 colour(0.0f, 0.0f, 0.0f, 1.0f);
      function(&colour, &coord, &texelSize, data);
      const std::uint16_t half = colour.x == colour.x ? static_cast<std::uint16_t>(_cvtss_sh(colour.x, 0))
                                                      : HalfFromFloat(colour.x);  // NaN as the library writes it
      std::memcpy(texel, &half, 2);
    }
  }
}
#endif

}  // namespace

HRESULT WINAPI D3DXFillTexture(LPDIRECT3DTEXTURE9 texture, LPD3DXFILL2D function, LPVOID data) {
  using namespace platform::d3dx9;
  if (texture == nullptr || function == nullptr) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC top{};
  const HRESULT described = texture->GetLevelDesc(0, &top);
  if (FAILED(described)) return described;
  const PixelLayout* layout = FindPixelLayout(top.Format);
  if (layout == nullptr || layout->storage == Storage::Block) return D3DERR_INVALIDCALL;

  std::vector<float> across;
  return WriteLevels(texture, [&](UINT, const D3DSURFACE_DESC& desc, const D3DLOCKED_RECT& bits) {
#if defined(__x86_64__)
    if (layout->format == D3DFMT_R16F && kHasF16c) {
      FillR16F(desc, bits, function, data, across);
      return S_OK;
    }
#endif
    if (layout->format == D3DFMT_R16F) {
      FillLevel(desc, bits, 2, function, data, across, [](const D3DXVECTOR4& colour, BYTE* texel) {
        const std::uint16_t half = HalfFromFloat(colour.x);
        std::memcpy(texel, &half, 2);
      });
    } else {
      FillLevel(desc, bits, layout->bytes, function, data, across,
                [layout](const D3DXVECTOR4& colour, BYTE* texel) { EncodeTexel(*layout, &colour.x, texel); });
    }
    return S_OK;
  });
}
