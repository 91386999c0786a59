// The BUTTON class: push buttons, the default push button, auto radio
// buttons in WS_GROUP groups, check boxes and group boxes.
//
// Only a user's action (a click, Space, BM_CLICK) notifies the parent;
// BM_SETCHECK changes the state silently.
#include <windows.h>

#include <vector>

#include "platform/win32/ui/control_classes.h"
#include "platform/win32/ui/ui_draw.h"
#include "platform/win32/ui/ui_style.h"

namespace platform::win32::ui {
namespace {

// Implements the button window procedure around one ButtonState per window, attached in
// WM_NCCREATE and freed in WM_NCDESTROY. What a button does and how it looks depends on the type
// in its style bits. Mouse and Space set `pushed` while held and end in Click, which updates
// `check` and then notifies the parent. State changes only invalidate the window; Paint later
// redraws the whole client area from the state.
struct ButtonState {
  HFONT font = nullptr;
  UINT check = BST_UNCHECKED;
  bool pushed = false;      // held down by the mouse or Space
  bool spaceDown = false;
};

// The type is a number within the masked bits, not a set of flags: BS_AUTOCHECKBOX is 3 and
// BS_AUTORADIOBUTTON is 9. Compare it whole, never with a bit test.
DWORD Kind(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & BS_TYPEMASK; }
bool IsRadio(DWORD kind) { return kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON; }
bool IsCheckBox(DWORD kind) { return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX; }
bool IsPush(DWORD kind) { return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON; }

void SetCheck(HWND window, UINT check) {
  ButtonState* s = StateOf<ButtonState>(window);
  // An unchanged state costs no repaint, so callers may set it freely.
  if (s->check == check) return;
  s->check = check;
  InvalidateRect(window, nullptr, FALSE);
}

// The other auto radio buttons of `window`'s group: from the sibling that
// starts the group (WS_GROUP) up to the next one that starts another.
void UncheckGroupSiblings(HWND window) {
  HWND parent = GetParent(window);
  if (parent == nullptr) return;
  std::vector<HWND> group;
  bool found = false;
  // Collects siblings in order and starts over at each WS_GROUP until `window` has been seen. With
  // A (group), B, C (group), D: for D the list is cleared at C and ends as {C, D}; for B the walk
  // stops at C with {A, B}.
  for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    const bool starts = (GetWindowLongA(c, GWL_STYLE) & WS_GROUP) != 0;
    if (starts) {
      if (found) break;
      group.clear();
    }
    group.push_back(c);
    if (c == window) found = true;
  }
  for (HWND c : group) {
    char cls[16];
    // A group can also hold labels or lists. Their low style bits mean something else, so the
    // class is checked before Kind is asked.
    if (c == window || GetClassNameA(c, cls, sizeof cls) == 0 || lstrcmpiA(cls, kButtonClass) != 0) continue;
    if (Kind(c) == BS_AUTORADIOBUTTON) SetCheck(c, BST_UNCHECKED);
  }
}

void Click(HWND window) {
  const DWORD kind = Kind(window);
  if (kind == BS_GROUPBOX) return;
  // The state changes before the notification, so a parent that asks for BM_GETCHECK in its
  // handler gets the new value. Plain BS_RADIOBUTTON and BS_CHECKBOX buttons are left as they are;
  // their parent sets the check. An auto radio button that is already checked still notifies.
  if (kind == BS_AUTORADIOBUTTON) {
    SetCheck(window, BST_CHECKED);
    UncheckGroupSiblings(window);
  } else if (kind == BS_AUTOCHECKBOX) {
    SetCheck(window, StateOf<ButtonState>(window)->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  }
  // Stays last: the parent's handler may destroy the window, and neither this function nor its
  // callers touch the state afterwards.
  NotifyParent(window, BN_CLICKED);
}

void SetPushed(HWND window, bool pushed) {
  ButtonState* s = StateOf<ButtonState>(window);
  if (s->pushed == pushed) return;
  s->pushed = pushed;
  InvalidateRect(window, nullptr, FALSE);
}

// The share of pixel (x, y) inside the circle of `radius` about (c, c),
// from 4 × 4 samples: edges blend instead of stepping.
float DiscCoverage(int x, int y, float c, float radius) {
  int hits = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) {
      // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel in both directions. A pixel with 4 of
      // its 16 samples inside gets a share of 0.25.
      const float dx = x + (sx + 0.5f) / 4.0f - c, dy = y + (sy + 0.5f) / 4.0f - c;
      if (dx * dx + dy * dy <= radius * radius) ++hits;
    }
  return hits / 16.0f;
}

COLORREF Mix(COLORREF a, COLORREF b, float t) {
  // `t` must be in 0..1: 0 gives `a`, 1 gives `b`. The 0.5 rounds to nearest, so 0 and 255 at t =
  // 0.5 give 128.
  auto channel = [t](int x, int y) { return static_cast<BYTE>(x + (y - x) * t + 0.5f); };
  return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
             channel(GetBValue(a), GetBValue(b)));
}

// A small ring on the face, filled in the middle, with a round dot when
// checked; drawn into the pixels with smoothed edges.
void DrawRadioMark(HDC dc, const RECT& box, bool checked, bool enabled) {
  // The width serves for both directions, so `box` has to be square. With a size of 13 the centre
  // is 6.5 and the inner radius 5.3, which leaves a ring 1.2 pixels wide.
  const int size = box.right - box.left;
  const float c = size / 2.0f;
  const float inner = c - 1.2f;
  const float dot = c * kRadioDotRatio;
  const COLORREF ring = enabled ? kBorderColor : kLightBorderColor;
  const COLORREF fill = enabled ? kWindowColor : kFaceColor;
  const COLORREF mark = enabled ? kTextColor : kDisabledTextColor;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float outerShare = DiscCoverage(x, y, c, c);
      // Pixels wholly outside the circle keep what the caller painted there.
      if (outerShare <= 0.0f) continue;
      const float innerShare = DiscCoverage(x, y, c, inner);
      const float dotShare = checked ? DiscCoverage(x, y, c, dot) : 0.0f;
      // Layers from the outside in: ring over face, fill over ring, dot over fill. The outer edge
      // blends with kFaceColor, so the background beneath must already have that colour, as
      // PaintRadioOrCheck ensures.
      COLORREF color = Mix(kFaceColor, ring, outerShare);
      color = Mix(color, fill, innerShare);
      color = Mix(color, mark, dotShare);
      SetPixel(dc, box.left + x, box.top + y, color);
    }
  }
}

void PaintPush(HWND window, HDC dc, const RECT& client, const ButtonState& s) {
  const bool enabled = IsWindowEnabled(window) != FALSE;
  const bool isDefault = Kind(window) == BS_DEFPUSHBUTTON;
  FillSolid(dc, client, s.pushed ? RGB(204, 228, 247) : RGB(225, 225, 225));
  FrameSolid(dc, client, !enabled ? kLightBorderColor : isDefault ? kDefaultBorderColor : kBorderColor);
  // A second frame one pixel further in makes the default button's border two pixels thick; a
  // disabled one keeps the single light frame.
  if (isDefault && enabled) {
    RECT inner = client;
    InflateRect(&inner, -1, -1);
    FrameSolid(dc, inner, kDefaultBorderColor);
  }
  DrawLabel(dc, WindowText(window), client, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
            enabled ? kTextColor : kDisabledTextColor);
  if (GetFocus() == window) {
    RECT focus = client;
    InflateRect(&focus, -3, -3);
    DrawFocusDots(dc, focus);
  }
}

void PaintRadioOrCheck(HWND window, HDC dc, const RECT& client, const ButtonState& s) {
  const bool enabled = IsWindowEnabled(window) != FALSE;
  FillSolid(dc, client, kFaceColor);
  // Centres the mark vertically; it always sits at the left edge.
  const int top = (client.bottom - kRadioSize) / 2;
  RECT box{0, top, kRadioSize, top + kRadioSize};
  if (IsRadio(Kind(window))) {
    DrawRadioMark(dc, box, s.check == BST_CHECKED, enabled);
  } else {
    FillSolid(dc, box, enabled ? kWindowColor : kFaceColor);
    FrameSolid(dc, box, enabled ? kBorderColor : kLightBorderColor);
    if (s.check == BST_CHECKED) {
      RECT mark = box;
      InflateRect(&mark, -3, -3);
      FillSolid(dc, mark, enabled ? kTextColor : kDisabledTextColor);
    }
  }
  const std::string text = WindowText(window);
  RECT label{kRadioSize + 5, 0, client.right, client.bottom};
  DrawLabel(dc, text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE, enabled ? kTextColor : kDisabledTextColor);
  if (GetFocus() == window) {
    SIZE extent = MeasureLabel(dc, text);
    const int textTop = (client.bottom - extent.cy) / 2;
    // The focus dots surround the measured text, not the whole label area.
    RECT focus{label.left - 2, textTop - 1, label.left + extent.cx + 2, textTop + extent.cy + 1};
    DrawFocusDots(dc, focus);
  }
}

void PaintGroupBox(HWND window, HDC dc, const RECT& client) {
  FillSolid(dc, client, kFaceColor);
  const std::string text = WindowText(window);
  SIZE extent = MeasureLabel(dc, text);
  // The frame's top line runs through the middle of the title, and the fill below cuts a gap for
  // it. With a title 40 wide and 16 high the line is at y = 8, the gap covers x 8 to 51 and the
  // text starts at x = 10.
  RECT frame{0, extent.cy / 2, client.right, client.bottom};
  FrameSolid(dc, frame, kLightBorderColor);
  RECT label{8, 0, 8 + extent.cx + 4, extent.cy};
  FillSolid(dc, label, kFaceColor);
  OffsetRect(&label, 2, 0);
  DrawLabel(dc, text, label, DT_LEFT | DT_SINGLELINE, IsWindowEnabled(window) ? kTextColor : kDisabledTextColor);
}

void Paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (dc == nullptr) return;
  const ButtonState& s = *StateOf<ButtonState>(window);
  // The font must be selected before the paint functions run, since they measure their text with
  // this DC.
  SelectObject(dc, FontOr(s.font));
  RECT client;
  GetClientRect(window, &client);
  const DWORD kind = Kind(window);
  if (kind == BS_GROUPBOX) PaintGroupBox(window, dc, client);
  else if (IsPush(kind)) PaintPush(window, dc, client, s);
  else PaintRadioOrCheck(window, dc, client, s);
  EndPaint(window, &ps);
}

// Tells the dialog manager how to treat the button: the push button codes let it move the default
// button along with the focus, and the radio code marks members for arrow key movement.
LRESULT DialogCode(HWND window) {
  switch (Kind(window)) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_AUTORADIOBUTTON:
    case BS_RADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
  }
}

}  // namespace

// The cases below use StateOf without a null test, so they rely on WM_NCCREATE having attached the
// state and must not run after WM_NCDESTROY.
LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      AttachState(window, new ButtonState);
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_NCDESTROY: FreeState<ButtonState>(window); return 0;
    case WM_NCHITTEST:
      // Lets the mouse through to the windows beneath, or the box would catch clicks meant for the
      // controls it surrounds.
      if (Kind(window) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_GETDLGCODE: return DialogCode(window);
    case WM_SETFONT:
      StateOf<ButtonState>(window)->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(StateOf<ButtonState>(window)->font);
    case BM_GETCHECK: return StateOf<ButtonState>(window)->check;
    case BM_SETCHECK: {
      const DWORD kind = Kind(window);
      // Push buttons and group boxes ignore the message, so their check stays BST_UNCHECKED.
      if (IsRadio(kind) || IsCheckBox(kind) || kind == BS_3STATE || kind == BS_AUTO3STATE)
        SetCheck(window, static_cast<UINT>(wParam));
      return 0;
    }
    case BM_GETSTATE: {
      const ButtonState* s = StateOf<ButtonState>(window);
      return s->check | (s->pushed ? BST_PUSHED : 0) | (GetFocus() == window ? BST_FOCUS : 0);
    }
    case BM_CLICK: Click(window); return 0;
    case WM_LBUTTONDOWN:
      if (Kind(window) == BS_GROUPBOX) return 0;
      SetFocus(window);
      // With the capture, the release arrives here even when the mouse has left the button.
      SetCapture(window);
      SetPushed(window, true);
      return 0;
    case WM_LBUTTONUP: {
      // Without the capture the press did not start here or was cancelled, so the release is no
      // click.
      if (GetCapture() != window) return 0;
      ReleaseCapture();
      SetPushed(window, false);
      RECT client;
      GetClientRect(window, &client);
      // A release outside cancels the click. The coordinates must be read as signed: 5 pixels left
      // of the button is -5, which LOWORD would turn into 65531.
      if (PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) Click(window);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && Kind(window) != BS_GROUPBOX) {
        // Remembers that the press began here, so a Space pressed elsewhere and released here does
        // not click. Key repeat changes nothing further.
        StateOf<ButtonState>(window)->spaceDown = true;
        SetPushed(window, true);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && StateOf<ButtonState>(window)->spaceDown) {
        // Cleared before Click, whose notification may run a modal loop or destroy the window.
        StateOf<ButtonState>(window)->spaceDown = false;
        SetPushed(window, false);
        Click(window);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Losing the focus abandons a held Space: its release will no longer click.
      if (message == WM_KILLFOCUS) {
        StateOf<ButtonState>(window)->spaceDown = false;
        SetPushed(window, false);
      }
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_SETTEXT: {
      // The default procedure stores the text first, so the repaint shows the new one.
      LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, FALSE);
      return result;
    }
    case WM_ENABLE: InvalidateRect(window, nullptr, FALSE); return 0;
    // Claims the erase as done: the paint functions fill the whole client area themselves, and a
    // separate erase would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(window); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace platform::win32::ui
