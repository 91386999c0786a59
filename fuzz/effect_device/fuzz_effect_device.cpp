// Creates effects on a scripted device and runs them: every technique's
// Begin, every pass's BeginPass / CommitChanges / EndPass, End, so that
// state application and constant setting see what the input declares. The
// shader cache lives in a scratch folder of this process; a source is
// created twice, the second time from what the first wrote, and a cache
// entry may itself be the input (cache_input.h says how).
//
// What an effect promises and the harness checks:
// - a creation served by the cache matches the one that compiled (result,
//   counts, message text);
// - a pass number past the last is refused;
// - after OnLostDevice, with the program's own references gone, Reset
//   succeeds: the effect lets go of the default-pool textures bound to it.
// FUZZ_VERBOSE=1 in the environment traces each creation on stderr.
#include <d3dx9.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/common/scripted_device.h"
#include "fuzz/effect_device/cache_input.h"
#include "fuzz/effect_device/scratch_folder.h"

namespace {

using namespace fuzz::effect_device;

[[noreturn]] void Broken(const char* promise) {
  std::fprintf(stderr, "==effect== broken promise: %s\n", promise);
  std::abort();
}

// #include serves one header from memory and nothing else: an input must
// not make the harness read the machine's files (or /dev/zero for ever).
class OneHeader final : public ID3DXInclude {
 public:
  HRESULT WINAPI Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
    if (name == nullptr || std::string_view(name) != "common.fxh") return E_FAIL;
    *data = kText;
    *bytes = sizeof kText - 1;
    return S_OK;
  }
  HRESULT WINAPI Close(LPCVOID) override { return S_OK; }

 private:
  static constexpr char kText[] =
      "#define COMMON 1\n"
      "float4 vCommon : COMMONVALUE;\n"
      "float4 Common(float4 v) { return v * vCommon; }\n";
};

// What two creations of the same source must agree on.
struct Summary {
  HRESULT result = E_FAIL;
  std::string messages;
  UINT parameters = 0, techniques = 0, functions = 0;
  std::vector<UINT> passes;
  bool operator==(const Summary&) const = default;

  void Print(const char* which) const {
    std::fprintf(stderr, "%s: result 0x%08x, %u parameters, %u techniques, %u functions, passes", which,
                 static_cast<unsigned>(result), parameters, techniques, functions);
    for (UINT p : passes) std::fprintf(stderr, " %u", p);
    std::fprintf(stderr, "\nmessages:\n%s\n", messages.c_str());
  }
};

class Harness {
 public:
  static Harness& Get() {
    static Harness harness;
    return harness;
  }

  void Source(const std::string& text) {
    cache_.Clear();
    const Summary compiled = CreateAndRun(text);
    const Summary cached = CreateAndRun(text);
    if (!(compiled == cached)) {
      compiled.Print("compiled");
      cached.Print("from the cache");
      Broken("a creation from the cache matches the one that compiled");
    }
    cache_.Clear();
  }

  void CacheEntry(std::uint8_t kind, std::uint8_t entry, const std::uint8_t* data, std::size_t size) {
    if (pristine_.empty()) return;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const Entry& chosen = pristine_[entry % pristine_.size()];
    cache_.Clear();
    for (const Entry& e : pristine_) cache_.Write(e.name, e.bytes);
    cache_.Write(chosen.name, kind == kCacheBody ? EntryWithBody(chosen.bytes, input) : std::string(input));
    CreateAndRun(kCachedEffect);
    cache_.Clear();
  }

  void Done() { device_.ClearLog(); }

 private:
  struct Entry {
    std::string name, bytes;
  };

  Harness() : device_(fuzz::SharedDevice()), cache_("fuzz-effect-cache") {
    if (FAILED(device_.device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed_, nullptr)))
      std::abort();
    // The entries of the effect that cache inputs replace, as it writes them.
    if (CreateAndRun(kCachedEffect).result != D3D_OK) std::abort();
    for (const std::string& name : cache_.Files()) pristine_.push_back({name, cache_.Read(name)});
    cache_.Clear();
  }

  Summary CreateAndRun(const std::string& text) {
    Summary summary;
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* messages = nullptr;
    summary.result = D3DXCreateEffect(device_.device, text.data(), static_cast<UINT>(text.size()), nullptr, &include_,
                                      0, nullptr, &effect, &messages);
    if (messages) {
      summary.messages = static_cast<const char*>(messages->GetBufferPointer());
      messages->Release();
    }
    if (FAILED(summary.result) && std::getenv("FUZZ_VERBOSE"))
      std::fprintf(stderr, "creation failed (0x%08x): %s\n", static_cast<unsigned>(summary.result),
                   summary.messages.c_str());
    if (FAILED(summary.result)) {
      if (effect) Broken("a failed creation returns no effect");
      return summary;
    }
    D3DXEFFECT_DESC desc{};
    effect->GetDesc(&desc);
    summary.parameters = desc.Parameters;
    summary.techniques = desc.Techniques;
    summary.functions = desc.Functions;
    for (UINT t = 0; t < desc.Techniques; ++t) {
      D3DXTECHNIQUE_DESC technique{};
      effect->GetTechniqueDesc(effect->GetTechnique(t), &technique);
      summary.passes.push_back(technique.Passes);
    }
    if (std::getenv("FUZZ_VERBOSE"))
      std::fprintf(stderr, "effect: %u parameters, %u techniques\n", desc.Parameters, desc.Techniques);
    Exercise(effect, desc);
    effect->Release();
    return summary;
  }

  // Values in every parameter, every pass run, then a device reset.
  void Exercise(ID3DXEffect* effect, const D3DXEFFECT_DESC& desc) {
    IDirect3DTexture9* table = nullptr;  // a lookup table as the demo makes it
    device_.device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R16F, D3DPOOL_DEFAULT, &table, nullptr);
    SetParameters(effect, desc, table);
    if (table) table->Release();  // the effect holds it now, as the demo's does
    RunTechniques(effect, desc);

    effect->OnLostDevice();
    D3DPRESENT_PARAMETERS pp = device_.Parameters();
    if (device_.device->Reset(&pp) != D3D_OK) Broken("Reset succeeds after OnLostDevice");
    effect->OnResetDevice();
    RunTechniques(effect, desc);
  }

  void SetParameters(ID3DXEffect* effect, const D3DXEFFECT_DESC& desc, IDirect3DTexture9* table) {
    static const std::vector<float> halves(1 << 14, 0.5f);
    for (UINT i = 0; i < desc.Parameters; ++i) {
      D3DXHANDLE parameter = effect->GetParameter(nullptr, i);
      D3DXPARAMETER_DESC p{};
      if (FAILED(effect->GetParameterDesc(parameter, &p))) continue;
      if (p.Type >= D3DXPT_TEXTURE && p.Type <= D3DXPT_TEXTURECUBE) {
        effect->SetTexture(parameter, i % 2 == 0 && table ? static_cast<IDirect3DBaseTexture9*>(table) : managed_);
      } else if (p.Type <= D3DXPT_FLOAT && p.Bytes <= halves.size() * sizeof(float)) {
        effect->SetValue(parameter, halves.data(), p.Bytes);
      }
    }
  }

  void RunTechniques(ID3DXEffect* effect, const D3DXEFFECT_DESC& desc) {
    for (UINT t = 0; t < desc.Techniques; ++t) {
      if (FAILED(effect->SetTechnique(effect->GetTechnique(t)))) Broken("every technique can be made current");
      UINT passes = 0;
      if (FAILED(effect->Begin(&passes, 0))) continue;
      UINT run = 0;
      for (UINT p = 0; p < passes; ++p) {
        if (FAILED(effect->BeginPass(p))) continue;
        effect->CommitChanges();
        effect->EndPass();
        ++run;
      }
      if (std::getenv("FUZZ_VERBOSE")) std::fprintf(stderr, "technique %u: %u of %u passes run\n", t, run, passes);
      if (SUCCEEDED(effect->BeginPass(passes))) Broken("a pass past the last is refused");
      effect->End();
    }
  }

  fuzz::ScriptedDevice& device_;
  ScratchFolder cache_;
  OneHeader include_;
  IDirect3DTexture9* managed_ = nullptr;
  std::vector<Entry> pristine_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness& harness = Harness::Get();
  if (size >= 2 && (data[0] == kCacheBody || data[0] == kCacheFile))
    harness.CacheEntry(data[0], data[1], data + 2, size - 2);
  else
    harness.Source(std::string(reinterpret_cast<const char*>(data), size));
  harness.Done();
  return 0;
}
