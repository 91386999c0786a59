// A Direct3D object that passes every call on to another one, counting each
// by name: how the catalogue tests and benchmarks see how many questions a
// build asks.
#pragma once

#include <d3d9.h>

#include <map>
#include <string>

namespace catalog_test {

// Stands between catalogue code and a Direct3D object and tallies the questions that pass. A
// counted method first raises the entry in calls that bears its own name, then forwards its
// arguments to inner and returns the answer unchanged. Total adds up those entries for a test that
// wants one figure. QueryInterface, AddRef and Release stay out of the tally, so reference
// handling doesn't distort it.
class CountingDirect3D final : public IDirect3D9 {
 public:
  explicit CountingDirect3D(IDirect3D9* inner) : inner(inner) {}

  IDirect3D9* inner;  // not owned: the caller releases it
  // An entry appears on the first call of that name, since operator[] starts a missing count at 0;
  // a name never asked has no entry at all. Look names up with count or find, as reading with []
  // would add one.
  std::map<std::string, int> calls;

  // Two GetAdapterCount calls and five EnumAdapterModes calls give 7; with no calls yet the sum is
  // 0.
  int Total() const {
    int total = 0;
    for (const auto& [name, count] : calls) total += count;
    return total;
  }

  HRESULT WINAPI QueryInterface(REFIID riid, void** object) override {
    // The interface handed out comes from inner, so calls made through it are not counted.
    return inner->QueryInterface(riid, object);
  }
  // Lives on its owner's stack or inside it: references are not counted.
  ULONG WINAPI AddRef() override { return 1; }
  // A constant 1 keeps a caller from seeing the count reach zero; nothing is deleted here and
  // inner's count is unaffected.
  ULONG WINAPI Release() override { return 1; }

  UINT WINAPI GetAdapterCount() override {
    // Counted before the forward, so the tally doesn't depend on what inner answers; the methods
    // below keep the same order.
    ++calls["GetAdapterCount"];
    return inner->GetAdapterCount();
  }
  HRESULT WINAPI GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* id) override {
    ++calls["GetAdapterIdentifier"];
    return inner->GetAdapterIdentifier(adapter, flags, id);
  }
  UINT WINAPI GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
    ++calls["GetAdapterModeCount"];
    return inner->GetAdapterModeCount(adapter, format);
  }
  HRESULT WINAPI EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index,
                                  D3DDISPLAYMODE* mode) override {
    // Counts once per index asked: walking a list of 10 modes adds 10 under this one name.
    ++calls["EnumAdapterModes"];
    return inner->EnumAdapterModes(adapter, format, index, mode);
  }
  HRESULT WINAPI GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    ++calls["GetAdapterDisplayMode"];
    return inner->GetAdapterDisplayMode(adapter, mode);
  }
  HRESULT WINAPI CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT backBuffer, BOOL windowed) override {
    ++calls["CheckDeviceType"];
    return inner->CheckDeviceType(adapter, type, adapterFormat, backBuffer, windowed);
  }
  HRESULT WINAPI CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                   D3DRESOURCETYPE resourceType, D3DFORMAT format) override {
    ++calls["CheckDeviceFormat"];
    return inner->CheckDeviceFormat(adapter, type, adapterFormat, usage, resourceType, format);
  }
  HRESULT WINAPI CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surface,
                                            BOOL windowed, D3DMULTISAMPLE_TYPE multisample,
                                            DWORD* qualityLevels) override {
    ++calls["CheckDeviceMultiSampleType"];
    return inner->CheckDeviceMultiSampleType(adapter, type, surface, windowed, multisample, qualityLevels);
  }
  HRESULT WINAPI CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                        D3DFORMAT renderTarget, D3DFORMAT depth) override {
    ++calls["CheckDepthStencilMatch"];
    return inner->CheckDepthStencilMatch(adapter, type, adapterFormat, renderTarget, depth);
  }
  HRESULT WINAPI CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source,
                                             D3DFORMAT target) override {
    ++calls["CheckDeviceFormatConversion"];
    return inner->CheckDeviceFormatConversion(adapter, type, source, target);
  }
  HRESULT WINAPI GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
    ++calls["GetDeviceCaps"];
    return inner->GetDeviceCaps(adapter, type, caps);
  }
  HRESULT WINAPI CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags,
                              D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override {
    // A device created here comes straight from inner, and the calls made on it leave no mark in
    // calls.
    ++calls["CreateDevice"];
    return inner->CreateDevice(adapter, type, focus, flags, params, device);
  }
};

}  // namespace catalog_test
