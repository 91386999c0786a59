// Reset's rules and the device-loss sequence.
#include "d3d9_fixture.h"

namespace d3d9_test {
namespace {

// Two default-pool resources and one managed one are alive at the start. The default ones are let
// go one at a time, so each refusal is tied to what remains, and the managed one is kept
// throughout to show that it does not count.
TEST_F(D3D9Test, ResetFailsWhileADefaultPoolResourceLives) {
  IDirect3DDevice9* device = Create();
  IDirect3DTexture9* table = nullptr;
  IDirect3DVertexBuffer9* buffer = nullptr;
  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(device->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R16F, D3DPOOL_DEFAULT, &table, nullptr),
            D3D_OK);
  ASSERT_EQ(device->CreateVertexBuffer(9600, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer,
                                       nullptr),
            D3D_OK);
  ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  D3DPRESENT_PARAMETERS pp = Windowed();

  EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
  table->Release();
  EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL) << "the vertex buffer still lives";
  // Bound but released: no longer alive for Reset.
  device->SetStreamSource(0, buffer, 0, 28);
  // The stream binding still refers to the buffer, but the program's own count is now zero, and
  // that is what Reset goes by.
  buffer->Release();
  EXPECT_EQ(device->Reset(&pp), D3D_OK) << "managed resources survive a reset";
  // Three calls were made and one is counted: the two refused ones stopped before they reached the
  // scripted driver.
  EXPECT_EQ(script->Count("Reset"), 1);

  D3DSURFACE_DESC desc{};
  EXPECT_EQ(managed->GetLevelDesc(0, &desc), D3D_OK);
  managed->Release();
  // Zero means that no reference to the device is left, so neither the refused resets nor the
  // released resources kept one.
  EXPECT_EQ(device->Release(), 0u);
}

// Bindings and Get* calls in every order: Reset answers by the program's own
// references to default-pool objects, never by what the device has bound.
// Each row leaves what the program still holds in `held`.
struct ReferenceSequence {
  const char* name;
  // A plain function pointer, which the table's lambdas convert to because they capture nothing.
  // An ASSERT inside a row returns from that lambda alone, and the test then goes on to its Reset
  // checks.
  void (*run)(IDirect3DDevice9* device, std::vector<IUnknown*>& held);
  // What the first Reset returns, while the objects in `held` are still referenced.
  HRESULT reset;
};

// This helper and the ones below use EXPECT because ASSERT needs a function returning void; a
// failed creation is reported and the pointer is handed back as it stands.
IDirect3DTexture9* DefaultTexture(IDirect3DDevice9* device, DWORD usage = 0) {
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(device->CreateTexture(16, 16, 1, usage, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
  return texture;
}

IDirect3DVertexBuffer9* DefaultVertices(IDirect3DDevice9* device) {
  IDirect3DVertexBuffer9* buffer = nullptr;
  EXPECT_EQ(device->CreateVertexBuffer(256, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
  return buffer;
}

IDirect3DIndexBuffer9* DefaultIndices(IDirect3DDevice9* device) {
  IDirect3DIndexBuffer9* buffer = nullptr;
  EXPECT_EQ(device->CreateIndexBuffer(64, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &buffer, nullptr),
            D3D_OK);
  return buffer;
}

IDirect3DSurface9* DefaultTarget(IDirect3DDevice9* device) {
  IDirect3DSurface9* surface = nullptr;
  EXPECT_EQ(device->CreateRenderTarget(64, 64, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &surface, nullptr),
            D3D_OK);
  return surface;
}

// As large as the 512x512 back buffer that the windowed resets log, since Direct3D 9 wants a depth
// surface no smaller than the render target it is used with.
IDirect3DSurface9* DefaultDepth(IDirect3DDevice9* device) {
  IDirect3DSurface9* surface = nullptr;
  EXPECT_EQ(device->CreateDepthStencilSurface(512, 512, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &surface, nullptr),
            D3D_OK);
  return surface;
}

// Most rows create an object, bind it and release it, which brings the program's count to 0 while
// the binding keeps the object usable. A Get call then hands out a new reference, so the count
// goes 0, 1 and, if released, 0 again. Rows ending at 0 expect success; rows that keep a
// default-pool reference expect a refusal.
const ReferenceSequence kReferenceSequences[] = {
    {"texture bound, released, fetched, released, unbound",
     [](IDirect3DDevice9* device, std::vector<IUnknown*>&) {
       IDirect3DTexture9* texture = DefaultTexture(device);
       device->SetTexture(0, texture);
       // From here the binding alone keeps the texture alive, so the GetTexture below has to bring
       // an object with a zero program count back to one.
       texture->Release();
       IDirect3DBaseTexture9* fetched = nullptr;
       ASSERT_EQ(device->GetTexture(0, &fetched), D3D_OK);
       fetched->Release();
       // Unbinding an object whose count has already returned to zero must not lower the count a
       // second time.
       device->SetTexture(0, nullptr);
     },
     D3D_OK},
    {"texture bound, released, fetched and kept",
     [](IDirect3DDevice9* device, std::vector<IUnknown*>& held) {
       IDirect3DTexture9* texture = DefaultTexture(device);
       device->SetTexture(0, texture);
       texture->Release();
       IDirect3DBaseTexture9* fetched = nullptr;
       ASSERT_EQ(device->GetTexture(0, &fetched), D3D_OK);
       held.push_back(fetched);
     },
     D3DERR_INVALIDCALL},
    {"texture fetched twice, released once",
     [](IDirect3DDevice9* device, std::vector<IUnknown*>& held) {
       IDirect3DTexture9* texture = DefaultTexture(device);
       device->SetTexture(1, texture);
       texture->Release();
       IDirect3DBaseTexture9* first = nullptr;
       IDirect3DBaseTexture9* second = nullptr;
       device->GetTexture(1, &first);
       device->GetTexture(1, &second);
       // Both calls return the same texture, each with its own reference: the count goes from 0 to
       // 2, and this release leaves 1, which is enough to refuse Reset.
       first->Release();
       held.push_back(second);
     },
     D3DERR_INVALIDCALL},
    {"texture kept and bound",
     [](IDirect3DDevice9* device, std::vector<IUnknown*>& held) {
       IDirect3DTexture9* texture = DefaultTexture(device);
       device->SetTexture(0, texture);
       // The reference from creation is the one kept here; the binding neither adds to it nor
       // hides it.
       held.push_back(texture);
     },
     D3DERR_INVALIDCALL},
    {"managed texture fetched and kept",
     [](IDirect3DDevice9* device, std::vector<IUnknown*>& held) {
       IDirect3DTexture9* texture = nullptr;
       // Same steps as the refused row above, but in the managed pool: the program's reference is
       // real, yet Reset must ignore it.
       device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
       device->SetTexture(0, texture);
       texture->Release();
       IDirect3DBaseTexture9* fetched = nullptr;
       device->GetTexture(0, &fetched);
       held.push_back(fetched);
     },
     D3D_OK},
    {"vertex buffer bound, released, fetched and kept",
     [](IDirect3DDevice9* device, std::vector<IUnknown*>& held) {
       IDirect3DVertexBuffer9* buffer = DefaultVertices(device);
       device->SetStreamSource(0, buffer, 0, 16);
       buffer->Release();
       IDirect3DVertexBuffer9* fetched = nullptr;
       UINT offset = 0, stride = 0;
       ASSERT_EQ(device->GetStreamSource(0, &fetched, &offset, &stride), D3D_OK);
       held.push_back(fetched);
     },
     D3DERR_INVALIDCALL},
    {"vertex buffer bound, released, fetched, released",
     [](IDirect3DDevice9* device, std::vector<IUnknown*>&) {
       IDirect3DVertexBuffer9* buffer = DefaultVertices(device);
       device->SetStreamSource(0, buffer, 0, 16);
       buffer->Release();
       IDirect3DVertexBuffer9* fetched = nullptr;
       UINT offset = 0, stride = 0;
       device->GetStreamSource(0, &fetched, &offset, &stride);
       // The buffer is still bound when Reset comes, unlike in the texture row that unbinds first,
       // so Reset has to cope with the leftover binding itself.
       fetched->Release();
     },
     D3D_OK},
    {"index buffer bound, released, fetched and kept",
     [](IDirect3DDevice9* device, std::vector<IUnknown*>& held) {
       IDirect3DIndexBuffer9* buffer = DefaultIndices(device);
       device->SetIndices(buffer);
       buffer->Release();
       IDirect3DIndexBuffer9* fetched = nullptr;
       ASSERT_EQ(device->GetIndices(&fetched), D3D_OK);
       held.push_back(fetched);
     },
     D3DERR_INVALIDCALL},
    {"index buffer bound, released, fetched, released, unbound",
     [](IDirect3DDevice9* device, std::vector<IUnknown*>&) {
       IDirect3DIndexBuffer9* buffer = DefaultIndices(device);
       device->SetIndices(buffer);
       buffer->Release();
       IDirect3DIndexBuffer9* fetched = nullptr;
       device->GetIndices(&fetched);
       fetched->Release();
       device->SetIndices(nullptr);
     },
     D3D_OK},
    {"render target set, released, fetched and kept",
     [](IDirect3DDevice9* device, std::vector<IUnknown*>& held) {
       IDirect3DSurface9* target = DefaultTarget(device);
       device->SetRenderTarget(0, target);
       target->Release();
       IDirect3DSurface9* fetched = nullptr;
       ASSERT_EQ(device->GetRenderTarget(0, &fetched), D3D_OK);
       held.push_back(fetched);
     },
     D3DERR_INVALIDCALL},
    {"render target set, released, fetched, released, set back",
     [](IDirect3DDevice9* device, std::vector<IUnknown*>&) {
       // GetRenderTarget adds a reference to the back buffer. It is needed to set the original
       // target back, and must be released before the row ends, or that reference alone would make
       // Reset fail.
       IDirect3DSurface9* backBuffer = nullptr;
       device->GetRenderTarget(0, &backBuffer);
       IDirect3DSurface9* target = DefaultTarget(device);
       device->SetRenderTarget(0, target);
       target->Release();
       IDirect3DSurface9* fetched = nullptr;
       device->GetRenderTarget(0, &fetched);
       fetched->Release();
       device->SetRenderTarget(0, backBuffer);
       backBuffer->Release();
     },
     D3D_OK},
    {"texture level set as target, all released, fetched and kept",
     [](IDirect3DDevice9* device, std::vector<IUnknown*>& held) {
       IDirect3DTexture9* texture = DefaultTexture(device, D3DUSAGE_RENDERTARGET);
       IDirect3DSurface9* level = nullptr;
       texture->GetSurfaceLevel(0, &level);
       // A texture's level keeps its texture alive, so the surface stays usable after this
       // release. The chain is then level, binding, and at last the fetched surface.
       texture->Release();
       device->SetRenderTarget(0, level);
       level->Release();
       IDirect3DSurface9* fetched = nullptr;
       ASSERT_EQ(device->GetRenderTarget(0, &fetched), D3D_OK);
       // The program holds no pointer to the texture any more, but a reference to one of its
       // levels must count as holding the default-pool texture.
       held.push_back(fetched);
     },
     D3DERR_INVALIDCALL},
    {"depth surface set, released, fetched and kept",
     [](IDirect3DDevice9* device, std::vector<IUnknown*>& held) {
       IDirect3DSurface9* depth = DefaultDepth(device);
       device->SetDepthStencilSurface(depth);
       depth->Release();
       IDirect3DSurface9* fetched = nullptr;
       ASSERT_EQ(device->GetDepthStencilSurface(&fetched), D3D_OK);
       held.push_back(fetched);
     },
     D3DERR_INVALIDCALL},
    {"depth surface set, released, fetched, released, unset",
     [](IDirect3DDevice9* device, std::vector<IUnknown*>&) {
       IDirect3DSurface9* depth = DefaultDepth(device);
       device->SetDepthStencilSurface(depth);
       depth->Release();
       IDirect3DSurface9* fetched = nullptr;
       device->GetDepthStencilSurface(&fetched);
       fetched->Release();
       // This leaves the device with no depth surface at all; Reset must still succeed from that
       // state.
       device->SetDepthStencilSurface(nullptr);
     },
     D3D_OK},
};

TEST_F(D3D9Test, ResetFollowsTheProgramsReferencesThroughBindings) {
  for (const ReferenceSequence& row : kReferenceSequences) {
    SCOPED_TRACE(row.name);
    // A new device for each row, so that bindings and counts left by one sequence cannot influence
    // the next.
    IDirect3DDevice9* device = Create();
    std::vector<IUnknown*> held;
    row.run(device, held);
    D3DPRESENT_PARAMETERS pp = Windowed();
    EXPECT_EQ(device->Reset(&pp), row.reset);
    // Once the program lets go of everything, Reset succeeds, and keeps
    // succeeding: the count neither stays up nor drifts.
    for (IUnknown* object : held) object->Release();
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->Release(), 0u);
    // Checked after the device is gone, when bindings can no longer keep anything alive: a
    // resource still listed here would be a leak.
    EXPECT_EQ(script->LiveResources(), 0u);
  }
}

TEST_F(D3D9Test, ResetFailsWhileTheProgramHoldsTheBackBuffer) {
  IDirect3DDevice9* device = Create();
  IDirect3DSurface9* backBuffer = nullptr;
  // The back buffer belongs to the device's own swap chain, yet a pointer the program fetched
  // blocks Reset just like a resource it created.
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
  D3DPRESENT_PARAMETERS pp = Windowed();
  EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
  backBuffer->Release();
  EXPECT_EQ(device->Reset(&pp), D3D_OK);
  // Missing parameters are refused even though nothing is held and the Reset just before
  // succeeded.
  EXPECT_EQ(device->Reset(nullptr), D3DERR_INVALIDCALL);
  device->Release();
}

TEST_F(D3D9Test, ResetRebuildsTheSwapChainFromNewParameters) {
  IDirect3DDevice9* device = Create();
  D3DPRESENT_PARAMETERS pp = FullScreen(640, 480);
  // With no automatic depth surface the rebuilt device has none, which the log line shows by
  // lacking the "depth D16" part, and which the depth checks at the end rely on.
  pp.EnableAutoDepthStencil = FALSE;
  ASSERT_EQ(device->Reset(&pp), D3D_OK);
  EXPECT_EQ(Logged("Reset"), std::vector<std::string>{"Reset(640x480 X8R8G8B8 fullscreen 60Hz)"});

  IDirect3DSurface9* backBuffer = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
  D3DSURFACE_DESC desc{};
  backBuffer->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 640u);
  EXPECT_EQ(desc.Height, 480u);
  backBuffer->Release();
  D3DVIEWPORT9 viewport{};
  // The viewport was never set by the program here: Reset itself must fit it to the new 640x480
  // back buffer.
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 640u);
  EXPECT_EQ(viewport.Height, 480u);
  // 99 is no valid D3DRS_ZENABLE value, so a call that failed to write the result could not pass
  // for D3DZB_FALSE.
  DWORD zEnable = 99;
  device->GetRenderState(D3DRS_ZENABLE, &zEnable);
  EXPECT_EQ(zEnable, static_cast<DWORD>(D3DZB_FALSE)) << "no depth buffer any more";
  // Clearing depth is an error when no depth surface is bound, which confirms that the surface
  // itself is gone and not just its render state.
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  device->Release();
}

TEST_F(D3D9Test, LossGoesLostThenNotResetThenBackAfterReset) {
  IDirect3DDevice9* device = Create();
  // Establishes that presenting works before the loss, so the failures below come from LoseDevice.
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  script->LoseDevice();

  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->BeginScene(), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS pp = Windowed();
  // While the device is lost the answer is D3DERR_DEVICELOST and not D3DERR_INVALIDCALL: the
  // parameters are fine and the program should try again later.
  EXPECT_EQ(device->Reset(&pp), D3DERR_DEVICELOST) << "cannot be reset yet";
  // Drawing calls keep succeeding without reaching the driver.
  script->ClearCalls();
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
  EXPECT_EQ(script->Count("Clear"), 0);

  // Moves the device to the second stage: TestCooperativeLevel now tells the program that it may
  // reset. Present keeps returning D3DERR_DEVICELOST, so a program learns of the change by polling
  // TestCooperativeLevel.
  script->AllowReset();
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  ASSERT_EQ(device->Reset(&pp), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  // A whole frame is run after the reset, since BeginScene was among the calls the loss had
  // refused.
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  device->Release();
}

// A full-screen device hears at once when its focus window is minimised,
// as Direct3D 9 watches that window; a windowed one is not told, and the
// window gets its own procedure back when the device goes.
TEST_F(D3D9Test, FullScreenDevicesHearTheirWindowMinimised) {
  // Read before any device exists, so it can be compared later with what the window has while a
  // device watches it and after it stops.
  const LONG_PTR ownProcedure = GetWindowLongPtrA(window, GWLP_WNDPROC);
  IDirect3DDevice9* device = Create(FullScreen());
  ASSERT_NE(device, nullptr);
  ShowWindow(window, SW_MINIMIZE);
  EXPECT_EQ(script->Count("FocusLost"), 1);
  // Restored before each change of mode, so that the next SW_MINIMIZE is a real change of the
  // window's state.
  ShowWindow(window, SW_RESTORE);
  D3DPRESENT_PARAMETERS pp = Windowed();
  ASSERT_EQ(device->Reset(&pp), D3D_OK);
  // Going windowed has to give the procedure back at once, not only when the device is destroyed.
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), ownProcedure);
  ShowWindow(window, SW_MINIMIZE);
  // The count runs over the whole test: still 1 means the second minimise, made while windowed,
  // was not reported.
  EXPECT_EQ(script->Count("FocusLost"), 1);
  ShowWindow(window, SW_RESTORE);
  pp = FullScreen();
  ASSERT_EQ(device->Reset(&pp), D3D_OK);
  // Returning to full screen must watch the window again, so the device's last release has
  // something to undo.
  EXPECT_NE(GetWindowLongPtrA(window, GWLP_WNDPROC), ownProcedure);
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), ownProcedure);
}

// A full-screen program whose application loses the focus to another one
// would stay over the desktop, paused and unpainted: as Direct3D 9 does,
// its window is minimised, and its restore is the program's cue to reset.
// A windowed device leaves its window as it is.
TEST_F(D3D9Test, AFullScreenDeviceMinimisesItsWindowWhenTheApplicationLosesTheFocus) {
  IDirect3DDevice9* device = Create(FullScreen());
  ASSERT_NE(device, nullptr);
  // SendMessage returns after the window procedure has handled the message, so the window's state
  // can be checked on the next line. FALSE says that the application is being deactivated.
  SendMessageA(window, WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_TRUE(IsIconic(window));
  ShowWindow(window, SW_RESTORE);
  EXPECT_FALSE(IsIconic(window));

  D3DPRESENT_PARAMETERS pp = Windowed();
  ASSERT_EQ(device->Reset(&pp), D3D_OK);
  // The same message on the same window and device; only the mode differs, so the window must stay
  // up.
  SendMessageA(window, WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_FALSE(IsIconic(window));
  device->Release();
}

// Without a window manager nothing could bring a minimised window back:
// the full-screen window stays, its device lost until the focus returns.
TEST_F(D3D9Test, WhereNothingCanMinimiseAFullScreenWindowItStays) {
  // This setting belongs to the shared headless host and not to the device, so the last line of
  // the test turns it on again for later tests.
  platform::host::Headless().SetCanMinimize(false);
  IDirect3DDevice9* device = Create(FullScreen());
  ASSERT_NE(device, nullptr);
  SendMessageA(window, WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_FALSE(IsIconic(window));
  // At least one notice is required, not an exact number: what matters is that the device hears of
  // the lost focus although its window did not move.
  EXPECT_GE(script->Count("FocusLost"), 1);
  device->Release();
  platform::host::Headless().SetCanMinimize(true);
}

TEST_F(D3D9Test, FailedResetLeavesTheDeviceWaitingForAReset) {
  IDirect3DDevice9* device = Create();
  // Arms a single failure: the first Reset below uses it up, and the later one with the same
  // parameters succeeds.
  script->FailNext("Reset", D3DERR_OUTOFVIDEOMEMORY);
  D3DPRESENT_PARAMETERS pp = Windowed();
  EXPECT_EQ(device->Reset(&pp), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(Logged("Reset").at(0), "Reset(512x512 X8R8G8B8 windowed depth D16) = D3DERR_OUTOFVIDEOMEMORY");
  // A failed Reset leaves no usable swap chain, so the device reports the same state as after a
  // loss that may now be reset, and Present is refused until a Reset succeeds.
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Reset(&pp), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  device->Release();
}

TEST_F(D3D9Test, PresentFailuresOnDemandAndScenes) {
  IDirect3DDevice9* device = Create();
  script->FailNext("Present", E_FAIL);
  // The driver's error reaches the program unchanged and does not count as a loss: the next
  // Present works with no Reset between.
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // No scene is open at this point, so there is nothing to end.
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL) << "inside a scene";
  // The nested BeginScene and the Present were refused without closing the scene, so this EndScene
  // still finds it open.
  EXPECT_EQ(device->EndScene(), D3D_OK);
  device->Release();
}

}  // namespace
}  // namespace d3d9_test
