// What an input of fuzz_mesh is, shared by the harness and its seed
// generator: four bytes choosing the operations, then a fuzz_xfile input
// (a byte choosing the header, then the .x body).
//
//   byte 0  the layout to clone into (kLayouts; 0 keeps the loaded mesh)
//   byte 1  the flags of the first OptimizeInplace  (kOptimizeBits; 0: none)
//   byte 2  the flags of the second OptimizeInplace (kOptimizeBits; 0: none)
//   byte 3  kOptionBits: mesh options and extra steps
#pragma once

#include <d3dx9.h>

#include <array>
#include <cstdint>

namespace fuzz::mesh {

constexpr std::size_t kOperationBytes = 4;

// Clone targets: FVFs of every position kind and component, and the
// demo's own declaration (position, normal, tangent, binormal).
constexpr DWORD kDemoLayout = 0xFFFFFFFFu;
constexpr std::array<DWORD, 11> kLayouts = {
    0,
    D3DFVF_XYZ,
    D3DFVF_XYZ | D3DFVF_NORMAL,
    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
    D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2,
    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0),
    D3DFVF_XYZB1 | D3DFVF_NORMAL,
    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_SPECULAR | D3DFVF_TEX8,
    D3DFVF_XYZRHW | D3DFVF_DIFFUSE,
    D3DFVF_XYZW | D3DFVF_NORMAL | D3DFVF_PSIZE,
    kDemoLayout,
};

// One bit of an optimisation byte each, in this order; bit 7 asks for the
// adjacency, face remap and vertex remap outputs.
constexpr std::array<DWORD, 7> kOptimizeBits = {
    D3DXMESHOPT_COMPACT,     D3DXMESHOPT_ATTRSORT,   D3DXMESHOPT_VERTEXCACHE,        D3DXMESHOPT_STRIPREORDER,
    D3DXMESHOPT_IGNOREVERTS, D3DXMESHOPT_DONOTSPLIT, D3DXMESHOPT_DEVICEINDEPENDENT,
};
constexpr std::uint8_t kOptimizeWithOutputs = 0x80;

inline DWORD OptimizeFlags(std::uint8_t bits) {
  DWORD flags = 0;
  for (std::size_t i = 0; i < kOptimizeBits.size(); ++i)
    if (bits & (1u << i)) flags |= kOptimizeBits[i];
  return flags;
}

// Byte 3.
constexpr std::uint8_t kOption32Bit = 0x01;         // D3DXMESH_32BIT when loading
constexpr std::uint8_t kOptionManaged = 0x02;       // D3DXMESH_MANAGED (else the default pool) ...
constexpr std::uint8_t kOptionSystemMemory = 0x04;  // ... or D3DXMESH_SYSTEMMEM
constexpr std::uint8_t kOptionNormals = 0x08;       // D3DXComputeNormals after optimising
constexpr std::uint8_t kOptionCloneOptimize = 0x10; // the second step is Optimize (a copy), not in place

inline DWORD MeshOptions(std::uint8_t bits) {
  DWORD options = (bits & kOption32Bit) ? D3DXMESH_32BIT : 0;
  if (bits & kOptionManaged) options |= D3DXMESH_MANAGED;
  else if (bits & kOptionSystemMemory) options |= D3DXMESH_SYSTEMMEM;
  return options;
}

}  // namespace fuzz::mesh
