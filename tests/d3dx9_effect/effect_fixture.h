// A scripted device on the headless host, a private shader cache folder,
// and helpers to create effects from text or from the fixture files.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/headless/d3d/scripted_driver.h"
#include "platform/backends/headless/headless_host.h"

namespace effect_test {

namespace scripted = platform::d3d9::scripted;

inline std::string Fixture(const std::string& name) { return std::string(EFFECT_FIXTURES) + "/" + name; }

inline LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Matrices and vectors as the program hands them over: 16 and 4 floats.
struct Matrix {
  float m[16];
  // Reinterprets the 16 floats in place, with row r and column c at m[r * 4 + c]. The pointer is
  // good only as long as this Matrix lives.
  const D3DXMATRIX* get() const { return reinterpret_cast<const D3DXMATRIX*>(m); }
  D3DXMATRIX* out() { return reinterpret_cast<D3DXMATRIX*>(m); }
};
struct Vector {
  float v[4];
  const D3DXVECTOR4* get() const { return reinterpret_cast<const D3DXVECTOR4*>(v); }
  D3DXVECTOR4* out() { return reinterpret_cast<D3DXVECTOR4*>(v); }
};

// 1..16 row by row.
inline Matrix Counting() {
  Matrix m{};
  // Row r, column c holds r * 4 + c + 1, so the first row is 1, 2, 3, 4 and the first column 1, 5,
  // 9, 13. A test can therefore tell from the values whether a matrix was transposed.
  for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i + 1);
  return m;
}

class EffectTest : public ::testing::Test {
 protected:
  // Each step needs the ones before it: the host comes before any window call, the window before
  // the device that presents to it, and the script before Direct3DCreate9. A failed ASSERT leaves
  // the remaining members null, which TearDown allows for.
  void SetUp() override {
    platform::host::InstallHeadlessHost();
    // A window class stays registered for the whole process, and registering the same name twice
    // fails, so only the first test of a run does it.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = PlainProc;
      wc.lpszClassName = "Effect Test";
      ASSERT_NE(RegisterClassA(&wc), 0);
      registered = true;
    }
    // The process id and the test name keep test processes running side by side out of each
    // other's folders. Anything left under the same name is removed before use.
    cacheFolder = std::filesystem::temp_directory_path() /
                  ("effect-test-cache-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(cacheFolder);
    setenv("PLATFORM_SHADER_CACHE", cacheFolder.c_str(), 1);
    window = CreateWindowExA(0, "Effect Test", "effect", WS_POPUP | WS_VISIBLE, 10, 10, 256, 256, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    script = scripted::Install();
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    // Copied before CreateDevice, which takes the structure by pointer and may fill in fields such
    // as the back buffer size left at zero here.
    presentParameters = pp;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
              D3D_OK);
  }

  // Runs even when SetUp stopped halfway, hence the null checks. The effect goes before the device
  // because it may hold references to it, and the zero from device->Release() then shows that the
  // test leaked none.
  void TearDown() override {
    if (effect) {
      EXPECT_EQ(effect->Release(), 0u);
    }
    if (device) {
      EXPECT_EQ(device->Release(), 0u);
    }
    if (d3d) d3d->Release();
    DestroyWindow(window);
    scripted::Uninstall();
    unsetenv("PLATFORM_SHADER_CACHE");
    std::filesystem::remove_all(cacheFolder);
  }

  // Creates `effect` from text; returns the result and leaves any message
  // text in `errors`.
  HRESULT FromText(const std::string& text, DWORD flags = 0) {
    // Dropping the previous effect lets a test call this repeatedly. Clearing the pointer means a
    // failed call leaves null unless the library writes to it.
    if (effect) effect->Release();
    effect = nullptr;
    ID3DXBuffer* buffer = nullptr;
    const HRESULT hr =
        D3DXCreateEffect(device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, flags, nullptr, &effect, &buffer);
    // The text is copied before the buffer is released, since the pointer dies with the buffer. No
    // buffer becomes an empty string, so tests can compare `errors` without a null check.
    errors = buffer ? static_cast<const char*>(buffer->GetBufferPointer()) : "";
    if (buffer) buffer->Release();
    return hr;
  }

  // Works like FromText, but takes a name in the fixture folder and always compiles with flags 0.
  // A macros array must end with an entry of two null pointers.
  HRESULT FromFile(const std::string& name, const D3DXMACRO* macros = nullptr) {
    if (effect) effect->Release();
    effect = nullptr;
    ID3DXBuffer* buffer = nullptr;
    const HRESULT hr =
        D3DXCreateEffectFromFileA(device, Fixture(name).c_str(), macros, nullptr, 0, nullptr, &effect, &buffer);
    errors = buffer ? static_cast<const char*>(buffer->GetBufferPointer()) : "";
    if (buffer) buffer->Release();
    return hr;
  }

  std::vector<std::string> Logged(const std::string& name) const { return script->CallTexts(name); }

  // Reads back the four floats the device was given for one constant register, which is how tests
  // see what an effect uploaded.
  std::array<float, 4> VertexRegister(UINT reg) const { return script->VertexConstant(reg); }
  std::array<float, 4> PixelRegister(UINT reg) const { return script->PixelConstant(reg); }

  HWND window = nullptr;
  std::shared_ptr<scripted::Script> script;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  D3DPRESENT_PARAMETERS presentParameters{};
  ID3DXEffect* effect = nullptr;
  std::string errors;
  std::filesystem::path cacheFolder;
};

}  // namespace effect_test
