// Effect: techniques, Begin / BeginPass / Pass / CommitChanges / EndPass /
// End, the state Begin saves and End restores, device loss.
//
// A pass sends its states, shaders, every register its shaders read and
// its samplers' textures and states. After that only what changes is sent:
// each parameter's value carries a version, each register range and sampler
// remembers the version it last sent.
#include <cstring>

#include "platform/d3dx9/effect/fx_effect.h"
#include "platform/d3dx9/effect/fx_entry_point.h"
#include "platform/d3dx9/effect/fx_numbers.h"

namespace platform::d3dx9::fx {

namespace {

using Kind = SavedState::Kind;

// The list works as a set keyed by kind, index and code: two passes that set the same render state
// leave one entry, so it is saved and restored once. Index carries the stage or sampler and code
// the state number; a kind that needs neither passes 0 for it.
void AddTouched(std::vector<SavedState>& list, Kind kind, DWORD index, DWORD code) {
  for (const SavedState& s : list)
    if (s.kind == kind && s.index == index && s.code == code) return;
  // The braces clear the rest of the entry, so it starts with no object that a restore could
  // release.
  SavedState s{};
  s.kind = kind;
  s.index = index;
  s.code = code;
  list.push_back(s);
}

// Reads the pool from the description of level 0. A failure on the way counts as "not default
// pool", and OnLostDevice then keeps its reference to the texture.
bool IsDefaultPool(IDirect3DBaseTexture9* texture) {
  if (texture->GetType() != D3DRTYPE_TEXTURE) return false;
  IDirect3DTexture9* plain = nullptr;
  if (FAILED(texture->QueryInterface(IID_IDirect3DTexture9, reinterpret_cast<void**>(&plain)))) return false;
  D3DSURFACE_DESC desc{};
  const bool result = SUCCEEDED(plain->GetLevelDesc(0, &desc)) && desc.Pool == D3DPOOL_DEFAULT;
  // Gives back the reference QueryInterface added. Kept, it would outlast the release in
  // OnLostDevice and hold up the reset.
  plain->Release();
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Techniques
// ---------------------------------------------------------------------------
HRESULT WINAPI Effect::GetPool(LPD3DXEFFECTPOOL* ppPool) {
  return GuardEntryPoint([&]() -> HRESULT {
    // The answer is a null pool together with D3D_OK, so a caller has to test the pointer and not
    // the result.
    if (!ppPool) return D3DERR_INVALIDCALL;
    *ppPool = nullptr;
    return D3D_OK;
  });
}

HRESULT WINAPI Effect::SetTechnique(D3DXHANDLE hTechnique) {
  return GuardEntryPoint([&]() -> HRESULT {
    const int t = TechniqueOf(hTechnique);
    // Refused between Begin and End: BeginPass indexes the passes of current_, and End restores
    // from the saved list of that same technique, so current_ must not move in between.
    if (t < 0 || begun_) return D3DERR_INVALIDCALL;
    current_ = t;
    return D3D_OK;
  });
}

D3DXHANDLE WINAPI Effect::GetCurrentTechnique() { return HandleOf(HandleKind::Technique, current_); }

// A technique is valid when the device's shader version covers the profile of every program its
// passes name. Only the caps are compared; no state is sent to the device.
HRESULT WINAPI Effect::ValidateTechnique(D3DXHANDLE hTechnique) {
  return GuardEntryPoint([&]() -> HRESULT {
    const int t = TechniqueOf(hTechnique);
    if (t < 0) return D3DERR_INVALIDCALL;
    D3DCAPS9 caps{};
    if (FAILED(device_->GetDeviceCaps(&caps))) return D3DERR_INVALIDCALL;
    for (const PassRuntime& pass : techniques_[t].passes)
      for (int program : pass.programs) {
        const Profile& profile = *programs_[program].compiled.profile;
        // The high word of a caps version only tells vertex from pixel shaders, so the mask drops
        // it. What remains is the major version in the high byte and the minor in the low one.
        const DWORD supported = (profile.vertex ? caps.VertexShaderVersion : caps.PixelShaderVersion) & 0xFFFF;
        // The minor version of the profile is masked off. A device at 0x0200 refuses a profile of
        // 0x0300, while a profile of 0x0201 is compared as 0x0200 and passes.
        if (supported < (profile.version & 0xFF00)) return D3DERR_INVALIDCALL;
      }
    return D3D_OK;
  });
}

// Searches after the given technique, or from the first one when the handle is null, so passing
// each result back in walks the valid techniques in order.
HRESULT WINAPI Effect::FindNextValidTechnique(D3DXHANDLE hTechnique, D3DXHANDLE* pTechnique) {
  return GuardEntryPoint([&]() -> HRESULT {
    if (!pTechnique) return D3DERR_INVALIDCALL;
    *pTechnique = nullptr;
    int start = 0;
    if (hTechnique) {
      const int t = TechniqueOf(hTechnique);
      if (t < 0) return D3DERR_INVALIDCALL;
      start = t + 1;
    }
    for (int t = start; t < static_cast<int>(techniques_.size()); ++t) {
      D3DXHANDLE handle = HandleOf(HandleKind::Technique, t);
      if (SUCCEEDED(ValidateTechnique(handle))) {
        *pTechnique = handle;
        return D3D_OK;
      }
    }
    // S_FALSE passes SUCCEEDED, so a caller that loops must stop on this code or on the null
    // handle set above.
    return S_FALSE;
  });
}

BOOL WINAPI Effect::IsParameterUsed(D3DXHANDLE hParameter, D3DXHANDLE hTechnique) {
  return GuardEntryPointOr(FALSE, [&]() -> BOOL {
    const int node = NodeOf(hParameter);
    const int t = TechniqueOf(hTechnique);
    if (node < 0 || t < 0 || values_.nodes[node].parameter < 0) return FALSE;
    // An element or member handle is traced to its top-level parameter, so asking about one
    // element answers for the whole parameter.
    const int top = parameterNodes_[values_.nodes[node].parameter];
    // A sampler uses the parameter if it is that parameter itself, or if one of its own states,
    // such as its texture, reads it. This is how a texture that no shader names directly still
    // counts as used.
    auto samplerUses = [&](int samplerNode) {
      const int parameter = values_.nodes[samplerNode].parameter;
      if (parameterNodes_[parameter] == top) return true;
      for (const PassState& s : samplerStates_[samplerNode])
        if (s.node >= 0 && values_.nodes[s.node].parameter >= 0 &&
            parameterNodes_[values_.nodes[s.node].parameter] == top)
          return true;
      return false;
    };
    // Both routes to the device are checked for each pass: states that read the parameter, then
    // the constants and samplers of its programs. The first hit ends the search.
    for (const PassRuntime& pass : techniques_[t].passes) {
      for (const PassState& s : pass.states)
        if (s.node >= 0 && values_.nodes[s.node].parameter >= 0 &&
            (parameterNodes_[values_.nodes[s.node].parameter] == top ||
             (s.state->kind == StateKind::SamplerObject && samplerUses(s.node))))
          return TRUE;
      for (int program : pass.programs) {
        for (const Program::Constants& c : programs_[program].constants)
          if (c.node == top) return TRUE;
        for (const Program::Sampler& s : programs_[program].samplers)
          if (samplerUses(s.node)) return TRUE;
      }
    }
    return FALSE;
  });
}

// ---------------------------------------------------------------------------
// Saved state
// ---------------------------------------------------------------------------
void Effect::CollectTouched(TechniqueRuntime& technique) {
  std::vector<SavedState>& list = technique.saved;
  // A sampler bound to a stage touches the texture there and each sampler state it lists. The
  // texture is recorded even when the sampler names none.
  auto samplerStates = [&](int samplerNode, DWORD stage) {
    AddTouched(list, Kind::Texture, stage, 0);
    for (const PassState& s : samplerStates_[samplerNode])
      if (s.state->kind == StateKind::Sampler) AddTouched(list, Kind::Sampler, stage, s.state->code);
  };
  for (const PassRuntime& pass : technique.passes) {
    for (const PassState& s : pass.states) {
      switch (s.state->kind) {
        case StateKind::Render: AddTouched(list, Kind::Render, 0, s.state->code); break;
        case StateKind::TextureStage: AddTouched(list, Kind::TextureStage, s.index, s.state->code); break;
        case StateKind::Sampler: AddTouched(list, Kind::Sampler, s.index, s.state->code); break;
        case StateKind::Texture: AddTouched(list, Kind::Texture, s.index, 0); break;
        case StateKind::SamplerObject:
          if (s.node >= 0) samplerStates(s.node, s.index);
          break;
        case StateKind::VertexShader: AddTouched(list, Kind::VertexShader, 0, 0); break;
        case StateKind::PixelShader: AddTouched(list, Kind::PixelShader, 0, 0); break;
        // The device's transform number is the base code plus the index: base 256 (D3DTS_WORLD)
        // with index 2 gives 258. ApplyState adds the two in the same way, and the sums must agree
        // or the wrong matrix is saved.
        case StateKind::Transform: AddTouched(list, Kind::Transform, 0, s.state->code + s.index); break;
        case StateKind::Material: AddTouched(list, Kind::Material, 0, 0); break;
        case StateKind::Light:
        case StateKind::VertexShaderConstant:
        case StateKind::PixelShaderConstant: break;  // registers are the shaders' to set again
      }
    }
    // Samplers that the shaders read are set by UploadProgram and not by a pass state, so they
    // have to be gathered from the programs as well.
    for (int program : pass.programs)
      for (const Program::Sampler& s : programs_[program].samplers) samplerStates(s.node, s.stage);
  }
}

// Fills each entry of the technique's list with the device's present value. Begin calls it before
// any pass has run, so these are the program's own states.
void Effect::SaveState(TechniqueRuntime& technique, DWORD flags) {
  for (SavedState& s : technique.saved) {
    // Cleared before the flags are looked at, so an entry skipped below cannot be restored from an
    // earlier Begin.
    s.captured = false;
    if ((flags & D3DXFX_DONOTSAVESHADERSTATE) && (s.kind == Kind::VertexShader || s.kind == Kind::PixelShader)) continue;
    if ((flags & D3DXFX_DONOTSAVESAMPLERSTATE) && (s.kind == Kind::Sampler || s.kind == Kind::Texture)) continue;
    HRESULT hr = D3D_OK;
    switch (s.kind) {
      case Kind::Render: hr = device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s.code), &s.value); break;
      case Kind::TextureStage:
        hr = device_->GetTextureStageState(s.index, static_cast<D3DTEXTURESTAGESTATETYPE>(s.code), &s.value);
        break;
      case Kind::Sampler:
        hr = device_->GetSamplerState(s.index, static_cast<D3DSAMPLERSTATETYPE>(s.code), &s.value);
        break;
      case Kind::Texture: {
        IDirect3DBaseTexture9* texture = nullptr;
        // The device adds a reference to what it hands out here, and likewise for the two shaders
        // below. The entry owns that reference until RestoreState releases it.
        hr = device_->GetTexture(s.index, &texture);
        s.object = texture;
        break;
      }
      case Kind::Transform: hr = device_->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(s.code), &s.matrix); break;
      case Kind::Material: hr = device_->GetMaterial(&s.material); break;
      case Kind::VertexShader: {
        IDirect3DVertexShader9* shader = nullptr;
        hr = device_->GetVertexShader(&shader);
        s.object = shader;
        break;
      }
      case Kind::PixelShader: {
        IDirect3DPixelShader9* shader = nullptr;
        hr = device_->GetPixelShader(&shader);
        s.object = shader;
        break;
      }
    }
    // A value the device could not report is left out of the restore. A null texture or shader
    // read with success is captured, and restoring it unbinds whatever a pass has set.
    s.captured = SUCCEEDED(hr);
  }
}

// Sends the captured values back, last entry first, and empties the list's hold on objects. The
// entries themselves stay, ready for the next Begin.
void Effect::RestoreState(TechniqueRuntime& technique) {
  for (auto it = technique.saved.rbegin(); it != technique.saved.rend(); ++it) {
    SavedState& s = *it;
    if (!s.captured) continue;
    switch (s.kind) {
      case Kind::Render: device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.code), s.value); break;
      case Kind::TextureStage:
        device_->SetTextureStageState(s.index, static_cast<D3DTEXTURESTAGESTATETYPE>(s.code), s.value);
        break;
      case Kind::Sampler: device_->SetSamplerState(s.index, static_cast<D3DSAMPLERSTATETYPE>(s.code), s.value); break;
      case Kind::Texture: device_->SetTexture(s.index, static_cast<IDirect3DBaseTexture9*>(s.object)); break;
      case Kind::Transform: device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(s.code), &s.matrix); break;
      case Kind::Material: device_->SetMaterial(&s.material); break;
      case Kind::VertexShader: device_->SetVertexShader(static_cast<IDirect3DVertexShader9*>(s.object)); break;
      case Kind::PixelShader: device_->SetPixelShader(static_cast<IDirect3DPixelShader9*>(s.object)); break;
    }
    // Released only after the Set call above, so the object is still alive when the device takes
    // it.
    if (s.object) {
      s.object->Release();
      s.object = nullptr;
    }
    s.captured = false;
  }
}

// ---------------------------------------------------------------------------
// Applying passes
// ---------------------------------------------------------------------------
DWORD Effect::StateValue(const PassState& s) const {
  // A literal was already turned into the device's DWORD; only a state that reads a parameter is
  // worked out on each call.
  if (s.node < 0) return s.value;
  float value = 0;
  ReadNumbers(values_, values_.nodes[s.node], &value, 1);
  // The device takes float states as the bits of the float in a DWORD: 1.0 goes out as 0x3F800000,
  // not as 1.
  if (s.state->type == ValueType::Float) {
    DWORD bits;
    std::memcpy(&bits, &value, 4);
    return bits;
  }
  if (s.state->type == ValueType::Bool) return value != 0 ? TRUE : FALSE;
  DWORD word = 0;
  // The flag is raised but a word is still returned, so the rest of the pass goes on. BeginPass
  // and CommitChanges clear the flag first and turn it into their result at the end.
  if (!ToStateDword(value, word)) stateOutOfRange_ = true;
  return word;
}

// Sends one sampler's texture and states to a stage, whether a pass state or a shader's sampler
// table asked for it.
void Effect::ApplySamplerStates(int samplerNode, DWORD stage) {
  for (const PassState& s : samplerStates_[samplerNode]) {
    if (s.state->kind == StateKind::Texture) {
      IDirect3DBaseTexture9* texture = nullptr;
      // The node gives the holder and its first object slot in it. No node, or an empty slot,
      // leaves null, which unbinds the stage instead of keeping the last texture there.
      if (s.node >= 0) texture = values_.holders[values_.nodes[s.node].holder].textures[values_.nodes[s.node].firstObject];
      device_->SetTexture(stage, texture);
    } else {
      device_->SetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(s.state->code), StateValue(s));
    }
  }
}

// Sends one state by its kind. BeginPass runs it for all states of the pass, CommitChanges for
// those with a node, and Changed for those that read the value just set.
void Effect::ApplyState(const PassState& s) {
  switch (s.state->kind) {
    case StateKind::Render:
      device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state->code), StateValue(s));
      break;
    case StateKind::TextureStage:
      device_->SetTextureStageState(s.index, static_cast<D3DTEXTURESTAGESTATETYPE>(s.state->code), StateValue(s));
      break;
    case StateKind::Sampler:
      device_->SetSamplerState(s.index, static_cast<D3DSAMPLERSTATETYPE>(s.state->code), StateValue(s));
      break;
    case StateKind::Texture: {
      IDirect3DBaseTexture9* texture = nullptr;
      if (s.node >= 0) texture = values_.holders[values_.nodes[s.node].holder].textures[values_.nodes[s.node].firstObject];
      device_->SetTexture(s.index, texture);
      break;
    }
    case StateKind::SamplerObject:
      if (s.node >= 0) ApplySamplerStates(s.node, s.index);
      break;
    case StateKind::VertexShader:
      // Remembered as well as set, because the register upload that follows goes by the active
      // program. Here -1 means no shader, and the device gets null.
      activeVertexProgram_ = ProgramOf(s);
      device_->SetVertexShader(activeVertexProgram_ >= 0 ? programs_[activeVertexProgram_].vertexShader : nullptr);
      break;
    case StateKind::PixelShader:
      activePixelProgram_ = ProgramOf(s);
      device_->SetPixelShader(activePixelProgram_ >= 0 ? programs_[activePixelProgram_].pixelShader : nullptr);
      break;
    case StateKind::Transform: {
      // Without a value to read there is no matrix to send, and the device keeps the one it has.
      if (s.node < 0) break;
      D3DMATRIX m{};
      ReadNumbers(values_, values_.nodes[s.node], &m._11, 16);
      device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(s.state->code + s.index), &m);
      break;
    }
    case StateKind::Material: {
      D3DMATERIAL9 material{};
      // The device takes a material only as a whole, so the present one is read, one member
      // changed and the rest written back as they were.
      device_->GetMaterial(&material);
      // The literal colour is the starting value; a parameter, if there is one, is read over it.
      float color[4] = {s.color[0], s.color[1], s.color[2], s.color[3]};
      if (s.node >= 0) ReadNumbers(values_, values_.nodes[s.node], color, 4);
      D3DCOLORVALUE* members[] = {&material.Diffuse, &material.Ambient, &material.Specular, &material.Emissive};
      // Codes 0 to 3 pick the colour by its place in members; any higher code means the power.
      if (s.state->code < 4) *members[s.state->code] = {color[0], color[1], color[2], color[3]};
      else {
        float power;
        // StateValue returns the bits of a float here, so they are copied back into one and not
        // converted.
        const DWORD bits = StateValue(s);
        std::memcpy(&power, &bits, 4);
        material.Power = power;
      }
      device_->SetMaterial(&material);
      break;
    }
    case StateKind::Light:
      break;  // the device has no fixed-function lights
    case StateKind::VertexShaderConstant:
    case StateKind::PixelShaderConstant:
      ApplyShaderConstants(s);
      break;
  }
}

void Effect::ApplyShaderConstants(const PassState& s) {
  const float* image = s.numbers.data();
  if (s.node >= 0) {
    // A parameter's registers are laid out in scratch_, which has to hold 4 floats for each of
    // s.registers; a literal is sent straight from the state.
    RegisterImage(syntax_, values_, values_.nodes[s.node], scratch_.data(), s.registers);
    image = scratch_.data();
  }
  if (s.registers == 0) return;
  if (s.state->kind == StateKind::VertexShaderConstant) device_->SetVertexShaderConstantF(s.index, image, s.registers);
  else device_->SetPixelShaderConstantF(s.index, image, s.registers);
}

// Neighbouring register ranges that need sending go out in one call.
void Effect::UploadProgram(Program& program, bool all) {
  // A program holds a vertex or a pixel shader, and this picks the register file for the whole
  // upload.
  const bool vertex = program.vertexShader != nullptr;
  UINT runStart = 0, runCount = 0;
  auto flush = [&] {
    if (runCount == 0) return;
    if (vertex) device_->SetVertexShaderConstantF(runStart, scratch_.data(), runCount);
    else device_->SetPixelShaderConstantF(runStart, scratch_.data(), runCount);
    runCount = 0;
  };
  for (Program::Constants& c : program.constants) {
    const Node& node = values_.nodes[c.node];
    const std::uint64_t version = values_.holders[node.holder].version;
    if (!all && version == c.uploaded) continue;
    // Ranges join only when one starts where the run ends. With 4 registers at 0 and 2 at 4, 4
    // equals 0 + 4 and one call sends 6; a range at 8 differs from 6, so the run is sent and a new
    // one starts at 8. A skipped range leaves such a gap too.
    if (runCount > 0 && c.index != runStart + runCount) flush();
    if (runCount == 0) runStart = c.index;
    // Each register is 4 floats, so the next range lands right behind those gathered. After a
    // flush runCount is 0 and scratch_ is filled from its start again.
    RegisterImage(syntax_, values_, node, scratch_.data() + 4 * runCount, c.count);
    runCount += c.count;
    c.uploaded = version;
  }
  // The last run has no later range to push it out.
  flush();
  for (Program::Sampler& s : program.samplers) ApplySampler(vertex, s, all);
}

void Effect::ApplySampler(bool vertex, Program::Sampler& sampler, bool all) {
  (void)vertex;
  // A sampler changes with its texture parameter's value.
  std::uint64_t version = 0;
  // The sum stands for all values the sampler reads. Versions of 3 and 5 give 8; a new texture
  // raises one of them and the sum becomes 9, which no longer matches.
  for (const PassState& s : samplerStates_[sampler.node])
    if (s.node >= 0) version += values_.holders[values_.nodes[s.node].holder].version;
  if (!all && version == sampler.uploaded) return;
  ApplySamplerStates(sampler.node, sampler.stage);
  sampler.uploaded = version;
}

// Finds the program a shader state selects: a fixed one, or an element of a shader array whose
// index is a literal or a parameter's present value. Returns -1 when there is no shader.
int Effect::ProgramOf(const PassState& s) const {
  if (s.shaderArray < 0) return s.program;
  const std::vector<int>& elements = elementPrograms_[s.shaderArray];
  if (elements.empty()) return -1;
  std::int64_t index = s.arrayIndex;
  if (s.node >= 0) {
    float value = 0;
    ReadNumbers(values_, values_.nodes[s.node], &value, 1);
    // The parameter is read as a float, and a plain cast of one beyond the int range would be
    // undefined; saturating keeps the range check below meaningful.
    index = SaturateToInt32(value);
  }
  const std::int64_t last = static_cast<std::int64_t>(elements.size()) - 1;
  if (index < 0 || index > last) {
    // An index outside the array is clamped and flagged: with 3 elements, 5 selects element 2 and
    // -1 selects element 0. The pass still gets a shader while its caller gets an error.
    stateOutOfRange_ = true;
    index = index < 0 ? 0 : last;
  }
  return elements[static_cast<size_t>(index)];
}

void Effect::ApplyPass(const PassRuntime& pass) {
  // These are the starting choice; a shader state below may replace them, so registers go out only
  // after all states are applied.
  activeVertexProgram_ = pass.vertexProgram;
  activePixelProgram_ = pass.pixelProgram;
  for (const PassState& s : pass.states) ApplyState(s);
  // Everything is sent whatever the versions say, since another effect or the program may have
  // written the same registers since the last pass.
  if (activeVertexProgram_ >= 0) UploadProgram(programs_[activeVertexProgram_], true);
  if (activePixelProgram_ >= 0) UploadProgram(programs_[activePixelProgram_], true);
}

HRESULT WINAPI Effect::Begin(UINT* pPasses, DWORD Flags) {
  return GuardEntryPoint([&]() -> HRESULT {
    if (begun_ || current_ < 0) return D3DERR_INVALIDCALL;
    TechniqueRuntime& technique = techniques_[current_];
    if (pPasses) *pPasses = static_cast<UINT>(technique.passes.size());
    beginFlags_ = Flags;
    // Saving belongs here and not in BeginPass: by the second pass the device would already hold
    // the first pass's states.
    if (!(Flags & D3DXFX_DONOTSAVESTATE)) SaveState(technique, Flags);
    begun_ = true;
    activePass_ = -1;
    return D3D_OK;
  });
}

HRESULT WINAPI Effect::BeginPass(UINT Pass) {
  return GuardEntryPoint([&]() -> HRESULT {
    if (!begun_ || activePass_ >= 0 || Pass >= techniques_[current_].passes.size()) return D3DERR_INVALIDCALL;
    stateOutOfRange_ = false;
    ApplyPass(techniques_[current_].passes[Pass]);
    // The pass is open even when an out-of-range value makes the result an error, since its states
    // have been sent. EndPass or End still has to close it.
    activePass_ = static_cast<int>(Pass);
    return stateOutOfRange_ ? D3DERR_INVALIDCALL : D3D_OK;
  });
}

HRESULT WINAPI Effect::Pass(UINT Pass) {
  return GuardEntryPoint([&]() -> HRESULT {
    if (!begun_ || Pass >= techniques_[current_].passes.size()) return D3DERR_INVALIDCALL;
    // Closes the current pass without EndPass, as BeginPass refuses to run while one is open.
    activePass_ = -1;
    return BeginPass(Pass);
  });
}

HRESULT WINAPI Effect::CommitChanges() {
  return GuardEntryPoint([&]() -> HRESULT {
    // Outside a pass there is nothing to update and this is no error: the next BeginPass sends all
    // values anyway.
    if (activePass_ < 0) return D3D_OK;
    const PassRuntime& pass = techniques_[current_].passes[activePass_];
    stateOutOfRange_ = false;
    // ApplyState can change the active programs when a shader array's index has moved, so the old
    // ones are kept for comparison.
    const int vertexBefore = activeVertexProgram_, pixelBefore = activePixelProgram_;
    for (const PassState& s : pass.states)
      if (s.node >= 0) ApplyState(s);
    // A shader an index has just chosen gets all its registers.
    if (activeVertexProgram_ >= 0)
      UploadProgram(programs_[activeVertexProgram_], activeVertexProgram_ != vertexBefore);
    // A newly chosen shader needs the full upload because its remembered versions may be current
    // while another shader's values sit in the registers.
    if (activePixelProgram_ >= 0) UploadProgram(programs_[activePixelProgram_], activePixelProgram_ != pixelBefore);
    return stateOutOfRange_ ? D3DERR_INVALIDCALL : D3D_OK;
  });
}

HRESULT WINAPI Effect::EndPass() {
  return GuardEntryPoint([&]() -> HRESULT {
    if (activePass_ < 0) return D3DERR_INVALIDCALL;
    activePass_ = -1;
    return D3D_OK;
  });
}

HRESULT WINAPI Effect::End() {
  return GuardEntryPoint([&]() -> HRESULT {
    if (!begun_) return D3DERR_INVALIDCALL;
    activePass_ = -1;
    begun_ = false;
    // The flags are those given to Begin, so a restore happens only if a save did.
    if (!(beginFlags_ & D3DXFX_DONOTSAVESTATE)) RestoreState(techniques_[current_]);
    return D3D_OK;
  });
}

// ---------------------------------------------------------------------------
// Device
// ---------------------------------------------------------------------------
HRESULT WINAPI Effect::GetDevice(IDirect3DDevice9** ppDevice) {
  return GuardEntryPoint([&]() -> HRESULT {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    // The caller receives its own reference and has to release it.
    device_->AddRef();
    *ppDevice = device_;
    return D3D_OK;
  });
}

// A reset needs every default-pool object released, those bound to the
// effect included: the effect lets go of them (the program binds the new
// ones after the reset).
HRESULT WINAPI Effect::OnLostDevice() {
  return GuardEntryPoint([&]() -> HRESULT {
    // End comes first because the saved list may hold references to the program's own textures and
    // shaders, and restoring releases them.
    if (begun_) End();
    for (ValueHolder& h : values_.holders)
      for (IDirect3DBaseTexture9*& t : h.textures)
        if (t && IsDefaultPool(t)) {
          t->Release();
          t = nullptr;
          ++h.version;
        }
    return D3D_OK;
  });
}

// The device came back with zero registers and default states: the next
// pass sends everything again.
HRESULT WINAPI Effect::OnResetDevice() {
  return GuardEntryPoint([&]() -> HRESULT {
    for (Program& p : programs_) {
      for (Program::Constants& c : p.constants) c.uploaded = 0;
      for (Program::Sampler& s : p.samplers) s.uploaded = 0;
    }
    return D3D_OK;
  });
}

}  // namespace platform::d3dx9::fx
