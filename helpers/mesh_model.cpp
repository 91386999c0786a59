/*
 * Loads an X file into a system-memory mesh with one texture slot per material, and releases it
 * all again. Load fills the members and DestroyDeviceResources, which the destructor also runs,
 * empties them; a Load that fails part way leaves what it made in the members for that call to
 * release. ReleaseDeviceResources drops deviceMesh alone.
 */
#include "helpers/mesh_model.h"

#include <cstring>
#include <new>

#include "helpers/allocation_gate.h"
#include "helpers/media_search.h"

MeshModel::MeshModel(const char* modelName)
    : systemMesh(nullptr),
      deviceMesh(nullptr),
      materialCount(0),
      materials(nullptr),
      textures(nullptr),
      applyMaterials(true) {
  // At most 511 characters, padded with zeros: the last one is always the end.
  std::memset(name, 0, sizeof name);
  if (modelName != nullptr) std::strncpy(name, modelName, sizeof name - 1);
}

MeshModel::~MeshModel() { DestroyDeviceResources(); }

HRESULT MeshModel::Load(IDirect3DDevice9* device, const char* fileName) {
  char strPath[MAX_PATH];
  char strTextureTemp[MAX_PATH];
  char strTexture[MAX_PATH];
  ID3DXBuffer* pAdjacencyBuffer = nullptr;
  ID3DXBuffer* pMtrlBuffer = nullptr;

  // Not found, the search leaves the name as given and the loader reports.
  FindMediaFile(strPath, MAX_PATH, fileName);
  HRESULT result = D3DXLoadMeshFromXA(strPath, D3DXMESH_SYSTEMMEM, device, &pAdjacencyBuffer, &pMtrlBuffer, nullptr,
                                      &materialCount, &systemMesh);
  if (FAILED(result)) return result;

  // Needs the adjacency from the loader. Attribute sorting groups the triangles of each material,
  // so that a subset can be drawn as one run.
  result = systemMesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                       static_cast<const DWORD*>(pAdjacencyBuffer->GetBufferPointer()), nullptr,
                                       nullptr, nullptr);
  if (FAILED(result)) {
    // The buffers are locals that no member owns, so this early return has to release them.
    pAdjacencyBuffer->Release();
    if (pMtrlBuffer) pMtrlBuffer->Release();
    return result;
  }

  result = S_OK;
  if (pMtrlBuffer != nullptr && materialCount > 0) {
    const std::size_t materialBytes = sizeof(D3DMATERIAL9) * materialCount;
    const std::size_t textureBytes = sizeof(IDirect3DTexture9*) * materialCount;
    if (AllocationAllowed(AllocationKind::MeshMaterials, materialBytes))
      materials = new (std::nothrow) D3DMATERIAL9[materialCount];
    // With materials refused, textures is not tried; if only textures is refused, materials stays
    // allocated until DestroyDeviceResources.
    if (materials == nullptr) {
      result = E_OUTOFMEMORY;
    } else {
      if (AllocationAllowed(AllocationKind::MeshTextures, textureBytes))
        textures = new (std::nothrow) IDirect3DTexture9*[materialCount];
      if (textures == nullptr) result = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(result)) {
      const D3DXMATERIAL* loaded = static_cast<const D3DXMATERIAL*>(pMtrlBuffer->GetBufferPointer());
      for (DWORD i = 0; i < materialCount; ++i) {
        materials[i] = loaded[i].MatD3D;
        // new leaves the slots unset, and DestroyDeviceResources releases each one that is not
        // null.
        textures[i] = nullptr;
        if (loaded[i].pTextureFilename != nullptr) {
          BoundedCopy(strTextureTemp, loaded[i].pTextureFilename, MAX_PATH);
          FindMediaFile(strTexture, MAX_PATH, strTextureTemp);
          // A texture that cannot be loaded leaves its slot null and does not fail Load.
          if (FAILED(D3DXCreateTextureFromFileA(device, strTexture, &textures[i]))) textures[i] = nullptr;
        }
      }
    }
  }

  // The copy loop reads names and materials straight from the material buffer, so the release has
  // to follow it.
  if (pAdjacencyBuffer) pAdjacencyBuffer->Release();
  if (pMtrlBuffer) pMtrlBuffer->Release();
  return result;
}

HRESULT MeshModel::ReleaseDeviceResources() {
  if (deviceMesh != nullptr) {
    deviceMesh->Release();
    deviceMesh = nullptr;
  }
  return S_OK;
}

HRESULT MeshModel::DestroyDeviceResources() {
  ReleaseDeviceResources();
  if (textures != nullptr) {
    for (DWORD i = 0; i < materialCount; ++i) {
      if (textures[i] != nullptr) {
        textures[i]->Release();
        textures[i] = nullptr;
      }
    }
  }
  delete[] textures;
  textures = nullptr;
  delete[] materials;
  materials = nullptr;
  if (systemMesh != nullptr) {
    systemMesh->Release();
    systemMesh = nullptr;
  }
  // Cleared last, because the texture loop above needs the count. With the pointers null as well,
  // a second call finds nothing to release.
  materialCount = 0;
  return S_OK;
}
