// The framework's own result codes and the seriousness of a report.
#pragma once

#include <windows.h>

// Failure codes of the framework itself, in the platform's result
// convention (failure bit set) so that they travel wherever a platform
// code does.
struct AppError {
  static constexpr HRESULT Direct3DUnavailable = static_cast<HRESULT>(0x82000001);
  static constexpr HRESULT NoUsableDevice = static_cast<HRESULT>(0x82000003);
  static constexpr HRESULT DesktopFormatUnsupported = static_cast<HRESULT>(0x82000004);
  static constexpr HRESULT NoAcceleratedDevice = static_cast<HRESULT>(0x82000005);
  static constexpr HRESULT AcceleratorLacksFeatures = static_cast<HRESULT>(0x82000006);
  static constexpr HRESULT AcceleratorCannotWindow = static_cast<HRESULT>(0x82000007);
  static constexpr HRESULT AcceleratorCannotWindowDesktop = static_cast<HRESULT>(0x82000008);
  static constexpr HRESULT AcceleratorLacksFeaturesDesktop = static_cast<HRESULT>(0x82000009);
  static constexpr HRESULT ObjectsStillReferenced = static_cast<HRESULT>(0x8200000A);
  static constexpr HRESULT MediaMissing = static_cast<HRESULT>(0x8200000B);
  static constexpr HRESULT DeviceResetFailed = static_cast<HRESULT>(0x8200000C);
  static constexpr HRESULT ReferenceDeviceIsNull = static_cast<HRESULT>(0x8200000D);
};

// How serious a report is: decides the closing sentence, the icon and
// whether the program ends. Values outside the three behave as Notice.
enum class ErrorKind : int {
  Notice = 0,
  Fatal = 1,
  ReferenceFallback = 2,
};

// The message text shown for a result code (exact match; unknown codes
// get the generic text). Never null.
const char* ErrorMessageFor(HRESULT code);
