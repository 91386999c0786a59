// One Direct3D 9 device per fuzzing process, on the headless host and the
// scripted driver (which draws nothing and records every call): creating
// a device per input would cost more than most inputs do. Harnesses that
// leave state behind put it back (Reset) before they return.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include <cstdlib>
#include <memory>

#include "platform/backends/headless/d3d/scripted_driver.h"
#include "platform/backends/headless/headless_host.h"

namespace fuzz {

namespace device_detail {
inline LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}
}  // namespace device_detail

struct ScriptedDevice {
  HWND window = nullptr;
  std::shared_ptr<platform::d3d9::scripted::Script> script;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  // Windowed, X8R8G8B8 with a D16 depth buffer: what the demo asks for.
  D3DPRESENT_PARAMETERS presentParameters{};

  // The scripted driver keeps a log of every call; a harness clears it per
  // input so that a long run does not grow it without end.
  void ClearLog() const { script->ClearCalls(); }

  // A fresh copy each time: Reset writes back into what it is given.
  D3DPRESENT_PARAMETERS Parameters() const { return presentParameters; }
};

// Aborts (the process is of no use without it) if the device cannot be made.
inline ScriptedDevice& SharedDevice() {
  static ScriptedDevice* shared = [] {
    auto* made = new ScriptedDevice;
    platform::host::InstallHeadlessHost();
    WNDCLASSA wc{};
    wc.lpfnWndProc = device_detail::PlainProc;
    wc.lpszClassName = "Fuzz Device";
    if (RegisterClassA(&wc) == 0) std::abort();
    made->window = CreateWindowExA(0, "Fuzz Device", "fuzz", WS_POPUP | WS_VISIBLE, 0, 0, 256, 256, nullptr, nullptr,
                                   nullptr, nullptr);
    made->script = platform::d3d9::scripted::Install();
    made->d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (made->window == nullptr || made->d3d == nullptr) std::abort();
    D3DPRESENT_PARAMETERS& pp = made->presentParameters;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = made->window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    D3DPRESENT_PARAMETERS asked = pp;
    if (made->d3d->CreateDevice(0, D3DDEVTYPE_HAL, made->window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &asked,
                                &made->device) != D3D_OK)
      std::abort();
    return made;
  }();
  return *shared;
}

}  // namespace fuzz
