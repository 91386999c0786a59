// Registration of the platform's own window classes.
#include "platform/win32/ui/control_classes.h"

#include <vector>

#include "platform/win32/ui/ui_draw.h"

namespace platform::win32::ui {

// Registers the window classes for the controls, the dropped list, dialogs and popup menus, and
// holds small helpers the window procedures share. Registration must come before a window of these
// classes is created. Names that GetClassInfoA already finds are skipped and count as success, so
// calling it again does no harm.
bool RegisterUiClasses() {
  struct ControlClassDefinition {
    const char* name;
    WNDPROC proc;
    int extra;
    UINT style;
  };
  const ControlClassDefinition definitions[] = {
      {kStaticClass, StaticProc, kStateExtraBytes, 0},
      {kButtonClass, ButtonProc, kStateExtraBytes, 0},
      {kComboBoxClass, ComboBoxProc, kStateExtraBytes, 0},
      {kComboListClass, ComboListProc, kStateExtraBytes, 0},
      {kDialogClass, DefDlgProcA, DLGWINDOWEXTRA, 0},
      {kMenuPopupClass, MenuPopupProc, kStateExtraBytes, 0},
  };
  bool all = true;
  for (const ControlClassDefinition& definition : definitions) {
    WNDCLASSA existing;
    if (GetClassInfoA(nullptr, definition.name, &existing)) continue;
    WNDCLASSA wc{};
    wc.style = definition.style;
    wc.lpfnWndProc = definition.proc;
    wc.cbWndExtra = definition.extra;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = definition.name;
    // RegisterClassA stands first in the expression, so one failure does not stop the later
    // classes from being registered.
    all = RegisterClassA(&wc) != 0 && all;
  }
  return all;
}

void NotifyParent(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (parent == nullptr) return;
  // SendMessageA returns only after the parent has handled the code, so the control may have
  // changed or been destroyed by then.
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
               reinterpret_cast<LPARAM>(control));
}

HFONT FontOr(HFONT font) { return font != nullptr ? font : UiFont(); }

std::string WindowText(HWND window) {
  int length = GetWindowTextLengthA(window);
  // One extra byte makes room for the terminator; the final resize cuts it off again.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  int copied = GetWindowTextA(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

}  // namespace platform::win32::ui
