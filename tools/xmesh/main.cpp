// xmesh FILE.x: loads the file as the program does (D3DXLoadMeshFromXA into
// system memory, then OptimizeInplace with COMPACT | ATTRSORT |
// VERTEXCACHE) on the headless host and the scripted Direct3D driver, and
// prints what it holds, or the error code and its name.
//
// Exit status: 0 loaded, 1 the file did not load, 2 wrong use or no device.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <cstdio>
#include <cstdlib>

#include "tools/xmesh/report.h"

namespace {

LRESULT CALLBACK Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// A windowed device on a small hidden window.
IDirect3DDevice9* MakeDevice(IDirect3D9* d3d) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Plain;
  wc.lpszClassName = "xmesh";
  if (!RegisterClassA(&wc)) return nullptr;
  HWND window = CreateWindowExA(0, "xmesh", "xmesh", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  if (!window) return nullptr;
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = window;
  pp.Windowed = TRUE;
  IDirect3DDevice9* device = nullptr;
  if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device)))
    return nullptr;
  return device;
}

int Fail(HRESULT result, const char* what) {
  std::printf("error: %s: 0x%08X %s\n", what, static_cast<unsigned>(result), xmesh::ResultName(result));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xmesh FILE.x\n");
    return 2;
  }
  // No screen and no graphics card needed: the file is only read.
  setenv("PLATFORM_HOST", "headless", 1);
  setenv("PLATFORM_D3D_DRIVER", "scripted", 1);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  IDirect3DDevice9* device = d3d ? MakeDevice(d3d) : nullptr;
  if (!device) {
    std::fprintf(stderr, "xmesh: no Direct3D device\n");
    if (d3d) d3d->Release();
    return 2;
  }

  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD materialCount = 0;
  int status = 0;
  std::printf("file: %s\n", argv[1]);
  HRESULT result = D3DXLoadMeshFromXA(argv[1], D3DXMESH_SYSTEMMEM, device, &adjacency, &materials, nullptr,
                                      &materialCount, &mesh);
  if (FAILED(result)) {
    status = Fail(result, "D3DXLoadMeshFromXA");
  } else {
    result = mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                   static_cast<const DWORD*>(adjacency->GetBufferPointer()), nullptr, nullptr,
                                   nullptr);
    if (FAILED(result)) status = Fail(result, "OptimizeInplace");
    else if (FAILED(result = xmesh::PrintMesh(stdout, mesh, materials ? static_cast<const D3DXMATERIAL*>(
                                                                     materials->GetBufferPointer())
                                                               : nullptr,
                                               materialCount)))
      status = Fail(result, "reading the mesh");
  }
  if (mesh) mesh->Release();
  if (adjacency) adjacency->Release();
  if (materials) materials->Release();
  device->Release();
  d3d->Release();
  return status;
}
