// Construction, the creation sequence, the window procedure and the
// device-check relay of RenderApp.
#include "framework/render_app.h"

#include "framework/app_commands.h"
#include "helpers/frame_timer.h"

#include <cstddef>
#include <iterator>

// Window messages and the catalogue's device check arrive through static functions without an
// object pointer; they find the application here.
RenderApp* currentApp = nullptr;
// Goes to 1 in the constructor and back down at the end of a successful Create.
int pauseCount = 0;

namespace {

constexpr char kWindowClassName[] = "D3D Window";
constexpr UINT kDirect3DVersion = 31;

// Indexed by VertexProcessingType; anything past the end maps to 0.
constexpr DWORD kBehaviorFlags[] = {
    D3DCREATE_SOFTWARE_VERTEXPROCESSING,                     // SOFTWARE_VP
    D3DCREATE_MIXED_VERTEXPROCESSING,                        // MIXED_VP
    D3DCREATE_HARDWARE_VERTEXPROCESSING,                     // HARDWARE_VP
    D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,  // PURE_HARDWARE_VP
};

}  // namespace

RenderApp::RenderApp()
    : catalog(),
      settings(),
      windowed(true),
      active(false),
      deviceLost(false),
      minimized(false),
      maximized(false),
      ignoreSizeChange(false),
      resourcesCreated(false),
      resourcesRestored(false),
      animating(true),
      singleStep(false),
      presentParams(),
      mainWindow(nullptr),
      focusWindow(nullptr),
      savedMenu(nullptr),
      direct3d(nullptr),
      device(nullptr),
      deviceCaps(),
      backBufferDesc(),
      behaviorFlags(0),
      windowedStyle(0),
      windowBounds(),
      clientRect(),
      appTime(0.0f),
      elapsedTime(0.0f),
      framesPerSecond(0.0f),
      deviceStatsText(),
      frameStatsText(),
      windowTitle("D3D9 Application"),
      initialWidth(400),
      initialHeight(300),
      showCursorFullScreen(false),
      clipCursorFullScreen(false),
      startFullScreen(false) {
  currentApp = this;
  // SetPaused is virtual, but during construction RenderApp's own version runs even if a derived
  // class overrides it. It raises the count to 1 and, as animating is already true, stops the
  // timer.
  SetPaused(true);
}

// The close path has already released the device, the Direct3D object and
// the window; the catalogue goes with its member destructor.
RenderApp::~RenderApp() {
  if (currentApp == this) currentApp = nullptr;
}

HRESULT RenderApp::CheckDevice(const D3DCAPS9*, DWORD, D3DFORMAT) { return S_OK; }
HRESULT RenderApp::InitOnce() { return S_OK; }
HRESULT RenderApp::CreateDeviceResources() { return S_OK; }
HRESULT RenderApp::RestoreDeviceResources() { return S_OK; }
// A failing UpdateFrame or DrawFrame makes RunFrame fail, and Run then sends WM_CLOSE to the
// window.
HRESULT RenderApp::UpdateFrame() { return S_OK; }
HRESULT RenderApp::DrawFrame() { return S_OK; }
HRESULT RenderApp::ReleaseDeviceResources() { return S_OK; }
HRESULT RenderApp::DestroyDeviceResources() { return S_OK; }
// WM_CLOSE calls this after CloseDevice and the release of direct3d but before DestroyWindow, and
// ignores the result.
HRESULT RenderApp::Shutdown() { return S_OK; }

DWORD RenderApp::BehaviorFlagsFor(VertexProcessingType vertexProcessingType) {
  // The unsigned index turns a negative value into a huge one, so one comparison rejects both
  // ends: 3 yields the hardware and pure-device flags, 4 yields 0.
  const auto index = static_cast<std::size_t>(vertexProcessingType);
  return index < std::size(kBehaviorFlags) ? kBehaviorFlags[index] : 0;
}

bool RenderApp::CheckDeviceRelay(const D3DCAPS9* caps, VertexProcessingType vertexProcessingType,
                                 D3DFORMAT backBufferFormat) {
  // With no application to ask, nothing is vetoed.
  if (currentApp == nullptr) return true;
  const DWORD flags = BehaviorFlagsFor(vertexProcessingType);
  return SUCCEEDED(currentApp->CheckDevice(caps, flags, backBufferFormat));
}

LRESULT CALLBACK RenderApp::MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (currentApp == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  return currentApp->HandleMessage(window, message, wParam, lParam);
}

HRESULT RenderApp::Create(HINSTANCE instance) {
  direct3d = Direct3DCreate9(kDirect3DVersion);
  if (direct3d == nullptr) return ReportError(AppError::Direct3DUnavailable, ErrorKind::Fatal);

  catalog.direct3d = direct3d;
  catalog.deviceCheck = CheckDeviceRelay;
  HRESULT hr = catalog.BuildCatalog();
  if (FAILED(hr)) {
    direct3d->Release();
    direct3d = nullptr;
    return ReportError(hr, ErrorKind::Fatal);
  }

  // An application may bring its own window; then there is nothing to register.
  if (mainWindow == nullptr) {
    WNDCLASSA windowClass = {};
    windowClass.style = 0;
    // Only a window created here is wired to HandleMessage; an application that brings its own has
    // to forward the messages itself.
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCE(IconResourceId));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kWindowClassName;
    RegisterClassA(&windowClass);

    windowedStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    RECT bounds = {0, 0, static_cast<LONG>(initialWidth), static_cast<LONG>(initialHeight)};
    // Grows the client area by the frame, caption and one menu row, moving left and top below
    // zero. If it gave {-8, -50, 408, 308} for 400x300, the window would be created 416 by 358.
    AdjustWindowRect(&bounds, windowedStyle, TRUE);

    // Messages are sent before this call returns, so HandleMessage already runs while mainWindow
    // is null; its WM_SIZE case checks for that.
    mainWindow = CreateWindowA(kWindowClassName, windowTitle, windowedStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                               bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr,
                               LoadMenuA(instance, MAKEINTRESOURCE(MenuResourceId)), instance, nullptr);
  }
  if (focusWindow == nullptr) focusWindow = mainWindow;

  // Read back from the window, because an application's own window never received the style set
  // above.
  windowedStyle = static_cast<DWORD>(GetWindowLongA(mainWindow, GWL_STYLE));
  GetWindowRect(mainWindow, &windowBounds);
  // The baseline UpdateBackBufferSize compares with to decide whether a resize needs a device
  // reset.
  GetClientRect(mainWindow, &clientRect);

  hr = PickInitialSettings();
  if (FAILED(hr)) {
    // Released and cleared before the report: a fatal report can close the window from inside, and
    // WM_CLOSE releases direct3d again if it is not null.
    direct3d->Release();
    direct3d = nullptr;
    return ReportError(hr, ErrorKind::Fatal);
  }

  FrameTimer(TimerCommand::Start);

  hr = InitOnce();
  if (FAILED(hr)) {
    direct3d->Release();
    direct3d = nullptr;
    return ReportError(hr, ErrorKind::Fatal);
  }

  hr = OpenDevice();
  if (FAILED(hr)) {
    // Closed while one of OpenDevice's boxes was open, or by its own fatal
    // report: the close path has released everything, and closing the
    // program is not an error to tell the user about.
    if (ProgramClosed()) return hr;
    direct3d->Release();
    direct3d = nullptr;
    return ReportError(hr, ErrorKind::Fatal);
  }

  // Balances the constructor's pause. If no other pause is pending, the count reaches 0, active
  // becomes true and the timer is started; Run then polls for messages and draws instead of
  // blocking in GetMessageA.
  SetPaused(false);
  return S_OK;
}
