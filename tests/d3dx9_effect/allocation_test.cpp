// Allocations that fail for real inside the methods of an effect and of a
// constant table, and inside the assembler: each gives E_OUTOFMEMORY (or no
// handle) and never throws into its caller, and the object goes on working. This binary
// replaces the global operator new so that a test can make any one
// allocation throw; it is a binary of its own so no other test runs on it.
#include "effect_fixture.h"

#include <cstdlib>
#include <new>

namespace {

// The allocation that throws: the n-th from arming, counted down; 0 is disarmed.
long gFailingAllocation = 0;
bool gFailed = false;

void* Allocate(std::size_t bytes) {
  if (gFailingAllocation > 0 && --gFailingAllocation == 0) {
    gFailed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(bytes ? bytes : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t bytes) { return Allocate(bytes); }
void* operator new[](std::size_t bytes) { return Allocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return Allocate(bytes);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace effect_test {
namespace {

// Runs `call` with its first allocation failing, then its second, and so
// on, and last with none failing. Gives each run's result, the last one's
// at the back; a throw that escapes fails the test where it is called.
template <typename Call>
auto EachAllocationFailing(Call call) {
  std::vector<decltype(call())> results;
  for (long failing = 1;; ++failing) {
    gFailed = false;
    gFailingAllocation = failing;
    auto result = call();
    const bool failed = gFailed;
    gFailingAllocation = 0;
    results.push_back(result);
    if (!failed) return results;
  }
}

// Every run but the last failed for want of memory or did not need the
// allocation that failed; the last succeeded.
void ExpectOutOfMemoryOrSuccess(const std::vector<HRESULT>& results, HRESULT success = D3D_OK) {
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(results.back(), success);
  for (HRESULT hr : results) EXPECT_TRUE(hr == success || hr == E_OUTOFMEMORY) << std::hex << hr;
}

constexpr char kEffect[] =
    "struct Light { float4 diffuseColourOfTheLight; float4 directionOfTheLight; };\n"
    "Light keyLightOfTheScene;\n"
    "string sTitle = \"short\";\n"
    "float4 vTint = {1, 1, 1, 1};\n"
    "int iRef = 64;\n"
    "float4 VS(float4 p : POSITION) : POSITION { return p; }\n"
    "float4 PS() : COLOR { return vTint * keyLightOfTheScene.diffuseColourOfTheLight; }\n"
    "technique T { pass P { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS();\n"
    "  CullMode = None; AlphaRef = <iRef>; } }\n";

TEST_F(EffectTest, EffectMethodsGiveOutOfMemoryWhenAnAllocationFails) {
  ASSERT_EQ(FromText(kEffect), D3D_OK) << errors;

  // A string longer than any kept in place: its copy is allocated.
  const std::string title(200, 't');
  const auto setString = EachAllocationFailing([&] { return effect->SetString("sTitle", title.c_str()); });
  EXPECT_GT(setString.size(), 1u) << "SetString allocated nothing";
  ExpectOutOfMemoryOrSuccess(setString);
  LPCSTR text = nullptr;
  ASSERT_EQ(effect->GetString("sTitle", &text), D3D_OK);
  EXPECT_EQ(text, title);

  // A member looked up by name below its parent: the full path is built.
  const D3DXHANDLE light = effect->GetParameterByName(nullptr, "keyLightOfTheScene");
  ASSERT_NE(light, nullptr);
  const auto members =
      EachAllocationFailing([&] { return effect->GetParameterByName(light, "diffuseColourOfTheLight"); });
  EXPECT_NE(members.back(), nullptr);
  for (D3DXHANDLE h : members) EXPECT_TRUE(h == nullptr || h == members.back());

  // The pass path, with every allocation below it (the device's own too)
  // failing in turn.
  const float colour[4] = {0.5f, 0.25f, 1, 1};
  ExpectOutOfMemoryOrSuccess(EachAllocationFailing([&] {
    UINT passes = 0;
    HRESULT hr = effect->Begin(&passes, 0);
    if (SUCCEEDED(hr)) {
      hr = effect->BeginPass(0);
      if (SUCCEEDED(hr)) hr = effect->SetFloatArray("vTint", colour, 4);
      if (SUCCEEDED(hr)) hr = effect->CommitChanges();
      effect->EndPass();
      effect->End();
    }
    return hr;
  }));
  ExpectOutOfMemoryOrSuccess(EachAllocationFailing([&] { return effect->OnLostDevice(); }));
  ExpectOutOfMemoryOrSuccess(EachAllocationFailing([&] { return effect->OnResetDevice(); }));

  UINT passes = 0;
  ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
  EXPECT_EQ(effect->BeginPass(0), D3D_OK);
  EXPECT_EQ(effect->EndPass(), D3D_OK);
  EXPECT_EQ(effect->End(), D3D_OK);
}

TEST_F(EffectTest, ConstantTableMethodsGiveOutOfMemoryWhenAnAllocationFails) {
  constexpr char kShader[] =
      "struct Light { float4 diffuseColourOfTheLight; float4 directionOfTheLight; };\n"
      "Light keyLightOfTheScene;\n"
      "float4 PS() : COLOR { return keyLightOfTheScene.diffuseColourOfTheLight; }\n";
  ID3DXConstantTable* table = nullptr;
  ASSERT_EQ(D3DXCompileShader(kShader, sizeof kShader - 1, nullptr, nullptr, "PS", "ps_2_0", 0, nullptr, nullptr,
                              &table),
            D3D_OK);
  const D3DXHANDLE light = table->GetConstantByName(nullptr, "keyLightOfTheScene");
  ASSERT_NE(light, nullptr);
  const auto members =
      EachAllocationFailing([&] { return table->GetConstantByName(light, "diffuseColourOfTheLight"); });
  EXPECT_GT(members.size(), 1u) << "the lookup allocated nothing";
  EXPECT_NE(members.back(), nullptr);
  for (D3DXHANDLE h : members) EXPECT_TRUE(h == nullptr || h == members.back());

  const float colour[4] = {0.5f, 0.25f, 1, 1};
  ExpectOutOfMemoryOrSuccess(
      EachAllocationFailing([&] { return table->SetFloatArray(device, members.back(), colour, 4); }));
  ExpectOutOfMemoryOrSuccess(EachAllocationFailing([&] { return table->SetDefaults(device); }));
  EXPECT_EQ(table->Release(), 0u);
}

// The assembler's entry point, like the compiler's.
TEST_F(EffectTest, AssemblerGivesOutOfMemoryWhenAnAllocationFails) {
  constexpr char kAssembly[] = "ps_2_0\ndcl t0\nmov r0, t0\nmov oC0, r0\n";
  ExpectOutOfMemoryOrSuccess(EachAllocationFailing([&] {
    ID3DXBuffer* code = nullptr;
    const HRESULT hr = D3DXAssembleShader(kAssembly, sizeof kAssembly - 1, nullptr, nullptr, 0, &code, nullptr);
    if (code) code->Release();
    return hr;
  }));
}

}  // namespace
}  // namespace effect_test
