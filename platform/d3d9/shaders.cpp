/*
 * Checks vertex declaration tables and implements the declaration and shader objects, which keep
 * their own copy of the elements or words beside the id of a driver object. ReadDeclaration
 * produces the checked list, end record included, that a declaration is built from. Both classes
 * receive an id made beforehand and hand it back to the driver when they are destroyed.
 */
#include "platform/d3d9/shaders.h"

#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/vertex_format.h"

namespace platform::d3d9 {

HRESULT ReadDeclaration(const D3DVERTEXELEMENT9* elements, std::vector<D3DVERTEXELEMENT9>* out) {
  if (elements == nullptr || out == nullptr) return D3DERR_INVALIDCALL;
  out->clear();
  // The bound covers MAXD3DDECLLENGTH elements plus the end record, so a table without an end
  // record is read no further than that.
  for (UINT i = 0; i < MAXD3DDECLLENGTH + 1; ++i) {
    const D3DVERTEXELEMENT9& element = elements[i];
    // The end record is tested first because its stream number, 0xFF, is not a real stream and
    // must not reach the range checks below.
    if (element.Stream == 0xFF) {
      if (element.Type != D3DDECLTYPE_UNUSED) return D3DERR_INVALIDCALL;
      out->push_back(element);
      return D3D_OK;
    }
    if (element.Stream >= kStreamCount || element.Type >= D3DDECLTYPE_UNUSED ||
        element.Method > D3DDECLMETHOD_LOOKUPPRESAMPLED || element.Usage > D3DDECLUSAGE_SAMPLE ||
        element.UsageIndex > MAXD3DDECLUSAGEINDEX || (element.Offset % 4) != 0)
      return D3DERR_INVALIDCALL;
    // A usage and index pair may occur once across all streams: TEXCOORD 0 in stream 0 and again
    // in stream 1 is refused. On failure the output keeps the elements accepted so far, so callers
    // must go by the result code.
    for (const D3DVERTEXELEMENT9& earlier : *out)
      if (earlier.Usage == element.Usage && earlier.UsageIndex == element.UsageIndex) return D3DERR_INVALIDCALL;
    out->push_back(element);
  }
  return D3DERR_INVALIDCALL;  // no end record within the longest declaration
}

// The FVF is computed from the member, not the parameter, which has been moved from by then;
// elements_ must therefore stay declared before fvf_.
VertexDeclaration::VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements, ResourceId driverId,
                                     Owner owner)
    : ChildObject(device, owner == Owner::Device ? 0 : 1, owner == Owner::Program),
      elements_(std::move(elements)),
      driverId_(driverId),
      fvf_(FvfFromDeclaration(elements_)) {}

VertexDeclaration::~VertexDeclaration() {
  // Without a driver there is nothing left to destroy the id on, so it is just dropped.
  if (DeviceDriver* driver = OwnerDevice()->Driver()) driver->DestroyResource(driverId_);
}

bool VertexDeclaration::Implements(REFIID riid) const { return riid == IID_IDirect3DVertexDeclaration9; }

// The count includes the end record and its incoming value is not read, so the array must already
// have room for every element; a first call with null elements gives the size.
HRESULT WINAPI VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
  if (count == nullptr) return D3DERR_INVALIDCALL;
  *count = static_cast<UINT>(elements_.size());
  if (elements != nullptr) std::memcpy(elements, elements_.data(), elements_.size() * sizeof(D3DVERTEXELEMENT9));
  return D3D_OK;
}

template <typename Interface>
Shader<Interface>::Shader(Device* device, std::vector<DWORD> words, ResourceId driverId)
    : ChildObject<Interface>(device), words_(std::move(words)), driverId_(driverId) {}

template <typename Interface>
Shader<Interface>::~Shader() {
  if (DeviceDriver* driver = this->OwnerDevice()->Driver()) driver->DestroyResource(driverId_);
}

template <>
bool Shader<IDirect3DVertexShader9>::Implements(REFIID riid) const {
  return riid == IID_IDirect3DVertexShader9;
}

template <>
bool Shader<IDirect3DPixelShader9>::Implements(REFIID riid) const {
  return riid == IID_IDirect3DPixelShader9;
}

// As Direct3D 9: a null buffer asks for the size; a buffer too small fails.
template <typename Interface>
HRESULT WINAPI Shader<Interface>::GetFunction(void* data, UINT* size) {
  if (size == nullptr) return D3DERR_INVALIDCALL;
  const UINT bytes = static_cast<UINT>(words_.size() * sizeof(DWORD));
  if (data == nullptr) {
    *size = bytes;
    return D3D_OK;
  }
  // A short buffer leaves both the data and the size untouched. The size is in bytes: 103 words
  // need 412.
  if (*size < bytes) return D3DERR_MOREDATA;
  std::memcpy(data, words_.data(), bytes);
  *size = bytes;
  return D3D_OK;
}

// The template members are defined in this source file, so both interfaces are instantiated here
// for other files to link against.
template class Shader<IDirect3DVertexShader9>;
template class Shader<IDirect3DPixelShader9>;

}  // namespace platform::d3d9
