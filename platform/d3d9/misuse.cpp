/*
 * Passes misuse reports to one process-wide listener; while none is set they are dropped.
 */
#include "platform/d3d9/misuse.h"

#include <atomic>

namespace platform::d3d9 {
namespace {
std::atomic<MisuseListener> gListener{nullptr};
}

void SetMisuseListener(MisuseListener listener) { gListener.store(listener); }

void ReportMisuse(const std::string& what) {
  // Loaded once, so the pointer tested is the pointer called.
  if (MisuseListener listener = gListener.load()) listener(what);
}

HRESULT CallOnDestroyedDevice() {
  ReportMisuse("call on a destroyed device");
  return D3DERR_INVALIDCALL;
}

}  // namespace platform::d3d9
