// The settings dialog: its procedure and the handler of every control.
#include "settings/settings_dialog.h"

#include <cstdio>

#include "helpers/media_search.h"
#include "settings/value_names.h"

// The dialog that the static window procedure forwards to. The constructor sets it and the
// destructor clears it, so one dialog object can be served at a time.
SettingsDialog* currentSettingsDialog = nullptr;

namespace {

constexpr char kNotUsed[] = "(not used)";
constexpr char kDefaultRate[] = "Default Rate";

// Resolution item data: width in the low 16 bits, height in the high 16.
DWORD_PTR PackResolution(UINT width, UINT height) { return static_cast<DWORD>(MAKELONG(width, height)); }

// "%d by %d" into a 50-character buffer whose last character is forced to end it.
void ResolutionText(char (&text)[50], UINT width, UINT height) {
  std::snprintf(text, sizeof(text), "%d by %d", static_cast<int>(width), static_cast<int>(height));
  text[49] = '\0';
}

void RefreshRateText(char (&text)[50], UINT rate) {
  // A rate of 0 is Direct3D's way of asking for the adapter's default, so it gets words instead of
  // "0 Hz".
  if (rate == 0)
    std::snprintf(text, sizeof(text), "%s", kDefaultRate);
  else
    std::snprintf(text, sizeof(text), "%d Hz", static_cast<int>(rate));
  text[49] = '\0';
}

// Turns combo item data back into the record pointer stored by AddComboItem. The template argument
// is the record type itself, and data 0, as from a combo without a selection, becomes null.
template <typename Pointer>
Pointer* AsRecord(DWORD_PTR data) {
  return reinterpret_cast<Pointer*>(data);
}

}  // namespace

// Copies the settings, so edits stay in this object until CopySettingsOut. The copy still points
// into the catalogue, which must outlive the dialog; settingsInForce must not be null because it
// is dereferenced here.
SettingsDialog::SettingsDialog(DeviceCatalog* catalogToOffer, const DeviceSettings* settingsInForce)
    : dialogWindow(nullptr), catalog(catalogToOffer), settings(*settingsInForce) {
  currentSettingsDialog = this;
}

// The dialog object lives on its caller's stack: once it is gone the
// procedure must not reach it.
SettingsDialog::~SettingsDialog() {
  // Clears the pointer only if it is still this object's, so destroying an older dialog doesn't
  // cut off a newer one.
  if (currentSettingsDialog == this) currentSettingsDialog = nullptr;
}

// Blocks until EndDialog is called and then returns IDOK or IDCANCEL. The caller must look at the
// result, because cancelling doesn't undo edits already made to the copy.
INT_PTR SettingsDialog::ShowModal(HWND owner) {
  return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(SettingsDialogResourceId), owner,
                         ForwardDialogMessage, 0);
}

void SettingsDialog::CopySettingsOut(DeviceSettings* destination) const { *destination = settings; }

INT_PTR CALLBACK SettingsDialog::ForwardDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // FALSE tells the dialog manager that the message was not handled, so its default processing
  // applies.
  if (currentSettingsDialog == nullptr) return FALSE;
  return currentSettingsDialog->OnDialogMessage(window, message, wParam, lParam);
}

INT_PTR SettingsDialog::OnDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Must come before the combos are filled, since the helpers find their controls through
    // dialogWindow.
    dialogWindow = window;
    ItemArray* adapters = catalog->adapters;
    const UINT adapterCount = adapters != nullptr ? adapters->Size() : 0;
    std::optional<DWORD_PTR> remembered;
    for (UINT i = 0; i < adapterCount; ++i) {
      AdapterRecord* adapter = RecordAt<AdapterRecord>(adapters, i);
      char strDescription[512];
      BoundedCopy(strDescription, adapter->identifier.Description, 512);
      AddComboItem(IDC_ADAPTER_COMBO, reinterpret_cast<DWORD_PTR>(adapter), strDescription);
      // CurrentAdapterOrdinal reads through the combo, so the null test has to come first. The
      // adapter is matched by ordinal, and the first match is kept.
      if (!remembered && settings.CurrentCombo() != nullptr && adapter->ordinal == settings.CurrentAdapterOrdinal())
        remembered = reinterpret_cast<DWORD_PTR>(adapter);
    }
    // Starts the whole cascade. The posted selection change runs OnAdapterSelected, which fills
    // the device list and selects in it, and so on through display kind, formats, depth,
    // multisampling and quality. Each handler stores its choice and refills the lists that depend
    // on it.
    SelectRememberedItem(IDC_ADAPTER_COMBO, remembered);
    return TRUE;
  }

  if (message != WM_COMMAND) return FALSE;

  const int id = LOWORD(wParam);
  const WORD notification = HIWORD(wParam);
  // Buttons are handled before the notification test below, because a click arrives as BN_CLICKED
  // and would be dropped there.
  switch (id) {
    case IDOK:
    case IDCANCEL:
      EndDialog(window, id);
      return TRUE;
    case IDC_WINDOW:
    case IDC_FULLSCREEN:
      OnDisplayKindChosen();
      return TRUE;
    default:
      break;
  }
  if (notification != CBN_SELCHANGE) return TRUE;

  switch (id) {
    case IDC_ADAPTER_COMBO: OnAdapterSelected(); break;
    case IDC_DEVICE_COMBO: OnDeviceSelected(); break;
    case IDC_ADAPTERFORMAT_COMBO: OnAdapterFormatSelected(); break;
    case IDC_RESOLUTION_COMBO: OnResolutionSelected(); break;
    case IDC_REFRESHRATE_COMBO: OnRefreshRateSelected(); break;
    case IDC_BACKBUFFERFORMAT_COMBO: OnBackBufferFormatSelected(); break;
    case IDC_DEPTHSTENCILBUFFERFORMAT_COMBO: OnDepthFormatSelected(); break;
    case IDC_MULTISAMPLE_COMBO: OnMultisampleTypeSelected(); break;
    case IDC_MULTISAMPLE_QUALITY_COMBO: OnMultisampleQualitySelected(); break;
    case IDC_VERTEXPROCESSING_COMBO: OnVertexProcessingSelected(); break;
    case IDC_PRESENTINTERVAL_COMBO: OnPresentIntervalSelected(); break;
    default: break;
  }
  return TRUE;
}

void SettingsDialog::OnAdapterSelected() {
  AdapterRecord* adapter = AsRecord<AdapterRecord>(SelectedComboData(IDC_ADAPTER_COMBO));
  if (adapter == nullptr) return;
  // Stored in the half for the current way of display; the other half is left as it was.
  settings.CurrentHalf().adapter = adapter;

  // The remembered device type: none when the half was never filled.
  const DeviceCombo* currentCombo = settings.CurrentCombo();
  std::optional<DWORD_PTR> remembered;
  ClearCombo(IDC_DEVICE_COMBO);
  for (UINT i = 0; i < adapter->devices->Size(); ++i) {
    DeviceRecord* record = RecordAt<DeviceRecord>(adapter->devices, i);
    AddComboItem(IDC_DEVICE_COMBO, reinterpret_cast<DWORD_PTR>(record), DeviceTypeName(record->deviceType));
    // Matched by device type rather than by pointer: another adapter has its own records, so the
    // old pointer would not be found in the new list. Switching adapters thus keeps the same type
    // where it is offered.
    if (!remembered && currentCombo != nullptr && record->deviceType == currentCombo->deviceType)
      remembered = reinterpret_cast<DWORD_PTR>(record);
  }
  SelectRememberedItem(IDC_DEVICE_COMBO, remembered);
}

void SettingsDialog::OnDeviceSelected() {
  DeviceRecord* record = AsRecord<DeviceRecord>(SelectedComboData(IDC_DEVICE_COMBO));
  if (record == nullptr) return;
  settings.CurrentHalf().device = record;

  bool windowedAvailable = false;
  bool fullscreenAvailable = false;
  // One combo of a kind is enough to enable its button.
  for (UINT i = 0; i < record->combos->Size(); ++i) {
    if (RecordAt<DeviceCombo>(record->combos, i)->windowed)
      windowedAvailable = true;
    else
      fullscreenAvailable = true;
  }

  EnableWindow(GetDlgItem(dialogWindow, IDC_WINDOW), windowedAvailable);
  EnableWindow(GetDlgItem(dialogWindow, IDC_FULLSCREEN), fullscreenAvailable);

  const bool chooseWindowed = settings.windowed && windowedAvailable;
  CheckDlgButton(dialogWindow, IDC_WINDOW, chooseWindowed ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialogWindow, IDC_FULLSCREEN, chooseWindowed ? BST_UNCHECKED : BST_CHECKED);

  // Called directly because CheckDlgButton changes the button without sending a click
  // notification.
  OnDisplayKindChosen();
}

// Reached both from a click on either button and from OnDeviceSelected. It records the way of
// display with its adapter and device, then refills the format list, whose posted selection
// updates the rest.
void SettingsDialog::OnDisplayKindChosen() {
  AdapterRecord* adapter = AsRecord<AdapterRecord>(SelectedComboData(IDC_ADAPTER_COMBO));
  DeviceRecord* record = AsRecord<DeviceRecord>(SelectedComboData(IDC_DEVICE_COMBO));
  if (adapter == nullptr || record == nullptr) return;

  if (IsDlgButtonChecked(dialogWindow, IDC_WINDOW) == BST_CHECKED) {
    // Windowed: the desktop mode, shown but not offered for change.
    settings.windowed = true;
    settings.windowedHalf.adapter = adapter;
    settings.windowedHalf.device = record;
    // Only read here. The windowed mode comes with the settings the dialog was given.
    const D3DDISPLAYMODE& mode = settings.windowedHalf.displayMode;
    char text[50];

    ClearCombo(IDC_ADAPTERFORMAT_COMBO);
    // The list has a single, fixed entry but still needs its data: the back buffer handler reads
    // the adapter format from this combo to find the matching device combo.
    AddComboItem(IDC_ADAPTERFORMAT_COMBO, static_cast<DWORD_PTR>(mode.Format), FormatName(mode.Format, true));
    // The notification matters although the user can't change the entry: it runs
    // OnAdapterFormatSelected, which fills the back buffer formats for windowed display.
    SelectComboItemByIndex(IDC_ADAPTERFORMAT_COMBO, 0);
    EnableWindow(GetDlgItem(dialogWindow, IDC_ADAPTERFORMAT_COMBO), FALSE);

    ClearCombo(IDC_RESOLUTION_COMBO);
    ResolutionText(text, mode.Width, mode.Height);
    AddComboItem(IDC_RESOLUTION_COMBO, PackResolution(mode.Width, mode.Height), text);
    SelectComboItemByIndex(IDC_RESOLUTION_COMBO, 0);
    EnableWindow(GetDlgItem(dialogWindow, IDC_RESOLUTION_COMBO), FALSE);

    ClearCombo(IDC_REFRESHRATE_COMBO);
    RefreshRateText(text, mode.RefreshRate);
    AddComboItem(IDC_REFRESHRATE_COMBO, mode.RefreshRate, text);
    SelectComboItemByIndex(IDC_REFRESHRATE_COMBO, 0);
    EnableWindow(GetDlgItem(dialogWindow, IDC_REFRESHRATE_COMBO), FALSE);
    return;
  }

  settings.windowed = false;
  settings.fullscreenHalf.adapter = adapter;
  settings.fullscreenHalf.device = record;

  // Each adapter format once, though several combos share it.
  ClearCombo(IDC_ADAPTERFORMAT_COMBO);
  for (UINT i = 0; i < record->combos->Size(); ++i) {
    const DeviceCombo* combo = RecordAt<DeviceCombo>(record->combos, i);
    const char* name = FormatName(combo->adapterFormat, true);
    // Duplicates are found by display text, so two formats with the same name would share one
    // entry.
    if (ComboHasText(IDC_ADAPTERFORMAT_COMBO, name)) continue;
    AddComboItem(IDC_ADAPTERFORMAT_COMBO, static_cast<DWORD_PTR>(combo->adapterFormat), name);
  }
  SelectRememberedItem(IDC_ADAPTERFORMAT_COMBO, static_cast<DWORD_PTR>(settings.fullscreenHalf.displayMode.Format));

  // Undoes the disabling done by the windowed branch, which may have run earlier in this dialog.
  EnableWindow(GetDlgItem(dialogWindow, IDC_ADAPTERFORMAT_COMBO), TRUE);
  EnableWindow(GetDlgItem(dialogWindow, IDC_RESOLUTION_COMBO), TRUE);
  EnableWindow(GetDlgItem(dialogWindow, IDC_REFRESHRATE_COMBO), TRUE);
}

void SettingsDialog::OnAdapterFormatSelected() {
  const auto adapterFormat = static_cast<D3DFORMAT>(SelectedComboData(IDC_ADAPTERFORMAT_COMBO));

  // The mode list is rebuilt for full screen only. The back buffer part further down runs for both
  // ways of display.
  if (IsDlgButtonChecked(dialogWindow, IDC_WINDOW) != BST_CHECKED) {
    D3DDISPLAYMODE& fullscreenMode = settings.fullscreenHalf.displayMode;
    fullscreenMode.Format = adapterFormat;

    AdapterRecord* adapter = AsRecord<AdapterRecord>(SelectedComboData(IDC_ADAPTER_COMBO));
    if (adapter != nullptr) {
      ClearCombo(IDC_RESOLUTION_COMBO);
      for (UINT i = 0; i < adapter->displayModes->Size(); ++i) {
        const D3DDISPLAYMODE mode = ValueAt<D3DDISPLAYMODE>(adapter->displayModes, i);
        if (mode.Format != adapterFormat) continue;
        char text[50];
        ResolutionText(text, mode.Width, mode.Height);
        // A size appears once per refresh rate in the mode list: 1024 by 768 at 60 and 75 Hz gives
        // two modes but one entry here. The rates are listed later by OnResolutionSelected.
        if (ComboHasText(IDC_RESOLUTION_COMBO, text)) continue;
        AddComboItem(IDC_RESOLUTION_COMBO, PackResolution(mode.Width, mode.Height), text);
      }
      SelectRememberedItem(IDC_RESOLUTION_COMBO, PackResolution(fullscreenMode.Width, fullscreenMode.Height));
    }
  }

  DeviceRecord* record = AsRecord<DeviceRecord>(SelectedComboData(IDC_DEVICE_COMBO));
  if (record == nullptr) return;

  // Without a combo in the half (never filled) there is nothing to remember.
  const DeviceCombo* currentCombo = settings.CurrentCombo();
  const D3DFORMAT displayFormat = settings.CurrentDisplayMode().Format;
  ClearCombo(IDC_BACKBUFFERFORMAT_COMBO);
  for (UINT i = 0; i < record->combos->Size(); ++i) {
    const DeviceCombo* combo = RecordAt<DeviceCombo>(record->combos, i);
    // Keeps the combos for the current way of display and adapter format, so what is offered here
    // can be found again by OnBackBufferFormatSelected.
    if (combo->windowed != settings.windowed || combo->adapterFormat != displayFormat) continue;
    const char* name = FormatName(combo->backBufferFormat, true);
    if (ComboHasText(IDC_BACKBUFFERFORMAT_COMBO, name)) continue;
    AddComboItem(IDC_BACKBUFFERFORMAT_COMBO, static_cast<DWORD_PTR>(combo->backBufferFormat), name);
  }
  std::optional<DWORD_PTR> remembered;
  if (currentCombo != nullptr) remembered = static_cast<DWORD_PTR>(currentCombo->backBufferFormat);
  SelectRememberedItem(IDC_BACKBUFFERFORMAT_COMBO, remembered);
}

void SettingsDialog::OnResolutionSelected() {
  // In windowed display the size and rate are the desktop's, and the list must keep its single
  // entry.
  if (settings.windowed) return;
  AdapterRecord* adapter = AsRecord<AdapterRecord>(SelectedComboData(IDC_ADAPTER_COMBO));
  if (adapter == nullptr) return;

  const DWORD_PTR resolution = SelectedComboData(IDC_RESOLUTION_COMBO);
  D3DDISPLAYMODE& fullscreenMode = settings.fullscreenHalf.displayMode;
  // Undoes PackResolution: 1024 by 768 is packed as 0x03000400, whose low word 0x0400 is 1024 and
  // high word 0x0300 is 768.
  fullscreenMode.Width = LOWORD(resolution);
  fullscreenMode.Height = HIWORD(resolution);
  const auto adapterFormat = static_cast<D3DFORMAT>(SelectedComboData(IDC_ADAPTERFORMAT_COMBO));

  ClearCombo(IDC_REFRESHRATE_COMBO);
  for (UINT i = 0; i < adapter->displayModes->Size(); ++i) {
    const D3DDISPLAYMODE mode = ValueAt<D3DDISPLAYMODE>(adapter->displayModes, i);
    if (mode.Format != adapterFormat || mode.Width != fullscreenMode.Width || mode.Height != fullscreenMode.Height)
      continue;
    char text[50];
    RefreshRateText(text, mode.RefreshRate);
    if (ComboHasText(IDC_REFRESHRATE_COMBO, text)) continue;
    AddComboItem(IDC_REFRESHRATE_COMBO, mode.RefreshRate, text);
  }
  // If the old rate isn't offered at this size, the first listed one is selected and its posted
  // notification stores it.
  SelectRememberedItem(IDC_REFRESHRATE_COMBO, fullscreenMode.RefreshRate);
}

void SettingsDialog::OnRefreshRateSelected() {
  if (!settings.windowed)
    settings.fullscreenHalf.displayMode.RefreshRate = static_cast<UINT>(SelectedComboData(IDC_REFRESHRATE_COMBO));
}

void SettingsDialog::OnBackBufferFormatSelected() {
  DeviceRecord* record = AsRecord<DeviceRecord>(SelectedComboData(IDC_DEVICE_COMBO));
  const auto adapterFormat = static_cast<D3DFORMAT>(SelectedComboData(IDC_ADAPTERFORMAT_COMBO));
  const auto backBufferFormat = static_cast<D3DFORMAT>(SelectedComboData(IDC_BACKBUFFERFORMAT_COMBO));
  if (record == nullptr) return;

  DeviceCombo* chosen = nullptr;
  // Way of display, adapter format and back buffer format together identify the combo; the search
  // stops at the first match.
  for (UINT i = 0; i < record->combos->Size() && chosen == nullptr; ++i) {
    DeviceCombo* combo = RecordAt<DeviceCombo>(record->combos, i);
    if (combo->windowed == settings.windowed && combo->adapterFormat == adapterFormat &&
        combo->backBufferFormat == backBufferFormat)
      chosen = combo;
  }
  // Without a match the half keeps its earlier combo. HalfCanOpen later rejects the half if that
  // combo doesn't belong to its device.
  if (chosen == nullptr) return;
  settings.CurrentHalf().combo = chosen;

  ClearCombo(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO);
  if (catalog->needsDepthBuffer) {
    for (UINT i = 0; i < chosen->depthFormats->Size(); ++i) {
      const auto format = ValueAt<D3DFORMAT>(chosen->depthFormats, i);
      AddComboItem(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, static_cast<DWORD_PTR>(format), FormatName(format, true));
    }
    SelectRememberedItem(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, static_cast<DWORD_PTR>(settings.CurrentDepthFormat()));
  } else {
    EnableWindow(GetDlgItem(dialogWindow, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO), FALSE);
    AddComboItem(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, 0, kNotUsed);
    // Selecting the placeholder still posts a change, which is needed: OnDepthFormatSelected is
    // what fills the multisample list.
    SelectComboItemByIndex(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, 0);
  }

  // Vertex processing and present interval depend on the combo alone, so they are filled here
  // instead of further along the cascade.
  ClearCombo(IDC_VERTEXPROCESSING_COMBO);
  for (UINT i = 0; i < chosen->vertexProcessingTypes->Size(); ++i) {
    const auto type = ValueAt<VertexProcessingType>(chosen->vertexProcessingTypes, i);
    AddComboItem(IDC_VERTEXPROCESSING_COMBO, static_cast<DWORD_PTR>(type), VertexProcessingName(type));
  }
  SelectRememberedItem(IDC_VERTEXPROCESSING_COMBO, static_cast<DWORD_PTR>(settings.CurrentVertexProcessing()));

  ClearCombo(IDC_PRESENTINTERVAL_COMBO);
  for (UINT i = 0; i < chosen->presentIntervals->Size(); ++i) {
    const auto interval = ValueAt<UINT>(chosen->presentIntervals, i);
    AddComboItem(IDC_PRESENTINTERVAL_COMBO, interval, PresentIntervalName(interval));
  }
  SelectRememberedItem(IDC_PRESENTINTERVAL_COMBO, settings.CurrentPresentInterval());
}

void SettingsDialog::OnDepthFormatSelected() {
  const auto depthFormat = static_cast<D3DFORMAT>(SelectedComboData(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO));
  // Without a depth buffer the combo holds just the placeholder with data 0, which must not
  // overwrite the stored format.
  if (catalog->needsDepthBuffer) settings.SetCurrentDepthFormat(depthFormat);

  const DeviceCombo* combo = settings.CurrentCombo();
  if (combo == nullptr) return;
  ClearCombo(IDC_MULTISAMPLE_COMBO);
  for (UINT i = 0; i < combo->multisampleTypes->Size(); ++i) {
    const auto type = ValueAt<D3DMULTISAMPLE_TYPE>(combo->multisampleTypes, i);
    bool conflicts = false;
    // Drops a multisample type only when the catalogue lists it as conflicting with this very
    // depth format; with another depth format the same type may be offered.
    for (UINT c = 0; c < combo->conflicts->Size() && !conflicts; ++c) {
      const auto conflict = ValueAt<DepthMultisampleConflict>(combo->conflicts, c);
      conflicts = conflict.depthFormat == depthFormat && conflict.multisampleType == type;
    }
    if (conflicts) continue;
    AddComboItem(IDC_MULTISAMPLE_COMBO, static_cast<DWORD_PTR>(type), MultisampleTypeName(type));
  }
  SelectRememberedItem(IDC_MULTISAMPLE_COMBO, static_cast<DWORD_PTR>(settings.CurrentMultisampleType()));
}

void SettingsDialog::OnMultisampleTypeSelected() {
  const auto type = static_cast<D3DMULTISAMPLE_TYPE>(SelectedComboData(IDC_MULTISAMPLE_COMBO));
  settings.SetCurrentMultisampleType(type);

  const DeviceCombo* combo = settings.CurrentCombo();
  if (combo == nullptr) return;
  DWORD qualityCount = 0;
  for (UINT i = 0; i < combo->multisampleTypes->Size(); ++i) {
    if (ValueAt<D3DMULTISAMPLE_TYPE>(combo->multisampleTypes, i) == type) {
      // The two arrays run in parallel: entry i of the counts belongs to entry i of the types, so
      // they must be kept in the same order.
      qualityCount = ValueAt<DWORD>(combo->multisampleQualityCounts, i);
      break;
    }
  }

  ClearCombo(IDC_MULTISAMPLE_QUALITY_COMBO);
  // Levels count from zero, so a count of 3 offers 0, 1 and 2. If the type isn't found the count
  // stays 0, the list stays empty and the stored quality is not changed.
  for (DWORD level = 0; level < qualityCount; ++level) {
    char text[50];
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(level));
    AddComboItem(IDC_MULTISAMPLE_QUALITY_COMBO, level, text);
  }
  SelectRememberedItem(IDC_MULTISAMPLE_QUALITY_COMBO, settings.CurrentMultisampleQuality());
}

// End of the cascade: nothing else depends on the quality, so it is stored and no list is
// refilled.
void SettingsDialog::OnMultisampleQualitySelected() {
  settings.SetCurrentMultisampleQuality(static_cast<DWORD>(SelectedComboData(IDC_MULTISAMPLE_QUALITY_COMBO)));
}

void SettingsDialog::OnVertexProcessingSelected() {
  settings.SetCurrentVertexProcessing(
      static_cast<VertexProcessingType>(SelectedComboData(IDC_VERTEXPROCESSING_COMBO)));
}

void SettingsDialog::OnPresentIntervalSelected() {
  settings.SetCurrentPresentInterval(static_cast<UINT>(SelectedComboData(IDC_PRESENTINTERVAL_COMBO)));
}
