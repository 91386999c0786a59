// GetIconInfo: the bitmaps behind a cursor or icon, made fresh for the caller
// (who deletes them).
#include <windows.h>

#include <vector>

#include "platform/win32/cursor_data.h"
#include "platform/win32/gdi/bitmaps.h"

using namespace platform::win32;
using namespace platform::win32::gdi;

namespace {

// A colour image without its own AND mask takes its shape from alpha:
// transparent pixels are 1 (screen kept), opaque ones 0.
std::vector<std::uint8_t> MaskFromAlpha(const CursorData& data) {
  const int rowBytes = MonochromeRowBytes(data.width);
  std::vector<std::uint8_t> mask(std::size_t(rowBytes) * std::size_t(data.height), 0);
  for (int y = 0; y < data.height; ++y) {
    for (int x = 0; x < data.width; ++x) {
      if ((data.color[std::size_t(y * data.width + x)] >> 24) == 0) {
        mask[std::size_t(y * rowBytes + x / 8)] |= std::uint8_t(0x80 >> (x % 8));
      }
    }
  }
  return mask;
}

}  // namespace

BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info) {
  const CursorData* data = LookupCursorData(icon);
  if (info == nullptr || data == nullptr || data->width <= 0 || data->height <= 0) return FALSE;
  const std::size_t maskBytes = std::size_t(MonochromeRowBytes(data->width)) * std::size_t(data->height);
  const std::size_t pixelCount = std::size_t(data->width) * std::size_t(data->height);
  HBITMAP mask = nullptr, color = nullptr;
  if (data->monochrome) {
    // One bitmap of twice the height: the AND mask on top, the XOR mask below.
    if (data->andMask.size() < maskBytes || data->xorMask.size() < maskBytes) return FALSE;
    std::vector<std::uint8_t> both(data->andMask.begin(), data->andMask.begin() + std::ptrdiff_t(maskBytes));
    both.insert(both.end(), data->xorMask.begin(), data->xorMask.begin() + std::ptrdiff_t(maskBytes));
    mask = NewMonochromeBitmap(data->width, data->height * 2, both.data());
  } else {
    if (data->color.size() < pixelCount) return FALSE;
    const std::vector<std::uint8_t> shape =
        data->andMask.size() >= maskBytes ? data->andMask : MaskFromAlpha(*data);
    mask = NewMonochromeBitmap(data->width, data->height, shape.data());
    color = NewColorBitmap(data->width, data->height, data->color.data());
  }
  if (mask == nullptr || (!data->monochrome && color == nullptr)) {
    if (mask != nullptr) DeleteObject(mask);
    if (color != nullptr) DeleteObject(color);
    return FALSE;
  }
  info->fIcon = data->isIcon ? TRUE : FALSE;
  info->xHotspot = DWORD(data->hotX);
  info->yHotspot = DWORD(data->hotY);
  info->hbmMask = mask;
  info->hbmColor = color;
  return TRUE;
}
