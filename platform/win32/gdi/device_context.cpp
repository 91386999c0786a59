// Memory DCs, object selection, DC attributes and device capabilities.
#include "platform/win32/gdi/device_context.h"

#include "platform/win32/gdi/screen_metrics.h"
#include "platform/win32/pixel_target.h"

namespace platform::win32::gdi {

namespace {

// The screen every DC is compatible with: 96 dpi, 32 bits.
constexpr int kDotsPerInch = 96;
constexpr int kBitsPerPixel = 32;

// Works in tenths of a millimetre (254 to the inch) and adds half the divisor, so the integer
// division rounds to nearest: 1080 pixels give (274320 + 480) / 960 = 286, where the exact size is
// 285.75.
int MillimetresFromPixels(int pixels) { return (pixels * 254 + kDotsPerInch * 5) / (kDotsPerInch * 10); }

}  // namespace

DeviceContext* LookupDc(HDC dc) { return Lookup<DeviceContext>(dc); }

HDC NewDc(DcKind kind, HWND window) {
  DeviceContext state;
  state.kind = kind;
  state.window = window;
  state.pen = StockObject(BLACK_PEN);
  state.brush = StockObject(WHITE_BRUSH);
  state.font = StockObject(SYSTEM_FONT);
  HDC dc = static_cast<HDC>(AddObject(std::move(state)));
  // The state has been moved into the table by now, so the bitmap must be set through the handle.
  // `selectedInto` stays null because one field could not name every DC sharing this bitmap.
  if (kind == DcKind::Memory) LookupDc(dc)->bitmap = StockBitmap();  // shared by every new memory DC
  return dc;
}

void DestroyDc(HDC dc) {
  DeviceContext* state = LookupDc(dc);
  if (state == nullptr) return;
  // A copy, because RemoveObject frees the slot `state` points into while the handles are still
  // needed for the releases after it.
  const DeviceContext held = *state;
  if (held.windowPixelsChanged) {
    // The menu strip is the window's own part; window DCs are the program's drawing.
    if (held.kind == DcKind::MenuStrip) {
      WindowOwnPartsChanged(held.window, false);
    } else {
      WindowPixelsChanged(held.window, held.kind == DcKind::Window);
    }
  }
  // The stock bitmap never records an owner, so it fails this test and is left alone. For an
  // ordinary bitmap, clearing the owner lets it be selected elsewhere or deleted.
  if (Bitmap* bitmap = Lookup<Bitmap>(held.bitmap); bitmap != nullptr && bitmap->selectedInto == dc) {
    bitmap->selectedInto = nullptr;
  }
  RemoveObject(dc);
  ReleaseSelection(held.pen);
  ReleaseSelection(held.brush);
  ReleaseSelection(held.font);
}

// Fills `target` for one drawing call; use it only when this returns true. `target.dc` points at
// the DC's own state, so the DC must stay alive until EndDraw.
bool BeginDraw(HDC dc, DrawTarget& target) {
  DeviceContext* state = LookupDc(dc);
  if (state == nullptr) return false;
  target = DrawTarget{};
  target.dc = state;
  if (state->kind == DcKind::Memory) {
    // Without a bitmap the surface stays empty and the call still succeeds, as it does for a
    // screen DC. Callers therefore get a target whose `surface.Valid()` is false, not an error.
    if (const Bitmap* bitmap = Lookup<Bitmap>(state->bitmap)) target.surface = bitmap->View();
  } else if (state->kind == DcKind::Window || state->kind == DcKind::MenuStrip) {
    PixelTarget pixels;
    const bool live = state->kind == DcKind::Window ? AcquireClientPixels(state->window, pixels)
                                                    : AcquireMenuStripPixels(state->window, pixels);
    if (!live) return false;  // the window is gone
    target.surface = Surface{pixels.pixels, pixels.width, pixels.height, pixels.stride, false, 0xFF};
    // Set only for window and menu strip DCs; EndDraw uses it to tell whether a window has to be
    // notified.
    target.window = state->window;
  }
  target.clip = SurfaceBounds(target.surface);
  return true;
}

void EndDraw(const DrawTarget& target) {
  // Only raises the flag; DestroyDc reads it and makes the single notification.
  if (target.window != nullptr) target.dc->windowPixelsChanged = true;
}

}  // namespace platform::win32::gdi

using namespace platform::win32::gdi;

HDC WINAPI CreateCompatibleDC(HDC dc) {
  // Null is accepted and means the screen. A live `dc` is only checked, since every memory DC
  // starts out the same.
  if (dc != nullptr && LookupDc(dc) == nullptr) return nullptr;
  return NewDc(DcKind::Memory, nullptr);
}

BOOL WINAPI DeleteDC(HDC dc) {
  DeviceContext* state = LookupDc(dc);
  if (state == nullptr) return FALSE;
  DestroyDc(dc);
  return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* state = LookupDc(dc);
  GdiObject* selected = LookupObject(object);
  if (state == nullptr || selected == nullptr) return nullptr;
  if (Bitmap* bitmap = std::get_if<Bitmap>(&selected->body)) {
    if (state->kind != DcKind::Memory) return nullptr;
    // Must come before the owner test below, which would refuse a bitmap already selected into
    // this same DC.
    if (object == state->bitmap) return object;
    // A bitmap lives in one DC at a time; the shared stock bitmap is the exception.
    if (bitmap->selectedInto != nullptr) return nullptr;
    HGDIOBJ previous = state->bitmap;
    if (Bitmap* old = Lookup<Bitmap>(previous)) old->selectedInto = nullptr;
    // Marking the stock bitmap would tie it to one DC and make every other DC's attempt to select
    // it back fail.
    if (!selected->stock) bitmap->selectedInto = dc;
    state->bitmap = object;
    return previous;
  }
  HGDIOBJ* slot = nullptr;
  if (std::holds_alternative<Pen>(selected->body)) slot = &state->pen;
  else if (std::holds_alternative<Brush>(selected->body)) slot = &state->brush;
  else if (std::holds_alternative<Font>(selected->body)) slot = &state->font;
  // A device context is a live object too, but it has no slot to be selected into.
  if (slot == nullptr) return nullptr;
  HGDIOBJ previous = *slot;
  if (previous == object) return previous;
  NoteSelection(object);
  *slot = object;
  // Comes after the slot is overwritten, because this frees `previous` if DeleteObject was called
  // on it while it was selected. The returned handle is then already stale.
  ReleaseSelection(previous);
  return previous;
}

HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type) {
  const DeviceContext* state = LookupDc(dc);
  if (state == nullptr) return nullptr;
  switch (type) {
    case OBJ_PEN: return state->pen;
    case OBJ_BRUSH: return state->brush;
    case OBJ_FONT: return state->font;
    case OBJ_BITMAP: return state->bitmap;
    default: return nullptr;
  }
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
  DeviceContext* state = LookupDc(dc);
  if (state == nullptr) return CLR_INVALID;
  const COLORREF previous = state->textColor;
  // Dropping the top byte means a stored colour can never equal CLR_INVALID (0xFFFFFFFF), which
  // callers read as failure.
  state->textColor = color & 0x00FFFFFF;
  return previous;
}

COLORREF WINAPI GetTextColor(HDC dc) {
  const DeviceContext* state = LookupDc(dc);
  return state ? state->textColor : CLR_INVALID;
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF color) {
  DeviceContext* state = LookupDc(dc);
  if (state == nullptr) return CLR_INVALID;
  const COLORREF previous = state->bkColor;
  state->bkColor = color & 0x00FFFFFF;
  return previous;
}

COLORREF WINAPI GetBkColor(HDC dc) {
  const DeviceContext* state = LookupDc(dc);
  return state ? state->bkColor : CLR_INVALID;
}

int WINAPI SetBkMode(HDC dc, int mode) {
  DeviceContext* state = LookupDc(dc);
  // Zero is free to signal failure because TRANSPARENT is 1 and OPAQUE is 2.
  if (state == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  const int previous = state->bkMode;
  state->bkMode = mode;
  return previous;
}

int WINAPI GetBkMode(HDC dc) {
  const DeviceContext* state = LookupDc(dc);
  return state ? state->bkMode : 0;
}

UINT WINAPI SetTextAlign(HDC dc, UINT align) {
  DeviceContext* state = LookupDc(dc);
  if (state == nullptr) return GDI_ERROR;
  const UINT previous = state->textAlign;
  // Stored unchecked, so code that reads the alignment has to cope with any combination of flags.
  state->textAlign = align;
  return previous;
}

UINT WINAPI GetTextAlign(HDC dc) {
  const DeviceContext* state = LookupDc(dc);
  return state ? state->textAlign : GDI_ERROR;
}

// Only MM_TEXT is offered: one logical unit is one pixel, y down. Other
// modes are refused rather than silently drawn as MM_TEXT.
int WINAPI SetMapMode(HDC dc, int mode) {
  DeviceContext* state = LookupDc(dc);
  if (state == nullptr || mode != MM_TEXT) return 0;
  const int previous = state->mapMode;
  state->mapMode = mode;
  return previous;
}

int WINAPI GetMapMode(HDC dc) {
  const DeviceContext* state = LookupDc(dc);
  return state ? state->mapMode : 0;
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
  // The DC is only validated; a memory DC gets the same answers as a window DC, whatever the depth
  // of its bitmap.
  if (LookupDc(dc) == nullptr) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return kDotsPerInch;
    case BITSPIXEL: return kBitsPerPixel;
    case PLANES: return 1;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // The platform's value for devices with more than 8 bits per pixel, which have no colour table
    // to count.
    case NUMCOLORS: return -1;
    case SIZEPALETTE: return 0;
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal of the 36 by 36 pixel aspect above: the square root of 2592 is about 50.9.
    case ASPECTXY: return 51;
    case HORZRES:
    case DESKTOPHORZRES: return PrimaryScreenMode().width;
    case VERTRES:
    case DESKTOPVERTRES: return PrimaryScreenMode().height;
    // Derived from the fixed 96 dpi, not the monitor's physical size, so it agrees with
    // LOGPIXELSX: 1920 pixels report 508 mm.
    case HORZSIZE: return MillimetresFromPixels(PrimaryScreenMode().width);
    case VERTSIZE: return MillimetresFromPixels(PrimaryScreenMode().height);
    case VREFRESH: return PrimaryScreenMode().refreshRate;
    default: return 0;
  }
}
