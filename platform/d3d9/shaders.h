// Vertex declarations and shaders: immutable objects with a driver object.
#pragma once

#include <d3d9.h>

#include <vector>

#include "platform/d3d9/resources.h"

namespace platform::d3d9 {

class VertexDeclaration final : public ChildObject<IDirect3DVertexDeclaration9> {
 public:
  enum class Owner { Program, Device };
  // `elements` includes the end record. The device's own declarations (one
  // per FVF in use) start without references and live as long as it does.
  VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements, ResourceId driverId,
                    Owner owner = Owner::Program);
  ~VertexDeclaration() override;
  HRESULT WINAPI GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
  ResourceId DriverId() const { return driverId_; }
  // The FVF this layout spells, 0 when none does.
  DWORD Fvf() const { return fvf_; }
  const std::vector<D3DVERTEXELEMENT9>& Elements() const { return elements_; }

 protected:
  bool Implements(REFIID riid) const override;

 private:
  std::vector<D3DVERTEXELEMENT9> elements_;
  ResourceId driverId_;
  DWORD fvf_;
};

template <typename Interface>
class Shader final : public ChildObject<Interface> {
 public:
  Shader(Device* device, std::vector<DWORD> words, ResourceId driverId);
  ~Shader() override;
  HRESULT WINAPI GetFunction(void* data, UINT* size) override;
  ResourceId DriverId() const { return driverId_; }

 protected:
  bool Implements(REFIID riid) const override;

 private:
  std::vector<DWORD> words_;
  ResourceId driverId_;
};

using VertexShader = Shader<IDirect3DVertexShader9>;
using PixelShader = Shader<IDirect3DPixelShader9>;

// Checks the first elements of `elements` up to its end record and copies
// them, end record included. INVALIDCALL for a malformed table.
HRESULT ReadDeclaration(const D3DVERTEXELEMENT9* elements, std::vector<D3DVERTEXELEMENT9>* out);

}  // namespace platform::d3d9
