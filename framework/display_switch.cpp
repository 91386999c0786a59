// Switching between windowed and full-screen display, device changes from
// the settings dialog, and the window style that goes with each kind.
#include "framework/render_app.h"
#include "framework/window_placement.h"
#include "helpers/frame_timer.h"
#include "settings/settings_dialog.h"

HRESULT RenderApp::ResetFailureCode(HRESULT hr) {
  return hr == D3DERR_OUTOFVIDEOMEMORY ? hr : AppError::DeviceResetFailed;
}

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

  // When the initial choice could fill only one half (or the dialog left
  // the other one without a combo of its device) there is no other kind of
  // display to go to.
  const DeviceSettingsHalf& otherHalf = windowed ? settings.fullscreenHalf : settings.windowedHalf;
  if (!HalfCanOpen(otherHalf, !windowed)) return S_OK;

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
    hr = ProgramClosed() ? E_ABORT : OpenDevice();
  }

  if (FAILED(hr)) {
    if (ProgramClosed()) return hr;
    hr = ResetFailureCode(hr);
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
    if (ProgramClosed()) return E_ABORT;
    ReportError(AppError::DeviceResetFailed, ErrorKind::Fatal);
    return E_FAIL;
  }

  SettingsDialog settingsDialog(&catalog, &settings);
  if (settingsDialog.ShowModal(mainWindow) != IDOK) return S_OK;

  // The dialog can end on a half that cannot be opened: Windowed chosen
  // where the initial choice never filled the windowed half, or a device
  // type without a combo for the display mode, which leaves the previous
  // type's combo in the half. The device in force then stays as it is.
  DeviceSettings chosen;
  settingsDialog.CopySettingsOut(&chosen);
  if (!HalfCanOpen(chosen.CurrentHalf(), chosen.windowed))
    return ReportError(AppError::NoUsableDevice, ErrorKind::Notice);
  settings = chosen;
  windowed = settings.windowed;

  CloseDevice();
  HRESULT hr = ProgramClosed() ? E_ABORT : OpenDevice();
  if (FAILED(hr)) {
    if (ProgramClosed()) return hr;
    hr = ResetFailureCode(hr);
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
