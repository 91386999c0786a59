// The result codes of the Direct3D 9 layer and their names, in one table
// (traces, call logs, test messages).
#pragma once

#include <d3d9.h>

namespace platform::d3d9 {

// "D3DERR_INVALIDCALL", "D3D_OK", ...; "HRESULT 0x........" text for codes
// outside the table (returned in a per-thread buffer).
const char* ResultName(HRESULT result);

}  // namespace platform::d3d9
