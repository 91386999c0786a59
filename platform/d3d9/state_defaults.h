// Direct3D 9's published state defaults and the ranges of state numbers.
//
// The front resets its shadow to these after CreateDevice and Reset; the
// drivers start from the same values.
#pragma once

#include <d3d9.h>

namespace platform::d3d9 {

// Render states are numbered up to D3DRS_BLENDOPALPHA; the gaps in between
// are not states.
constexpr DWORD kRenderStateLimit = D3DRS_BLENDOPALPHA + 1;
constexpr DWORD kTextureStageCount = 8;
constexpr DWORD kTextureStageStateLimit = D3DTSS_CONSTANT + 1;
constexpr DWORD kSamplerStateLimit = D3DSAMP_DMAPOFFSET + 1;
// Sixteen pixel samplers, the displacement-map sampler, four vertex samplers.
constexpr DWORD kSamplerSlotCount = 21;
constexpr UINT kStreamCount = 16;
constexpr UINT kVertexShaderConstantCount = 256;
constexpr UINT kPixelShaderConstantCount = 224;
// Integer (int4) and boolean registers, per stage.
constexpr UINT kIntConstantCount = 16;
constexpr UINT kBoolConstantCount = 16;

bool IsRenderState(DWORD state);
bool IsTextureStageState(DWORD type);
bool IsSamplerState(DWORD type);

// Sampler number (0..15, D3DDMAPSAMPLER, D3DVERTEXTEXTURESAMPLER0..3) to
// slot 0..20; false for any other number.
bool SamplerSlot(DWORD sampler, DWORD* slot);
DWORD SamplerFromSlot(DWORD slot);

// `autoDepthStencil` decides D3DRS_ZENABLE.
DWORD DefaultRenderState(D3DRENDERSTATETYPE state, bool autoDepthStencil);
DWORD DefaultTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type);
DWORD DefaultSamplerState(D3DSAMPLERSTATETYPE type);

}  // namespace platform::d3d9
