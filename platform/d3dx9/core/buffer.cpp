// ID3DXBuffer: a reference-counted, zero-filled block of bytes.
#include <d3dx9core.h>

#include <atomic>
#include <cstring>
#include <new>

namespace {

class Buffer final : public ID3DXBuffer {
 public:
  Buffer(BYTE* bytes, DWORD size) : bytes_(bytes), size_(size) {}

  HRESULT WINAPI QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3DXBuffer) {
      AddRef();
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return ++references_; }
  ULONG WINAPI Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  LPVOID WINAPI GetBufferPointer() override { return bytes_; }
  DWORD WINAPI GetBufferSize() override { return size_; }

 private:
  ~Buffer() { delete[] bytes_; }

  BYTE* bytes_;
  DWORD size_;
  std::atomic<ULONG> references_{1};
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
