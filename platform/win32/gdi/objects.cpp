// Creating, describing and deleting GDI objects; stock objects and system
// colours.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/win32/gdi/gdi_objects.h"
#include "platform/win32/gdi/gdi_services.h"

namespace platform::win32::gdi {

namespace {

// The system colours of a current desktop's default scheme, by COLOR_ index.
constexpr std::array<COLORREF, COLOR_MENUBAR + 1> kSysColors = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 0, 0),        // COLOR_BACKGROUND
    RGB(153, 180, 209),  // COLOR_ACTIVECAPTION
    RGB(191, 205, 219),  // COLOR_INACTIVECAPTION
    RGB(240, 240, 240),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(100, 100, 100),  // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
    RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
    RGB(244, 247, 252),  // COLOR_INACTIVEBORDER
    RGB(171, 171, 171),  // COLOR_APPWORKSPACE
    RGB(0, 120, 215),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240),  // COLOR_BTNFACE
    RGB(160, 160, 160),  // COLOR_BTNSHADOW
    RGB(109, 109, 109),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105),  // COLOR_3DDKSHADOW
    RGB(227, 227, 227),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(0, 0, 0),        // 25: no colour
    RGB(0, 102, 204),    // COLOR_HOTLIGHT
    RGB(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(0, 120, 215),    // COLOR_MENUHILIGHT
    RGB(240, 240, 240),  // COLOR_MENUBAR
};

bool IsSysColorIndex(int index) { return index >= 0 && index < int(kSysColors.size()) && index != 25; }

// The platform's class-background idiom passes (HBRUSH)(COLOR_xxx + 1).
// Real handles never have values this small (their generation is non-zero).
bool SysColorFromBrushValue(HBRUSH brush, COLORREF* color) {
  const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(brush);
  if (value == 0 || value > kSysColors.size() || !IsSysColorIndex(int(value) - 1)) return false;
  *color = kSysColors[value - 1];
  return true;
}

int CopyOut(const void* source, int size, int bufferSize, void* buffer) {
  if (buffer == nullptr) return size;
  if (bufferSize <= 0) return 0;
  const int n = std::min(size, bufferSize);
  std::memcpy(buffer, source, std::size_t(n));
  return n;
}

// A BITMAP filled the way GetObjectA reports it.
BITMAP DescribeBitmap(const Bitmap& bitmap) {
  BITMAP info{};
  info.bmWidth = bitmap.width;
  info.bmHeight = bitmap.height;
  info.bmPlanes = 1;
  info.bmBitsPixel = WORD(bitmap.bitsPerPixel);
  info.bmWidthBytes = bitmap.bitsPerPixel == 1 ? ((bitmap.width + 15) / 16) * 2 : bitmap.width * 4;
  info.bmBits = bitmap.dibSection ? bitmap.pixels.get() : nullptr;
  return info;
}

// On this 64-bit build BITMAP is 32 bytes, but programs written for 32 bits
// pass 24 (the size without bmBits' padding and width). A buffer of 24 to 31
// bytes still holds every field up to bmBitsPixel honestly, so it gets those
// and the result says 24 bytes were written; bmBits is left alone.
constexpr int kBitmapFieldsBefore64BitPointer = offsetof(BITMAP, bmBitsPixel) + sizeof(WORD);
static_assert(kBitmapFieldsBefore64BitPointer == 20);
constexpr int kBitmap32BitSize = 24;

int GetBitmapObject(const Bitmap& bitmap, int bufferSize, void* buffer) {
  const BITMAP info = DescribeBitmap(bitmap);
  if (bitmap.dibSection && (buffer == nullptr || bufferSize >= int(sizeof(DIBSECTION)))) {
    DIBSECTION section{};
    section.dsBm = info;
    section.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    section.dsBmih.biWidth = bitmap.width;
    section.dsBmih.biHeight = bitmap.bottomUp ? bitmap.height : -bitmap.height;
    section.dsBmih.biPlanes = 1;
    section.dsBmih.biBitCount = WORD(bitmap.bitsPerPixel);
    section.dsBmih.biCompression = BI_RGB;
    section.dsBmih.biSizeImage = DWORD(info.bmWidthBytes * bitmap.height);
    if (buffer == nullptr) return sizeof(DIBSECTION);
    std::memcpy(buffer, &section, sizeof section);
    return sizeof(DIBSECTION);
  }
  if (buffer == nullptr) return sizeof(BITMAP);
  if (bufferSize >= int(sizeof(BITMAP))) {
    std::memcpy(buffer, &info, sizeof info);
    return sizeof(BITMAP);
  }
  if (bufferSize >= kBitmap32BitSize) {
    std::memcpy(buffer, &info, kBitmapFieldsBefore64BitPointer);
    return kBitmap32BitSize;
  }
  return 0;
}

}  // namespace

bool SolidBrushColor(HBRUSH brush, COLORREF* color) {
  if (color == nullptr) return false;
  if (SysColorFromBrushValue(brush, color)) return true;
  const Brush* object = Lookup<Brush>(brush);
  if (object == nullptr || object->hollow) return false;
  *color = object->color;
  return true;
}


}  // namespace platform::win32::gdi

using namespace platform::win32::gdi;

HGDIOBJ WINAPI GetStockObject(int object) { return StockObject(object); }

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  return static_cast<HBRUSH>(AddObject(Brush{color & 0x00FFFFFF, false}));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush) {
  if (brush == nullptr) return nullptr;
  if (brush->lbStyle == BS_NULL) return static_cast<HBRUSH>(AddObject(Brush{0, true}));
  if (brush->lbStyle != BS_SOLID) return nullptr;  // hatched and pattern brushes are not offered
  return CreateSolidBrush(brush->lbColor);
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL) return nullptr;
  return static_cast<HPEN>(AddObject(Pen{style, std::max(width, 1), color & 0x00FFFFFF}));
}

BOOL WINAPI DeleteObject(HGDIOBJ handle) {
  GdiObject* object = LookupObject(handle);
  if (object == nullptr) return FALSE;
  // Deleting a stock object is harmless on the platform: nothing happens.
  if (object->stock) return TRUE;
  if (std::holds_alternative<DeviceContext>(object->body)) return FALSE;  // DeleteDC's job
  if (const Bitmap* bitmap = std::get_if<Bitmap>(&object->body)) {
    if (bitmap->selectedInto != nullptr) return FALSE;
  } else if (object->selections > 0) {
    object->deletePending = true;  // gone once the last DC lets go of it
    return TRUE;
  }
  RemoveObject(handle);
  return TRUE;
}

DWORD WINAPI GetObjectType(HGDIOBJ handle) {
  const GdiObject* object = LookupObject(handle);
  if (object == nullptr) return 0;
  struct Kind {
    DWORD operator()(const std::monostate&) const { return 0; }
    DWORD operator()(const Pen&) const { return OBJ_PEN; }
    DWORD operator()(const Brush&) const { return OBJ_BRUSH; }
    DWORD operator()(const Font&) const { return OBJ_FONT; }
    DWORD operator()(const Bitmap&) const { return OBJ_BITMAP; }
    DWORD operator()(const DeviceContext& dc) const { return dc.kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC; }
  };
  return std::visit(Kind{}, object->body);
}

int WINAPI GetObjectA(HANDLE handle, int bufferSize, LPVOID buffer) {
  GdiObject* object = LookupObject(handle);
  if (object == nullptr) return 0;
  if (const Bitmap* bitmap = std::get_if<Bitmap>(&object->body)) return GetBitmapObject(*bitmap, bufferSize, buffer);
  if (const Brush* brush = std::get_if<Brush>(&object->body)) {
    const LOGBRUSH info{UINT(brush->hollow ? BS_NULL : BS_SOLID), brush->color, 0};
    return CopyOut(&info, sizeof info, bufferSize, buffer);
  }
  if (const Pen* pen = std::get_if<Pen>(&object->body)) {
    const LOGPEN info{UINT(pen->style), POINT{pen->width, 0}, pen->color};
    return CopyOut(&info, sizeof info, bufferSize, buffer);
  }
  if (const Font* font = std::get_if<Font>(&object->body)) return CopyOut(&font->logFont, sizeof(LOGFONTA), bufferSize, buffer);
  return 0;
}

BOOL WINAPI GdiFlush(void) { return TRUE; }  // drawing is never batched

DWORD WINAPI GetSysColor(int index) { return IsSysColorIndex(index) ? kSysColors[std::size_t(index)] : 0; }

HBRUSH WINAPI GetSysColorBrush(int index) {
  static std::array<HGDIOBJ, kSysColors.size()> brushes{};
  if (!IsSysColorIndex(index)) return nullptr;
  HGDIOBJ& brush = brushes[std::size_t(index)];
  if (LookupObject(brush) == nullptr) {
    brush = AddObject(Brush{kSysColors[std::size_t(index)], false});
    LookupObject(brush)->stock = true;  // system brushes are never deleted
  }
  return static_cast<HBRUSH>(brush);
}
