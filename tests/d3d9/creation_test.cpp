// Direct3DCreate9, the driver table, IDirect3D9's answers and CreateDevice
// validation.
#include <cstring>
#include <functional>

#include "d3d9_fixture.h"
#include "platform/d3d9/driver.h"

namespace d3d9_test {
namespace {

// A plain TEST rather than the fixture, since it has to control the version number and the driver
// choice itself, and the fixture's SetUp insists on getting an object.
TEST(Direct3DCreate9Test, OnlyVersion31AndARealDriverGiveAnObject) {
  platform::host::InstallHeadlessHost();
  scripted::Install();
  EXPECT_EQ(Direct3DCreate9(32), nullptr);
  EXPECT_EQ(Direct3DCreate9(0), nullptr);
  IDirect3D9* d3d = Direct3DCreate9(31);
  ASSERT_NE(d3d, nullptr);
  // A count of 0 shows that the object started with a single reference, the one handed to the
  // caller.
  EXPECT_EQ(d3d->Release(), 0u);

  // Passes the accepted version 31 again, so a null result here can only come from the driver
  // choice.
  for (const char* name : {"none", "no-such-driver"}) {
    platform::d3d9::SelectDriver(name);
    EXPECT_EQ(Direct3DCreate9(31), nullptr) << name;
  }
  scripted::Uninstall();
}

// The fixture has already created `d3d` when the script is changed here, so these expectations
// also show that the object reads the script at the time of each query and keeps no copy from its
// creation.
TEST_F(D3D9Test, AdapterQueriesAnswerFromTheScript) {
  std::strcpy(script->adapters[0].identifier.Description, "Card Nine");
  script->adapters.push_back(scripted::StandardAdapter(1, "Second"));
  // Replaces the format's mode list with a single entry, so that mode 0 of adapter 1 is known
  // exactly.
  script->adapters[1].modes[D3DFMT_X8R8G8B8] = {{1280, 1024, 75, D3DFMT_X8R8G8B8}};

  ASSERT_EQ(d3d->GetAdapterCount(), 2u);
  D3DADAPTER_IDENTIFIER9 id{};
  ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  EXPECT_STREQ(id.Description, "Card Nine");
  EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_R5G6B5), 6u);
  // A format without modes is a count of 0, not an error; asking for one of its modes is the
  // error, as the next test shows.
  EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_A2R10G10B10), 0u);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(d3d->EnumAdapterModes(1, D3DFMT_X8R8G8B8, 0, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 1280u);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  D3DCAPS9 caps{};
  EXPECT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.AdapterOrdinal, 1u);
  EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_SW, &caps), D3DERR_NOTAVAILABLE);  // not scripted
}

// Every row makes one call with one bad argument. The calls run while the array is being
// initialised, and the loop afterwards compares the stored results, so one wrong answer does not
// hide the others. The output variables can be shared because their contents are not examined.
TEST_F(D3D9Test, AdapterQueriesRejectBadInput) {
  D3DADAPTER_IDENTIFIER9 id{};
  D3DDISPLAYMODE mode{};
  D3DCAPS9 caps{};
  DWORD quality = 0;
  const auto bad = static_cast<D3DDEVTYPE>(9);
  struct Case {
    const char* what;
    HRESULT result;
  } cases[] = {
      {"identifier of adapter 1", d3d->GetAdapterIdentifier(1, 0, &id)},
      {"identifier into null", d3d->GetAdapterIdentifier(0, 0, nullptr)},
      {"mode past the count", d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 6, &mode)},
      {"mode of a format without modes", d3d->EnumAdapterModes(0, D3DFMT_A8R8G8B8, 0, &mode)},
      {"display mode of adapter 3", d3d->GetAdapterDisplayMode(3, &mode)},
      {"display mode into null", d3d->GetAdapterDisplayMode(0, nullptr)},
      {"caps of an unknown device type", d3d->GetDeviceCaps(0, bad, &caps)},
      {"caps into null", d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, nullptr)},
      {"device type check on adapter 1",
       d3d->CheckDeviceType(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE)},
      {"device type check of an unknown type", d3d->CheckDeviceType(0, bad, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE)},
      {"multisample type 17", d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                                               static_cast<D3DMULTISAMPLE_TYPE>(17), &quality)},
      {"depth match on adapter 1",
       d3d->CheckDepthStencilMatch(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D16)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, D3DERR_INVALIDCALL) << c.what;
  // This method returns a count and has no way to report an error code, so an adapter that does
  // not exist reads as 0 modes.
  EXPECT_EQ(d3d->GetAdapterModeCount(7, D3DFMT_X8R8G8B8), 0u);
}

TEST_F(D3D9Test, CheckAnswersComeFromRulesAndTables) {
  // Installs one fixed row and a fallback rule. The key holds the display format, the back buffer
  // format and the windowed flag: the FALSE call matches the row and is refused, while the same
  // formats with TRUE miss it and get D3D_OK from the lambda.
  script->checkDeviceType = scripted::AnswerTable(
      {{{D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, FALSE}, D3DERR_NOTAVAILABLE}}, [](const scripted::CheckArgs&) { return D3D_OK; });
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, FALSE), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE), D3D_OK);

  // Starts at 99 so that the 1 expected below proves the call wrote the output.
  DWORD quality = 99;
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE, &quality),
            D3D_OK);
  EXPECT_EQ(quality, 1u);
  // The depth-format form passes no quality output.
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_D16, TRUE, D3DMULTISAMPLE_NONE, nullptr), D3D_OK);
  // The refusal comes from the standard script. CreateDeviceRejectsBadInput relies on the same one
  // for its row with this depth format.
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                   D3DFMT_D24X4S4),
            D3DERR_NOTAVAILABLE);
}

// Each row spoils one aspect of an otherwise valid request through a lambda that gets all five
// inputs by reference; parameters a row leaves alone are unnamed. In the raw flags, 0x40 is
// hardware vertex processing and 0x10 is the pure device flag.
TEST_F(D3D9Test, CreateDeviceRejectsBadInput) {
  struct Case {
    const char* what;
    std::function<void(D3DPRESENT_PARAMETERS&, UINT&, D3DDEVTYPE&, DWORD&, HWND&)> change;
  } cases[] = {
      {"adapter 1", [](auto&, UINT& adapter, auto&, auto&, auto&) { adapter = 1; }},
      {"unknown device type", [](auto&, auto&, D3DDEVTYPE& type, auto&, auto&) { type = static_cast<D3DDEVTYPE>(9); }},
      {"no vertex processing flag", [](auto&, auto&, auto&, DWORD& flags, auto&) { flags = 0; }},
      {"two vertex processing flags",
       [](auto&, auto&, auto&, DWORD& flags, auto&) { flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING | 0x40; }},
      {"pure software device",
       [](auto&, auto&, auto&, DWORD& flags, auto&) { flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING | 0x10; }},
      {"two back buffers", [](D3DPRESENT_PARAMETERS& pp, auto&, auto&, auto&, auto&) { pp.BackBufferCount = 2; }},
      {"no window at all",
       [](D3DPRESENT_PARAMETERS& pp, auto&, auto&, auto&, HWND& focus) { pp.hDeviceWindow = focus = nullptr; }},
      {"stale window handle",
       [](D3DPRESENT_PARAMETERS& pp, auto&, auto&, auto&, auto&) { pp.hDeviceWindow = reinterpret_cast<HWND>(0x7777); }},
      {"unknown swap effect",
       [](D3DPRESENT_PARAMETERS& pp, auto&, auto&, auto&, auto&) { pp.SwapEffect = static_cast<D3DSWAPEFFECT>(9); }},
      {"back buffer format the device cannot show",
       [](D3DPRESENT_PARAMETERS& pp, auto&, auto&, auto&, auto&) { pp.BackBufferFormat = D3DFMT_A4R4G4B4; }},
      {"unknown back buffer format",
       [](D3DPRESENT_PARAMETERS& pp, auto&, auto&, auto&, auto&) { pp.BackBufferFormat = static_cast<D3DFORMAT>(37); }},
      {"depth format the driver refuses",
       [](D3DPRESENT_PARAMETERS& pp, auto&, auto&, auto&, auto&) { pp.AutoDepthStencilFormat = D3DFMT_D24X4S4; }},
      {"colour format as depth format",
       [](D3DPRESENT_PARAMETERS& pp, auto&, auto&, auto&, auto&) { pp.AutoDepthStencilFormat = D3DFMT_X8R8G8B8; }},
      {"unsupported multisampling",
       [](D3DPRESENT_PARAMETERS& pp, auto&, auto&, auto&, auto&) { pp.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES; }},
      {"windowed interval two",
       [](D3DPRESENT_PARAMETERS& pp, auto&, auto&, auto&, auto&) { pp.PresentationInterval = D3DPRESENT_INTERVAL_TWO; }},
      {"windowed refresh rate",
       [](D3DPRESENT_PARAMETERS& pp, auto&, auto&, auto&, auto&) { pp.FullScreen_RefreshRateInHz = 60; }},
      {"full screen mode the adapter lacks",
       [](D3DPRESENT_PARAMETERS& pp, auto&, auto&, auto&, auto&) {
         // The refresh rate stays 0 from Windowed(), so it is the 1234x567 size that matches no
         // mode.
         pp.Windowed = FALSE;
         pp.BackBufferWidth = 1234;
         pp.BackBufferHeight = 567;
       }},
      {"full screen without a size",
       [](D3DPRESENT_PARAMETERS& pp, auto&, auto&, auto&, auto&) {
         // A size of 0 is filled in from the window for a windowed device, but full screen has no
         // such fallback. Windowed() already leaves both at 0; they are set again to spell out the
         // case.
         pp.Windowed = FALSE;
         pp.BackBufferWidth = 0;
         pp.BackBufferHeight = 0;
       }},
  };
  for (const Case& c : cases) {
    // All inputs are rebuilt on each pass, so one row's change cannot leak into the next.
    D3DPRESENT_PARAMETERS pp = Windowed();
    UINT adapter = 0;
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    HWND focus = window;
    c.change(pp, adapter, type, flags, focus);
    // A non-null marker that is never dereferenced: finding null afterwards proves that the
    // failing call cleared the output itself.
    IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(0x1);
    EXPECT_EQ(d3d->CreateDevice(adapter, type, focus, flags, &pp, &device), D3DERR_INVALIDCALL) << c.what;
    EXPECT_EQ(device, nullptr) << c.what;
  }
  D3DPRESENT_PARAMETERS pp = Windowed();
  // With no place for the device, the output cannot be cleared, so only the return code is
  // checked. The first call also lacks the parameters.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x40, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x40, &pp, nullptr), D3DERR_INVALIDCALL);
  // Covers the whole table and the two calls above, including the rows whose formats have to be
  // checked against what the driver supports.
  EXPECT_EQ(script->Count("CreateDevice"), 0) << "nothing invalid reaches the driver";
}

// Leaves size, format and back buffer count open and checks that creation writes its choices back
// into `pp`: 0x0 becomes the window's 512x512 client area, the unknown format becomes the
// desktop's X8R8G8B8, and a count of 0 becomes 1.
TEST_F(D3D9Test, WindowedDeviceTakesClientSizeAndDesktopFormat) {
  D3DPRESENT_PARAMETERS pp = Windowed();
  pp.BackBufferFormat = D3DFMT_UNKNOWN;
  pp.BackBufferCount = 0;
  pp.hDeviceWindow = nullptr;  // the focus window serves
  IDirect3DDevice9* device = nullptr;
  const DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, flags, &pp, &device), D3D_OK);

  EXPECT_EQ(pp.BackBufferWidth, 512u);
  EXPECT_EQ(pp.BackBufferHeight, 512u);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(pp.BackBufferCount, 1u);
  // The driver must receive the completed values, not the zeros passed in. The flags combine as
  // 0x40 | 0x10 = 0x50.
  EXPECT_EQ(Logged("CreateDevice"),
            std::vector<std::string>{"CreateDevice(0, HAL, flags=0x50, 512x512 X8R8G8B8 windowed depth D16)"});

  D3DDEVICE_CREATION_PARAMETERS creation{};
  ASSERT_EQ(device->GetCreationParameters(&creation), D3D_OK);
  EXPECT_EQ(creation.BehaviorFlags, flags);
  EXPECT_EQ(creation.hFocusWindow, window);
  EXPECT_EQ(creation.DeviceType, D3DDEVTYPE_HAL);

  IDirect3DSurface9* backBuffer = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(backBuffer->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 512u);
  EXPECT_EQ(desc.Height, 512u);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  // Given back before the device, whose own Release is expected to return 0 at the end.
  backBuffer->Release();

  D3DDISPLAYMODE mode{};
  ASSERT_EQ(device->GetDisplayMode(0, &mode), D3D_OK);
  // The display mode of a windowed device is the desktop's, 1024 wide, not the 512 of its back
  // buffer.
  EXPECT_EQ(mode.Width, 1024u);
  EXPECT_EQ(device->Release(), 0u);
}

TEST_F(D3D9Test, DeviceReportsItsTypesCaps) {
  // Changed before the device is created, and only for HAL, the type that Create() asks for.
  script->adapters[0].caps[D3DDEVTYPE_HAL].MaxTextureWidth = 1024;
  IDirect3DDevice9* device = Create();
  ASSERT_NE(device, nullptr);
  D3DCAPS9 caps{};
  ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_EQ(caps.MaxTextureWidth, 1024u);
  EXPECT_EQ(caps.PixelShaderVersion, static_cast<DWORD>(D3DPS_VERSION(3, 0)));
  EXPECT_EQ(device->GetDeviceCaps(nullptr), D3DERR_INVALIDCALL);
  device->Release();
}

TEST_F(D3D9Test, CreateDeviceReturnsTheDriversFailure) {
  // Arms one failure of the driver's CreateDevice. The request itself is valid, so it gets past
  // validation, and the driver's code must come back unchanged with a null device.
  script->FailNext("CreateDevice", D3DERR_OUTOFVIDEOMEMORY);
  D3DPRESENT_PARAMETERS pp = Windowed();
  IDirect3DDevice9* device = nullptr;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x40, &pp, &device), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(device, nullptr);
  // A device type whose caps fail is not available.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_SW, window, 0x20, &pp, &device), D3DERR_NOTAVAILABLE);
}

// Interval two and a refresh rate are both refused for windowed devices in
// CreateDeviceRejectsBadInput; here they must be accepted and reach the driver.
TEST_F(D3D9Test, FullScreenDeviceUsesItsMode) {
  D3DPRESENT_PARAMETERS pp = FullScreen(800, 600);
  pp.BackBufferFormat = D3DFMT_A8R8G8B8;  // shown on an X8R8G8B8 display mode
  pp.FullScreen_RefreshRateInHz = 85;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_TWO;
  // Create takes `pp` by value, so anything filled in during creation is not visible here; the
  // test asks the device and the call log instead.
  IDirect3DDevice9* device = Create(pp);
  ASSERT_NE(device, nullptr);
  D3DDISPLAYMODE mode{};
  device->GetDisplayMode(0, &mode);
  EXPECT_EQ(mode.Width, 800u);
  EXPECT_EQ(mode.RefreshRate, 85u);
  // The alpha channel belongs to the back buffer alone: the mode reports X8R8G8B8 while the
  // driver's log shows A8R8G8B8.
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(Logged("CreateDevice").at(0),
            "CreateDevice(0, HAL, flags=0x40, 800x600 A8R8G8B8 fullscreen 85Hz depth D16 interval=0x2)");
  device->Release();
}

}  // namespace
}  // namespace d3d9_test
