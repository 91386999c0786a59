// The IUnknown part that every D3DX object shares: one reference count, and
// a QueryInterface that answers IUnknown and the interface ids the object
// lists. `Object` is the final class, so the last Release deletes it through
// its own type (its destructor may stay private: this base is its friend).
#pragma once

#include <unknwn.h>

#include <atomic>

namespace platform::d3dx9 {

template <class Object, class Interface, const IID&... kInterfaceIds>
class ComObject : public Interface {
 public:
  HRESULT WINAPI QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || ((riid == kInterfaceIds) || ...)) {
      AddRef();
      *object = static_cast<Interface*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return ++references_; }
  ULONG WINAPI Release() override {
    const ULONG left = --references_;
    if (left == 0) delete static_cast<Object*>(this);
    return left;
  }

 protected:
  ComObject() = default;
  ~ComObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace platform::d3dx9
