// A device cursor made from a Windows cursor, for full-screen use where the
// system cursor is hidden.
#pragma once

#include <d3d9.h>
#include <windows.h>

// Builds a 32-bit image with alpha from `cursor` (monochrome or colour) and
// makes it the device's cursor with the cursor's hot spot. With `addMark`, a
// small grey mark in the top-left corner tells the device cursor from the
// system one. S_OK; E_FAIL when the cursor's bitmaps cannot be read or a
// memory DC cannot be made; else the failing device call's result.
HRESULT ApplyDeviceCursor(IDirect3DDevice9* device, HCURSOR cursor, bool addMark);
