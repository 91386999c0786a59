// State blocks: a set of recorded entries with their stored values.
#pragma once

#include <d3d9.h>

#include "platform/d3d9/device_state.h"

namespace platform::d3d9 {

class StateBlock final : public ChildObject<IDirect3DStateBlock9> {
 public:
  explicit StateBlock(Device* device);

  // Stores the device's current values of the recorded entries.
  HRESULT WINAPI Capture() override;
  // Sets the stored values through the device's Set* calls.
  HRESULT WINAPI Apply() override;

  StateMask mask;
  DeviceState values;

 protected:
  bool Implements(REFIID riid) const override;
};

}  // namespace platform::d3d9
