// A windowed HAL device on the headless host and the scripted driver, for
// benchmarks that measure the front and D3DX without a GPU.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include <memory>

#include "platform/backends/headless/d3d/scripted_driver.h"
#include "platform/backends/headless/headless_host.h"

namespace bench {

inline LRESULT CALLBACK ScriptedDeviceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

struct ScriptedDevice {
  // `windowClass` names the benchmark's window class; `size` is the back
  // buffer's width and height.
  ScriptedDevice(const char* windowClass, int size) {
    platform::host::InstallHeadlessHost();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ScriptedDeviceWindowProc;
    wc.lpszClassName = windowClass;
    RegisterClassA(&wc);
    window = CreateWindowExA(0, windowClass, "", WS_POPUP, 0, 0, size, size, nullptr, nullptr, nullptr, nullptr);
    script = platform::d3d9::scripted::Install();
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device);
  }
  ~ScriptedDevice() {
    device->Release();
    d3d->Release();
    DestroyWindow(window);
    platform::d3d9::scripted::Uninstall();
  }
  ScriptedDevice(const ScriptedDevice&) = delete;
  ScriptedDevice& operator=(const ScriptedDevice&) = delete;

  HWND window = nullptr;
  std::shared_ptr<platform::d3d9::scripted::Script> script;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
};

}  // namespace bench
