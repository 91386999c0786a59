// RenderApp: the base object of a Direct3D 9 desktop application.
//
// It owns the main window, the Direct3D object, the device catalogue, the
// settings in force and the device, and drives the application through one
// table of sixteen virtual operations: eleven hooks an application
// overrides (entries 3 to 11) and five framework operations. Exactly one
// RenderApp exists per process.
//
// Where each group of operations lives:
//   render_app.cpp        construction, Create, the window procedure, the device-check relay
//   main_loop.cpp         Run, RunFrame, SetPaused
//   initial_settings.cpp  PickInitialSettings and its two searches
//   device_lifecycle.cpp  OpenDevice, FillPresentParams, ResetDevice, CloseDevice
//   error_report.cpp      ReportError and the message texts
//   window_messages.cpp   HandleMessage, UpdateBackBufferSize
//   display_switch.cpp    SwitchDisplayKind, ChangeDeviceFromDialog, AdjustWindowForDeviceChange
//   frame_stats.cpp       UpdateFrameStats
#pragma once

#include <d3d9.h>
#include <windows.h>

#include "enumeration/device_catalog.h"
#include "framework/app_error.h"
#include "settings/device_settings.h"

class RenderApp {
 public:
  RenderApp();

  // --- The table, in its fixed order ------------------------------------
  // 1, 2: framework operations an application may replace.
  virtual HRESULT AdjustWindowForDeviceChange();
  virtual void UpdateFrameStats();
  // 3 to 11: hooks. RenderApp's own do nothing and succeed.
  virtual HRESULT CheckDevice(const D3DCAPS9* caps, DWORD behaviourFlags, D3DFORMAT backBufferFormat);
  virtual HRESULT InitOnce();
  virtual HRESULT CreateDeviceResources();
  virtual HRESULT RestoreDeviceResources();
  virtual HRESULT UpdateFrame();
  virtual HRESULT DrawFrame();
  virtual HRESULT ReleaseDeviceResources();
  virtual HRESULT DestroyDeviceResources();
  virtual HRESULT Shutdown();
  // 12 to 15: framework operations.
  virtual HRESULT Create(HINSTANCE instance);
  virtual INT Run();
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual void SetPaused(bool pause);
  // 16.
  virtual ~RenderApp();

  RenderApp(const RenderApp&) = delete;
  RenderApp& operator=(const RenderApp&) = delete;

  // --- Window procedure and catalogue callback ---------------------------
  static LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static bool CheckDeviceRelay(const D3DCAPS9* caps, VertexProcessingType vertexProcessingType,
                               D3DFORMAT backBufferFormat);
  // Creation flags for a vertex processing type (0 for an unknown one).
  static DWORD BehaviorFlagsFor(VertexProcessingType vertexProcessingType);
  // The code a failed reset or reopen is reported with: out of video memory
  // keeps its own, anything else is a failed reset.
  static HRESULT ResetFailureCode(HRESULT hr);

  // True once the close path has run. A message box or a fatal report lets
  // the user (or the report itself) close the program in the middle of an
  // operation; the operation then stops and reports nothing more.
  bool ProgramClosed() const { return mainWindow == nullptr; }

  // --- Main loop ----------------------------------------------------------
  HRESULT RunFrame();

  // --- Initial device choice ----------------------------------------------
  HRESULT PickInitialSettings();
  bool PickWindowedSettings(bool requireHal, bool requireRef);
  bool PickFullScreenSettings(bool requireHal, bool requireRef);

  // --- Device creation, reset and release ---------------------------------
  HRESULT OpenDevice();
  void FillPresentParams();
  HRESULT ResetDevice();
  void CloseDevice();

  // --- Error messages -----------------------------------------------------
  HRESULT ReportError(HRESULT code, ErrorKind kind);

  // --- Window messages and display switching ------------------------------
  HRESULT UpdateBackBufferSize();
  HRESULT SwitchDisplayKind();
  HRESULT ChangeDeviceFromDialog();

  // --- Fields, in declaration order ---------------------------------------
  DeviceCatalog catalog;
  DeviceSettings settings;
  bool windowed;
  bool active;
  bool deviceLost;
  bool minimized;
  bool maximized;
  bool ignoreSizeChange;
  bool resourcesCreated;
  bool resourcesRestored;
  bool animating;
  bool singleStep;
  D3DPRESENT_PARAMETERS presentParams;
  HWND mainWindow;
  HWND focusWindow;
  HMENU savedMenu;
  IDirect3D9* direct3d;
  IDirect3DDevice9* device;
  D3DCAPS9 deviceCaps;
  D3DSURFACE_DESC backBufferDesc;
  DWORD behaviorFlags;
  DWORD windowedStyle;
  RECT windowBounds;
  RECT clientRect;
  float appTime;
  float elapsedTime;
  float framesPerSecond;
  char deviceStatsText[90];
  char frameStatsText[90];
  const char* windowTitle;
  DWORD initialWidth;
  DWORD initialHeight;
  bool showCursorFullScreen;
  bool clipCursorFullScreen;
  bool startFullScreen;
};

// Process-wide values of the framework.
extern RenderApp* currentApp;  // the one application object
extern int pauseCount;         // nesting pause counter; active exactly when 0
extern bool fatalShown;        // set by the first fatal report; later reports are silent
