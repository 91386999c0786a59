// The shading demo's hooks on the scripted driver and the headless host:
// the restore sequence and its failures, one frame's draws with the values
// the effect receives, the keyboard, the tangent frames and the creation
// failures with their traces and boxes. The demo is one source unit, so the
// test compiles it in; the expected values come from reference_model.h.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo/main.cpp"
#include "platform/backends/headless/d3d/scripted_driver.h"
#include "platform/backends/headless/headless_host.h"
#include "platform/win32/ui/message_box_capture.h"
#include "reference_model.h"

namespace {

namespace ref = demo_reference;
namespace scripted = platform::d3d9::scripted;
namespace fs = std::filesystem;

// A folder holding the given media files, copied from demo/media, or a
// broken effect written here.
class MediaFolder {
 public:
  // Builds a folder holding just the named files, so a test decides what the demo can find;
  // brokenEffect is written as hlsl.fx after the copies. A caller that passes it leaves hlsl.fx
  // out of `files`, because the write would replace the copied one.
  explicit MediaFolder(const std::vector<std::string>& files, const char* brokenEffect = nullptr) {
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable array
    // and not a pointer to a literal.
    char name[] = "/tmp/demo_media_XXXXXX";
    path_ = mkdtemp(name);
    for (const std::string& file : files) fs::copy_file(fs::path(DEMO_MEDIA_DIR) / file, path_ / file);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the constructor returns.
    if (brokenEffect != nullptr) std::ofstream(path_ / "hlsl.fx") << brokenEffect;
  }
  ~MediaFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Runs in `folder`, the program's current directory.
class InFolder {
 public:
  // The initialiser runs before the body, so previous_ holds the old directory by the time the
  // current one changes. The destructor goes back to it, which lets instances nest: the creation
  // tests enter another folder while the fixture's own InFolder is still alive.
  explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// Fixture that gives each test a demo already created on the scripted driver, with its own copy of
// the media as the current directory. Tests call the demo's hooks directly, inject failures
// through `script`, and read results from the logged calls or from the demo's members.
class DemoTest : public ::testing::Test {
 protected:
  // The order matters: the host and the scripted driver must be in place before Create makes a
  // window and a device, and the current directory must already be the media folder, since the
  // demo finds its files there.
  void SetUp() override {
    platform::host::InstallHeadlessHost();
    // These two are globals of the included demo source, so they outlive a fixture and have to be
    // reset for each test.
    pauseCount = 0;
    fatalShown = false;
    script = scripted::Install();
    platform::win32::ui::ClearShownMessageBoxes();
    media = std::make_unique<MediaFolder>(std::vector<std::string>{"ball.x", "hlsl.fx"});
    folder = std::make_unique<InFolder>(media->Path());
    demo = std::make_unique<ShadingDemo>();
    ASSERT_EQ(demo->Create(GetModuleHandleA(nullptr)), S_OK);
    ASSERT_NE(demo->effect, nullptr);
  }

  // Runs after a failed SetUp too, hence the null checks. The window is closed while the demo
  // object still exists, the directory is left before its folder is deleted, and the driver goes
  // last because destroying the demo may still release resources on it.
  void TearDown() override {
    if (demo != nullptr && demo->mainWindow != nullptr) SendMessageA(demo->mainWindow, WM_CLOSE, 0, 0);
    demo.reset();
    folder.reset();
    media.reset();
    scripted::Uninstall();
  }

  // One frame as the loop runs it, without keys.
  void Frame(float elapsed = 0.0f) {
    // Time is set by hand instead of read from a clock, so movement in a test is exact. A failing
    // ASSERT here returns from this helper and not from the calling test, which carries on with
    // the failure recorded.
    demo->elapsedTime = elapsed;
    ASSERT_EQ(demo->UpdateFrame(), S_OK);
    ASSERT_EQ(demo->DrawFrame(), S_OK);
  }

  D3DXVECTOR4 Vector(const char* name) {
    // Starts from -1 in each component so that a zero in the result must have come from the
    // effect. The check below is an EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    D3DXVECTOR4 v(-1, -1, -1, -1);
    EXPECT_EQ(demo->effect->GetVector(name, &v), S_OK) << name;
    return v;
  }

  std::shared_ptr<scripted::Script> script;
  std::unique_ptr<MediaFolder> media;
  std::unique_ptr<InFolder> folder;
  std::unique_ptr<ShadingDemo> demo;
};

// --- Restore ------------------------------------------------------------------

TEST_F(DemoTest, RestoreBuildsTheTablesTheDeviceCopyTheStatesAndTheMatrices) {
  IDirect3DDevice9* device = demo->device;
  // Three R16F render-target tables, in order, each before the next.
  std::vector<std::string> tables;
  // Cutting the text at " ->" keeps the call with its arguments and drops what follows; without an
  // arrow, find gives npos and substr keeps the whole text.
  for (const std::string& text : script->CallTexts("CreateTexture"))
    if (text.find("R16F") != std::string::npos) tables.push_back(text.substr(0, text.find(" ->")));
  ASSERT_EQ(tables.size(), 3u);
  // Usage 0x1 is D3DUSAGE_RENDERTARGET and pool 0 is D3DPOOL_DEFAULT. Resources in that pool do
  // not survive a device reset, which is why the tables belong to the restore step.
  for (const std::string& text : tables) EXPECT_EQ(text, "CreateTexture(256x256, levels=1, usage=0x1, R16F, pool=0)");
  for (IDirect3DTexture9* table : {demo->texDiffuse, demo->texGp, demo->texGs}) {
    ASSERT_NE(table, nullptr);
    D3DSURFACE_DESC desc{};
    table->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_R16F);
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  }
  // Bound to the effect by name.
  const struct {
    const char* name;
    IDirect3DTexture9* table;
  } bindings[] = {{"tDiffuse", demo->texDiffuse}, {"tGp", demo->texGp}, {"tGs", demo->texGs}};
  for (const auto& b : bindings) {
    IDirect3DBaseTexture9* bound = nullptr;
    EXPECT_EQ(demo->effect->GetTexture(b.name, &bound), S_OK);
    EXPECT_EQ(bound, b.table) << b.name;
    // Drops the reference obtained from GetTexture, so that the test does not keep a default-pool
    // table alive past the demo's own release.
    if (bound != nullptr) bound->Release();
  }
  ASSERT_NE(demo->meshModel->deviceMesh, nullptr);
  // 48 bytes are four vectors of three floats: position, normal, tangent and binormal, 4 x 12.
  EXPECT_EQ(demo->meshModel->deviceMesh->GetNumBytesPerVertex(), 48u);

  enum Kind { Render, Stage, Sampler };
  const struct {
    Kind kind;
    DWORD type;
    DWORD value;
  } states[] = {
      {Render, D3DRS_DITHERENABLE, FALSE},       {Render, D3DRS_SPECULARENABLE, FALSE},
      {Render, D3DRS_ZENABLE, TRUE},             {Render, D3DRS_AMBIENT, 0x000F0F0F},
      {Render, D3DRS_LIGHTING, FALSE},           {Stage, D3DTSS_COLOROP, D3DTOP_MODULATE},
      {Stage, D3DTSS_COLORARG1, D3DTA_TEXTURE},  {Stage, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
      {Stage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {Stage, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
      {Sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR}, {Sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
      {Sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {Sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
  };
  for (const auto& s : states) {
    // A marker that matches no expected value: with 0 here, a getter that wrote nothing would pass
    // for the states expected to be FALSE.
    DWORD value = 0xDEAD;
    if (s.kind == Render) device->GetRenderState(D3DRENDERSTATETYPE(s.type), &value);
    if (s.kind == Stage) device->GetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(s.type), &value);
    if (s.kind == Sampler) device->GetSamplerState(0, D3DSAMPLERSTATETYPE(s.type), &value);
    EXPECT_EQ(value, s.value) << "state " << s.type << " of kind " << s.kind;
  }

  // A 512x512 back buffer: aspect 1, vertical field of view pi/4.
  EXPECT_EQ(demo->backBufferDesc.Width, 512u);
  EXPECT_FLOAT_EQ(demo->matProj._11, demo->matProj._22);
  EXPECT_NEAR(demo->matProj._22, 1.0 / std::tan(ref::kPi / 8), 1e-5);
  // With the near plane at 1 and the far plane at 100, a left-handed projection has _33 = far /
  // (far - near) = 100/99 and _43 = -near x far / (far - near) = -100/99.
  EXPECT_FLOAT_EQ(demo->matProj._33, 100.0f / 99.0f);
  EXPECT_FLOAT_EQ(demo->matProj._43, -100.0f / 99.0f);
  // No frame has run yet, so this is the view the restore itself sets, at depth 5. UpdateFrame
  // later replaces it with one built from demo->distance, which starts at 2.5.
  EXPECT_FLOAT_EQ(demo->matView._43, 5.0f);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&demo->matWorld));
  EXPECT_NE(demo->font->vertexBuffer, nullptr) << "the font is drawable";
}

TEST_F(DemoTest, ResetKeepsTheTangentFramesAndRebuildsTheTables) {
  ID3DXMesh* prepared = demo->meshModel->systemMesh;
  // Copies the vertex data out as 12 floats per vertex, matching the 48-byte layout, so it can
  // still be compared after the mesh it came from is released.
  auto vertices = [](ID3DXMesh* mesh) {
    std::vector<float> copy(mesh->GetNumVertices() * 12);
    void* data = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), S_OK);
    std::memcpy(copy.data(), data, copy.size() * sizeof(float));
    mesh->UnlockVertexBuffer();
    return copy;
  };
  const std::vector<float> before = vertices(demo->meshModel->deviceMesh);
  EXPECT_EQ(demo->ReleaseDeviceResources(), S_OK);
  EXPECT_EQ(demo->texDiffuse, nullptr);
  EXPECT_EQ(demo->meshModel->deviceMesh, nullptr);
  script->ClearCalls();
  EXPECT_EQ(demo->RestoreDeviceResources(), S_OK);
  EXPECT_EQ(demo->meshModel->systemMesh, prepared) << "no new tangent-frame clone";
  // Exact equality is intended: both device meshes are copies of the same prepared system mesh, so
  // no rounding can come between them.
  EXPECT_EQ(vertices(demo->meshModel->deviceMesh), before);
  int tables = 0;
  for (const std::string& text : script->CallTexts("CreateTexture")) tables += text.find("R16F") != std::string::npos;
  EXPECT_EQ(tables, 3);
}

TEST_F(DemoTest, RestoreFailuresReturnTheirCodeAndLeaveWhatWasMadeForTheRelease) {
  // Two levels are recorded: `live` with everything restored and `released` after a release. The
  // second is the baseline that a failed restore followed by a release must return to, and the
  // ASSERT that it is lower proves the release frees something.
  const size_t live = script->LiveResources();
  ASSERT_EQ(demo->ReleaseDeviceResources(), S_OK);
  const size_t released = script->LiveResources();
  ASSERT_LT(released, live);

  // No 16-bit float render target: the platform's code, nothing made.
  script->FailNext("CreateTexture", D3DERR_NOTAVAILABLE);
  EXPECT_EQ(demo->RestoreDeviceResources(), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(demo->texDiffuse, nullptr);
  EXPECT_EQ(demo->texGp, nullptr);
  EXPECT_EQ(demo->ReleaseDeviceResources(), S_OK);

  // The device copy cannot be made: E_FAIL, not the clone's own code; the
  // three tables stay for the release.
  script->FailNext("CreateBuffer", D3DERR_OUTOFVIDEOMEMORY);
  // The failure hits the first buffer the restore creates. That texGs is set while deviceMesh is
  // null shows the tables come before the mesh copy.
  EXPECT_EQ(demo->RestoreDeviceResources(), E_FAIL);
  EXPECT_NE(demo->texGs, nullptr);
  EXPECT_EQ(demo->meshModel->deviceMesh, nullptr);
  EXPECT_EQ(demo->ReleaseDeviceResources(), S_OK);
  EXPECT_EQ(script->LiveResources(), released) << "the release frees what the failed restore made";

  // No prepared mesh at all: E_FAIL.
  ID3DXMesh* prepared = demo->meshModel->systemMesh;
  demo->meshModel->systemMesh = nullptr;
  EXPECT_EQ(demo->RestoreDeviceResources(), E_FAIL);
  demo->meshModel->systemMesh = prepared;
  EXPECT_EQ(demo->ReleaseDeviceResources(), S_OK);

  EXPECT_EQ(demo->RestoreDeviceResources(), S_OK) << "and a later restore works";
}

// --- One frame -------------------------------------------------------------------

TEST_F(DemoTest, AFrameClearsDrawsEverySubsetWithItsColourThenThePreviewsAndThreeLines) {
  // A full frame runs first to update the matrices and the effect's values; the log is then
  // cleared so that it holds exactly one DrawFrame.
  Frame();
  script->ClearCalls();
  ASSERT_EQ(demo->DrawFrame(), S_OK);
  const std::vector<scripted::Call>& calls = script->Calls();

  std::vector<std::string> sequence;  // scene, clear and draws in order
  for (const scripted::Call& call : calls)
    if (call.name == "BeginScene" || call.name == "EndScene" || call.name == "Clear" || call.name == "Draw")
      sequence.push_back(call.text.substr(0, call.text.find('(')));
  const DWORD materials = demo->meshModel->materialCount;
  ASSERT_EQ(materials, 6u) << "ball.x has six panels";
  // All draws are logged under the name "Draw", and the text before the parenthesis tells the
  // kinds apart: DrawIndexed for a subset, DrawUP for a preview, Draw for a text line. With both
  // statistics texts filled in, the sequence has 2 + 6 + 3 + 3 + 1 = 15 entries.
  std::vector<std::string> expected = {"BeginScene", "Clear"};
  for (DWORD i = 0; i < materials; ++i) expected.push_back("DrawIndexed");
  for (int j = 0; j < 3; ++j) expected.push_back("DrawUP");
  // The hint always draws; an empty statistics text draws nothing.
  const int lines = 1 + (demo->deviceStatsText[0] != '\0') + (demo->frameStatsText[0] != '\0');
  for (int line = 0; line < lines; ++line) expected.push_back("Draw");
  expected.push_back("EndScene");
  EXPECT_EQ(sequence, expected);

  // Flags 0x3 combine D3DCLEAR_TARGET (1) and D3DCLEAR_ZBUFFER (2); the stencil is not cleared.
  EXPECT_EQ(script->CallTexts("Clear").at(0), "Clear(0, flags=0x3, color=0x00404080, z=1, stencil=0)");
  for (const std::string& text : script->CallTexts("Draw"))
    if (text.rfind("DrawUP", 0) == 0) {
      // Primitive type 6 is D3DPT_TRIANGLEFAN, so two primitives make one quad from four vertices.
      EXPECT_EQ(text, "DrawUP(type=6, primitives=2, start=0, stride=24)");
    }

  // Each subset's draw follows a constant upload: its "vCol". The register
  // is found from the last subset's colour.
  const D3DCOLORVALUE last = demo->meshModel->materials[materials - 1].Diffuse;
  int colourRegister = -1;
  // After the frame the registers hold the last values uploaded, so the last material's colour is
  // still there. Exact comparison works because the colour is passed through unchanged, and the
  // search stops at the first match.
  for (int r = 0; r < 224 && colourRegister < 0; ++r) {
    const auto& c = script->PixelConstant(UINT(r));
    if (c[0] == last.r && c[1] == last.g && c[2] == last.b && c[3] == last.a) colourRegister = r;
  }
  ASSERT_GE(colourRegister, 0) << "no pixel register holds the last material's colour";
  // Counts the pixel constant uploads that cover the colour register since the previous subset. An
  // upload starting at args[1] with args[2] registers covers a half-open range: start 2 and count
  // 3 reach registers 2, 3 and 4. The counter goes back to zero after each indexed draw, so one
  // upload cannot serve two subsets.
  int uploadsBeforeDraw = 0, subsetDraws = 0;
  for (const scripted::Call& call : calls) {
    if (call.name == "SetShaderConstants" && call.args.size() == 3 && call.args[0] == 1 &&
        call.args[1] <= colourRegister && colourRegister < call.args[1] + call.args[2])
      ++uploadsBeforeDraw;
    if (call.name == "Draw" && call.text.rfind("DrawIndexed", 0) == 0) {
      EXPECT_GE(uploadsBeforeDraw, 1) << "subset " << subsetDraws << " without its own colour";
      uploadsBeforeDraw = 0;
      ++subsetDraws;
    }
  }
  EXPECT_EQ(subsetDraws, int(materials));
  const D3DXVECTOR4 colour = Vector("vCol");
  EXPECT_EQ(colour, D3DXVECTOR4(last.r, last.g, last.b, last.a));
}

TEST_F(DemoTest, TheEffectGetsTheCameraAndTheLightInTheBallsOwnSpace) {
  Frame();
  const D3DXVECTOR4 camera = Vector("vCamPos"), light = Vector("vLightPos");
  // The camera is a point (w = 1) and the light a direction (w = 0), so a translation would move
  // the first and leave the second alone. A rotation keeps lengths, hence 2.5 and the square root
  // of 27 in the ball's space; the light is not normalised.
  EXPECT_EQ(camera.w, 1.0f);
  EXPECT_NEAR(std::sqrt(camera.x * camera.x + camera.y * camera.y + camera.z * camera.z), 2.5, 1e-5);
  EXPECT_EQ(light.w, 0.0f);
  EXPECT_NEAR(std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z), std::sqrt(27.0), 1e-5);

  // The values themselves: world = RotationY(yaw) x RotationX(pitch), a
  // rotation, so its inverse is its transpose.
  const ref::Mat4 world = ref::RotationY(ref::kYaw) * ref::RotationX(ref::kPitch);
  const ref::Mat4 inverse = ref::Transposed(world);
  const ref::Vec3 c = ref::TransformPoint({0, 0, -2.5}, inverse), l = ref::TransformDirection(ref::kLight, inverse);
  EXPECT_NEAR(camera.x, c.x, 1e-5);
  EXPECT_NEAR(camera.y, c.y, 1e-5);
  EXPECT_NEAR(camera.z, c.z, 1e-5);
  EXPECT_NEAR(light.x, l.x, 1e-5);
  EXPECT_NEAR(light.y, l.y, 1e-5);
  EXPECT_NEAR(light.z, l.z, 1e-5);

  // Vectors are rows here, so the transforms apply from left to right: world, then view, then
  // projection.
  const ref::Mat4 wvp = world * ref::ViewFromDistance(2.5) * ref::PerspectiveFovLH(ref::kPi / 4, 1.0, 1.0, 100.0);
  D3DXMATRIX m;
  ASSERT_EQ(demo->effect->GetMatrix("mWVP", &m), S_OK);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.m[i][j], wvp.m[i][j], 1e-5) << i << "," << j;
}

TEST_F(DemoTest, AFrameWhoseSceneCannotBeginDrawsNothing) {
  // Clearing the log afterwards leaves the pending failure in place. DrawFrame still reports S_OK,
  // so a scene that fails to begin does not end the loop, and EndScene must not be called for it.
  script->FailNext("BeginScene", D3DERR_INVALIDCALL);
  script->ClearCalls();
  EXPECT_EQ(demo->DrawFrame(), S_OK);
  EXPECT_EQ(script->Count("Draw"), 0);
  EXPECT_EQ(script->Count("Clear"), 0);
  EXPECT_EQ(script->Count("EndScene"), 0);
}

TEST_F(DemoTest, AfterALostDeviceIsResetTheFrameDrawsEverythingAgain) {
  // Goes through RunFrame rather than the Frame helper, because loss detection and the reset
  // happen there. Comparing rfind(prefix, 0) with 0 tests for a leading prefix, and the bool is
  // added as 0 or 1.
  auto drawsOfOneFrame = [&] {
    script->ClearCalls();
    Sleep(2);  // the frame driver draws nothing when no time has passed
    EXPECT_EQ(demo->RunFrame(), S_OK);
    int subsets = 0, previews = 0;
    for (const std::string& text : script->CallTexts("Draw")) {
      subsets += text.rfind("DrawIndexed(", 0) == 0;
      previews += text.rfind("DrawUP(", 0) == 0;
    }
    return std::pair{subsets, previews};
  };
  EXPECT_EQ(drawsOfOneFrame(), (std::pair{6, 3}));
  script->LoseDevice();
  demo->RunFrame();  // the present finds the device lost
  script->AllowReset();
  // The loop is bounded so that a device that stays lost fails the ASSERT below instead of hanging
  // the test.
  for (int i = 0; i < 5 && demo->deviceLost; ++i) demo->RunFrame();  // reset, then a frame
  ASSERT_FALSE(demo->deviceLost);
  // The log was last cleared before the device was lost, so this count covers the whole recovery:
  // one reset and no repeats.
  EXPECT_EQ(script->Count("Reset"), 1);
  EXPECT_NE(demo->texDiffuse, nullptr);
  EXPECT_EQ(drawsOfOneFrame(), (std::pair{6, 3}));
}

// --- Keyboard ----------------------------------------------------------------------

TEST_F(DemoTest, KeysTurnTheBallAndMoveTheCameraByElapsedTime) {
  // Each frame lasts 0.5 s and the expected change is 0.5, a speed of one unit per second;
  // opposite keys cancel. Only differences are checked, because yaw, pitch and distance carry over
  // from one case to the next.
  const struct {
    std::vector<int> held;
    bool active;
    float dYaw, dPitch, dDistance;
  } cases[] = {
      {{}, true, 0, 0, 0},
      {{VK_LEFT}, true, 0.5f, 0, 0},
      {{VK_RIGHT}, true, -0.5f, 0, 0},
      {{VK_LEFT, VK_RIGHT}, true, 0, 0, 0},
      {{VK_UP}, true, 0, 0.5f, 0},
      {{VK_DOWN}, true, 0, -0.5f, 0},
      {{VK_UP, VK_DOWN}, true, 0, 0, 0},
      {{'Z'}, true, 0, 0, 0.5f},
      {{'X'}, true, 0, 0, -0.5f},
      {{'Z', 'X'}, true, 0, 0, 0},
      {{VK_LEFT, VK_UP, 'X'}, true, 0.5f, 0.5f, -0.5f},
      {{VK_LEFT, VK_UP, 'Z'}, false, 0, 0, 0},  // paused: nothing
  };
  auto& host = platform::host::Headless();
  for (const auto& c : cases) {
    for (int key : c.held) host.PressKey(key);
    demo->active = c.active;
    const float yaw = demo->yaw, pitch = demo->pitch, distance = demo->distance;
    Frame(0.5f);
    EXPECT_FLOAT_EQ(demo->yaw - yaw, c.dYaw) << c.held.size() << " keys, active " << c.active;
    EXPECT_FLOAT_EQ(demo->pitch - pitch, c.dPitch) << c.held.size() << " keys, active " << c.active;
    EXPECT_FLOAT_EQ(demo->distance - distance, c.dDistance) << c.held.size() << " keys, active " << c.active;
    if (!c.active) {
      // The keys are still held on the host at this point, so false flags show that an inactive
      // demo ignores them.
      EXPECT_FALSE(demo->keys.left || demo->keys.up || demo->keys.keyZ);
    }
    for (int key : c.held) host.ReleaseKey(key);
  }
  // The last case left the demo inactive; without this the next frame would not show that an
  // active demo stands still when no key is held.
  demo->active = true;

  // The matrices follow the values; no key, no change.
  const ref::Mat4 world = ref::RotationY(demo->yaw) * ref::RotationX(demo->pitch);
  Frame(0.25f);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(demo->matWorld.m[i][j], world.m[i][j], 1e-6) << i << "," << j;
  EXPECT_FLOAT_EQ(demo->matView._43, demo->distance);
}

TEST_F(DemoTest, TheCameraMayPassThroughTheBall) {
  auto& host = platform::host::Headless();
  demo->active = true;
  host.PressKey('X');
  // The distance starts at 2.5 and falls by one unit per second, so 2.5 s bring it to 0. The
  // viewing direction then has zero length, and normalising it must not put NaN into the view's
  // translation row.
  Frame(2.5f);  // distance 0: eye = target
  EXPECT_FLOAT_EQ(demo->distance, 0.0f);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(std::isnan(demo->matView.m[3][i]));
  Frame(1.0f);  // behind the ball, looking back along -z
  host.ReleaseKey('X');
  EXPECT_FLOAT_EQ(demo->distance, -1.0f);
  // The eye is now at z = +1 and looks along (0, 0, -1), which gives _33 = -1. The right axis is
  // up x forward = (0, 1, 0) x (0, 0, -1) = (-1, 0, 0), which gives _11 = -1.
  EXPECT_FLOAT_EQ(demo->matView._33, -1.0f);
  EXPECT_FLOAT_EQ(demo->matView._11, -1.0f);
}

// --- Overlay ------------------------------------------------------------------------

TEST_F(DemoTest, TheOverlayLinesAreYellowAt20PixelSteps) {
  // Both texts are set by hand because an empty one draws nothing, and the test needs all three
  // lines.
  BoundedCopy(demo->deviceStatsText, "HAL (hw vp): X8R8G8B8", 90);
  BoundedCopy(demo->frameStatsText, "60.00 fps (512x512), X8R8G8B8 (D24S8)", 90);
  demo->device->BeginScene();
  script->ClearCalls();
  ASSERT_EQ(demo->DrawOverlay(), S_OK);
  demo->device->EndScene();
  EXPECT_EQ(script->Count("Draw"), 3);
  // The last line drawn is the frame statistics, 60 pixels above the bottom.
  ScreenTextVertex first{};
  void* data = nullptr;
  ASSERT_EQ(demo->font->vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  // Vertex 1 carries the line's left x and top y. The lines sit 20, 40 and 60 pixels above the
  // bottom, so the third has y = 512 - 60 - 0.5 = 451.5; the half pixel lines texels up with pixel
  // centres, which Direct3D 9 puts at integer coordinates.
  std::memcpy(&first, static_cast<ScreenTextVertex*>(data) + 1, sizeof first);
  demo->font->vertexBuffer->Unlock();
  EXPECT_FLOAT_EQ(first.y, 512.0f - 60.0f - 0.5f);
  EXPECT_FLOAT_EQ(first.x, 2.0f - float(demo->font->spacing) - 0.5f);
  EXPECT_EQ(first.colour, 0xFFFFFF00u);
}

// --- Tangent frames ---------------------------------------------------------------

TEST_F(DemoTest, TangentFramesFollowTheNormalAndUp) {
  // The expected tangent is the unit vector along normal x (0, 1, 0), and the binormal is the unit
  // vector along normal x tangent. For (0.6, 0.8, 0) the first product is (0, 0, 0.6), so the
  // tangent is (0, 0, 1) and the binormal (0.8, -0.6, 0). A normal along up gives a zero product,
  // and the frame stays zero instead of becoming NaN.
  const struct {
    ref::Vec3 normal, tangent, binormal;
  } cases[] = {
      {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
      {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}},   // along up: no frame
      {{0, -1, 0}, {0, 0, 0}, {0, 0, 0}},
      {{0, 0, -2}, {1, 0, 0}, {0, -1, 0}},  // not unit: frame unit, normal kept
      {{0.6, 0.8, 0}, {0, 0, 1}, {0.8, -0.6, 0}},
  };
  const DWORD count = DWORD(std::size(cases));
  ID3DXMesh* mesh = nullptr;
  // The six cases become the six vertices of two triangles. Adding a case means changing the face
  // count here and the index loop below as well.
  ASSERT_EQ(D3DXCreateMeshFVF(2, count, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL, demo->device, &mesh), S_OK);
  float* vertices = nullptr;
  ASSERT_EQ(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices)), S_OK);
  for (DWORD i = 0; i < count; ++i) {
    // The x position carries the case number, so a clone that reordered the vertices would be
    // noticed.
    const float v[6] = {float(i), 0, 0, float(cases[i].normal.x), float(cases[i].normal.y), float(cases[i].normal.z)};
    std::memcpy(vertices + 6 * i, v, sizeof v);
  }
  mesh->UnlockVertexBuffer();
  WORD* indices = nullptr;
  ASSERT_EQ(mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&indices)), S_OK);
  for (WORD i = 0; i < 6; ++i) indices[i] = i;
  mesh->UnlockIndexBuffer();

  MeshModel model("frames");
  model.systemMesh = mesh;
  ASSERT_EQ(ComputeTangentFrames(demo->device, &model), S_OK);
  ASSERT_NE(model.systemMesh, mesh) << "replaced by its clone";
  EXPECT_EQ(model.systemMesh->GetNumBytesPerVertex(), 48u);
  const TangentFrameVertex* frames = nullptr;
  ASSERT_EQ(model.systemMesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&frames), S_OK);
  for (DWORD i = 0; i < count; ++i) {
    const auto& c = cases[i];
    const TangentFrameVertex& v = frames[i];
    EXPECT_EQ(v.position.x, float(i));
    EXPECT_EQ(v.normal, D3DXVECTOR3(float(c.normal.x), float(c.normal.y), float(c.normal.z))) << i;
    EXPECT_NEAR(v.tangent.x, c.tangent.x, 1e-6) << i;
    // Exact, unlike the other components: a cross product with the up axis has no y part.
    EXPECT_EQ(v.tangent.y, 0.0f) << i;
    EXPECT_NEAR(v.tangent.z, c.tangent.z, 1e-6) << i;
    EXPECT_NEAR(v.binormal.x, c.binormal.x, 1e-6) << i;
    EXPECT_NEAR(v.binormal.y, c.binormal.y, 1e-6) << i;
    EXPECT_NEAR(v.binormal.z, c.binormal.z, 1e-6) << i;
  }
  model.systemMesh->UnlockVertexBuffer();

}

// --- Creation failures ---------------------------------------------------------------

std::string Hex(HRESULT code) {
  char text[16];
  // A failing HRESULT is negative, and where unsigned long has 64 bits a direct cast would extend
  // the sign and print sixteen digits. Going through DWORD first keeps eight, as in 0x8007000E.
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(static_cast<DWORD>(code)));
  return text;
}

// Starts from the fixture's working demo and repeats only the creation of its device resources, so
// one test can go through several failures with the same window and device.
class DemoCreationTest : public DemoTest {
 protected:
  // Drops the device resources and creates them again from `folder`.
  HRESULT CreateIn(const MediaFolder& other, std::string* trace) {
    // Both steps are needed before creating again: the first frees what a restore made, the second
    // what creation made.
    demo->ReleaseDeviceResources();
    demo->DestroyDeviceResources();
    InFolder in(other.Path());
    platform::win32::ui::ClearShownMessageBoxes();
    // Capture starts after the teardown and the clearing of the boxes, so the trace and the boxes
    // belong to this creation alone.
    testing::internal::CaptureStderr();
    const HRESULT result = demo->CreateDeviceResources();
    *trace = testing::internal::GetCapturedStderr();
    return result;
  }
};

TEST_F(DemoCreationTest, EachFailingStepIsTracedAndReturned) {
  std::string trace;
  {  // the vertex declaration
    MediaFolder all({"ball.x", "hlsl.fx"});
    script->FailNext("CreateVertexDeclaration", E_OUTOFMEMORY);
    EXPECT_EQ(CreateIn(all, &trace), E_OUTOFMEMORY);
    EXPECT_NE(trace.find("CreateVertexDeclaration: hr=0x8007000E"), std::string::npos) << trace;
    EXPECT_TRUE(platform::win32::ui::ShownMessageBoxes().empty());
  }
  {  // no ball.x anywhere: the loader's code, traced
    MediaFolder noModel({"hlsl.fx"});
    const HRESULT result = CreateIn(noModel, &trace);
    EXPECT_TRUE(FAILED(result));
    EXPECT_NE(trace.find("LoadCar"), std::string::npos) << trace;
    EXPECT_NE(trace.find(Hex(result)), std::string::npos) << trace;
    EXPECT_TRUE(platform::win32::ui::ShownMessageBoxes().empty());
  }
  {  // no hlsl.fx: no compiler text, so no box
    MediaFolder noEffect({"ball.x"});
    EXPECT_TRUE(FAILED(CreateIn(noEffect, &trace)));
    EXPECT_NE(trace.find("CreateEffectFromFile"), std::string::npos) << trace;
    EXPECT_TRUE(platform::win32::ui::ShownMessageBoxes().empty());
    EXPECT_EQ(demo->effect, nullptr);
  }
  {  // a broken hlsl.fx: its compiler text in a box captioned "ERROR"
    MediaFolder broken({"ball.x"}, "float4 PS() : COLOR { return undefinedThing; }\n"
                                   "technique TShader { pass P0 { PixelShader = compile ps_2_0 PS(); } }\n");
    EXPECT_TRUE(FAILED(CreateIn(broken, &trace)));
    EXPECT_NE(trace.find("CreateEffectFromFile"), std::string::npos) << trace;
    const auto& boxes = platform::win32::ui::ShownMessageBoxes();
    // An ASSERT, because the lines below index the first box and must not run on an empty list.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].flags, UINT(MB_OK));
    EXPECT_NE(boxes[0].text.find("undefinedThing"), std::string::npos) << boxes[0].text;
  }
  // CreateIn releases and destroys again after this, so both steps also have to cope with
  // resources that are already gone.
  demo->DestroyDeviceResources();
  MediaFolder all({"ball.x", "hlsl.fx"});
  EXPECT_EQ(CreateIn(all, &trace), S_OK) << trace;
  // CreateIn stops after creation, so the restore is run separately to show that the demo is fully
  // usable after the failures.
  EXPECT_EQ(demo->RestoreDeviceResources(), S_OK);
}

}  // namespace
