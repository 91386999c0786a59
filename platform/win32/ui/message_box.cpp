// MessageBoxA: a small modal dialog laid out around its text, with an
// optional icon and one OK button. It runs on the dialog machinery, so
// Enter, Esc, Space on the button, a click and the title bar's close all
// end it, and its loop keeps dispatching the other windows' messages.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/backends/host.h"
#include "platform/win32/ui/control_classes.h"
#include "platform/win32/ui/dialog.h"
#include "platform/win32/ui/message_box_capture.h"
#include "platform/win32/ui/ui_draw.h"
#include "platform/win32/ui/ui_style.h"

namespace platform::win32::ui {
namespace {

// Builds and runs the one-button message box and keeps a record of each call with a valid owner.
// MessageBoxA asks the responder first, if there is one; without a positive answer it either runs
// a modal dialog described by LayOut or, when nobody could see it, writes the text to standard
// error. LayOut also fills the shared CurrentLayout, which BoxProc reads to paint the background
// and the icon, so it must run before the dialog does. Answers and texts are collected in
// Captured.
constexpr int kTextId = 0xFFFF;
// Limits how far the text is read in search of its terminator; longer text is cut at 65536
// characters.
constexpr std::size_t kMaxTextLength = 1 << 16;

struct Capture {
  MessageBoxResponder responder;
  std::vector<MessageBoxRecord> shown;
};

Capture& Captured() {
  // Created on first use, so it also works when called while other static objects are still being
  // initialised.
  static Capture capture;
  return capture;
}

BoxIcon IconOf(UINT flags) {
  // The icon is a number within the masked bits, not a set of flags, so it is compared as a whole.
  // Question and information boxes get no icon.
  switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: return BoxIcon::Error;
    case MB_ICONWARNING: return BoxIcon::Warning;
    default: return BoxIcon::None;
  }
}

// Holds what the dialog procedure needs but the dialog description does not carry. There is one
// instance, so a nested box overwrites it and MessageBoxA has to put it back.
struct BoxLayout {
  BoxIcon icon = BoxIcon::None;
  POINT iconAt{};
  int textAreaHeight = 0;
};

BoxLayout& CurrentLayout() {
  static BoxLayout layout;
  return layout;
}

INT_PTR CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      // OK, Esc (IDCANCEL) and the close button all answer OK: one button.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(box, IDOK);
      return TRUE;
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      RECT client;
      GetClientRect(box, &client);
      RECT text = client, strip = client;
      // Splits the client area at one height: with a text area of 80 in a client of 120, the upper
      // colour covers 0 to 80 and the button strip 80 to 120.
      text.bottom = strip.top = CurrentLayout().textAreaHeight;
      FillSolid(dc, text, kWindowColor);
      FillSolid(dc, strip, kFaceColor);
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint has the background erased and EndPaint closes the update before the icon is
      // drawn. The icon is blended into the pixels already there, so the background must be in
      // place first.
      BeginPaint(box, &ps);
      EndPaint(box, &ps);
      const BoxLayout& layout = CurrentLayout();
      DrawBoxIcon(box, layout.icon, layout.iconAt.x, layout.iconAt.y, kBoxIconSize);
      return TRUE;
    }
    default: return FALSE;
  }
}

// The text's static control paints on the white text area.
LRESULT CALLBACK BoxTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Everything but painting goes to StaticProc, which also creates and frees the control's state.
  // That is why the class below reserves kStateExtraBytes.
  if (message != WM_PAINT) return StaticProc(window, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  FillSolid(dc, client, kWindowColor);
  SelectObject(dc, UiFont());
  // Font and format flags match those LayOut measures with; if they differed, lines could break
  // elsewhere and be clipped.
  DrawLabel(dc, WindowText(window), client, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK, kTextColor);
  EndPaint(window, &ps);
  return 0;
}

constexpr char kBoxTextClass[] = "MessageBoxText";

void RegisterBoxTextClass() {
  WNDCLASSA existing;
  // Runs for every box that is shown, so an existing registration is kept.
  if (GetClassInfoA(nullptr, kBoxTextClass, &existing)) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = BoxTextProc;
  wc.cbWndExtra = kStateExtraBytes;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kBoxTextClass;
  RegisterClassA(&wc);
}

DialogDescription LayOut(const std::string& text, const std::string& caption, UINT flags) {
  DialogDescription box;
  box.caption = caption;
  box.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  box.centred = true;
  box.font = UiFont();
  box.baseUnits = DialogBaseUnits(box.font);

  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, box.font);
  RECT measured{0, 0, kBoxMaxTextWidth, 0};
  // Empty text is measured as one space, which gives it the height of a line.
  DrawTextA(dc, text.empty() ? " " : text.c_str(), text.empty() ? 1 : static_cast<int>(text.size()), &measured,
            DT_CALCRECT | DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
  DeleteDC(dc);
  const int textWidth = std::max<int>(kBoxMinTextWidth, measured.right - measured.left);
  const int textHeight = std::max<int>(measured.bottom - measured.top, kBoxIconSize / 2);

  BoxLayout& layout = CurrentLayout();
  layout.icon = IconOf(flags);
  // Zero means "no icon" and is tested as such below, besides shifting the text to the right.
  const int iconRoom = layout.icon == BoxIcon::None ? 0 : kBoxIconSize + kBoxIconGap;
  const int contentHeight = std::max(textHeight, iconRoom ? kBoxIconSize : 0);
  layout.textAreaHeight = kBoxMargin + contentHeight + kBoxMargin;
  layout.iconAt = POINT{kBoxMargin, kBoxMargin};

  // Text shorter than the icon is centred beside it: with an icon of 32 and text 20 high it moves
  // down by 6. Taller text starts at the margin.
  const int textTop = kBoxMargin + (iconRoom && textHeight < kBoxIconSize ? (kBoxIconSize - textHeight) / 2 : 0);
  box.client = SIZE{kBoxMargin + iconRoom + textWidth + kBoxMargin, layout.textAreaHeight + kBoxButtonStrip};

  DialogItemDescription label;
  label.className = kBoxTextClass;
  label.text = text;
  label.id = kTextId;
  label.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
  label.rect = RECT{kBoxMargin + iconRoom, textTop, kBoxMargin + iconRoom + textWidth, textTop + textHeight};
  box.items.push_back(label);

  DialogItemDescription ok;
  ok.className = kButtonClass;
  ok.text = "OK";
  ok.id = IDOK;
  // The button is the only tab stop, so it is the one control the keyboard can reach.
  ok.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON;
  const int buttonTop = layout.textAreaHeight + (kBoxButtonStrip - kBoxButtonHeight) / 2;
  const int buttonLeft = box.client.cx - kBoxMargin / 2 - kBoxButtonWidth;
  ok.rect = RECT{buttonLeft, buttonTop, buttonLeft + kBoxButtonWidth, buttonTop + kBoxButtonHeight};
  box.items.push_back(ok);
  return box;
}

// A box nobody sees (or that could not be made) still tells its text.
void WriteUnshownBox(const MessageBoxRecord& record) {
  std::fprintf(stderr, "%s: %s\n", record.caption.c_str(), record.text.c_str());
}

}  // namespace

void SetMessageBoxResponder(MessageBoxResponder responder) { Captured().responder = std::move(responder); }
// Refers to the live list: later boxes are appended to it, and clearing empties it for whoever
// holds the reference.
const std::vector<MessageBoxRecord>& ShownMessageBoxes() { return Captured().shown; }
void ClearShownMessageBoxes() { Captured().shown.clear(); }

}  // namespace platform::win32::ui

using namespace platform::win32::ui;

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  // A bad owner fails before anything is recorded or the responder is asked.
  if (owner != nullptr && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  MessageBoxRecord record;
  record.owner = owner;
  record.text = text ? std::string(text, strnlen(text, kMaxTextLength)) : std::string();
  // A null caption reads "Error", the documented default of this call.
  record.caption = caption ? caption : "Error";
  record.flags = type;

  Capture& capture = Captured();
  int answer = 0;
  if (capture.responder) answer = capture.responder(record);
  // With a responder set, an answer of 0 opens the real box even on a host that cannot ask the
  // user.
  const bool seen = capture.responder || platform::host::CurrentHost().CanAskTheUser();
  if (answer <= 0 && seen) {
    RegisterUiClasses();
    RegisterBoxTextClass();
    // Has to be taken before LayOut runs in the next statement, since that overwrites the shared
    // layout.
    const BoxLayout saved = CurrentLayout();  // boxes may nest
    INT_PTR result = RunModalDialog(LayOut(record.text, record.caption, type), owner, BoxProc, 0);
    CurrentLayout() = saved;
    // A negative result means the dialog could not be run; the caller then gets 0, the failure
    // value, and the text still goes to standard error.
    answer = result > 0 ? static_cast<int>(result) : 0;
    if (result < 0) WriteUnshownBox(record);
  } else if (answer <= 0) {
    WriteUnshownBox(record);  // nobody could answer it: OK, as its only button
    answer = IDOK;
  }
  record.answer = answer;
  // Added once the answer is known, so a box opened while another is showing is recorded before
  // the outer one.
  capture.shown.push_back(record);
  return answer;
}
