/*
 * Keeps every GDI object in one table and turns handles into pointers to its slots. AddObject
 * takes a freed slot or grows the table; LookupObject accepts a handle only while its generation
 * matches the slot's, and RemoveObject raises that generation so earlier handles stop working. The
 * stock set is built by the first lookup that needs it and is exempt from selection counting.
 * Other pens, brushes and fonts carry a count, and ReleaseSelection frees one whose deletion was
 * waiting for the last DC to let go.
 */
#include "platform/win32/gdi/gdi_objects.h"

#include <array>
#include <cstring>
#include <deque>
#include <vector>

namespace platform::win32::gdi {

namespace {

// Handle value: generation in the high 32 bits, slot index + 1 in the low
// ones, so no handle is null and a freed slot's old handles stop matching.
struct ObjectTable {
  std::deque<GdiObject> slots;  // a deque: growing never moves a live object
  std::vector<std::uint32_t> freeSlots;
  // Indexed directly by the GetStockObject value, DC_PEN being the highest; entries that
  // MakeStockObjects does not fill stay null.
  std::array<HGDIOBJ, DC_PEN + 1> stock{};
  HGDIOBJ stockBitmap = nullptr;
  bool stockMade = false;
};

ObjectTable& Table() {
  static ObjectTable table;
  return table;
}

HGDIOBJ MakeHandle(std::uint32_t index, std::uint32_t generation) {
  // Slot 4 in generation 2 becomes 0x0000000200000005. The shift needs a 64-bit uintptr_t.
  const std::uintptr_t value = (std::uintptr_t(generation) << 32) | (std::uintptr_t(index) + 1);
  return reinterpret_cast<HGDIOBJ>(value);
}

bool SplitHandle(HGDIOBJ handle, std::uint32_t& index, std::uint32_t& generation) {
  const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
  const std::uintptr_t low = value & 0xFFFFFFFFu;
  // Catches null, and keeps the subtraction below from wrapping round.
  if (low == 0) return false;
  index = std::uint32_t(low - 1);
  generation = std::uint32_t(value >> 32);
  return true;
}

LOGFONTA StockLogFont(LONG height, LONG weight, const char* face, BYTE pitchAndFamily) {
  LOGFONTA font{};
  font.lfHeight = height;
  font.lfWeight = weight;
  font.lfCharSet = ANSI_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = pitchAndFamily;
  std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  return font;
}

HGDIOBJ AddStock(ObjectBody body) {
  HGDIOBJ handle = AddObject(std::move(body));
  LookupObject(handle)->stock = true;
  return handle;
}

// The platform's stock set. The system font is the classic bold 16-pixel
// cell font; the GUI font is the 8-point dialog face.
void MakeStockObjects(ObjectTable& table) {
  // Set before the first object is added: AddStock calls LookupObject, which calls ReadyTable, and
  // that would start building the set again without end.
  table.stockMade = true;
  auto& s = table.stock;
  s[WHITE_BRUSH] = AddStock(Brush{RGB(255, 255, 255)});
  s[LTGRAY_BRUSH] = AddStock(Brush{RGB(192, 192, 192)});
  s[GRAY_BRUSH] = AddStock(Brush{RGB(128, 128, 128)});
  s[DKGRAY_BRUSH] = AddStock(Brush{RGB(64, 64, 64)});
  s[BLACK_BRUSH] = AddStock(Brush{RGB(0, 0, 0)});
  s[NULL_BRUSH] = AddStock(Brush{0, true});
  s[WHITE_PEN] = AddStock(Pen{PS_SOLID, 1, RGB(255, 255, 255)});
  s[BLACK_PEN] = AddStock(Pen{PS_SOLID, 1, RGB(0, 0, 0)});
  s[NULL_PEN] = AddStock(Pen{PS_NULL, 1, 0});
  s[OEM_FIXED_FONT] = AddStock(Font{StockLogFont(12, FW_NORMAL, "Courier New", FIXED_PITCH | FF_MODERN)});
  s[ANSI_FIXED_FONT] = AddStock(Font{StockLogFont(12, FW_NORMAL, "Courier New", FIXED_PITCH | FF_MODERN)});
  s[ANSI_VAR_FONT] = AddStock(Font{StockLogFont(12, FW_NORMAL, "MS Sans Serif", VARIABLE_PITCH | FF_SWISS)});
  s[SYSTEM_FONT] = AddStock(Font{StockLogFont(16, FW_BOLD, "System", VARIABLE_PITCH | FF_SWISS)});
  s[DEVICE_DEFAULT_FONT] = AddStock(Font{StockLogFont(16, FW_BOLD, "System", VARIABLE_PITCH | FF_SWISS)});
  s[SYSTEM_FIXED_FONT] = AddStock(Font{StockLogFont(15, FW_NORMAL, "Courier New", FIXED_PITCH | FF_MODERN)});
  // A negative height asks for the em height: 8 points at 96 dpi is 8 * 96 / 72 = 10.67, rounded
  // to 11.
  s[DEFAULT_GUI_FONT] = AddStock(Font{StockLogFont(-11, FW_NORMAL, "MS Shell Dlg", VARIABLE_PITCH | FF_SWISS)});
  s[DC_BRUSH] = AddStock(Brush{RGB(255, 255, 255)});
  s[DC_PEN] = AddStock(Pen{PS_SOLID, 1, RGB(0, 0, 0)});

  Bitmap one;
  one.width = one.height = 1;
  one.bitsPerPixel = 1;
  // make_unique zeroes the array, so the single pixel starts black.
  one.pixels = std::make_unique<std::uint32_t[]>(1);
  table.stockBitmap = AddStock(std::move(one));
}

ObjectTable& ReadyTable() {
  ObjectTable& table = Table();
  if (!table.stockMade) MakeStockObjects(table);
  return table;
}

}  // namespace

// Borrows the pixels, so a view must not outlive its bitmap. Strides count pixels, not bytes.
Surface Bitmap::View() const {
  Surface surface;
  if (!pixels) return surface;
  surface.width = width;
  surface.height = height;
  surface.monochrome = bitsPerPixel == 1;
  surface.row0 = pixels.get();
  surface.stride = width;
  if (bottomUp) {
    // Starts at the last stored row and steps backwards, so row 0 is the top one. For a 4x3
    // bitmap, row0 is pixels + 8 and the stride is -4, which puts row 2 at pixels + 0.
    surface.row0 = pixels.get() + std::ptrdiff_t(height - 1) * width;
    surface.stride = -width;
  }
  return surface;
}

HGDIOBJ AddObject(ObjectBody body) {
  ObjectTable& table = Table();
  std::uint32_t index;
  if (!table.freeSlots.empty()) {
    index = table.freeSlots.back();
    table.freeSlots.pop_back();
  } else {
    index = std::uint32_t(table.slots.size());
    table.slots.emplace_back();
  }
  GdiObject& slot = table.slots[index];
  // Saved across the reset below, which would put it back to 1 and could make old handles to this
  // slot match again.
  const std::uint32_t generation = slot.generation;
  slot = GdiObject{};
  slot.generation = generation;
  slot.body = std::move(body);
  return MakeHandle(index, generation);
}

GdiObject* LookupObject(HGDIOBJ handle) {
  std::uint32_t index, generation;
  if (!SplitHandle(handle, index, generation)) return nullptr;
  ObjectTable& table = ReadyTable();
  if (index >= table.slots.size()) return nullptr;
  GdiObject& slot = table.slots[index];
  if (slot.generation != generation || std::holds_alternative<std::monostate>(slot.body)) return nullptr;
  return &slot;
}

void RemoveObject(HGDIOBJ handle) {
  std::uint32_t index, generation;
  // A stale handle stops here, so removing an object twice cannot put its slot on the free list
  // twice.
  if (LookupObject(handle) == nullptr || !SplitHandle(handle, index, generation)) return;
  ObjectTable& table = Table();
  GdiObject& slot = table.slots[index];
  // Destroys the object held, including a bitmap's pixels; pointers obtained from Lookup are dead
  // from here on.
  slot.body = std::monostate{};
  ++slot.generation;
  // Generation 0 is skipped on wrap-around, so a small integer is never a live handle.
  // Class-background values such as (HBRUSH)(COLOR_WINDOW + 1) depend on that to stay distinct
  // from real brushes.
  if (slot.generation == 0) slot.generation = 1;
  table.freeSlots.push_back(index);
}

HGDIOBJ StockObject(int index) {
  ObjectTable& table = ReadyTable();
  if (index < 0 || index >= int(table.stock.size())) return nullptr;
  return table.stock[std::size_t(index)];
}

HGDIOBJ StockBitmap() { return ReadyTable().stockBitmap; }

void NoteSelection(HGDIOBJ handle) {
  GdiObject* object = LookupObject(handle);
  if (object != nullptr && !object->stock) ++object->selections;
}

void ReleaseSelection(HGDIOBJ handle) {
  GdiObject* object = LookupObject(handle);
  if (object == nullptr || object->stock) return;
  if (object->selections > 0) --object->selections;
  // Only an object already marked for deletion is freed here; otherwise a count of zero just means
  // that no DC holds it.
  if (object->selections == 0 && object->deletePending) RemoveObject(handle);
}

int LiveObjectCount() {
  // Builds the stock set first if needed, so the stock objects are in the count from the first
  // call. Device contexts count as well.
  const ObjectTable& table = ReadyTable();
  return int(table.slots.size() - table.freeSlots.size());
}

}  // namespace platform::win32::gdi
