// The message loop, the frame driver and the pause counter.
#include "framework/app_commands.h"
#include "framework/debug_trace.h"
#include "framework/render_app.h"
#include "helpers/frame_timer.h"

namespace {
// While the device is lost each empty pass waits this long before asking again.
constexpr DWORD kLostDeviceSleepMs = 100;
}  // namespace

INT RenderApp::Run() {
  // A missing table is tolerated: messages then go out untranslated.
  HACCEL accelerators = LoadAcceleratorsA(nullptr, MAKEINTRESOURCE(AcceleratorResourceId));

  MSG msg = {};
  msg.message = WM_NULL;
  PeekMessageA(&msg, nullptr, 0U, 0U, PM_NOREMOVE);

  while (msg.message != WM_QUIT) {
    bool gotMessage;
    if (active) {
      gotMessage = PeekMessageA(&msg, nullptr, 0U, 0U, PM_REMOVE) != 0;
    } else {
      const BOOL result = GetMessageA(&msg, nullptr, 0U, 0U);
      // -1 means the queue itself is broken: nothing more will arrive.
      if (result == -1) {
        msg.wParam = 0;
        break;
      }
      gotMessage = result != 0;
    }

    if (gotMessage) {
      if (accelerators != nullptr && mainWindow != nullptr &&
          TranslateAcceleratorA(mainWindow, accelerators, &msg) != 0)
        continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else {
      if (deviceLost) Sleep(kLostDeviceSleepMs);
      if (active && FAILED(RunFrame()) && mainWindow != nullptr) SendMessageA(mainWindow, WM_CLOSE, 0, 0);
    }
  }

  if (accelerators != nullptr) DestroyAcceleratorTable(accelerators);
  return static_cast<INT>(msg.wParam);
}

HRESULT RenderApp::RunFrame() {
  // Only a failed device change leaves the loop without a device; the
  // caller then closes the window.
  if (device == nullptr) return D3DERR_INVALIDCALL;

  if (deviceLost) {
    const HRESULT level = device->TestCooperativeLevel();
    if (level == D3DERR_DEVICELOST) return S_OK;
    if (level == D3DERR_DEVICENOTRESET) {
      if (windowed) {
        const AdapterRecord* adapter = settings.CurrentAdapter();
        direct3d->GetAdapterDisplayMode(adapter->ordinal, &settings.windowedHalf.displayMode);
        presentParams.BackBufferFormat = settings.windowedHalf.displayMode.Format;
      }
      return ResetDevice();
    }
    if (FAILED(level)) return level;
    deviceLost = false;
  }

  const float frameAppTime = FrameTimer(TimerCommand::ReadAppTime);
  const float frameElapsedTime = FrameTimer(TimerCommand::ReadElapsed);

  // The same clock reading twice: nothing has moved, so nothing is drawn.
  if (frameElapsedTime == 0.0f && animating) return S_OK;

  if (animating || singleStep) {
    appTime = frameAppTime;
    elapsedTime = frameElapsedTime;
    const HRESULT hr = UpdateFrame();
    if (FAILED(hr)) return hr;
    singleStep = false;
  }

  const HRESULT hr = DrawFrame();
  if (FAILED(hr)) return hr;

  UpdateFrameStats();

  if (device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) {
    deviceLost = true;
    if (DebugTraceEnabled()) OutputDebugStringA(windowed ? "device lost: windowed\n" : "device lost: full screen\n");
  }
  return S_OK;
}

void RenderApp::SetPaused(bool pause) {
  pauseCount += pause ? 1 : -1;
  active = pauseCount == 0;

  // Only the outermost pause and its release touch the clock.
  if (pause && pauseCount == 1 && animating) FrameTimer(TimerCommand::Stop);
  if (pauseCount == 0 && animating) FrameTimer(TimerCommand::Start);
}
