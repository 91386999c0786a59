// DIB sections, device-dependent bitmaps and reading bits back.
//
// Only what this program's world draws with is offered: 32-bit BI_RGB DIBs
// and 1- or 32-bit bitmaps. Other formats are refused with the platform's
// failure result, never drawn wrongly.
#include "platform/win32/gdi/bitmaps.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/gdi/device_context.h"
#include "platform/win32/gdi/gdi_objects.h"

namespace platform::win32::gdi {

namespace {

// Keeps an absurd size from turning into an allocation failure (1 GiB).
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;

bool AcceptableSize(int width, int height) {
  return width > 0 && height > 0 && std::int64_t(width) * height <= kMaxPixels;
}

Bitmap NewBitmapBody(int width, int height, int bitsPerPixel) {
  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.bitsPerPixel = bitsPerPixel;
  bitmap.pixels = std::make_unique<std::uint32_t[]>(std::size_t(width) * std::size_t(height));  // zeroed
  return bitmap;
}

bool IsMonochromeDc(HDC dc) {
  const DeviceContext* state = LookupDc(dc);
  if (state == nullptr || state->kind != DcKind::Memory) return false;
  const Bitmap* bitmap = Lookup<Bitmap>(state->bitmap);
  return bitmap != nullptr && bitmap->bitsPerPixel == 1;
}

}  // namespace

int MonochromeRowBytes(int width) { return ((width + 15) / 16) * 2; }

HBITMAP NewMonochromeBitmap(int width, int height, const std::uint8_t* bits) {
  if (!AcceptableSize(width, height)) return nullptr;
  Bitmap bitmap = NewBitmapBody(width, height, 1);
  if (bits != nullptr) {
    const int rowBytes = MonochromeRowBytes(width);
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = bits + std::ptrdiff_t(y) * rowBytes;
      std::uint32_t* out = bitmap.pixels.get() + std::ptrdiff_t(y) * width;
      for (int x = 0; x < width; ++x) out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0xFFFFFFu : 0u;
    }
  }
  return static_cast<HBITMAP>(AddObject(std::move(bitmap)));
}

HBITMAP NewColorBitmap(int width, int height, const std::uint32_t* pixels) {
  if (!AcceptableSize(width, height)) return nullptr;
  Bitmap bitmap = NewBitmapBody(width, height, 32);
  if (pixels != nullptr) std::copy(pixels, pixels + std::ptrdiff_t(width) * height, bitmap.pixels.get());
  return static_cast<HBITMAP>(AddObject(std::move(bitmap)));
}

}  // namespace platform::win32::gdi

using namespace platform::win32::gdi;

HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset) {
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return nullptr;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  if (usage != DIB_RGB_COLORS || section != nullptr || header.biPlanes != 1 || header.biBitCount != 32 ||
      header.biCompression != BI_RGB) {
    return nullptr;
  }
  const int width = header.biWidth;
  const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  if (!AcceptableSize(width, height)) return nullptr;
  Bitmap bitmap = NewBitmapBody(width, height, 32);
  bitmap.dibSection = true;
  bitmap.bottomUp = header.biHeight > 0;
  void* memory = bitmap.pixels.get();  // stays put until DeleteObject: the object owns it
  HBITMAP handle = static_cast<HBITMAP>(AddObject(std::move(bitmap)));
  if (bits != nullptr) *bits = memory;
  return handle;
}

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1) return nullptr;
  if (bitsPerPixel == 1) return NewMonochromeBitmap(width, height, static_cast<const std::uint8_t*>(bits));
  if (bitsPerPixel == 32) return NewColorBitmap(width, height, static_cast<const std::uint32_t*>(bits));
  return nullptr;
}

// As on the platform, a bitmap compatible with a memory DC takes the depth
// of the bitmap selected there: a fresh memory DC gives a monochrome one.
HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (LookupDc(dc) == nullptr) return nullptr;
  return IsMonochromeDc(dc) ? NewMonochromeBitmap(width, height, nullptr) : NewColorBitmap(width, height, nullptr);
}

// The bitmap may be selected in a DC (the platform documents otherwise, but
// programs rely on it). A positive biHeight asks for bottom-up rows, with
// `start` counted from the bottom; a negative one for top-down rows.
int WINAPI GetDIBits(HDC dc, HBITMAP handle, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                     UINT usage) {
  const Bitmap* bitmap = Lookup<Bitmap>(handle);
  if (LookupDc(dc) == nullptr || bitmap == nullptr || info == nullptr ||
      info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS) {
    return 0;
  }
  BITMAPINFOHEADER& header = info->bmiHeader;
  if (bits == nullptr) {
    header.biWidth = bitmap->width;
    header.biHeight = bitmap->height;
    header.biPlanes = 1;
    if (header.biBitCount == 0) header.biBitCount = WORD(bitmap->bitsPerPixel);
    header.biCompression = BI_RGB;
    const int rowBytes = ((bitmap->width * header.biBitCount + 31) / 32) * 4;
    header.biSizeImage = DWORD(rowBytes * bitmap->height);
    return bitmap->height;
  }
  if (header.biBitCount != 32 || header.biCompression != BI_RGB || header.biWidth <= 0) return 0;
  if (start >= UINT(bitmap->height)) return 0;
  const int count = int(std::min<UINT>(lines, UINT(bitmap->height) - start));
  const bool bottomUp = header.biHeight > 0;
  const int outWidth = header.biWidth;
  const int copyWidth = std::min(outWidth, bitmap->width);
  const Surface source = bitmap->View();
  auto* out = static_cast<std::uint32_t*>(bits);
  for (int i = 0; i < count; ++i) {
    const int line = int(start) + i;
    const int sourceRow = bottomUp ? bitmap->height - 1 - line : line;
    std::uint32_t* row = out + std::ptrdiff_t(i) * outWidth;
    std::copy(source.Row(sourceRow), source.Row(sourceRow) + copyWidth, row);
    std::fill(row + copyWidth, row + outWidth, 0u);
  }
  return count;
}
