// The GDI object table: every pen, brush, font, bitmap and device context
// lives in one table and is named by a handle that carries a generation, so
// a stale handle never reaches a reused slot.
//
// GDI is called from the program's thread only (as every callback into the
// program runs there); the table takes no lock.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <variant>

#include "platform/win32/gdi/surface.h"

namespace platform::win32::gdi {

struct Pen {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct Brush {
  COLORREF color = 0;
  bool hollow = false;
};

struct Font {
  LOGFONTA logFont{};
  int fontId = -1;  // the rasteriser's sized font (platform/backends/fonts)
};

struct Bitmap {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;  // 1 (monochrome) or 32
  bool dibSection = false;
  bool bottomUp = false;  // DIB sections only: the bits start with the lowest row
  // Pixels are kept as 32-bit words whatever the depth, so every drawing
  // path is the same; a monochrome bitmap only ever holds 0 or 0xFFFFFF.
  std::unique_ptr<std::uint32_t[]> pixels;
  HDC selectedInto = nullptr;

  Surface View() const;
};

enum class DcKind { Memory, Window, MenuStrip, Screen };

struct DeviceContext {
  DcKind kind = DcKind::Memory;
  HWND window = nullptr;
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ bitmap = nullptr;  // memory DCs only
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  UINT textAlign = TA_LEFT | TA_TOP;
  int mapMode = MM_TEXT;
  POINT position{0, 0};
  bool windowPixelsChanged = false;  // drawn on since the window last heard of it
};

using ObjectBody = std::variant<std::monostate, Pen, Brush, Font, Bitmap, DeviceContext>;

struct GdiObject {
  std::uint32_t generation = 1;
  bool stock = false;
  int selections = 0;          // DCs that have this pen, brush or font selected
  bool deletePending = false;  // DeleteObject while selected: freed when deselected
  ObjectBody body;
};

// Adds an object and returns its handle.
HGDIOBJ AddObject(ObjectBody body);
// The live object behind a handle, or null.
GdiObject* LookupObject(HGDIOBJ handle);
// Frees the slot; the handle turns stale.
void RemoveObject(HGDIOBJ handle);

template <class T>
T* Lookup(HGDIOBJ handle) {
  GdiObject* object = LookupObject(handle);
  return object ? std::get_if<T>(&object->body) : nullptr;
}

// The stock objects, created on first use. `index` is a GetStockObject
// value; null for an index without an object.
HGDIOBJ StockObject(int index);
// The 1x1 monochrome bitmap every new memory DC starts with.
HGDIOBJ StockBitmap();

// A DC took or let go of a pen, brush or font; letting go of one whose
// deletion was deferred frees it.
void NoteSelection(HGDIOBJ handle);
void ReleaseSelection(HGDIOBJ handle);

// Number of live objects, stock objects included (leak checks in tests).
int LiveObjectCount();

}  // namespace platform::win32::gdi
