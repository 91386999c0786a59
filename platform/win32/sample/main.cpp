// A small program of the platform: a window with a 512×512 client area
// below the program's menu bar, painted with its class brush, a coloured
// band and a line of text. The accelerator table drives it: F2 (or the
// menu item) shows a message box, F3 opens the settings dialog with a few
// items in each list, Esc / Alt+X (or File > Exit) end it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// WinMain registers the class, creates the window with its menu and runs the message loop, in
// which the accelerator table sees a message before it is dispatched. Menu items and accelerators
// both arrive in SampleWindowProc as WM_COMMAND and go on to OnCommand, while F3 is handled there
// as a plain key. Destroying the window posts the quit message that ends the loop. With tracing
// on, the handlers also report on stderr what they received.
const char kClassName[] = "Platform Sample";
// These ids and the command ids below must agree with the compiled resources, where the load calls
// and DialogBoxParamA look them up.
constexpr int kMenuId = 141;
constexpr int kAcceleratorsId = 113;
constexpr int kDialogId = 144;
constexpr WORD kCmdDisplaySettings = 40002;
constexpr WORD kCmdExit = 40006;

bool TraceEnabled() {
  // The environment is read on the first call and the answer kept, so later changes have no
  // effect. Only the first character counts: "1" and "10" enable tracing, "true" does not.
  static const bool enabled = [] {
    const char* value = std::getenv("PLATFORM_SAMPLE_TRACE");
    return value != nullptr && value[0] == '1';
  }();
  return enabled;
}

// PLATFORM_SAMPLE_TRACE=1: one line on stderr per size-move message, which
// the end-to-end tests read to see what the program was told.
void TraceSizeMove(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!TraceEnabled()) return;
  switch (message) {
    case WM_ENTERSIZEMOVE: std::fprintf(stderr, "sample: WM_ENTERSIZEMOVE\n"); break;
    case WM_EXITSIZEMOVE: std::fprintf(stderr, "sample: WM_EXITSIZEMOVE\n"); break;
    case WM_SIZE: {
      const char* kind = wParam == SIZE_MINIMIZED   ? "SIZE_MINIMIZED"
                         : wParam == SIZE_MAXIMIZED ? "SIZE_MAXIMIZED"
                         : wParam == SIZE_RESTORED  ? "SIZE_RESTORED"
                                                    : "SIZE_OTHER";
      // lParam packs the client size, width in the low word: 0x02000200 prints as 512x512.
      std::fprintf(stderr, "sample: WM_SIZE %s %dx%d\n", kind, int(LOWORD(lParam)), int(HIWORD(lParam)));
      break;
    }
    case WM_ENTERMENULOOP: std::fprintf(stderr, "sample: WM_ENTERMENULOOP\n"); break;
    case WM_EXITMENULOOP: std::fprintf(stderr, "sample: WM_EXITMENULOOP\n"); break;
    default: break;
  }
}

// The band sits around the middle row; the hint is centred in the part of
// the client area above it.
void PaintBand(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  // For a 512×512 client area the band is {32, 240, 480, 272}, and the hint below gets rows 0 to
  // 239. A client area narrower than 64 pixels puts the band's right edge left of its left edge.
  RECT band{client.left + 32, client.bottom / 2 - 16, client.right - 32, client.bottom / 2 + 16};
  HDC dc = GetDC(window);
  HBRUSH brush = CreateSolidBrush(RGB(40, 110, 210));
  FillRect(dc, &band, brush);
  // The brush is made anew for each paint, so it has to be deleted here or every repaint would
  // leak one.
  DeleteObject(brush);
  RECT hint{client.left, client.top, client.right, band.top};
  // Created on the first paint and kept for the life of the process, unlike the brush. The
  // negative height asks for a character height of 16 instead of a cell height.
  static HFONT font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, "Arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  DrawTextA(dc, "Press 'F2' to configure display", -1, &hint, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The old font goes back before the DC is released, so that the DC does not keep this one
  // selected.
  SelectObject(dc, oldFont);
  ReleaseDC(window, dc);
}

// The settings dialog with a few items in each list; selections are traced.
INT_PTR CALLBACK SampleDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // The array holds three strings; a list initialised with fewer would leave null pointers that
  // the fill loop passes to CB_ADDSTRING.
  struct List {
    int id;
    const char* items[3];
  };
  static const List kLists[] = {
      {1002, {"Headless Display Adapter", "Second Adapter", "Third Adapter"}},
      {1000, {"D3DDEVTYPE_HAL", "D3DDEVTYPE_REF", "D3DDEVTYPE_SW"}},
      {1003, {"D3DFMT_X8R8G8B8", "D3DFMT_R5G6B5", "D3DFMT_A8R8G8B8"}},
      {1004, {"640 by 480", "800 by 600", "1024 by 768"}},
      {1006, {"Default Rate", "60 Hz", "75 Hz"}},
      {1007, {"D3DFMT_X8R8G8B8", "D3DFMT_A8R8G8B8", "D3DFMT_R5G6B5"}},
      {1008, {"D3DFMT_D24S8", "D3DFMT_D16", "(not used)"}},
      {1005, {"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_2_SAMPLES", "D3DMULTISAMPLE_4_SAMPLES"}},
      {1011, {"0", "1", "2"}},
      {1009, {"SOFTWARE_VP", "MIXED_VP", "HARDWARE_VP"}},
      {1010, {"D3DPRESENT_INTERVAL_IMMEDIATE", "D3DPRESENT_INTERVAL_DEFAULT", "D3DPRESENT_INTERVAL_ONE"}},
  };
  switch (message) {
    case WM_INITDIALOG:
      for (const List& list : kLists) {
        for (const char* item : list.items)
          SendDlgItemMessageA(dialog, list.id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        // The strings must be in before index 0 can be selected. CB_SETCURSEL sends no
        // CBN_SELCHANGE, so this set-up leaves no trace lines.
        SendDlgItemMessageA(dialog, list.id, CB_SETCURSEL, 0, 0);
      }
      CheckRadioButton(dialog, 1016, 1018, 1016);
      // TRUE lets the dialog manager give the focus to the first control that takes it.
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // The button's id becomes DialogBoxParamA's result: IDOK is 1 and IDCANCEL is 2.
        EndDialog(dialog, LOWORD(wParam));
      } else if (HIWORD(wParam) == CBN_SELCHANGE && TraceEnabled()) {
        std::fprintf(stderr, "sample: CBN_SELCHANGE %d %d\n", int(LOWORD(wParam)),
                     int(SendDlgItemMessageA(dialog, LOWORD(wParam), CB_GETCURSEL, 0, 0)));
      }
      return TRUE;
    default: return FALSE;
  }
}

void OnCommand(HWND window, WORD command) {
  if (TraceEnabled()) std::fprintf(stderr, "sample: WM_COMMAND %d\n", int(command));
  switch (command) {
    case kCmdDisplaySettings: {
      // Blocks in a modal loop until the box is answered. SampleWindowProc is entered again for
      // paints meanwhile, so it must cope with running inside this call.
      int answer = MessageBoxA(window, "Press 'F3' to open the settings dialog.\nThe window behind this box keeps repainting.",
                               "Platform Sample Notice", MB_ICONWARNING | MB_OK);
      if (TraceEnabled()) std::fprintf(stderr, "sample: message box answered %d\n", answer);
      break;
    }
    // Sends WM_DESTROY to SampleWindowProc before returning, which posts the quit message.
    case kCmdExit: DestroyWindow(window); break;
    default: break;
  }
}

LRESULT CALLBACK SampleWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TraceSizeMove(message, wParam, lParam);
  switch (message) {
    case WM_COMMAND:
      OnCommand(window, LOWORD(wParam));
      return 0;
    case WM_KEYDOWN:
      // Reached only when TranslateAcceleratorA has not consumed the key.
      if (wParam == VK_F3) {
        INT_PTR result =
            DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kDialogId), window, SampleDialogProc, 0);
        if (TraceEnabled()) std::fprintf(stderr, "sample: dialog result %d\n", int(result));
        return 0;
      }
      break;
    case WM_PAINT: {
      // Has to run before PaintBand, which draws through its own DC: erasing afterwards would wipe
      // out the band and the hint.
      LRESULT result = DefWindowProcA(window, message, wParam, lParam);  // validates and erases
      PaintBand(window);
      return result;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = SampleWindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kClassName;
  if (!RegisterClassA(&wc)) return 1;

  const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  RECT rect{0, 0, 512, 512};
  // CreateWindowA takes the outer size, so the wanted client size is grown by frame and menu
  // first. The left and top edges may move below zero, which is why the call uses differences.
  AdjustWindowRect(&rect, style, TRUE);
  HMENU menu = LoadMenuA(instance, MAKEINTRESOURCEA(kMenuId));
  HWND window = CreateWindowA(kClassName, "Platform Sample", style, CW_USEDEFAULT, CW_USEDEFAULT,
                              rect.right - rect.left, rect.bottom - rect.top, nullptr, menu, instance, nullptr);
  if (window == nullptr) return 1;
  HACCEL accelerators = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(kAcceleratorsId));

  MSG msg{};
  // > 0 ends the loop on WM_QUIT (0) and also on an error (-1), which a plain truth test would
  // take for a message.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    // A translated key has already been delivered as a command; dispatching it too would make it
    // act twice.
    if (accelerators != nullptr && TranslateAcceleratorA(window, accelerators, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (accelerators != nullptr) DestroyAcceleratorTable(accelerators);
  // After WM_QUIT, wParam carries the code given to PostQuitMessage.
  return static_cast<int>(msg.wParam);
}
