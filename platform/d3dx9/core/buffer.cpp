// ID3DXBuffer: a reference-counted, zero-filled block of bytes.
#include <d3dx9core.h>

#include <cstring>
#include <new>

#include "platform/d3dx9/core/com_object.h"

namespace {

class Buffer final : public platform::d3dx9::ComObject<Buffer, ID3DXBuffer, IID_ID3DXBuffer> {
 public:
  Buffer(BYTE* bytes, DWORD size) : bytes_(bytes), size_(size) {}

  LPVOID WINAPI GetBufferPointer() override { return bytes_; }
  DWORD WINAPI GetBufferSize() override { return size_; }

 private:
  friend ComObject;
  ~Buffer() { delete[] bytes_; }

  BYTE* bytes_;
  DWORD size_;
};

}  // namespace

HRESULT WINAPI D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* ppBuffer) {
  if (!ppBuffer) return D3DERR_INVALIDCALL;
  *ppBuffer = nullptr;
  // At least one byte, so an empty buffer still has a distinct pointer.
  BYTE* bytes = new (std::nothrow) BYTE[numBytes ? numBytes : 1];
  if (!bytes) return E_OUTOFMEMORY;
  std::memset(bytes, 0, numBytes ? numBytes : 1);
  Buffer* buffer = new (std::nothrow) Buffer(bytes, numBytes);
  if (!buffer) {
    delete[] bytes;
    return E_OUTOFMEMORY;
  }
  *ppBuffer = buffer;
  return S_OK;
}
