// The demo's three lookup tables as a restore builds them (create, fill
// through D3DXFillTexture, bind) against the lower bound: the same closed
// forms evaluated at the same texel centres into a plain array of 16-bit
// floats. Printed, never asserted.
#include <benchmark/benchmark.h>

#include <vector>

#include "demo/main.cpp"

namespace {

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// A 512x512 window and a device on the environment's host and driver.
struct Device {
  Device() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Proc;
    windowClass.lpszClassName = "TablesBench";
    RegisterClassA(&windowClass);
    window = CreateWindowA("TablesBench", "tables", WS_POPUP | WS_VISIBLE, 0, 0, 512, 512, nullptr, nullptr,
                           nullptr, nullptr);
    direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = window;
    params.Windowed = TRUE;
    if (direct3d != nullptr)
      direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                             &device);
  }
  ~Device() {
    if (device != nullptr) device->Release();
    if (direct3d != nullptr) direct3d->Release();
    DestroyWindow(window);
  }
  HWND window = nullptr;
  IDirect3D9* direct3d = nullptr;
  IDirect3DDevice9* device = nullptr;
};

void BM_RestoreTables(benchmark::State& state) {
  static Device d;
  if (d.device == nullptr) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) {
    IDirect3DTexture9* tables[3] = {};
    MakeLookupTable(d.device, nullptr, &tables[0], FillDiffuseTable, "tDiffuse");
    MakeLookupTable(d.device, nullptr, &tables[1], FillGpTable, "tGp");
    MakeLookupTable(d.device, nullptr, &tables[2], FillGsTable, "tGs");
    for (IDirect3DTexture9* table : tables)
      if (table != nullptr) table->Release();
  }
  state.SetItemsProcessed(state.iterations() * 3 * 65536);
}
BENCHMARK(BM_RestoreTables)->Unit(benchmark::kMillisecond);

// The same three closed forms, texel centres and 16-bit rounding, nothing else.
void BM_BareClosedForms(benchmark::State& state) {
  std::vector<float> values(65536);
  std::vector<D3DXFLOAT16> halves(3 * 65536);
  LPD3DXFILL2D fills[3] = {FillDiffuseTable, FillGpTable, FillGsTable};
  const D3DXVECTOR2 texel(1.0f / 256, 1.0f / 256);
  for (auto _ : state) {
    for (int t = 0; t < 3; ++t) {
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
          const D3DXVECTOR2 uv((float(x) + 0.5f) / 256, (float(y) + 0.5f) / 256);
          D3DXVECTOR4 out;
          fills[t](&out, &uv, &texel, nullptr);
          values[y * 256 + x] = out.x;
        }
      D3DXFloat32To16Array(halves.data() + t * 65536, values.data(), 65536);
    }
    benchmark::DoNotOptimize(halves.data());
  }
  state.SetItemsProcessed(state.iterations() * 3 * 65536);
}
BENCHMARK(BM_BareClosedForms)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
