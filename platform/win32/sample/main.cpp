// A minimal program of the platform: a window with a 512×512 client area,
// painted with its class brush and a coloured band, closed with Esc.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

const char kClassName[] = "Platform Sample";

// PLATFORM_SAMPLE_TRACE=1: one line on stderr per size-move message, which
// the end-to-end tests read to see what the program was told.
void TraceSizeMove(UINT message, WPARAM wParam, LPARAM lParam) {
  static const bool enabled = [] {
    const char* value = std::getenv("PLATFORM_SAMPLE_TRACE");
    return value != nullptr && value[0] == '1';
  }();
  if (!enabled) return;
  switch (message) {
    case WM_ENTERSIZEMOVE: std::fprintf(stderr, "sample: WM_ENTERSIZEMOVE\n"); break;
    case WM_EXITSIZEMOVE: std::fprintf(stderr, "sample: WM_EXITSIZEMOVE\n"); break;
    case WM_SIZE: {
      const char* kind = wParam == SIZE_MINIMIZED   ? "SIZE_MINIMIZED"
                         : wParam == SIZE_MAXIMIZED ? "SIZE_MAXIMIZED"
                         : wParam == SIZE_RESTORED  ? "SIZE_RESTORED"
                                                    : "SIZE_OTHER";
      std::fprintf(stderr, "sample: WM_SIZE %s %dx%d\n", kind, int(LOWORD(lParam)), int(HIWORD(lParam)));
      break;
    }
    default: break;
  }
}

void PaintBand(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  RECT band{client.left + 32, client.bottom / 2 - 16, client.right - 32, client.bottom / 2 + 16};
  HDC dc = GetDC(window);
  HBRUSH brush = CreateSolidBrush(RGB(40, 110, 210));
  FillRect(dc, &band, brush);
  DeleteObject(brush);
  ReleaseDC(window, dc);
}

LRESULT CALLBACK SampleWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TraceSizeMove(message, wParam, lParam);
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        DestroyWindow(window);
        return 0;
      }
      break;
    case WM_PAINT: {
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
  AdjustWindowRect(&rect, style, FALSE);
  HWND window = CreateWindowA(kClassName, "Platform Sample", style, CW_USEDEFAULT, CW_USEDEFAULT,
                              rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;

  MSG msg{};
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}
