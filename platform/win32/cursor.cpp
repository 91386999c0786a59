// Cursors and icons: the system arrow and application icon, icons from the
// program's resources, the current cursor and the pointer.
#include <map>
#include <memory>

#include "platform/backends/host.h"
#include "platform/win32/cursor_data.h"
#include "platform/win32/handle_table.h"
#include "platform/win32/resource_types.h"
#include "platform/win32/window_metrics.h"

namespace platform::win32 {
namespace {

// Creates cursor and icon images, hands them out as handles and keeps the host's pointer in step
// with what the program asked for. Cursors and icons live in the same handle table, so one lookup
// serves both and DestroyIcon can forward to DestroyCursor. The system arrow and application icon
// are built on first request, and resource icons are cached per resource. SetCursor and ShowCursor
// change the shared CursorState and then call ApplyCursor, which contacts the host only when
// something differs. Pointer position and clipping go to the host directly.
constexpr int kSystemArrowId = 32512;    // IDC_ARROW
constexpr int kApplicationIconId = 32512;  // IDI_APPLICATION

// The arrow: '#' black, '.' white, ' ' transparent (screen shows through).
constexpr const char* kArrowShape[] = {
    "#           ", "##          ", "#.#         ", "#..#        ", "#...#       ", "#....#      ",
    "#.....#     ", "#......#    ", "#.......#   ", "#........#  ", "#.........# ", "#......#####",
    "#...#..#    ", "#..##..#    ", "#.# #..#    ", "##   #..#   ", "#    #..#   ", "      #..#  ",
    "      #..#  ", "       ##   ",
};

struct CursorObject {
  CursorData data;
  bool shared = true;  // system and resource images are never destroyed
  host::CursorImage hostImage;  // what the host shows for it
  bool systemArrow = false;
};

// current and showCount hold what the program asked for; the applied fields hold what the host was
// last told. ApplyCursor compares the two groups to skip needless host calls.
struct CursorState {
  HandleTable<CursorObject> objects{0x40010};
  HCURSOR arrow = nullptr;
  HICON applicationIcon = nullptr;
  std::map<const res::IconResource*, HICON> resourceIcons;
  HCURSOR current = nullptr;
  int showCount = 0;
  bool applied = false;
  HCURSOR appliedCursor = nullptr;
  bool appliedVisible = true;
  RECT clip{};
  bool clipped = false;
};

CursorState& State() {
  static CursorState state;
  return state;
}

// Finds the byte by row and column, then the bit from the left. For x = 10, y = 2 and 4 bytes per
// row that is byte 2 * 4 + 1 = 9 and bit 0x80 >> 2 = 0x20. The bit is only ever set, so the mask
// must start out zeroed.
void SetMaskBit(std::vector<std::uint8_t>& mask, int rowBytes, int x, int y) {
  mask[static_cast<std::size_t>(y * rowBytes + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
}

HCURSOR AddCursor(std::unique_ptr<CursorObject> object) {
  return MakeHandle<HCURSOR>(State().objects.Add(std::move(object)));
}

// Builds the arrow once in two forms: AND and XOR masks in data, and 32-bit pixels in hostImage.
// The hot spot keeps its default of 0, 0, which is the tip of the shape.
HCURSOR SystemArrow() {
  CursorState& s = State();
  if (s.arrow != nullptr) return s.arrow;
  auto object = std::make_unique<CursorObject>();
  CursorData& d = object->data;
  d.width = d.height = kSystemIconSize;
  d.monochrome = true;
  const int rowBytes = 4;  // 32 bits, already WORD-aligned
  d.andMask.assign(static_cast<std::size_t>(rowBytes * d.height), 0);
  d.xorMask.assign(static_cast<std::size_t>(rowBytes * d.height), 0);
  object->hostImage.width = d.width;
  object->hostImage.height = d.height;
  object->hostImage.pixels.assign(static_cast<std::size_t>(d.width * d.height), 0);
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      // The shape covers 20 rows of 12 columns in the top left corner; this test keeps the index
      // inside the strings and leaves the remaining area transparent.
      const bool inShape = y < static_cast<int>(std::size(kArrowShape)) && x < 12;
      const char c = inShape ? kArrowShape[y][x] : ' ';
      std::uint32_t& px = object->hostImage.pixels[static_cast<std::size_t>(y * d.width + x)];
      if (c == ' ') {
        SetMaskBit(d.andMask, rowBytes, x, y);  // transparent: AND 1, XOR 0
      } else if (c == '.') {
        SetMaskBit(d.xorMask, rowBytes, x, y);  // white: AND 0, XOR 1
        px = 0xFFFFFFFFu;
      } else {
        px = 0xFF000000u;  // black: AND 0, XOR 0
      }
    }
  }
  // Makes ApplyCursor pass a null image for the arrow instead of these pixels.
  object->systemArrow = true;
  s.arrow = AddCursor(std::move(object));
  return s.arrow;
}

// Fills only the colour pixels; masks and hostImage stay empty, so ApplyCursor passes a null image
// if such an icon is set as the cursor. The hot spot is the centre: 32 by 32 gives 16, 16.
std::unique_ptr<CursorObject> ColourIcon(int width, int height, std::vector<std::uint32_t> pixels) {
  auto object = std::make_unique<CursorObject>();
  object->data.isIcon = true;
  object->data.width = width;
  object->data.height = height;
  object->data.hotX = width / 2;
  object->data.hotY = height / 2;
  object->data.color = std::move(pixels);
  return object;
}

// A small window: blue title bar, white body, dark frame.
HICON ApplicationIcon() {
  CursorState& s = State();
  if (s.applicationIcon != nullptr) return s.applicationIcon;
  const int n = kSystemIconSize;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(n * n), 0);
  for (int y = 3; y < n - 3; ++y) {
    for (int x = 2; x < n - 2; ++x) {
      // With n = 32 the loops cover rows 3 to 28 and columns 2 to 29, and the frame is the
      // outermost ring of that area. The frame colour is chosen first, so the title bar fills rows
      // 4 to 9 inside it.
      const bool frame = y == 3 || y == n - 4 || x == 2 || x == n - 3;
      const bool title = y < 10;
      pixels[static_cast<std::size_t>(y * n + x)] = frame ? 0xFF203040u : title ? 0xFF2F6FD0u : 0xFFFFFFFFu;
    }
  }
  s.applicationIcon = AddCursor(ColourIcon(n, n, std::move(pixels)));
  return s.applicationIcon;
}

CursorObject* FindCursor(HCURSOR cursor) { return State().objects.Find(HandleValue(cursor)); }

void ApplyCursor() {
  CursorState& s = State();
  // Both conditions must hold. After two ShowCursor(FALSE) calls the count is -2, and a single
  // ShowCursor(TRUE) brings it to -1, which still hides the cursor.
  const bool visible = s.current != nullptr && s.showCount >= 0;
  if (s.applied && s.appliedCursor == s.current && s.appliedVisible == visible) return;
  host::Host& host = host::CurrentHost();
  // A hidden cursor's image is not sent. Becoming visible later differs from appliedVisible, so
  // the image is sent then.
  if (visible) {
    const CursorObject* object = FindCursor(s.current);
    host.SetCursorImage(object == nullptr || object->systemArrow || object->hostImage.pixels.empty()
                            ? nullptr
                            : &object->hostImage);
  }
  host.SetCursorVisible(visible);
  s.applied = true;
  s.appliedCursor = s.current;
  s.appliedVisible = visible;
}

}  // namespace

// The pointer leads into the object owned by the handle table and must not be kept beyond the
// object's removal.
const CursorData* LookupCursorData(HCURSOR cursor) {
  const CursorObject* object = FindCursor(cursor);
  return object ? &object->data : nullptr;
}

}  // namespace platform::win32

using namespace platform::win32;

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  // IS_INTRESOURCE comes before LOWORD because name may be a real string pointer, whose low word
  // could equal the id by chance.
  if (instance == nullptr && IS_INTRESOURCE(name) && LOWORD(name) == kSystemArrowId) return SystemArrow();
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (name == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The program's own resources are searched first, whatever the instance, so an icon there under
  // the same id wins over the system one.
  if (const res::IconResource* resource = res::FindIcon(name)) {
    auto& cache = State().resourceIcons;
    // Loading the same resource again returns the same handle, as long as that handle still
    // resolves; otherwise a new object replaces the cache entry.
    if (auto it = cache.find(resource); it != cache.end() && FindCursor(it->second) != nullptr) return it->second;
    HICON icon = AddCursor(ColourIcon(resource->width, resource->height, resource->pixels));
    cache[resource] = icon;
    return icon;
  }
  if (instance == nullptr && IS_INTRESOURCE(name) && LOWORD(name) == kApplicationIconId) return ApplicationIcon();
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

BOOL WINAPI DestroyCursor(HCURSOR cursor) {
  CursorObject* object = FindCursor(cursor);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  if (!object->shared) State().objects.Remove(HandleValue(cursor));
  return TRUE;  // shared images stay, as on the platform
}

BOOL WINAPI DestroyIcon(HICON icon) { return DestroyCursor(icon); }

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  CursorState& s = State();
  // An unknown handle leaves the current cursor untouched. Null is accepted and hides the pointer
  // through ApplyCursor.
  if (cursor != nullptr && FindCursor(cursor) == nullptr) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return nullptr;
  }
  HCURSOR previous = s.current;
  s.current = cursor;
  ApplyCursor();
  return previous;
}

HCURSOR WINAPI GetCursor(void) { return State().current; }

int WINAPI ShowCursor(BOOL show) {
  CursorState& s = State();
  s.showCount += show ? 1 : -1;
  ApplyCursor();
  return s.showCount;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (point == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int x = 0;
  int y = 0;
  platform::host::CurrentHost().GetCursorPos(x, y);
  *point = POINT{x, y};
  return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  platform::host::CurrentHost().SetCursorPos(x, y);
  return TRUE;
}

BOOL WINAPI ClipCursor(const RECT* rect) {
  CursorState& s = State();
  if (rect == nullptr) {
    s.clipped = false;
    platform::host::CurrentHost().ClipCursor(nullptr);
    return TRUE;
  }
  s.clipped = true;
  s.clip = *rect;
  // The host takes a position and a size, not two corners: a RECT of 100, 50, 740, 530 becomes
  // 100, 50, 640, 480.
  platform::host::Rect bounds{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
  platform::host::CurrentHost().ClipCursor(&bounds);
  return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT rect) {
  if (rect == nullptr) return FALSE;
  CursorState& s = State();
  if (s.clipped) {
    *rect = s.clip;
  } else {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return TRUE;
}
