// What the GL driver sends once and then relies on: fixed state set before
// a present holds for draws after it (the host's composition changes GL
// state in the shared context between them), a second device in the same
// context does not leave its state to the first, texture bindings survive
// uploads and deleted names, sampler states come back to earlier values, and
// the sampler objects made for them stay bounded. Clear values and the
// buffers each vertex array reads are sent once and again when they change.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "gl_device_fixture.h"
#include "platform/backends/sdl_gl/d3d/gl_sampler_cache.h"
#include "platform/backends/sdl_gl/d3d/gl_stats.h"

namespace gl_test {
namespace {

struct Vertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

std::uint32_t Channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

class GlStateCacheTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(CreateDevice(WindowedParams()), D3D_OK);
  }

  // A rectangle over pixels [left, right) x [top, bottom), clockwise on
  // screen unless `counterClockwise`, with u running 0..1 across it.
  static HRESULT DrawRect(IDirect3DDevice9* device, int left, int top, int right, int bottom, D3DCOLOR color,
                          bool counterClockwise = false) {
    const float l = float(left) - 0.5f, t = float(top) - 0.5f, r = float(right) - 0.5f, b = float(bottom) - 0.5f;
    Vertex quad[4] = {{l, t, 0.5f, 1.0f, color, 0.0f, 0.0f},
                      {r, t, 0.5f, 1.0f, color, 1.0f, 0.0f},
                      {r, b, 0.5f, 1.0f, color, 1.0f, 1.0f},
                      {l, b, 0.5f, 1.0f, color, 0.0f, 1.0f}};
    if (counterClockwise) std::swap(quad[1], quad[3]);
    device->SetFVF(kFvf);
    return device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
  }

  // A rectangle whose texture coordinates all lie outside [0, 1]: under
  // border addressing it shows the border colours.
  void DrawBorderRect(int left, int top, int right, int bottom) {
    const float l = float(left) - 0.5f, t = float(top) - 0.5f, r = float(right) - 0.5f, b = float(bottom) - 0.5f;
    const Vertex quad[4] = {{l, t, 0.5f, 1.0f, 0xFFFFFFFF, 2.5f, 2.5f},
                            {r, t, 0.5f, 1.0f, 0xFFFFFFFF, 2.5f, 2.5f},
                            {r, b, 0.5f, 1.0f, 0xFFFFFFFF, 2.5f, 2.5f},
                            {l, b, 0.5f, 1.0f, 0xFFFFFFFF, 2.5f, 2.5f}};
    device_->SetFVF(kFvf);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
  }

  // A managed X8R8G8B8 texture of `texels` in one row.
  IDirect3DTexture9* MakeTexture(const std::vector<std::uint32_t>& texels) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(static_cast<UINT>(texels.size()), 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                                     &texture, nullptr),
              D3D_OK);
    if (texture == nullptr) return nullptr;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (std::size_t i = 0; i < texels.size(); ++i) static_cast<std::uint32_t*>(locked.pBits)[i] = texels[i];
    texture->UnlockRect(0);
    return texture;
  }

  static void SelectDiffuse(IDirect3DDevice9* device) {
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  }

  void SelectTexture() {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  }

  // One frame: a black clear, `draw`, present; then what the window shows.
  template <typename Draw>
  Shown Frame(Draw draw) {
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    draw();
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    return ReadWindow();
  }
};

// The composition turns off blending, scissor and culling, opens the colour
// mask and sets its own viewport; the second frame sets nothing again.
TEST_F(GlStateCacheTest, FixedStateSetOnceHoldsAcrossPresents) {
  SelectDiffuse(device_);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  const RECT scissor{0, 0, 64, 512};
  device_->SetScissorRect(&scissor);
  device_->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  auto draw = [&] {
    EXPECT_EQ(DrawRect(device_, 32, 8, 96, 24, 0x80FFFFFF, true), D3D_OK);  // counter-clockwise: kept
    EXPECT_EQ(DrawRect(device_, 8, 40, 24, 56, 0xFFFFFFFF), D3D_OK);         // clockwise: culled
  };
  for (int frame = 0; frame < 2; ++frame) {
    const Shown shown = Frame(draw);
    const std::uint32_t blended = shown.Client(40, 16);
    EXPECT_NEAR(double(Channel(blended, 16)), 128.0, 2.0) << "frame " << frame;
    EXPECT_NEAR(double(Channel(blended, 8)), 128.0, 2.0) << "frame " << frame;
    EXPECT_EQ(Channel(blended, 0), 0u) << "blue is masked, frame " << frame;
    EXPECT_EQ(shown.Client(32, 8), shown.Client(40, 16)) << "the rectangle's corner, frame " << frame;
    EXPECT_EQ(shown.Client(31, 16), 0u) << "frame " << frame;
    EXPECT_EQ(shown.Client(70, 16), 0u) << "outside the scissor box, frame " << frame;
    EXPECT_EQ(shown.Client(16, 48), 0u) << "culled, frame " << frame;
  }
}

// A second device draws in the host's context with states of its own; the
// first device's next frame must not inherit them.
TEST_F(GlStateCacheTest, AnotherDeviceInTheContextLeavesTheFirstItsState) {
  SelectDiffuse(device_);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  auto draw = [&] { EXPECT_EQ(DrawRect(device_, 0, 0, 16, 16, 0x80FFFFFF), D3D_OK); };
  Frame(draw);

  D3DPRESENT_PARAMETERS params = WindowedParams(64, 64);
  IDirect3DDevice9* other = nullptr;
  ASSERT_EQ(direct3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &params, &other),
            D3D_OK);
  SelectDiffuse(other);
  other->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  other->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  other->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  other->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  EXPECT_EQ(other->BeginScene(), D3D_OK);
  EXPECT_EQ(DrawRect(other, 0, 0, 16, 16, 0xFF404040, true), D3D_OK);
  EXPECT_EQ(other->EndScene(), D3D_OK);

  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device_->BeginScene(), D3D_OK);
  draw();
  EXPECT_EQ(DrawRect(device_, 32, 0, 48, 16, 0xFFFFFFFF, true), D3D_OK);  // culled by the first device's CCW
  EXPECT_EQ(device_->EndScene(), D3D_OK);
  const std::vector<std::uint32_t> pixels = ReadBackBuffer();
  other->Release();
  ASSERT_FALSE(pixels.empty());
  EXPECT_NEAR(double(Channel(pixels[8 * 512 + 8], 16)), 128.0, 2.0) << "source alpha, not one-plus-one";
  EXPECT_EQ(pixels[8 * 512 + 40], 0u) << "culled";
}

// Deleting a texture unbinds it; GL may give its name to the next texture,
// which must then be bound for real (stage 1: no upload between touches
// its unit). Uploads bind textures on the active unit, unit 0, which must
// not take the bound texture away from the next draw.
TEST_F(GlStateCacheTest, TextureBindingsSurviveUploadsAndReusedNames) {
  SelectDiffuse(device_);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  IDirect3DTexture9* red = MakeTexture({0xFFFF0000});
  IDirect3DTexture9* green = MakeTexture({0xFF00FF00});
  IDirect3DTexture9* blue = MakeTexture({0xFF0000FF});
  ASSERT_TRUE(red != nullptr && green != nullptr && blue != nullptr);
  const Shown reused = Frame([&] {
    device_->SetTexture(1, red);
    EXPECT_EQ(DrawRect(device_, 0, 0, 16, 16, 0xFFFFFFFF), D3D_OK);
    device_->SetTexture(1, nullptr);
    red->Release();
    red = MakeTexture({0xFFFFFF00});  // likely the deleted texture's name
    device_->SetTexture(1, red);
    EXPECT_EQ(DrawRect(device_, 32, 0, 48, 16, 0xFFFFFFFF), D3D_OK);
  });
  EXPECT_EQ(reused.Client(8, 8), 0xFF0000u);
  EXPECT_EQ(reused.Client(40, 8), 0xFFFF00u) << "the new texture, not a deleted name bound to nothing";
  device_->SetTexture(1, nullptr);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);

  SelectTexture();
  device_->SetTexture(0, green);
  const Shown uploaded = Frame([&] {
    EXPECT_EQ(DrawRect(device_, 0, 0, 16, 16, 0xFFFFFFFF), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(blue->LockRect(0, &locked, nullptr, 0), D3D_OK);  // uploaded at the unlock
    *static_cast<std::uint32_t*>(locked.pBits) = 0xFF0000FF;
    blue->UnlockRect(0);
    EXPECT_EQ(DrawRect(device_, 32, 0, 48, 16, 0xFFFFFFFF), D3D_OK);
  });
  EXPECT_EQ(uploaded.Client(8, 8), 0x00FF00u);
  EXPECT_EQ(uploaded.Client(40, 8), 0x00FF00u) << "still bound after another texture's upload";
  device_->SetTexture(0, nullptr);
  for (IDirect3DTexture9* texture : {red, green, blue}) texture->Release();
}

// A black and a white texel stretched over 32 pixels: point filtering
// shows two flat halves, linear a ramp.
TEST_F(GlStateCacheTest, SamplerStatesFilterAsLastSetAlsoAfterReset) {
  SelectTexture();
  IDirect3DTexture9* ramp = MakeTexture({0xFF000000, 0xFFFFFFFF});
  ASSERT_NE(ramp, nullptr);
  device_->SetTexture(0, ramp);
  device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  auto isRamp = [](const Shown& shown, int left) {
    const std::uint32_t quarter = Channel(shown.Client(left + 12, 8), 16);
    return quarter > 0x20 && quarter < 0xE0;
  };
  const D3DTEXTUREFILTERTYPE filters[] = {D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTEXF_LINEAR};
  const Shown shown = Frame([&] {
    for (int i = 0; i < 4; ++i) {
      device_->SetSamplerState(0, D3DSAMP_MAGFILTER, filters[i]);
      device_->SetSamplerState(0, D3DSAMP_MINFILTER, filters[i]);
      EXPECT_EQ(DrawRect(device_, 40 * i, 0, 40 * i + 32, 16, 0xFFFFFFFF), D3D_OK);
    }
  });
  for (int i = 0; i < 4; ++i) EXPECT_EQ(isRamp(shown, 40 * i), filters[i] == D3DTEXF_LINEAR) << "draw " << i;

  // Reset puts every sampler state back to its default (point filtering).
  device_->SetTexture(0, nullptr);
  D3DPRESENT_PARAMETERS params = WindowedParams();
  ASSERT_EQ(device_->Reset(&params), D3D_OK);
  SelectTexture();
  device_->SetTexture(0, ramp);
  const Shown afterReset = Frame([&] { EXPECT_EQ(DrawRect(device_, 0, 0, 32, 16, 0xFFFFFFFF), D3D_OK); });
  EXPECT_FALSE(isRamp(afterReset, 0));
  device_->SetTexture(0, nullptr);
  ramp->Release();
}

// Every draw asks for a new border colour on unit 0, far more than the
// cache keeps. Unit 1 keeps one state all along without being looked up
// again (its states never change), so it is the least recently used: it
// must still not lose its sampler. A state evicted long ago is made again
// when it comes back.
TEST_F(GlStateCacheTest, SamplerCacheStaysBoundedAndRemakesEvictedStates) {
  using platform::d3d9::gl::SamplerCache;
  // Colour from unit 0's border, times unit 1's white border. Had unit 1
  // lost its sampler, its repeat addressing would read its green texel.
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  IDirect3DTexture9* black = MakeTexture({0xFF000000});
  IDirect3DTexture9* green = MakeTexture({0xFF00FF00});
  ASSERT_TRUE(black != nullptr && green != nullptr);
  for (DWORD unit : {0u, 1u}) {
    device_->SetSamplerState(unit, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
    device_->SetSamplerState(unit, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
  }
  device_->SetSamplerState(1, D3DSAMP_BORDERCOLOR, 0xFFFFFFFF);
  device_->SetTexture(0, black);
  device_->SetTexture(1, green);

  const std::uint64_t before = platform::d3d9::gl::SamplerObjectsLive();
  constexpr DWORD kFirst = 0xFF2080C0;
  constexpr DWORD kDraws = 3 * SamplerCache::kCapacity + 7;
  std::uint64_t most = 0;
  const Shown shown = Frame([&] {
    for (DWORD i = 0; i < kDraws; ++i) {
      device_->SetSamplerState(0, D3DSAMP_BORDERCOLOR, kFirst + i);
      DrawBorderRect(0, 0, 16, 16);
      most = std::max(most, platform::d3d9::gl::SamplerObjectsLive() - before);
    }
    device_->SetSamplerState(0, D3DSAMP_BORDERCOLOR, kFirst);
    DrawBorderRect(32, 0, 48, 16);
  });
  EXPECT_LE(most, SamplerCache::kCapacity);
  EXPECT_EQ(shown.Client(8, 8), (kFirst + kDraws - 1) & 0xFFFFFFu) << "the last colour, through unit 1's border";
  EXPECT_EQ(shown.Client(40, 8), kFirst & 0xFFFFFFu) << "the first colour, evicted and made again";

  device_->SetTexture(0, nullptr);
  device_->SetTexture(1, nullptr);
  black->Release();
  green->Release();
}

// A frame drawn in the window runs its rows the other way from one drawn
// in the back buffer's texture. The device sends its viewport and clip
// space again only when that changes from one frame to the next: here the
// window shrinks (the frame goes to the texture, stretched when shown) and
// grows back without a Reset. Each time the rectangle is at the top.
TEST_F(GlStateCacheTest, FramesKeepTheirTopRowsOnTopAsTheyMoveInAndOutOfTheWindow) {
  SelectDiffuse(device_);
  auto resizeClient = [&](int size) {
    RECT frame{0, 0, size, size};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, TRUE);
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
  };
  const int sizes[] = {kClientSize, kClientSize, 256, 256, kClientSize, kClientSize};
  int client = kClientSize;
  for (const int size : sizes) {
    if (size != client) resizeClient(client = size);
    const Shown shown = Frame([&] { EXPECT_EQ(DrawRect(device_, 0, 0, 64, 64, 0xFFFF0000), D3D_OK); });
    EXPECT_EQ(shown.Client(4, 4), 0xFF0000u) << "client " << size;
    EXPECT_EQ(shown.Client(4, size - 4), 0u) << "nothing at the bottom, client " << size;
  }
}

// Clear values are sent only when they change; a ColorFill clears with a
// colour of its own in between, which the next Clear must not take for its.
TEST_F(GlStateCacheTest, ClearValuesFollowEachChangeAndColorFill) {
  IDirect3DSurface9* backBuffer = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  auto clearedTo = [&](D3DCOLOR colour) {
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
    const std::vector<std::uint32_t> pixels = ReadBackBuffer();
    return pixels.empty() ? 0u : pixels[100 * 512 + 100] & 0xFFFFFFu;
  };
  EXPECT_EQ(clearedTo(0xFFFF0000), 0xFF0000u);
  const RECT all{0, 0, 512, 512};
  EXPECT_EQ(device_->ColorFill(backBuffer, &all, 0xFF0000FF), D3D_OK);
  EXPECT_EQ(clearedTo(0xFFFF0000), 0xFF0000u) << "the Clear's red again, not the fill's blue";
  EXPECT_EQ(clearedTo(0xFF00FF00), 0x00FF00u);
  backBuffer->Release();

  // Depth: a quad at z 0.5 passes LESS after a clear to 1 and fails after
  // one to 0.25; each clear of the pair is the other's change.
  SelectDiffuse(device_);
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  for (const float z : {1.0f, 0.25f, 1.0f}) {
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, z, 0), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(DrawRect(device_, 0, 0, 16, 16, 0xFFFFFFFF), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    const std::vector<std::uint32_t> pixels = ReadBackBuffer();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[8 * 512 + 8] & 0xFFFFFFu, z > 0.5f ? 0xFFFFFFu : 0u) << "depth cleared to " << z;
  }
}

// Each vertex array remembers the buffers its streams point at, with
// draws through other arrays in between: a new offset or buffer is sent,
// also a new buffer that took a deleted one's name.
TEST_F(GlStateCacheTest, VertexArraysPointAtTheBuffersOfEachDraw) {
  struct Coloured {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE
    float x, y, z, rhw;
    D3DCOLOR colour;
  };
  constexpr DWORD kColouredFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
  auto quad = [](Coloured* out, int left, D3DCOLOR colour) {
    const float l = float(left) - 0.5f, r = float(left + 16) - 0.5f, t = -0.5f, b = 15.5f;
    const Coloured corners[4] = {{l, t, 0.5f, 1, colour}, {r, t, 0.5f, 1, colour}, {r, b, 0.5f, 1, colour},
                                 {l, b, 0.5f, 1, colour}};
    std::copy(std::begin(corners), std::end(corners), out);
  };
  auto makeBuffer = [&](std::initializer_list<std::pair<int, D3DCOLOR>> quads) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    EXPECT_EQ(device_->CreateVertexBuffer(UINT(quads.size() * 4 * sizeof(Coloured)), D3DUSAGE_WRITEONLY, kColouredFvf,
                                          D3DPOOL_MANAGED, &buffer, nullptr),
              D3D_OK);
    void* data = nullptr;
    if (buffer == nullptr || buffer->Lock(0, 0, &data, 0) != D3D_OK) return buffer;
    Coloured* vertices = static_cast<Coloured*>(data);
    for (const auto& [left, colour] : quads) quad(vertices, left, colour), vertices += 4;
    buffer->Unlock();
    return buffer;
  };
  IDirect3DVertexBuffer9* first = makeBuffer({{0, 0xFFFF0000}, {16, 0xFF0000FF}});
  IDirect3DVertexBuffer9* second = makeBuffer({{32, 0xFF00FF00}});
  ASSERT_TRUE(first != nullptr && second != nullptr);
  SelectDiffuse(device_);
  auto drawFrom = [&](IDirect3DVertexBuffer9* buffer, UINT offset) {
    device_->SetFVF(kColouredFvf);
    device_->SetStreamSource(0, buffer, offset, sizeof(Coloured));
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    EXPECT_EQ(DrawRect(device_, 0, 32, 16, 48, 0xFFFFFFFF), D3D_OK);  // another array in between
  };
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device_->BeginScene(), D3D_OK);
  drawFrom(first, 0);
  drawFrom(first, 4 * sizeof(Coloured));
  drawFrom(second, 0);
  device_->SetStreamSource(0, nullptr, 0, 0);
  second->Release();
  IDirect3DVertexBuffer9* third = makeBuffer({{48, 0xFFFFFF00}});  // likely the deleted buffer's name
  ASSERT_NE(third, nullptr);
  drawFrom(third, 0);
  EXPECT_EQ(device_->EndScene(), D3D_OK);
  const std::vector<std::uint32_t> pixels = ReadBackBuffer();
  device_->SetStreamSource(0, nullptr, 0, 0);
  first->Release();
  third->Release();
  ASSERT_FALSE(pixels.empty());
  const std::pair<int, std::uint32_t> expected[] = {{8, 0xFF0000u}, {24, 0x0000FFu}, {40, 0x00FF00u}, {56, 0xFFFF00u}};
  for (const auto& [x, colour] : expected) EXPECT_EQ(pixels[8 * 512 + x] & 0xFFFFFFu, colour) << "at x " << x;
}

}  // namespace
}  // namespace gl_test
