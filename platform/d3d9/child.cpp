#include "platform/d3d9/child.h"

#include "platform/d3d9/device.h"
#include "platform/d3d9/misuse.h"

namespace platform::d3d9 {

ChildCounts::ChildCounts(Device* device, ULONG initialPublic, bool deletedWhenUnused)
    : device_(device), deletedWhenUnused_(deletedWhenUnused), publicRefs_(initialPublic) {
  if (publicRefs_ > 0) device_->AddRef();
}

void ChildCounts::CountForReset() {
  countedForReset_ = true;
  if (publicRefs_ > 0) device_->DefaultPoolHeld();
}

ULONG ChildCounts::AddPublic() {
  // Coming back from 0 (a bound object fetched with Get*, a swap-chain
  // surface handed out again) takes the device reference again.
  if (publicRefs_++ == 0) {
    device_->AddRef();
    if (countedForReset_) device_->DefaultPoolHeld();
  }
  return publicRefs_;
}

ULONG ChildCounts::ReleasePublic() {
  if (publicRefs_ == 0) {
    ReportMisuse("over-release of a device object");
    return 0;
  }
  if (--publicRefs_ > 0) return publicRefs_;
  if (countedForReset_) device_->DefaultPoolLetGo();
  Device* device = device_;
  // Deleting first: the device's release may destroy the device, and this
  // object must not be touched afterwards.
  if (internalRefs_ == 0 && deletedWhenUnused_) delete this;
  device->Release();
  return 0;
}

void ChildCounts::ReleaseInternal() {
  if (internalRefs_ == 0) return;
  if (--internalRefs_ == 0 && publicRefs_ == 0 && deletedWhenUnused_) delete this;
}

}  // namespace platform::d3d9
