// SettingsDialog: the modal "Direct3D Settings" dialog.
//
// It edits a private copy of the settings in force. Every list offers only
// what the catalogue holds for the choices above it: choosing an item
// rebuilds the lists that depend on it, so the dialog can only produce a
// combination the catalogue lists.
//
// The cascade runs on posted CBN_SELCHANGE notifications: selecting an item
// from code posts the same notification a user's choice sends, so one
// handler finishes rebuilding its lists before the next one starts.
//
//   settings_dialog.cpp  construction, the dialog procedure and the handlers
//   combo_helpers.cpp    the combo box helpers
#pragma once

#include <windows.h>

#include <optional>

#include "enumeration/device_catalog.h"
#include "settings/device_settings.h"

// Dialog template and its controls.
constexpr WORD SettingsDialogResourceId = 144;
constexpr int IDC_DEVICE_COMBO = 1000;
constexpr int IDC_ADAPTER_COMBO = 1002;
constexpr int IDC_ADAPTERFORMAT_COMBO = 1003;
constexpr int IDC_RESOLUTION_COMBO = 1004;
constexpr int IDC_MULTISAMPLE_COMBO = 1005;
constexpr int IDC_REFRESHRATE_COMBO = 1006;
constexpr int IDC_BACKBUFFERFORMAT_COMBO = 1007;
constexpr int IDC_DEPTHSTENCILBUFFERFORMAT_COMBO = 1008;
constexpr int IDC_VERTEXPROCESSING_COMBO = 1009;
constexpr int IDC_PRESENTINTERVAL_COMBO = 1010;
constexpr int IDC_MULTISAMPLE_QUALITY_COMBO = 1011;
constexpr int IDC_WINDOW = 1016;
constexpr int IDC_FULLSCREEN = 1018;

class SettingsDialog {
 public:
  SettingsDialog(DeviceCatalog* catalog, const DeviceSettings* settingsInForce);
  ~SettingsDialog();
  SettingsDialog(const SettingsDialog&) = delete;
  SettingsDialog& operator=(const SettingsDialog&) = delete;

  // IDOK or IDCANCEL; anything else means the dialog could not be shown.
  INT_PTR ShowModal(HWND owner);
  void CopySettingsOut(DeviceSettings* destination) const;

  static INT_PTR CALLBACK ForwardDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // --- Handlers, one per control ---------------------------------------
  void OnAdapterSelected();
  void OnDeviceSelected();
  void OnDisplayKindChosen();
  void OnAdapterFormatSelected();
  void OnResolutionSelected();
  void OnRefreshRateSelected();
  void OnBackBufferFormatSelected();
  void OnDepthFormatSelected();
  void OnMultisampleTypeSelected();
  void OnMultisampleQualitySelected();
  void OnVertexProcessingSelected();
  void OnPresentIntervalSelected();

  // --- Combo box helpers ------------------------------------------------
  // Item data is pointer-sized: the adapter and device lists carry record
  // pointers.
  void AddComboItem(int id, DWORD_PTR data, const char* text);
  void SelectComboItemByData(int id, DWORD_PTR data);
  void SelectComboItemByIndex(int id, int index);
  DWORD_PTR SelectedComboData(int id);
  bool ComboHasSelection(int id);
  int ComboItemCount(int id);
  void ClearCombo(int id);
  bool ComboHasText(int id, const char* text);
  // After a list is filled: selects the item carrying `remembered` (the
  // value of the working settings), else item 0 of a list that is not
  // empty. Either selection announces itself like a user's choice.
  void SelectRememberedItem(int id, std::optional<DWORD_PTR> remembered);

  // --- Fields, in order -------------------------------------------------
  HWND dialogWindow;
  DeviceCatalog* catalog;
  DeviceSettings settings;
};

// The dialog being shown; only one can be shown at a time.
extern SettingsDialog* currentSettingsDialog;
