// The main window's messages: pauses around menus, drags and minimising,
// back-buffer resizes, the full-screen restrictions, the three commands and
// the close path.
#include "framework/app_commands.h"
#include "framework/render_app.h"

namespace {

constexpr LONG kMinimumTrackSize = 100;

bool IsBlockedInFullScreen(WPARAM command) {
  // Compared whole, as the system sends them for keyboard-initiated
  // commands; mouse drags are already kept off by HTCLIENT.
  return command == SC_SIZE || command == SC_MOVE || command == SC_MAXIMIZE || command == SC_KEYMENU ||
         command == SC_MONITORPOWER;
}

}  // namespace

LRESULT RenderApp::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      if (active && device != nullptr) {
        POINT ptCursor;
        GetCursorPos(&ptCursor);
        if (!windowed) ScreenToClient(mainWindow, &ptCursor);
        device->SetCursorPosition(ptCursor.x, ptCursor.y, 0);
      }
      break;

    case WM_ENTERMENULOOP:
      SetPaused(true);
      break;

    case WM_EXITMENULOOP:
      SetPaused(false);
      break;

    case WM_POWERBROADCAST:
      if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND) return TRUE;
      break;

    case WM_ENTERSIZEMOVE:
      SetPaused(true);
      break;

    case WM_EXITSIZEMOVE:
      SetPaused(false);
      UpdateBackBufferSize();
      break;

    case WM_SIZE:
      if (windowed && mainWindow != nullptr) windowedStyle = static_cast<DWORD>(GetWindowLongA(mainWindow, GWL_STYLE));
      if (wParam == SIZE_MINIMIZED) {
        if (clipCursorFullScreen && !windowed) ClipCursor(nullptr);
        SetPaused(true);
        minimized = true;
        maximized = false;
      } else if (wParam == SIZE_MAXIMIZED) {
        if (minimized) SetPaused(false);
        minimized = false;
        maximized = true;
        UpdateBackBufferSize();
      } else if (wParam == SIZE_RESTORED) {
        if (maximized) {
          maximized = false;
          UpdateBackBufferSize();
        } else if (minimized) {
          SetPaused(false);
          minimized = false;
          UpdateBackBufferSize();
        }
        // Otherwise a frame drag: taken up at WM_EXITSIZEMOVE.
      }
      break;

    case WM_SETCURSOR:
      if (active && !windowed) {
        SetCursor(nullptr);
        if (showCursorFullScreen && device != nullptr) device->ShowCursor(TRUE);
        return TRUE;
      }
      break;

    case WM_PAINT:
      // The loop draws while active; paused, the window is redrawn here.
      if (device != nullptr && !active && windowed && resourcesCreated && resourcesRestored) {
        DrawFrame();
        device->Present(nullptr, nullptr, nullptr, nullptr);
      }
      break;

    case WM_CLOSE:
      CloseDevice();
      // A leaked device reference is reported as fatal, and that report
      // closes the window from inside CloseDevice: the nested close has
      // then done everything below.
      if (ProgramClosed()) return 0;
      if (direct3d != nullptr) {
        direct3d->Release();
        direct3d = nullptr;
      }
      Shutdown();
      if (HMENU menu = GetMenu(window); menu != nullptr) DestroyMenu(menu);
      // Closed from full screen, the menu is held apart from the window.
      if (savedMenu != nullptr) {
        DestroyMenu(savedMenu);
        savedMenu = nullptr;
      }
      DestroyWindow(window);
      PostQuitMessage(0);
      mainWindow = nullptr;
      return 0;

    case WM_GETMINMAXINFO: {
      auto* minMaxInfo = reinterpret_cast<MINMAXINFO*>(lParam);
      if (minMaxInfo != nullptr) {
        minMaxInfo->ptMinTrackSize.x = kMinimumTrackSize;
        minMaxInfo->ptMinTrackSize.y = kMinimumTrackSize;
      }
      break;
    }

    case WM_NCHITTEST:
      if (!windowed) return HTCLIENT;
      break;

    case WM_SYSCOMMAND:
      if (!windowed && IsBlockedInFullScreen(wParam)) return 1;
      break;

    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case CmdDisplaySettings:
          SetPaused(true);
          ChangeDeviceFromDialog();
          SetPaused(false);
          return 0;
        case CmdSwitchDisplayKind:
          SetPaused(true);
          if (FAILED(SwitchDisplayKind()) && !ProgramClosed())
            ReportError(AppError::DeviceResetFailed, ErrorKind::Fatal);
          SetPaused(false);
          return 0;
        case CmdExit:
          SendMessageA(window, WM_CLOSE, 0, 0);
          return 0;
        default:
          break;
      }
      break;

    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HRESULT RenderApp::UpdateBackBufferSize() {
  const RECT rcClientOld = clientRect;
  if (ignoreSizeChange) return S_OK;
  // A full-screen back buffer has the display mode's size, whatever the
  // window system does to the window meanwhile (a window manager's late
  // report of a state the window had before): the window's size is no
  // size for it, and the windowed bounds stay those to go back to.
  if (!windowed) return S_OK;

  GetWindowRect(mainWindow, &windowBounds);
  GetClientRect(mainWindow, &clientRect);
  if (clientRect.right - clientRect.left == rcClientOld.right - rcClientOld.left &&
      clientRect.bottom - clientRect.top == rcClientOld.bottom - rcClientOld.top)
    return S_OK;

  SetPaused(true);
  presentParams.BackBufferWidth = static_cast<UINT>(clientRect.right - clientRect.left);
  presentParams.BackBufferHeight = static_cast<UINT>(clientRect.bottom - clientRect.top);

  HRESULT hr = S_OK;
  if (device != nullptr) {
    hr = ResetDevice();
    if (FAILED(hr)) {
      hr = ResetFailureCode(hr);
      ReportError(hr, ErrorKind::Fatal);
    }
  }
  SetPaused(false);
  return hr;
}
