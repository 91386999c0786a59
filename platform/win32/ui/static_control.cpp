// The STATIC class: labels ('&' marks the mnemonic of the control that
// follows them in the dialog).
#include <windows.h>

#include "platform/win32/ui/control_classes.h"
#include "platform/win32/ui/ui_draw.h"
#include "platform/win32/ui/ui_style.h"

namespace platform::win32::ui {
namespace {

// Implements a text label whose only state of its own is a font handle, created at WM_NCCREATE and
// freed at WM_NCDESTROY. Text, style and enabled state are read from the window at each paint, so
// the messages that change the text or the enabled state need only invalidate it. The message
// box's text control passes its non-paint messages to StaticProc too.
struct StaticState {
  HFONT font = nullptr;
};

void Paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(window, &client);
  FillSolid(dc, client, kFaceColor);
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  UINT format = DT_WORDBREAK;
  // The low five bits hold one type number, not flags: SS_ICON is 3, so testing single bits would
  // take it for both centred (1) and right-aligned (2).
  if ((style & 0x1F) == SS_CENTER) format |= DT_CENTER;
  if ((style & 0x1F) == SS_RIGHT) format |= DT_RIGHT;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  SelectObject(dc, FontOr(StateOf<StaticState>(window)->font));
  DrawLabel(dc, WindowText(window), client, format, IsWindowEnabled(window) ? kTextColor : kDisabledTextColor);
  EndPaint(window, &ps);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      AttachState(window, new StaticState);
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_NCDESTROY: FreeState<StaticState>(window); return 0;
    case WM_NCHITTEST: return HTTRANSPARENT;  // clicks go to what lies below
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETFONT:
      StateOf<StaticState>(window)->font = reinterpret_cast<HFONT>(wParam);
      // The low word of lParam is the sender's request to redraw now.
      if (LOWORD(lParam)) InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(StateOf<StaticState>(window)->font);
    case WM_SETTEXT: {
      // The default procedure stores the new text, so it runs before the repaint is requested.
      LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, FALSE);
      return result;
    }
    // The text colour depends on the enabled state.
    case WM_ENABLE: InvalidateRect(window, nullptr, FALSE); return 0;
    // Paint covers the whole client area, so erasing is reported as done.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(window); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace platform::win32::ui
