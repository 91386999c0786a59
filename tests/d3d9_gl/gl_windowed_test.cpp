// Windowed devices on the GL driver: what Clear and Present show in the
// window (read back through the host's composition), Reset, the viewport
// rule of Clear, multisampling and resource round trips, what stays on
// screen between presents, and presentation intervals.
#include <chrono>
#include <cstring>

#include "gl_device_fixture.h"

namespace gl_test {
namespace {

using GlWindowedTest = GlDeviceTest;

// Red and blue differ (0x40 and 0x80), so swapped channels would read back as 0x804040 and fail.
// The top byte is zero because the pixels read from the window are compared as plain 0xRRGGBB.
constexpr std::uint32_t kClearColor = 0x404080;

// Checks the fill from both sides: every client pixel has to carry the clear colour, and no pixel
// of the strip above may carry it. The second half catches a frame placed at the window's origin
// instead of the client area's.
TEST_F(GlWindowedTest, ClearAndPresentFillTheClientAreaBelowTheMenuStrip) {
  ASSERT_EQ(CreateDevice(WindowedParams()), D3D_OK);
  IDirect3DSurface9* backBuffer = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  D3DSURFACE_DESC desc{};
  backBuffer->GetDesc(&desc);
  backBuffer->Release();
  EXPECT_EQ(desc.Width, static_cast<UINT>(kClientSize));  // 0 in the parameters: the client size
  EXPECT_EQ(desc.Height, static_cast<UINT>(kClientSize));
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);

  // A new back buffer starts black.
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // Nothing has been cleared yet, so this reads what a fresh back buffer holds. Two opposite
  // corners stand for the whole area here; the full scan comes after the clear.
  Shown shown = ReadWindow();
  EXPECT_EQ(shown.Client(0, 0), 0x000000u);
  EXPECT_EQ(shown.Client(kClientSize - 1, kClientSize - 1), 0x000000u);

  ClearAndPresent(0x00000000 | kClearColor);
  shown = ReadWindow();
  ASSERT_GT(shown.clientTop, 0) << "the window has a menu strip";
  // Ties the picture read back to the client size: the rows below the strip are exactly the
  // kClientSize rows that the loops walk.
  ASSERT_EQ(shown.height - shown.clientTop, kClientSize);
  // Mismatches are summed and checked once, so a wrong frame gives one failure with a pixel count
  // instead of one message per pixel.
  int wrong = 0;
  for (int y = 0; y < kClientSize; ++y)
    for (int x = 0; x < kClientSize; ++x) wrong += shown.Client(x, y) != kClearColor;
  EXPECT_EQ(wrong, 0);
  int stripCovered = 0;
  for (int y = 0; y < shown.clientTop; ++y)
    for (int x = 0; x < shown.width; ++x) stripCovered += shown.At(x, y) == kClearColor;
  EXPECT_EQ(stripCovered, 0) << "the menu strip stays the window system's";
}

TEST_F(GlWindowedTest, ClearKeepsToTheViewportWithTopRowsOnTop) {
  ASSERT_EQ(CreateDevice(WindowedParams()), D3D_OK);
  // A new device's viewport covers the whole back buffer, so this paints all of it black. Any
  // black probe later on therefore means that neither of the two smaller clears reached that
  // pixel.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  // The top-left quarter, then a rectangle that pokes out of it.
  D3DVIEWPORT9 quarter{0, 0, kClientSize / 2, kClientSize / 4, 0.0f, 1.0f};
  ASSERT_EQ(device_->SetViewport(&quarter), D3D_OK);
  // No rectangle is passed, yet only the viewport may turn red: Clear without rectangles fills the
  // viewport, not the surface.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  // A D3DRECT holds two corners, with the right and bottom edges exclusive. Cut to the viewport,
  // this one leaves x from 1/4 to 1/2 and y from 1/8 to 1/4 of the client size, the only part that
  // may turn green.
  const D3DRECT poking{kClientSize / 4, kClientSize / 8, kClientSize, kClientSize};
  ASSERT_EQ(device_->Clear(1, &poking, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  const Shown shown = ReadWindow();
  struct Probe {
    int x, y;
    std::uint32_t expected;
  };
  // The probes sit on both sides of the edges: the last red pixel before the rectangle, its first
  // and last green pixels, and the first black ones past the viewport. With the rows upside down,
  // the red would land at the bottom and the last probe would fail.
  const Probe probes[] = {
      {0, 0, 0xFF0000},                                   // inside the viewport, outside the rectangle
      {kClientSize / 4 - 1, kClientSize / 8 - 1, 0xFF0000},
      {kClientSize / 4, kClientSize / 8, 0x00FF00},       // the rectangle's first pixel
      {kClientSize / 2 - 1, kClientSize / 4 - 1, 0x00FF00},  // clipped at the viewport
      {kClientSize / 2, kClientSize / 8, 0x000000},
      {kClientSize / 4, kClientSize / 4, 0x000000},
      {0, kClientSize - 1, 0x000000},                     // the bottom stayed black
  };
  for (const Probe& probe : probes) {
    EXPECT_EQ(shown.Client(probe.x, probe.y), probe.expected) << probe.x << "," << probe.y;
  }
}

TEST_F(GlWindowedTest, ResetResizesTheBackBufferAndPresentStretchesIt) {
  ASSERT_EQ(CreateDevice(WindowedParams()), D3D_OK);
  D3DPRESENT_PARAMETERS params = WindowedParams(200, 100);
  // No back buffer reference is held at this point. Reset fails while the application still holds
  // one, which is why the surface is fetched only afterwards and released as soon as it has been
  // described.
  ASSERT_EQ(device_->Reset(&params), D3D_OK);
  IDirect3DSurface9* backBuffer = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  D3DSURFACE_DESC desc{};
  backBuffer->GetDesc(&desc);
  backBuffer->Release();
  EXPECT_EQ(desc.Width, 200u);
  EXPECT_EQ(desc.Height, 100u);
  // Reset also puts the viewport back to the full new back buffer. One left at the old size would
  // make the next Clear work on the wrong area.
  D3DVIEWPORT9 viewport{};
  device_->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 200u);
  EXPECT_EQ(viewport.Height, 100u);

  ClearAndPresent(kClearColor);
  const Shown shown = ReadWindow();
  // The far corner matters most: it has the clear colour only if the 200 by 100 picture is
  // stretched over the whole client area.
  EXPECT_EQ(shown.Client(0, 0), kClearColor);
  EXPECT_EQ(shown.Client(kClientSize - 1, kClientSize - 1), kClearColor);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
}

TEST_F(GlWindowedTest, BackBufferFormatsAndMultisamplingShowTheClearColour) {
  struct Case {
    D3DFORMAT format;
    D3DMULTISAMPLE_TYPE samples;
    D3DFORMAT depth;
  };
  const Case cases[] = {
      {D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, D3DFMT_D16},
      {D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, D3DFMT_D24X8},
      {D3DFMT_X8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, D3DFMT_D24S8},
  };
  for (const Case& c : cases) {
    // Combinations the driver does not offer are skipped, not failed. TRUE asks about windowed
    // use, and the cases without multisampling pass through the same query.
    if (FAILED(direct3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, c.format, TRUE, c.samples, nullptr))) continue;
    D3DPRESENT_PARAMETERS params = WindowedParams();
    params.BackBufferFormat = c.format;
    params.MultiSampleType = c.samples;
    params.AutoDepthStencilFormat = c.depth;
    ASSERT_EQ(CreateDevice(params), D3D_OK) << c.format;
    // Red and blue go from 255 to 31 in five bits and expand to 255 again, and green stays 0, so
    // one expected value serves every format in the table.
    ClearAndPresent(0xFFFF00FF);  // exact in 5:6:5 as well
    const Shown shown = ReadWindow();
    EXPECT_EQ(shown.Client(7, 9), 0xFF00FFu) << c.format;
    EXPECT_EQ(shown.Client(kClientSize - 3, kClientSize - 2), 0xFF00FFu) << c.format;
    // A count of zero shows that nothing still refers to the device. The pointer is cleared so
    // that the next round creates its own device and the released one is not touched again.
    EXPECT_EQ(device_->Release(), 0u);
    device_ = nullptr;
  }
}

// Losing the device is a matter for full-screen use; a windowed one has to go on reporting D3D_OK
// and accepting presents while its window is minimised.
TEST_F(GlWindowedTest, AWindowedDeviceIsNotLostWhenItsWindowIsMinimised) {
  ASSERT_EQ(CreateDevice(WindowedParams()), D3D_OK);
  ShowWindow(window_, SW_MINIMIZE);
  // Delivers the messages the minimising caused, so that the checks run after the window has
  // handled its change of state.
  PumpMessages();
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // Reached even when the checks above fail, since EXPECT does not leave the test as ASSERT would.
  ShowWindow(window_, SW_RESTORE);
  PumpMessages();
}

TEST_F(GlWindowedTest, RenderTargetTextureKeepsWhatALockWroteRowByRow) {
  ASSERT_EQ(CreateDevice(WindowedParams()), D3D_OK);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R16F, D3DPOOL_DEFAULT, &texture, nullptr),
            D3D_OK);
  // Half floats, each row its own value: a flipped or shifted upload shows.
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y) {
    // Pitch counts bytes and may exceed the 16 bytes of a row, so the step is made on a byte
    // pointer before the cast to half floats.
    auto* row = reinterpret_cast<std::uint16_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
    // Row 2, column 3 gets 0x3C00 + 0x200 + 3 = 0x3E03. The largest value is 0x3F07, below 0x4000
    // (2.0), so all are ordinary finite halves that can come back bit for bit.
    for (int x = 0; x < 8; ++x) row[x] = static_cast<std::uint16_t>(0x3C00 + y * 0x100 + x);  // 1.0 upward
  }
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

  // The second lock reads the render target back from GL.
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Wipes the memory the lock handed out. The read-only unlock must not upload these zeros, and
  // the next lock must fetch the texels again: if either went wrong, the comparison below would
  // meet zeros.
  std::memset(locked.pBits, 0, static_cast<std::size_t>(locked.Pitch) * 4);
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (int y = 0; y < 4; ++y) {
    auto* row = reinterpret_cast<const std::uint16_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(row[x], 0x3C00 + y * 0x100 + x) << x << "," << y;
  }
  texture->UnlockRect(0);
  texture->Release();
}

TEST_F(GlWindowedTest, CursorAndResourceCallsSucceedOnRealObjects) {
  ASSERT_EQ(CreateDevice(WindowedParams()), D3D_OK);
  IDirect3DSurface9* cursor = nullptr;
  // The cursor bitmap has to be an A8R8G8B8 surface with power-of-two sides, which 32 by 32 meets.
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &cursor, nullptr), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(cursor->LockRect(&locked, nullptr, 0), D3D_OK);
  for (int y = 0; y < 32; ++y) std::memset(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, 0xFF, 32 * 4);
  ASSERT_EQ(cursor->UnlockRect(), D3D_OK);
  // The hot spot (3, 4) lies inside the bitmap. The test drops its own reference right after the
  // call and then switches the cursor on and off without it.
  EXPECT_EQ(device_->SetCursorProperties(3, 4, cursor), D3D_OK);
  cursor->Release();
  device_->ShowCursor(TRUE);
  device_->ShowCursor(FALSE);

  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(9600, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &buffer,
                                        nullptr),
            D3D_OK);
  void* data = nullptr;
  // Offset 0 and size 0 lock the entire buffer, so all 9600 bytes may be written. D3DLOCK_DISCARD
  // is allowed because the buffer was created as dynamic.
  ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
  std::memset(data, 0x11, 9600);
  EXPECT_EQ(buffer->Unlock(), D3D_OK);
  buffer->Release();

  IDirect3DTexture9* glyphs = nullptr;
  ASSERT_EQ(device_->CreateTexture(256, 256, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &glyphs, nullptr), D3D_OK);
  ASSERT_EQ(glyphs->LockRect(0, &locked, nullptr, 0), D3D_OK);
  // Fills by pitch, so any padding after the 512 bytes of a row (256 texels of two bytes) is
  // written as well; it belongs to the locked memory.
  std::memset(locked.pBits, 0xFF, static_cast<std::size_t>(locked.Pitch) * 256);
  EXPECT_EQ(glyphs->UnlockRect(0), D3D_OK);
  glyphs->Release();
}

// A back buffer as large as the client area is drawn straight into the
// window; any other size through a texture stretched over it. The window
// keeps the last frame shown across the change of ways and after the device
// is gone.
TEST_F(GlWindowedTest, TheWindowKeepsThePresentedFrameAcrossResetsAndAfterTheDeviceIsGone) {
  ASSERT_EQ(CreateDevice(WindowedParams()), D3D_OK);
  // Each frame in this test has its own colour, so a stale frame cannot pass for the expected one.
  ClearAndPresent(0x00FF0000);
  EXPECT_EQ(ReadWindow().Client(7, 7), 0xFF0000u);
  ClearAndPresent(0x0000FF00);
  EXPECT_EQ(ReadWindow().Client(kClientSize - 1, kClientSize - 1), 0x00FF00u);

  D3DPRESENT_PARAMETERS params = WindowedParams(64, 64);
  ASSERT_EQ(device_->Reset(&params), D3D_OK);
  // Nothing has been presented since the Reset, so the green of the frame before it must still be
  // there although the back buffer has been replaced by a smaller one.
  EXPECT_EQ(ReadWindow().Client(kClientSize - 1, kClientSize - 1), 0x00FF00u);
  ClearAndPresent(0x00808000);
  EXPECT_EQ(ReadWindow().Client(kClientSize - 1, kClientSize - 1), 0x808000u);

  // Back to the client size, and so from the stretched way to the direct one; the blue frame
  // checks that the switch works in this direction too.
  params = WindowedParams();
  ASSERT_EQ(device_->Reset(&params), D3D_OK);
  ClearAndPresent(0x000000FF);
  EXPECT_EQ(ReadWindow().Client(0, kClientSize - 1), 0x0000FFu);
  EXPECT_EQ(device_->Release(), 0u);
  device_ = nullptr;
  // This read takes place without a device: the blue has to remain in the window itself.
  EXPECT_EQ(ReadWindow().Client(kClientSize - 1, kClientSize - 1), 0x0000FFu);
}

// The window's rows run bottom first; fills, copies and reads of a back
// buffer drawn there still address its top row as row 0.
TEST_F(GlWindowedTest, FillsCopiesAndReadsOfTheBackBufferKeepItsTopRowsOnTop) {
  ASSERT_EQ(CreateDevice(WindowedParams()), D3D_OK);
  IDirect3DSurface9* backBuffer = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  IDirect3DSurface9* target = nullptr;
  ASSERT_EQ(device_->CreateRenderTarget(kClientSize, kClientSize, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                        &target, nullptr),
            D3D_OK);
  // Blue is the ground colour: a blue probe later means a pixel that no fill or copy reached.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  const RECT top{0, 0, kClientSize, 8};
  ASSERT_EQ(device_->ColorFill(backBuffer, &top, 0xFFFF0000), D3D_OK);
  // The back buffer's top rows into the target's bottom rows and back into
  // the back buffer's bottom-left corner, half as wide.
  const RECT targetBottom{0, kClientSize - 8, kClientSize, kClientSize};
  ASSERT_EQ(device_->StretchRect(backBuffer, &top, target, &targetBottom, D3DTEXF_POINT), D3D_OK);
  // Paints the target's top rows green after its bottom rows took the red. If the next copy
  // counted rows from the wrong end, it would bring green into the back buffer instead of red.
  ASSERT_EQ(device_->ColorFill(target, &top, 0xFF00FF00), D3D_OK);
  // The source is kClientSize by 8 and this corner is half as wide and 16 rows high, so the copy
  // shrinks across and doubles downwards. Point filtering keeps the red unmixed.
  const RECT corner{0, kClientSize - 16, kClientSize / 2, kClientSize};
  ASSERT_EQ(device_->StretchRect(target, &targetBottom, backBuffer, &corner, D3DTEXF_POINT), D3D_OK);

  const std::vector<std::uint32_t> targetPixels = ReadTarget(target);
  // The size is asserted before indexing, as an empty or short read would otherwise be read past
  // its end. Only the painted rows are probed, because the target's middle was never written.
  ASSERT_EQ(targetPixels.size(), static_cast<std::size_t>(kClientSize) * kClientSize);
  EXPECT_EQ(targetPixels[static_cast<std::size_t>(kClientSize - 1) * kClientSize], 0xFF0000u);
  EXPECT_EQ(targetPixels[0], 0x00FF00u);
  const std::vector<std::uint32_t> pixels = ReadBackBuffer();
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kClientSize) * kClientSize);
  auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * kClientSize + x]; };
  // Pairs of probes straddle the edges: rows 7 and 8 at the red band, rows kClientSize - 17 and
  // kClientSize - 16 at the top of the corner, and the columns on both sides of its right edge.
  const struct {
    int x, y;
    std::uint32_t expected;
  } probes[] = {{0, 0, 0xFF0000},   {kClientSize - 1, 7, 0xFF0000},        {0, 8, 0x0000FF},
                {0, kClientSize - 1, 0xFF0000}, {kClientSize / 2 - 1, kClientSize - 16, 0xFF0000},
                {kClientSize / 2, kClientSize - 1, 0x0000FF}, {0, kClientSize - 17, 0x0000FF}};
  for (const auto& probe : probes) EXPECT_EQ(at(probe.x, probe.y), probe.expected) << probe.x << ", " << probe.y;

  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const Shown shown = ReadWindow();
  // The same table is checked again on screen, so reading the back buffer and presenting it have
  // to agree on which row is the top.
  for (const auto& probe : probes) EXPECT_EQ(shown.Client(probe.x, probe.y), probe.expected) << probe.x << ", " << probe.y;
  target->Release();
  backBuffer->Release();
}

// A frame drawn straight into the window stays whole, depth buffer too,
// when the one context serves another window before the frame is
// presented (another window painted, another device drawn): on X the
// window's buffer loses what was drawn into it when the context moves.
TEST_F(GlWindowedTest, AFrameSurvivesTheContextServingAnotherWindowBeforeItsPresent) {
  ASSERT_EQ(CreateDevice(WindowedParams()), D3D_OK);
  // Shows a blue frame first, so that blue in the final picture would point to the previous frame
  // and not to the one under test.
  ClearAndPresent(0x000000FF);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000, 1.0f, 0), D3D_OK);
  const D3DRECT leftHalf{0, 0, kClientSize / 2, kClientSize};
  // Leaves depth 0.25 in the left half and 1.0 in the right, a difference that only the later draw
  // makes visible.
  ASSERT_EQ(device_->Clear(1, &leftHalf, D3DCLEAR_ZBUFFER, 0, 0.25f, 0), D3D_OK);

  HWND other = CreateWindowA("GlDeviceTest", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 30, 200, 150, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  // UpdateWindow has the new window painted at once, in the middle of the device's frame; the pump
  // then handles the remaining messages.
  UpdateWindow(other);
  PumpMessages();

  // A green quad at depth 0.5 behind the left half's depth, before the right's.
  struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
  };
  const float size = kClientSize;
  // The positions are already in pixels. Direct3D 9 puts pixel centres at whole coordinates, so
  // edges at 0 and size cover pixels 0 to size - 1, and the fan of four corners makes two
  // triangles.
  const Vertex quad[4] = {{0, 0, 0.5f, 1, 0xFF00FF00}, {size, 0, 0.5f, 1, 0xFF00FF00},
                          {size, size, 0.5f, 1, 0xFF00FF00}, {0, size, 0.5f, 1, 0xFF00FF00}};
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  ASSERT_EQ(device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
  // Takes the vertex colour alone, so the quad is plain green whatever stage 0 would otherwise mix
  // in.
  ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
  ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  const Shown shown = ReadWindow();
  // On the left 0.5 fails against 0.25 and the red stays; on the right 0.5 passes against 1.0 and
  // turns green. Green on the left would mean lost depth, and any other colour there a lost clear.
  EXPECT_EQ(shown.Client(0, 0), 0xFF0000u);
  EXPECT_EQ(shown.Client(kClientSize / 2 - 1, kClientSize - 1), 0xFF0000u);
  EXPECT_EQ(shown.Client(kClientSize / 2, 0), 0x00FF00u);
  EXPECT_EQ(shown.Client(kClientSize - 1, kClientSize - 1), 0x00FF00u);
  DestroyWindow(other);
  PumpMessages();
}

TEST_F(GlWindowedTest, ImmediateAndOneAreOfferedAndOneShowsAtMostOneFramePerRefresh) {
  D3DCAPS9 caps{};
  ASSERT_EQ(direct3d_->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_TRUE(caps.PresentationIntervals & D3DPRESENT_INTERVAL_IMMEDIATE);
  EXPECT_TRUE(caps.PresentationIntervals & D3DPRESENT_INTERVAL_ONE);

  D3DPRESENT_PARAMETERS params = WindowedParams();
  params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  ASSERT_EQ(CreateDevice(params), D3D_OK);
  ClearAndPresent(0x00000000);

  params.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  // The device starts with immediate presents and changes by Reset, so the timing below also shows
  // that Reset takes over the new interval.
  ASSERT_EQ(device_->Reset(&params), D3D_OK);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
  // A refresh rate of 0 stands for the adapter's default, so 60 is assumed then, which also avoids
  // dividing by zero.
  const double period = 1.0 / (mode.RefreshRate > 0 ? mode.RefreshRate : 60);
  ClearAndPresent(0x00000000);  // on the beat from here
  // Six presents span at least five full periods, as the first may come at once on the next
  // refresh: at 60 Hz the bound is 5 / 60, about 0.083 seconds.
  constexpr int kPresents = 6;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPresents; ++i) ClearAndPresent(0x00000000);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A lower bound only: a busy machine may take longer, never shorter.
  EXPECT_GE(seconds, (kPresents - 1) * period);
}

}  // namespace
}  // namespace gl_test
