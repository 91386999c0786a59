/*
 * Turns a Windows cursor into a Direct3D device cursor by reading its bitmaps as 32-bit pixels,
 * merging colour and mask into an A8R8G8B8 surface and handing that to the device. Each handle,
 * buffer and surface goes into one CursorWork as soon as it exists, so an early return needs no
 * cleanup of its own.
 */
#include "helpers/device_cursor.h"

#include <new>

namespace {

// The mark: five rows, most significant bit = column 0, columns 0 to 11.
constexpr WORD wMask[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};
constexpr UINT kMarkWidth = 12;
constexpr UINT kMarkHeight = 5;
constexpr DWORD kMarkColor = 0xFF808080;

// Everything the routine makes, released on every way out.
struct CursorWork {
  ICONINFO iconinfo{};
  HDC screenDC = nullptr;
  HDC maskDC = nullptr;
  HDC colorDC = nullptr;
  DWORD* maskBits = nullptr;
  DWORD* colorBits = nullptr;
  IDirect3DSurface9* pCursorSurface = nullptr;

  // GetIconInfo hands out copies of the bitmaps, which the caller must delete. The members start
  // null, so only what was really made is released.
  ~CursorWork() {
    if (iconinfo.hbmMask != nullptr) DeleteObject(iconinfo.hbmMask);
    if (iconinfo.hbmColor != nullptr) DeleteObject(iconinfo.hbmColor);
    if (screenDC != nullptr) ReleaseDC(nullptr, screenDC);
    if (maskDC != nullptr) DeleteDC(maskDC);
    if (colorDC != nullptr) DeleteDC(colorDC);
    delete[] maskBits;
    delete[] colorBits;
    if (pCursorSurface != nullptr) pCursorSurface->Release();
  }
};

// Reads `rows` scan lines of `bitmap` as a bottom-up 32-bit DIB of `width`
// pixels: row 0 of `bits` is the bitmap's lowest line.
bool ReadBitmapBits(HDC screenDC, HDC& memoryDC, HBITMAP bitmap, UINT width, UINT bitmapHeight,
                    UINT rows, DWORD* bits) {
  // Stored through the reference at once, so the caller's CursorWork deletes the DC.
  memoryDC = CreateCompatibleDC(screenDC);
  if (memoryDC == nullptr) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = static_cast<LONG>(bitmapHeight);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HGDIOBJ previous = SelectObject(memoryDC, bitmap);
  GetDIBits(memoryDC, bitmap, 0, rows, bits, &info, DIB_RGB_COLORS);
  // The bitmap has to leave the DC here: DeleteObject fails on a bitmap that is still selected,
  // and CursorWork deletes the bitmaps before the DCs.
  SelectObject(memoryDC, previous);
  return true;
}

}  // namespace

HRESULT ApplyDeviceCursor(IDirect3DDevice9* device, HCURSOR cursor, bool addMark) {
  if (device == nullptr) return E_FAIL;
  CursorWork work;
  if (!GetIconInfo(cursor, &work.iconinfo)) return E_FAIL;
  // BITMAP is 32 bytes on this 64-bit build (24 on 32-bit Windows).
  BITMAP bmp{};
  if (GetObjectA(work.iconinfo.hbmMask, sizeof(BITMAP), &bmp) == 0) return E_FAIL;

  // A monochrome cursor has no colour bitmap; its mask bitmap is double height, the AND half above
  // the XOR half, so a 32 by 64 mask gives a 32 by 32 cursor.
  const bool bwCursor = work.iconinfo.hbmColor == nullptr;
  const UINT width = static_cast<UINT>(bmp.bmWidth);
  const UINT heightSrc = static_cast<UINT>(bmp.bmHeight);
  const UINT heightDest = bwCursor ? heightSrc / 2 : heightSrc;

  HRESULT hr = device->CreateOffscreenPlainSurface(width, heightDest, D3DFMT_A8R8G8B8,
                                                   D3DPOOL_SCRATCH, &work.pCursorSurface, nullptr);
  if (FAILED(hr)) return hr;

  work.maskBits = new (std::nothrow) DWORD[static_cast<std::size_t>(width) * heightSrc]();
  if (work.maskBits == nullptr) return E_OUTOFMEMORY;
  if (!bwCursor) {
    work.colorBits = new (std::nothrow) DWORD[static_cast<std::size_t>(width) * heightDest]();
    if (work.colorBits == nullptr) return E_OUTOFMEMORY;
  }

  work.screenDC = GetDC(nullptr);
  if (work.screenDC == nullptr) return E_FAIL;
  if (!ReadBitmapBits(work.screenDC, work.maskDC, work.iconinfo.hbmMask, width, heightSrc,
                      heightSrc, work.maskBits))
    return E_FAIL;
  if (!bwCursor && !ReadBitmapBits(work.screenDC, work.colorDC, work.iconinfo.hbmColor, width,
                                   heightDest, heightDest, work.colorBits))
    return E_FAIL;

  D3DLOCKED_RECT lr{};
  if (FAILED(work.pCursorSurface->LockRect(&lr, nullptr, 0))) return E_FAIL;
  auto* surfaceBytes = static_cast<BYTE*>(lr.pBits);
  for (UINT y = 0; y < heightDest; ++y) {
    // Rows are stepped by Pitch, which may be larger than width * 4.
    auto* row = reinterpret_cast<DWORD*>(surfaceBytes + static_cast<std::size_t>(y) * lr.Pitch);
    for (UINT x = 0; x < width; ++x) {
      DWORD color;
      DWORD mask;
      if (bwCursor) {
        // Bottom-up: the XOR half is the lower one, so it comes first.
        color = work.maskBits[width * (heightDest - 1 - y) + x];
        // For a 32 by 64 mask and y = 0, colour comes from DIB row 31, the top line of the XOR
        // half, and mask from row 63, the top line of the AND half.
        mask = work.maskBits[width * (heightSrc - 1 - y) + x];
      } else {
        color = work.colorBits[width * (heightDest - 1 - y) + x];
        mask = work.maskBits[width * (heightDest - 1 - y) + x];
      }
      // Where the screen would show through (or be inverted), transparent.
      DWORD pixel = mask == 0 ? (0xFF000000 | color) : 0x00000000;
      // Bit 15 - x picks the column: row 0, 0xCCC0, sets columns 0, 1, 4, 5, 8 and 9. The OR turns
      // a transparent pixel opaque grey and can only raise the channels of an opaque one.
      if (addMark && x < kMarkWidth && y < kMarkHeight && (wMask[y] & (1u << (15 - x))) != 0)
        pixel |= kMarkColor;
      row[x] = pixel;
    }
  }
  work.pCursorSurface->UnlockRect();

  // The device copies the image, so the surface can be released when work goes out of scope.
  hr = device->SetCursorProperties(work.iconinfo.xHotspot, work.iconinfo.yHotspot,
                                   work.pCursorSurface);
  if (FAILED(hr)) return hr;
  return S_OK;
}
