// Misuse the front survives but a Windows program would crash on or leak
// with (an over-release, a call on a destroyed device). The front reports
// it here; the scripted driver records it in its call log.
#pragma once

#include <d3d9.h>

#include <string>

namespace platform::d3d9 {

using MisuseListener = void (*)(const std::string& what);

void SetMisuseListener(MisuseListener listener);
void ReportMisuse(const std::string& what);

// Reports a call on a destroyed device and gives its result.
HRESULT CallOnDestroyedDevice();

}  // namespace platform::d3d9

// First line of every device method: a destroyed device answers INVALIDCALL.
#define REQUIRE_LIVE_DEVICE() \
  if (!driver_) return ::platform::d3d9::CallOnDestroyedDevice()
