// The scripted Direct3D driver: a test describes the machine and the
// answers, the driver draws nothing and records every call it receives.
//
//   auto script = platform::d3d9::scripted::Install();   // standard world, driver "scripted"
//   script->adapters[0].identifier.Description ...       // change the world
//   script->checkDeviceType = [](const CheckArgs& a) { ... };
//   script->FailNext("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
//   script->LoseDevice(); ... script->AllowReset();
//   EXPECT_EQ(script->Count("Present"), 1);
//
// The standard world: one adapter "Scripted Adapter" with a 1024x768
// X8R8G8B8 60 Hz desktop, modes 640x480, 800x600 and 1024x768 at 60 and
// 85 Hz in X8R8G8B8 and R5G6B5, HAL and REF devices with shader model 3.0
// caps, Check* answers of a common desktop card (see StandardChecks).
#pragma once

#include <d3d9.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/d3d9/driver.h"

namespace platform::d3d9::scripted {

struct AdapterScript {
  D3DADAPTER_IDENTIFIER9 identifier{};
  HRESULT identifierResult = D3D_OK;
  D3DDISPLAYMODE desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
  std::map<D3DFORMAT, std::vector<D3DDISPLAYMODE>> modes;
  // Missing device type: its caps query fails with D3DERR_NOTAVAILABLE.
  std::map<D3DDEVTYPE, D3DCAPS9> caps;
};

// The arguments of a Check* call, for rules.
struct CheckArgs {
  UINT adapter = 0;
  D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
  D3DFORMAT adapterFormat = D3DFMT_UNKNOWN;    // CheckDeviceType/Format, DepthStencilMatch; source (conversion)
  D3DFORMAT format = D3DFMT_UNKNOWN;           // back buffer / checked / surface / render target / target format
  D3DFORMAT depthFormat = D3DFMT_UNKNOWN;      // CheckDepthStencilMatch
  DWORD usage = 0;
  D3DRESOURCETYPE resourceType = D3DRTYPE_SURFACE;
  BOOL windowed = TRUE;
  D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE;
};

using CheckRule = std::function<HRESULT(const CheckArgs&)>;
// Writes the quality-level count when the type is supported.
using MultiSampleRule = std::function<HRESULT(const CheckArgs&, DWORD* qualityLevels)>;

// A table of answers keyed by arguments, falling back to a rule.
CheckRule AnswerTable(std::map<std::tuple<D3DFORMAT, D3DFORMAT, BOOL>, HRESULT> table, CheckRule otherwise);

// What a draw drew with: the call and every binding and state in force.
// Render, stage and sampler states start at Direct3D 9's defaults (as the
// driver does after CreateDevice and Reset) and follow the front's changes.
struct DrawRecord {
  DrawCall call;  // user pointers are not kept
  ResourceId declaration = kNoResource;
  DWORD fvf = 0;  // the FVF the declaration spells, 0 if none
  ResourceId vertexShader = kNoResource;
  ResourceId pixelShader = kNoResource;
  struct Stream {
    ResourceId buffer = kNoResource;
    UINT offset = 0;
    UINT stride = 0;
  };
  std::array<Stream, 16> streams{};
  ResourceId indices = kNoResource;
  std::array<ResourceId, 21> textures{};  // sampler slots (state_defaults.h: SamplerSlot)
  std::map<DWORD, DWORD> renderStates;    // every render state, by number
  std::array<std::map<DWORD, DWORD>, 8> stageStates;

  DWORD RenderState(D3DRENDERSTATETYPE state) const {
    auto found = renderStates.find(state);
    return found != renderStates.end() ? found->second : 0;
  }
  DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const {
    auto found = stageStates.at(stage).find(type);
    return found != stageStates.at(stage).end() ? found->second : 0;
  }
};

struct Call {
  std::string name;  // "CreateDevice", "SetRenderState", ...
  // "CreateDevice(0, HAL, flags=0x50, 512x512 X8R8G8B8 windowed)"; a failed
  // call ends in " = " and its result's name.
  std::string text;
  std::vector<std::int64_t> args;
  HRESULT result = D3D_OK;
};

class Script {
 public:
  Script();

  std::vector<AdapterScript> adapters;
  CheckRule checkDeviceType;
  CheckRule checkDeviceFormat;
  CheckRule checkDepthStencilMatch;
  CheckRule checkFormatConversion;
  MultiSampleRule checkMultiSample;

  // --- Failures on demand -------------------------------------------------
  // The next `times` calls named `call` (CreateDevice, Reset, Present,
  // CreateTexture, CreateSurface, CreateBuffer, CreateVertexDeclaration,
  // CreateShader, BeginScene, Draw, Clear, SetCursorImage) fail with `result`.
  void FailNext(const std::string& call, HRESULT result, int times = 1);
  // Devices created from now on keep `count` references after their release.
  void LeakDeviceReferences(ULONG count) { leakedReferences_ = count; }

  // --- Loss ---------------------------------------------------------------
  // Present answers D3DERR_DEVICELOST and the level is DEVICELOST ...
  void LoseDevice();
  // ... until this: DEVICENOTRESET until a Reset succeeds.
  void AllowReset();

  // --- Call log -----------------------------------------------------------
  const std::vector<Call>& Calls() const { return calls_; }
  std::vector<std::string> CallTexts() const;
  // Texts of the calls with this name, in order.
  std::vector<std::string> CallTexts(const std::string& name) const;
  int Count(const std::string& name) const;
  void ClearCalls() {
    calls_.clear();
    draws_.clear();
  }
  // Every successful draw since the last ClearCalls, with its state.
  const std::vector<DrawRecord>& Draws() const { return draws_; }
  void RecordDraw(DrawRecord record) { draws_.push_back(std::move(record)); }

  // --- What the driver holds ------------------------------------------------
  size_t LiveResources() const { return liveResources_.size(); }
  int LiveDevices() const { return liveDevices_; }
  const CursorImage& Cursor() const { return cursor_; }
  // The constant registers as the driver last received them (float4 each).
  const std::array<float, 4>& VertexConstant(UINT reg) const { return vertexConstants_.at(reg); }
  const std::array<float, 4>& PixelConstant(UINT reg) const { return pixelConstants_.at(reg); }

  // --- For the driver -----------------------------------------------------
  HRESULT TakeFailure(const std::string& call);
  void Record(std::string name, std::string text, std::vector<std::int64_t> args = {}, HRESULT result = D3D_OK);
  HRESULT CooperativeLevel() const;
  void ResetSucceeded();
  ResourceId NewResource();
  void DestroyResource(ResourceId id);
  ULONG LeakedReferences() const { return leakedReferences_; }
  void DeviceCreated() { ++liveDevices_; }
  void DeviceDestroyed() { --liveDevices_; }
  void SetCursor(const CursorImage& image) { cursor_ = image; }
  void WriteConstants(ShaderStage stage, UINT start, const float* values, UINT count);

 private:
  enum class Loss { None, Lost, Resettable };
  struct PendingFailure {
    HRESULT result;
    int times;
  };
  std::map<std::string, PendingFailure> failures_;
  std::vector<Call> calls_;
  std::vector<DrawRecord> draws_;
  std::vector<ResourceId> liveResources_;
  ResourceId nextResource_ = 1;
  Loss loss_ = Loss::None;
  ULONG leakedReferences_ = 0;
  int liveDevices_ = 0;
  CursorImage cursor_;
  std::vector<std::array<float, 4>> vertexConstants_ = std::vector<std::array<float, 4>>(256);
  std::vector<std::array<float, 4>> pixelConstants_ = std::vector<std::array<float, 4>>(224);
};

// Caps of a capable shader-model-3 device of that type.
D3DCAPS9 StandardCaps(D3DDEVTYPE type, UINT adapter);
// The standard adapter (ordinal only changes the caps' AdapterOrdinal).
AdapterScript StandardAdapter(UINT ordinal, const char* description = "Scripted Adapter");
// The standard Check* answers.
void StandardChecks(Script& script);

// Makes a fresh standard script the one that "scripted" drivers use and
// selects the scripted driver for new Direct3D objects.
std::shared_ptr<Script> Install();
void Install(std::shared_ptr<Script> script);
// Back to the environment's driver choice.
void Uninstall();
std::shared_ptr<Script> Current();

// Short names for logs: "HAL", "X8R8G8B8", ...
const char* DeviceTypeName(D3DDEVTYPE type);
std::string FormatName(D3DFORMAT format);

}  // namespace platform::d3d9::scripted
