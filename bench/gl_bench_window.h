// The window and Direct3D object every benchmark on the real GL driver
// starts from: the GL driver selected, a visible overlapped window with the
// given client size, messages pumped, and the present parameters of a
// windowed device on it.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "platform/d3d9/driver.h"

namespace gl_bench {

inline void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// Null members when the window or the driver cannot start here.
struct BenchWindow {
  HWND window = nullptr;
  IDirect3D9* direct3d = nullptr;

  BenchWindow(const char* className, const char* title, int clientWidth, int clientHeight) {
    platform::d3d9::SelectDriver("gl");
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    window = CreateWindowA(className, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, frame.right - frame.left,
                           frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    PumpMessages();
    direct3d = Direct3DCreate9(D3D_SDK_VERSION);
  }

  // A windowed, discarding X8R8G8B8 swap chain of one back buffer (0 x 0:
  // the client area's size) with an automatic depth buffer.
  D3DPRESENT_PARAMETERS WindowedParams(UINT width, UINT height, D3DFORMAT depth, UINT interval) const {
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = window;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = depth;
    params.PresentationInterval = interval;
    return params;
  }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
  }
};

}  // namespace gl_bench
