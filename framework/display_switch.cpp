// Switching between windowed and full-screen display, device changes from
// the settings dialog, and the window style that goes with each kind.
#include "framework/render_app.h"
#include "framework/window_placement.h"
#include "helpers/frame_timer.h"
#include "settings/settings_dialog.h"

namespace {

// Out of video memory keeps its own message; every other failure of a
// reset or reopen is told as a failed reset.
HRESULT AsResetFailure(HRESULT hr) { return hr == D3DERR_OUTOFVIDEOMEMORY ? hr : AppError::DeviceResetFailed; }

}  // namespace

// A failed switch to full screen puts the window back first, so that the
// fatal message shows over a normal window.
static void ReturnToWindow(RenderApp& app) {
  if (app.windowed || app.mainWindow == nullptr) return;
  app.windowed = true;
  app.settings.windowed = true;
  app.AdjustWindowForDeviceChange();
  PlaceWindow(app.mainWindow, app.windowBounds);
}

HRESULT RenderApp::SwitchDisplayKind() {
  const UINT oldAdapterOrdinal = settings.CurrentAdapterOrdinal();
  const D3DDEVTYPE oldDeviceType = settings.CurrentDeviceType();

  // When the initial choice could fill only one half there is no other
  // kind of display to go to.
  const DeviceSettingsHalf& otherHalf = windowed ? settings.fullscreenHalf : settings.windowedHalf;
  if (otherHalf.combo == nullptr) return S_OK;

  SetPaused(true);
  ignoreSizeChange = true;

  windowed = !windowed;
  settings.windowed = windowed;
  AdjustWindowForDeviceChange();

  HRESULT hr;
  if (settings.CurrentAdapterOrdinal() == oldAdapterOrdinal && settings.CurrentDeviceType() == oldDeviceType) {
    FillPresentParams();
    hr = ResetDevice();
  } else {
    CloseDevice();
    // A fatal report from CloseDevice has closed the program already.
    hr = direct3d != nullptr ? OpenDevice() : AppError::ObjectsStillReferenced;
  }

  if (FAILED(hr)) {
    hr = AsResetFailure(hr);
    ignoreSizeChange = false;
    ReturnToWindow(*this);
    return ReportError(hr, ErrorKind::Fatal);
  }

  ignoreSizeChange = false;
  if (windowed) PlaceWindow(mainWindow, windowBounds);
  SetPaused(false);
  return S_OK;
}

HRESULT RenderApp::ChangeDeviceFromDialog() {
  if (!windowed && FAILED(SwitchDisplayKind())) {
    ReportError(AppError::DeviceResetFailed, ErrorKind::Fatal);
    return E_FAIL;
  }

  SettingsDialog settingsDialog(&catalog, &settings);
  if (settingsDialog.ShowModal(mainWindow) != IDOK) return S_OK;

  settingsDialog.CopySettingsOut(&settings);
  windowed = settings.windowed;

  CloseDevice();
  HRESULT hr = direct3d != nullptr ? OpenDevice() : AppError::ObjectsStillReferenced;
  if (FAILED(hr)) {
    hr = AsResetFailure(hr);
    ReturnToWindow(*this);
    return ReportError(hr, ErrorKind::Fatal);
  }

  if (!animating) {
    singleStep = true;
    FrameTimer(TimerCommand::Start);
    FrameTimer(TimerCommand::Stop);
  }
  return S_OK;
}

HRESULT RenderApp::AdjustWindowForDeviceChange() {
  if (windowed) {
    SetWindowLongA(mainWindow, GWL_STYLE, static_cast<LONG>(windowedStyle));
    if (savedMenu != nullptr) {
      SetMenu(mainWindow, savedMenu);
      savedMenu = nullptr;
    }
  } else {
    SetWindowLongA(mainWindow, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    if (savedMenu == nullptr) {
      savedMenu = GetMenu(mainWindow);
      SetMenu(mainWindow, nullptr);
    }
  }
  return S_OK;
}
