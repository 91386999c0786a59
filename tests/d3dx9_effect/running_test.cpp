// Running techniques: registers the device receives for each layout,
// states of a pass applied and restored, samplers at their stages, changes
// inside a pass, Pass and BeginPass.
#include "effect_fixture.h"

namespace effect_test {
namespace {

using Registers = std::array<float, 4>;

// Each test starts with shading.fx compiled, so its body only sets parameters, runs passes and
// looks at what the device received. The device's calls are logged in script, and a test that
// counts or compares calls clears that log just before the step it measures.
class RunningTest : public EffectTest {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test here runs on an
  // effect that failed to load.
  void SetUp() override {
    EffectTest::SetUp();
    ASSERT_EQ(FromFile("shading.fx"), D3D_OK) << errors;
  }
  // Leaves technique TShader begun and pass 0 applied, so the caller owes an End(). The pass is
  // started with Pass() and not BeginPass(), so no EndPass() is due before that.
  void BeginPassZero() {
    ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName("TShader")), D3D_OK);
    ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
    ASSERT_EQ(effect->Pass(0), D3D_OK);
  }
};

TEST_F(RunningTest, MatrixReachesRegistersAsItsColumns) {
  // Counting() holds 1 to 16 row by row. A register loaded from a column therefore steps by four
  // (1, 5, 9, 13) and one loaded from a row by one, so a matrix sent the wrong way round cannot
  // match.
  const Matrix m = Counting();
  ASSERT_EQ(effect->SetMatrix("mWVP", m.get()), D3D_OK);
  const Vector light{{3, 3, -3, 0}};
  ASSERT_EQ(effect->SetVector(effect->GetParameterByName(nullptr, "vLightPos"), light.get()), D3D_OK);
  BeginPassZero();
  // mul(v, M) reads transpose(M): register i holds column i.
  EXPECT_EQ(VertexRegister(0), (Registers{1, 5, 9, 13}));
  EXPECT_EQ(VertexRegister(3), (Registers{4, 8, 12, 16}));
  // The matrix fills c0 to c3, so the light position takes the next register.
  EXPECT_EQ(VertexRegister(4), (Registers{3, 3, -3, 0}));
  EXPECT_EQ(PixelRegister(0), (Registers{1, 1, 1, 1}));  // vCol's initial value
  EXPECT_EQ(effect->End(), D3D_OK);
}

TEST_F(RunningTest, ChangeInsidePassReachesDeviceWithoutCommit) {
  BeginPassZero();
  // Drops the uploads made by starting the pass; what is logged from here on comes from SetVector
  // alone.
  script->ClearCalls();
  const Vector red{{1, 0, 0, 1}};
  ASSERT_EQ(effect->SetVector("vCol", red.get()), D3D_OK);
  EXPECT_EQ(PixelRegister(0), (Registers{1, 0, 0, 1}));
  // The whole list is compared, so a second upload, or one covering more than the changed
  // register, would fail.
  EXPECT_EQ(Logged("SetShaderConstants"), std::vector<std::string>{"SetShaderConstants(Pixel, c0, 1 registers)"});
  // The same value again, or a commit with nothing changed, sends nothing.
  script->ClearCalls();
  ASSERT_EQ(effect->SetVector("vCol", red.get()), D3D_OK);
  ASSERT_EQ(effect->CommitChanges(), D3D_OK);
  EXPECT_EQ(script->Count("SetShaderConstants"), 0);
  EXPECT_EQ(effect->End(), D3D_OK);
}

TEST_F(RunningTest, PassAndBeginPassMakeTheSameDeviceCalls) {
  // Runs pass 0 from Begin to End in either style and returns the text of every call logged on the
  // way, so saving and restoring state is compared along with the pass itself.
  auto run = [&](bool older) {
    script->ClearCalls();
    EXPECT_EQ(effect->Begin(nullptr, 0), D3D_OK);
    if (older) {
      EXPECT_EQ(effect->Pass(0), D3D_OK);
    } else {
      EXPECT_EQ(effect->BeginPass(0), D3D_OK);
      EXPECT_EQ(effect->EndPass(), D3D_OK);
    }
    EXPECT_EQ(effect->End(), D3D_OK);
    return script->CallTexts();
  };
  run(false);  // the first run also uploads every register
  // The baseline comes from a repeated run because only the first one carries the initial register
  // uploads; comparing against that one would show a difference unrelated to the style of call.
  const std::vector<std::string> viaBeginPass = run(false);
  // Two empty logs would also be equal and prove nothing.
  EXPECT_FALSE(viaBeginPass.empty());
  EXPECT_EQ(run(true), viaBeginPass);
}

TEST_F(RunningTest, PassStatesAreRestoredAtEnd) {
  // The device's default cull mode is CCW, the very value the pass sets. Starting from NONE makes
  // both the change and the later restore visible.
  ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  BeginPassZero();
  DWORD value = 0;
  device->GetRenderState(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
  IDirect3DVertexShader9* shader = nullptr;
  device->GetVertexShader(&shader);
  EXPECT_NE(shader, nullptr);
  // GetVertexShader adds a reference for the caller, which has to be given back.
  if (shader) shader->Release();
  ASSERT_EQ(effect->End(), D3D_OK);
  device->GetRenderState(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_NONE));
  // The pointer still holds the released shader's address, so a null afterwards can only have been
  // written by this call: no vertex shader was set before Begin.
  device->GetVertexShader(&shader);
  EXPECT_EQ(shader, nullptr);
  DWORD filter = 0;
  device->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
  EXPECT_EQ(filter, static_cast<DWORD>(D3DTEXF_POINT));  // the device's default, back again
}

TEST_F(RunningTest, BeginFlagsLimitWhatIsSaved) {
  // The three flags tell whether cull mode, vertex shader and sampler filter are back at their
  // starting values after End.
  struct Case {
    DWORD flags;
    bool cullRestored;
    bool shaderRestored;
    bool samplerRestored;
  };
  const Case cases[] = {
      {0, true, true, true},
      {D3DXFX_DONOTSAVESTATE, false, false, false},
      {D3DXFX_DONOTSAVESHADERSTATE, true, false, true},
      {D3DXFX_DONOTSAVESAMPLERSTATE, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // The starting values are set again in every round because a case that does not save leaves
    // the pass's values on the device; after D3DXFX_DONOTSAVESTATE, for example, the next case
    // would otherwise begin with the pass's shader still set.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetVertexShader(nullptr);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    ASSERT_EQ(effect->Begin(nullptr, c.flags), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
    DWORD cull = 0, filter = 0;
    IDirect3DVertexShader9* shader = nullptr;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
    device->GetVertexShader(&shader);
    // Comparing two truth values checks both directions: a state restored although its flag
    // excludes it fails just like one that was left changed.
    EXPECT_EQ(cull == D3DCULL_NONE, c.cullRestored);
    EXPECT_EQ(shader == nullptr, c.shaderRestored);
    EXPECT_EQ(filter == D3DTEXF_POINT, c.samplerRestored);
    if (shader) shader->Release();
  }
}

TEST_F(RunningTest, SamplersTakeTheirStagesTexturesAndStates) {
  // Three distinct textures, indexed by the stage each is expected on, so swapped stages are
  // noticed.
  IDirect3DTexture9* textures[3] = {};
  for (IDirect3DTexture9*& t : textures)
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  ASSERT_EQ(effect->SetTexture("tDiffuse", textures[0]), D3D_OK);
  ASSERT_EQ(effect->SetTexture("tGp", textures[1]), D3D_OK);
  ASSERT_EQ(effect->SetTexture("tGs", textures[2]), D3D_OK);
  BeginPassZero();
  for (DWORD stage = 0; stage < 3; ++stage) {
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(device->GetTexture(stage, &bound), D3D_OK);
    EXPECT_EQ(bound, textures[stage]) << "stage " << stage;
    // GetTexture adds a reference too; without this the textures would outlive the test's own
    // releases.
    if (bound) bound->Release();
  }
  DWORD value = 0;
  // The device default is WRAP, so CLAMP must come from the effect's sampler state.
  device->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_CLAMP));
  device->GetSamplerState(1, D3DSAMP_MINFILTER, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
  // A new texture inside the pass reaches its stage at once.
  script->ClearCalls();
  ASSERT_EQ(effect->SetTexture("tGs", textures[0]), D3D_OK);
  // One call means that only the stage using tGs is bound again, not all three.
  EXPECT_EQ(script->Count("SetTexture"), 1);
  ASSERT_EQ(effect->End(), D3D_OK);
  for (IDirect3DTexture9* t : textures) t->Release();
}

TEST_F(RunningTest, EffectHoldsBoundTexturesAndLetsDefaultPoolGoForReset) {
  IDirect3DTexture9* table = nullptr;
  // Reset fails while a default-pool resource is alive. The texture is handed over until the
  // effect owns the last reference, so a successful Reset shows that OnLostDevice released it.
  ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R16F, D3DPOOL_DEFAULT, &table, nullptr), D3D_OK);
  ASSERT_EQ(effect->SetTexture("tDiffuse", table), D3D_OK);
  EXPECT_EQ(table->AddRef(), 3u);  // the program's, the effect's, this one
  table->Release();
  table->Release();  // the program lets go; the effect still holds it
  ASSERT_EQ(effect->OnLostDevice(), D3D_OK);
  // Reset may write to the parameters it is given, so it gets a copy.
  D3DPRESENT_PARAMETERS pp = presentParameters;
  EXPECT_EQ(device->Reset(&pp), D3D_OK);
  ASSERT_EQ(effect->OnResetDevice(), D3D_OK);
  // A non-null start value shows that GetTexture really wrote the null.
  IDirect3DBaseTexture9* held = reinterpret_cast<IDirect3DBaseTexture9*>(1);
  ASSERT_EQ(effect->GetTexture("tDiffuse", &held), D3D_OK);
  EXPECT_EQ(held, nullptr);
  // After the reset the next pass sends every register again.
  BeginPassZero();
  EXPECT_EQ(PixelRegister(0), (Registers{1, 1, 1, 1}));
  ASSERT_EQ(effect->End(), D3D_OK);
}

// Built on EffectTest directly, since RunningTest would load shading.fx first.
TEST_F(EffectTest, RegistersFollowEachLayout) {
  ASSERT_EQ(FromFile("layouts.fx"), D3D_OK) << errors;
  const Matrix m = Counting();
  // The same matrix goes into all three parameters, so any difference between their registers
  // comes from the declared layout alone.
  ASSERT_EQ(effect->SetMatrix("mColumns", m.get()), D3D_OK);
  ASSERT_EQ(effect->SetMatrix("mRows", m.get()), D3D_OK);
  ASSERT_EQ(effect->SetMatrix("mTall", m.get()), D3D_OK);
  const float offsets[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(effect->SetFloatArray("aOffsets", offsets, 9), D3D_OK);
  const float light1[6] = {10, 11, 12, 13, 14, 15};
  // The six floats are packed without gaps: three for the color, one for power, two for range. In
  // registers each member starts afresh, so 13 lands in c18.x and not in c17.w.
  ASSERT_EQ(effect->SetValue("lights[1]", light1, sizeof light1), D3D_OK);
  ASSERT_EQ(effect->SetFloat("lights[0].power", 7), D3D_OK);
  ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  struct Expected {
    UINT reg;
    Registers value;
  };
  // Mostly the first and last register of each parameter, which pins down its start and its
  // length: 4 + 4 + 3 + 3 + 2 x 3 + 1 registers, c0 to c20.
  const Expected expected[] = {
      {0, {1, 5, 9, 13}},   {3, {4, 8, 12, 16}},                       // mColumns: columns
      {4, {1, 2, 3, 4}},    {7, {13, 14, 15, 16}},                     // mRows: rows
      {8, {1, 5, 9, 13}},   {10, {3, 7, 11, 15}},                      // mTall: the 4x4's first 3 columns
      {11, {1, 2, 3, 0}},   {13, {7, 8, 9, 0}},                        // aOffsets: one element per register
      {14, {0, 0, 0, 0}},   {15, {7, 0, 0, 0}},   {16, {0, 0, 0, 0}},  // lights[0]: color, power, range
      {17, {10, 11, 12, 0}}, {18, {13, 0, 0, 0}}, {19, {14, 15, 0, 0}},  // lights[1]
      {20, {2.5f, 0, 0, 0}},                                           // fScale's initial value
  };
  for (const Expected& e : expected) EXPECT_EQ(VertexRegister(e.reg), e.value) << "c" << e.reg;
  ASSERT_EQ(effect->End(), D3D_OK);
}

}  // namespace
}  // namespace effect_test
