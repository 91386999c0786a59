// Validation of D3DPRESENT_PARAMETERS for CreateDevice and Reset.
#pragma once

#include <d3d9.h>

#include "platform/d3d9/driver.h"

namespace platform::d3d9 {

// Checks `parameters` against the driver and fills the swap chain
// description. As Direct3D 9 does, it writes back what it decides: a
// BackBufferCount of 0 becomes 1; windowed, a zero size becomes the device
// window's client size and D3DFMT_UNKNOWN the desktop format.
HRESULT ResolvePresentParameters(Driver& driver, UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                 D3DPRESENT_PARAMETERS& parameters, SwapChainDesc* swapChain);

}  // namespace platform::d3d9
