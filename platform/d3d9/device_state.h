// The device's state shadow and the mask a state block records.
//
// One DeviceState is the device's current state; a state block holds
// another one together with a StateMask of the entries it covers.
#pragma once

#include <d3d9.h>

#include <array>
#include <bitset>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/d3d9/child.h"
#include "platform/d3d9/resources.h"
#include "platform/d3d9/shaders.h"
#include "platform/d3d9/state_defaults.h"

namespace platform::d3d9 {

constexpr UINT kTransformLimit = 512;  // D3DTS_WORLDMATRIX(255) + 1
constexpr DWORD kClipPlaneCount = 6;   // the caps' MaxUserClipPlanes

using ClipPlane = std::array<float, 4>;  // a, b, c, d of ax + by + cz + dw >= 0

struct StreamBinding {
  Binding<VertexBuffer> buffer;
  UINT offset = 0;
  UINT stride = 0;
};

// A light the program has set; enabling a light it never set sets
// Direct3D 9's default one (white, directional along +z).
struct LightSlot {
  D3DLIGHT9 light{};
  bool enabled = false;
};
D3DLIGHT9 DefaultLight();

struct DeviceState {
  std::array<DWORD, kRenderStateLimit> renderStates{};
  std::array<std::array<DWORD, kTextureStageStateLimit>, kTextureStageCount> stageStates{};
  std::array<std::array<DWORD, kSamplerStateLimit>, kSamplerSlotCount> samplerStates{};
  std::array<Binding<Texture>, kSamplerSlotCount> textures;
  std::array<StreamBinding, kStreamCount> streams;
  Binding<IndexBuffer> indices;
  DWORD fvf = 0;
  Binding<VertexDeclaration> declaration;
  Binding<VertexShader> vertexShader;
  Binding<PixelShader> pixelShader;
  std::array<std::array<float, 4>, kVertexShaderConstantCount> vertexConstants{};
  std::array<std::array<float, 4>, kPixelShaderConstantCount> pixelConstants{};
  // [0] vertex, [1] pixel.
  std::array<std::array<std::array<int, 4>, kIntConstantCount>, 2> intConstants{};
  std::array<std::array<BOOL, kBoolConstantCount>, 2> boolConstants{};
  D3DVIEWPORT9 viewport{};
  RECT scissor{};
  D3DMATERIAL9 material{};
  std::array<D3DMATRIX, kTransformLimit> transforms{};
  std::map<DWORD, LightSlot> lights;
  std::array<ClipPlane, kClipPlaneCount> clipPlanes{};

  // Direct3D 9's defaults for a device with this back buffer.
  void SetDefaults(UINT backBufferWidth, UINT backBufferHeight, bool autoDepthStencil);
};

struct StateMask {
  std::bitset<kRenderStateLimit> renderStates;
  std::array<std::bitset<kTextureStageStateLimit>, kTextureStageCount> stageStates;
  std::array<std::bitset<kSamplerStateLimit>, kSamplerSlotCount> samplerStates;
  std::bitset<kSamplerSlotCount> textures;
  std::bitset<kStreamCount> streams;
  bool indices = false;
  bool vertexInput = false;  // FVF and declaration together
  bool vertexShader = false;
  bool pixelShader = false;
  std::bitset<kVertexShaderConstantCount> vertexConstants;
  std::bitset<kPixelShaderConstantCount> pixelConstants;
  std::array<std::bitset<kIntConstantCount>, 2> intConstants;
  std::array<std::bitset<kBoolConstantCount>, 2> boolConstants;
  bool viewport = false;
  bool scissor = false;
  bool material = false;
  std::bitset<kTransformLimit> transforms;
  std::set<DWORD> lights;  // each light's value and enable together
  std::bitset<kClipPlaneCount> clipPlanes;
  bool allLights = false;  // CreateStateBlock(D3DSBT_ALL): whatever lights exist

  // The recorded render, stage and sampler states, in order, listed once
  // the mask is complete (Index): a block is captured and applied far more
  // often than it is made (the text font does both for every string), and
  // the list saves looking through every possible state each time.
  std::vector<DWORD> renderStateList;
  std::vector<std::pair<DWORD, DWORD>> stageStateList;    // stage, type
  std::vector<std::pair<DWORD, DWORD>> samplerStateList;  // slot, type

  void SetAll();
  void Index();
};

}  // namespace platform::d3d9
