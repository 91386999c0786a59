/*
 * Fills a full set of Direct3D 9 state with its defaults, and builds the masks that say which
 * entries a state block covers. The arrays are indexed directly by Direct3D's own state numbers,
 * which have gaps, so predicates tell real states from unused slots. A mask is marked first, by
 * SetAll or bit by bit, and then Index turns its render, stage and sampler bits into lists.
 */
#include "platform/d3d9/device_state.h"

namespace platform::d3d9 {

D3DLIGHT9 DefaultLight() {
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
  light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
  return light;
}

void DeviceState::SetDefaults(UINT backBufferWidth, UINT backBufferHeight, bool autoDepthStencil) {
  // Numbers that name no render state hold 0, so every slot has a fixed value.
  for (DWORD state = 0; state < kRenderStateLimit; ++state)
    renderStates[state] =
        IsRenderState(state) ? DefaultRenderState(static_cast<D3DRENDERSTATETYPE>(state), autoDepthStencil) : 0;
  for (DWORD stage = 0; stage < kTextureStageCount; ++stage)
    for (DWORD type = 0; type < kTextureStageStateLimit; ++type)
      stageStates[stage][type] = DefaultTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type));
  for (auto& sampler : samplerStates)
    for (DWORD type = 0; type < kSamplerStateLimit; ++type)
      sampler[type] = DefaultSamplerState(static_cast<D3DSAMPLERSTATETYPE>(type));
  for (auto& texture : textures) texture = {};
  for (auto& stream : streams) stream = {};
  indices = {};
  fvf = 0;
  declaration = {};
  vertexShader = {};
  pixelShader = {};
  for (auto& reg : vertexConstants) reg = {};
  for (auto& reg : pixelConstants) reg = {};
  intConstants = {};
  boolConstants = {};
  viewport = D3DVIEWPORT9{0, 0, backBufferWidth, backBufferHeight, 0.0f, 1.0f};
  // A RECT stores edges, not a size; with the origin at 0 they coincide, so 640x480 gives right
  // 640 and bottom 480. The casts are needed because braces reject narrowing UINT to LONG.
  scissor = RECT{0, 0, static_cast<LONG>(backBufferWidth), static_cast<LONG>(backBufferHeight)};
  material = {};
  lights.clear();
  for (D3DMATRIX& matrix : transforms) {
    matrix = {};
    // With the rest zeroed, ones on the diagonal make each transform the identity.
    matrix._11 = matrix._22 = matrix._33 = matrix._44 = 1.0f;
  }
}

void StateMask::SetAll() {
  // Gaps stay unmarked, so Index never lists a number that is not a state.
  for (DWORD state = 0; state < kRenderStateLimit; ++state)
    if (IsRenderState(state)) renderStates.set(state);
  for (auto& stage : stageStates)
    for (DWORD type = 0; type < kTextureStageStateLimit; ++type)
      if (IsTextureStageState(type)) stage.set(type);
  for (auto& sampler : samplerStates)
    for (DWORD type = 0; type < kSamplerStateLimit; ++type)
      if (IsSamplerState(type)) sampler.set(type);
  textures.set();
  streams.set();
  indices = vertexInput = vertexShader = pixelShader = true;
  vertexConstants.set();
  pixelConstants.set();
  for (auto& set : intConstants) set.set();
  for (auto& set : boolConstants) set.set();
  viewport = scissor = material = true;
  transforms.set();
  clipPlanes.set();
  // Lights live in a map with no fixed range of indices to mark, so a flag stands for them and the
  // lights set is left alone.
  allLights = true;
}

// Call again after changing render, stage or sampler bits, since the lists don't follow them.
// Clearing first keeps a repeated call from duplicating entries.
void StateMask::Index() {
  renderStateList.clear();
  stageStateList.clear();
  samplerStateList.clear();
  for (DWORD state = 0; state < kRenderStateLimit; ++state)
    if (renderStates.test(state)) renderStateList.push_back(state);
  // Pairs come out by stage, then type: bits 1 and 4 of stage 0 and bit 1 of stage 1 give (0,1),
  // (0,4), (1,1).
  for (DWORD stage = 0; stage < kTextureStageCount; ++stage)
    for (DWORD type = 0; type < kTextureStageStateLimit; ++type)
      if (stageStates[stage].test(type)) stageStateList.emplace_back(stage, type);
  for (DWORD slot = 0; slot < kSamplerSlotCount; ++slot)
    for (DWORD type = 0; type < kSamplerStateLimit; ++type)
      if (samplerStates[slot].test(type)) samplerStateList.emplace_back(slot, type);
}

}  // namespace platform::d3d9
