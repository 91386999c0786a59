// MeshModel: one mesh loaded from a .x file, its materials and the textures
// they name. The mesh stays in system memory; `deviceMesh` is a slot for a
// copy in the device's default pool, made by the model's user.
//
// The arrays pass the allocation gate (allocation_gate.h).
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

class MeshModel {
 public:
  // Keeps at most 511 characters of `name`.
  explicit MeshModel(const char* name);
  virtual ~MeshModel();
  MeshModel(const MeshModel&) = delete;
  MeshModel& operator=(const MeshModel&) = delete;

  // Loads `fileName` (found through the media search), optimises the mesh in
  // place and creates the materials' textures. The loader's or the
  // optimiser's code, E_OUTOFMEMORY when an array cannot be made, else 0.
  // A texture that cannot be made stays null and is not an error.
  HRESULT Load(IDirect3DDevice9* device, const char* fileName);
  void SetApplyMaterials(bool apply) { applyMaterials = apply; }
  // Releases `deviceMesh`. Returns 0.
  HRESULT ReleaseDeviceResources();
  // Releases everything: the device copy, the textures, both arrays and the
  // system mesh. Returns 0; harmless on an empty model.
  HRESULT DestroyDeviceResources();

  char name[512];
  ID3DXMesh* systemMesh;
  ID3DXMesh* deviceMesh;
  DWORD materialCount;
  D3DMATERIAL9* materials;
  IDirect3DTexture9** textures;
  bool applyMaterials;
};
