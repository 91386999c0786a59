#include "platform/d3d9/state_block.h"

#include "platform/d3d9/device.h"

namespace platform::d3d9 {

// A block starts without a device reference: it takes one when the program
// receives it (EndStateBlock, CreateStateBlock).
StateBlock::StateBlock(Device* device) : ChildObject(device, 0, true) {}

bool StateBlock::Implements(REFIID riid) const { return riid == IID_IDirect3DStateBlock9; }

HRESULT WINAPI StateBlock::Capture() {
  if (OwnerDevice()->Driver() == nullptr) return D3DERR_INVALIDCALL;
  OwnerDevice()->CaptureBlock(*this);
  return D3D_OK;
}

HRESULT WINAPI StateBlock::Apply() {
  if (OwnerDevice()->Driver() == nullptr) return D3DERR_INVALIDCALL;
  OwnerDevice()->ApplyBlock(*this);
  return D3D_OK;
}

}  // namespace platform::d3d9
