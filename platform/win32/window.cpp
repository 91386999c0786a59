// Windows: the table of window objects, creation and destruction, window
// longs, text and relations.
#include <algorithm>
#include <cstring>

#include "platform/win32/cursor_data.h"
#include "platform/win32/handle_table.h"
#include "platform/win32/menu.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_hooks.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_metrics.h"

namespace platform::win32 {
namespace {

// Registers each window under a handle in one process-wide table and creates, destroys and queries
// windows through it. Top-level windows are also listed here and get a host window with a pixel
// buffer, while children hang in their parent's `children` list. CreateWindowExA registers the
// object first, then sets up the host side and sends the creation messages; DestroyWindow deals
// with owned windows, visibility and activation before DestroyTree takes the window apart. A
// message can run a procedure that destroys windows, so code that goes on after one looks its
// handle up again instead of trusting an old pointer.
struct WindowTable {
  HandleTable<Window> windows{0x10010};
  std::vector<HWND> topLevel;  // creation order
};

// Built on first use, so code that runs during static initialisation can already reach the table.
WindowTable& Table() {
  static WindowTable table;
  return table;
}

host::Host& Host() { return host::CurrentHost(); }

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, and either one alone counts as a frame here.
// DesktopKindOf compares with the whole mask where it needs a full caption.
bool HasFrame(DWORD style) { return (style & WS_CAPTION) != 0 || (style & WS_THICKFRAME) != 0; }

// What the desktop makes of a top-level window: an owned window with a
// caption but no minimise or maximise box and no sizing border is a modal
// dialog (a dialog box, a message box); a frameless one that never takes
// the activation is a popup (a menu, a dropped list).
host::WindowKind DesktopKindOf(DWORD style, DWORD exStyle, bool owned) {
  if (!HasFrame(style) && (exStyle & WS_EX_NOACTIVATE)) return host::WindowKind::Popup;
  const bool modalFrame = (style & WS_CAPTION) == WS_CAPTION &&
                          !(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  // An owned WS_POPUP | WS_CAPTION | WS_SYSMENU window becomes a ModalDialog. Add WS_THICKFRAME,
  // or take the owner away, and it is Normal.
  return owned && modalFrame ? host::WindowKind::ModalDialog : host::WindowKind::Normal;
}

// Top-level windows without a position are centred on the first display.
RECT DefaultTopLevelRect(int x, int y, int width, int height) {
  // The size is settled before the position because centring needs it. Only `width` is tested:
  // with CW_USEDEFAULT there, the caller's height is ignored, and likewise `y` when `x` has that
  // value.
  if (width == CW_USEDEFAULT) {
    width = kDefaultWindowWidth;
    height = kDefaultWindowHeight;
  }
  if (x == CW_USEDEFAULT) {
    host::Rect display{0, 0, 1024, 768};
    if (Host().DisplayCount() > 0) display = Host().Display(0).bounds;
    // A 400x300 window on a 1024x768 display at the origin lands at (312, 234). The floor of 0
    // keeps a window larger than the display from starting left of it or above it.
    x = display.x + std::max(0, (display.width - width) / 2);
    y = display.y + std::max(0, (display.height - height) / 2);
  }
  return RECT{x, y, x + width, y + height};
}

// The platform's defaults, then the procedure's wishes, then the limits.
// Returns the tracking minimum.
POINT ApplyMinMax(HWND window, RECT& rect) {
  MINMAXINFO info{};
  host::Rect display{0, 0, 1024, 768};
  if (Host().DisplayCount() > 0) display = Host().Display(0).bounds;
  info.ptMaxSize = {display.width, display.height};
  info.ptMaxPosition = {display.x, display.y};
  info.ptMinTrackSize = {kMinTrackWidth, kMinTrackHeight};
  info.ptMaxTrackSize = {display.width + 2 * 8, display.height + 2 * 8};
  SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // std::clamp requires its lower bound not to exceed the upper, and the procedure may have
  // written any numbers, so the maximum is first raised to the minimum. With a minimum of 200 and
  // a maximum of 100, a width of 500 becomes 200. The top-left corner stays put; only the size
  // changes.
  LONG width = std::clamp(rect.right - rect.left, info.ptMinTrackSize.x, std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
  LONG height = std::clamp(rect.bottom - rect.top, info.ptMinTrackSize.y, std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  return info.ptMinTrackSize;
}

void RemoveWindowObject(HWND window) {
  // The object leaves the table first, so its handle no longer resolves while the host window goes
  // down. The local unique_ptr keeps the fields readable until the function returns.
  std::unique_ptr<Window> object = Table().windows.Remove(HandleValue(window));
  if (!object) return;
  auto& top = Table().topLevel;
  top.erase(std::remove(top.begin(), top.end(), window), top.end());
  if (Window* parent = FindWindowObject(object->parent)) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  }
  if (object->hostWindow != host::kNoWindow) Host().DestroyWindow(object->hostWindow);
}

// WM_DESTROY goes down the tree before WM_NCDESTROY comes back up, as on the
// platform; every step re-finds the window because procedures may act.
void DestroyTree(HWND window) {
  Window* w = FindWindowObject(window);
  if (w == nullptr) return;
  // Marks the window for two readers: DestroyWindow returns at once when called on it again, and a
  // parent's search below skips it.
  w->destroying = true;
  SendMessageA(window, WM_DESTROY, 0, 0);
  // The search starts afresh on each round, because a destroyed child erases itself from
  // `children`, which invalidates iterators, and its procedure may have removed siblings too.
  for (;;) {
    w = FindWindowObject(window);
    if (w == nullptr) return;
    auto child = std::find_if(w->children.begin(), w->children.end(), [](HWND c) {
      const Window* cw = FindWindowObject(c);
      // A child already being destroyed further up the call stack stays in the list until that
      // call finishes. Without this test the loop would keep picking it and never end.
      return cw != nullptr && !cw->destroying;
    });
    if (child == w->children.end()) break;
    DestroyTree(*child);
  }
  // Sent while the handle still resolves, so the procedure can reach its window longs one last
  // time. The object itself is removed only after activation, queue and menu have let go of it.
  SendMessageA(window, WM_NCDESTROY, 0, 0);
  ForgetWindowInActivation(window);
  ForgetWindowInQueue(window);
  if ((w = FindWindowObject(window)) != nullptr && w->menu != nullptr) DetachMenu(w->menu, window);
  RemoveWindowObject(window);
}

bool ExtraField(std::vector<BYTE>& extra, int index, std::size_t size, LONG_PTR& value, const LONG_PTR* write) {
  // Negative indices are rejected before the cast to an unsigned type. With 8 extra bytes, a
  // 4-byte access at index 4 fits, while an 8-byte access there fails since 4 + 8 > 8.
  if (index < 0 || static_cast<std::size_t>(index) + size > extra.size()) return false;
  if (size == sizeof(LONG)) {
    LONG old = 0;
    // The old value is read before the new one is written, because the setters return the previous
    // value. memcpy is used since a byte index need not be aligned.
    std::memcpy(&old, extra.data() + index, sizeof old);
    value = old;
    if (write) {
      LONG next = static_cast<LONG>(*write);
      std::memcpy(extra.data() + index, &next, sizeof next);
    }
  } else {
    std::memcpy(&value, extra.data() + index, sizeof value);
    if (write) std::memcpy(extra.data() + index, write, sizeof *write);
  }
  return true;
}

void ChangeStyle(HWND window, DWORD newStyle) {
  Window* w = FindWindowObject(window);
  DWORD oldStyle = w->style;
  // Visibility and enabling have their own calls with their own messages.
  DWORD kept = newStyle & ~(WS_VISIBLE | WS_DISABLED);
  // The visible and disabled bits keep their old state here, so EnableWindow and ShowWindow below
  // still find the window as it was and make the change themselves. `w` is not used after those
  // calls, which may run procedures.
  w->style = (oldStyle & (WS_VISIBLE | WS_DISABLED)) | kept;
  if (w->hostWindow != host::kNoWindow && HasFrame(oldStyle) != HasFrame(w->style))
    Host().SetWindowDecorated(w->hostWindow, HasFrame(w->style));
  if ((oldStyle ^ newStyle) & WS_DISABLED) EnableWindow(window, (newStyle & WS_DISABLED) == 0);
  if ((oldStyle ^ newStyle) & WS_VISIBLE) ShowWindow(window, (newStyle & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
}

// Every window long, pointer-sized; `size` is 4 for GetWindowLongA's
// extra-byte reads. Returns false for an unknown index.
bool WindowField(HWND window, int index, std::size_t size, LONG_PTR& value, const LONG_PTR* write) {
  // Not checked for null: AccessWindowLong has already verified the handle.
  Window* w = FindWindowObject(window);
  switch (index) {
    case GWL_STYLE:
      // The cast to LONG makes the value sign-extend, so a style with WS_POPUP (0x80000000) reads
      // as negative through GetWindowLongPtrA as well.
      value = static_cast<LONG>(w->style);
      if (write) ChangeStyle(window, static_cast<DWORD>(*write));
      return true;
    case GWL_EXSTYLE:
      value = static_cast<LONG>(w->exStyle);
      if (write) w->exStyle = static_cast<DWORD>(*write);
      return true;
    case GWLP_WNDPROC:
      // The previous procedure is handed back, which lets a subclassing procedure pass messages on
      // to it.
      value = reinterpret_cast<LONG_PTR>(w->proc);
      if (write) w->proc = reinterpret_cast<WNDPROC>(*write);
      return true;
    case GWLP_HINSTANCE:
      value = reinterpret_cast<LONG_PTR>(w->instance);
      if (write) w->instance = reinterpret_cast<HINSTANCE>(*write);
      return true;
    case GWLP_HWNDPARENT:
      value = reinterpret_cast<LONG_PTR>(w->IsChild() ? w->parent : w->owner);
      // For a child the write is ignored, yet the call still succeeds and returns the parent. For
      // a top-level window only the recorded owner changes; the host is not told.
      if (write && !w->IsChild()) w->owner = reinterpret_cast<HWND>(*write);
      return true;
    case GWLP_ID:
      value = w->id;
      if (write) w->id = *write;
      return true;
    case GWLP_USERDATA:
      value = w->userData;
      if (write) w->userData = *write;
      return true;
    default:
      return ExtraField(w->extra, index, size, value, write);
  }
}

// A result of 0 can be a stored zero or a failure. The last error is not cleared on success, so a
// caller who must tell them apart sets it to 0 beforehand.
LONG_PTR AccessWindowLong(HWND window, int index, std::size_t size, const LONG_PTR* write) {
  if (FindWindowOrFail(window) == nullptr) return 0;
  LONG_PTR value = 0;
  if (!WindowField(window, index, size, value, write)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return value;
}

}  // namespace

// The table owns the object, and the pointer goes stale once the window is destroyed, so keep the
// handle across messages. Unlike FindWindowOrFail, this leaves the last error alone.
Window* FindWindowObject(HWND window) { return Table().windows.Find(HandleValue(window)); }

Window* FindWindowOrFail(HWND window) {
  Window* w = FindWindowObject(window);
  if (w == nullptr) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

HWND WindowForHost(host::WindowId hostWindow) {
  // Without this test, a top-level window that has no host window could match.
  if (hostWindow == host::kNoWindow) return nullptr;
  for (HWND window : Table().topLevel) {
    const Window* w = FindWindowObject(window);
    if (w != nullptr && w->hostWindow == hostWindow) return window;
  }
  return nullptr;
}

// Climbs parents, not owners: a top-level window is its own root. The result is null when the
// handle, or a parent on the way up, no longer resolves.
HWND RootWindow(HWND window) {
  const Window* w = FindWindowObject(window);
  while (w != nullptr && w->IsChild()) {
    window = w->parent;
    w = FindWindowObject(window);
  }
  return w ? window : nullptr;
}

// Returns a copy, so a caller can destroy windows while it iterates, as DestroyWindow does.
std::vector<HWND> TopLevelWindows() { return Table().topLevel; }

}  // namespace platform::win32

using namespace platform::win32;
namespace host = platform::host;

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // The shared pointer keeps the class alive for the whole call, even if a procedure unregisters
  // it during one of the messages below.
  std::shared_ptr<WindowClass> cls = FindClassShared(className);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  const bool child = (style & WS_CHILD) != 0;
  if (parent != nullptr && FindWindowObject(parent) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (child && parent == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);  // a child needs its parent
    return nullptr;
  }
  // Checked for top-level windows only, since for a child this parameter carries the control's id.
  if (!child && menu != nullptr && LookupMenu(menu) == nullptr) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  // CW_USEDEFAULT is itself negative and must be let through first. Otherwise one negative
  // dimension empties both: -1 by 50 becomes 0 by 0.
  if (width != CW_USEDEFAULT && (width < 0 || height < 0)) width = height = 0;

  auto object = std::make_unique<Window>();
  Window& w = *object;
  w.windowClass = cls;
  w.proc = cls->proc;
  w.title = windowName ? windowName : "";
  w.style = style & ~WS_VISIBLE;  // shown below, with its messages
  w.exStyle = exStyle;
  w.instance = instance;
  w.extra.assign(static_cast<std::size_t>(cls->wndExtra), 0);
  if (child) {
    w.parent = parent;
    w.id = reinterpret_cast<LONG_PTR>(menu);
    int cx = width == CW_USEDEFAULT ? 0 : width;
    int cy = width == CW_USEDEFAULT ? 0 : height;
    int px = x == CW_USEDEFAULT ? 0 : x;
    int py = x == CW_USEDEFAULT ? 0 : y;
    w.rect = RECT{px, py, px + cx, py + cy};
  } else {
    // Ownership is between top-level windows, so a child passed as parent stands for its root.
    w.owner = parent ? RootWindow(parent) : nullptr;
    w.rect = DefaultTopLevelRect(x, y, width, height);
  }
  HWND window = MakeHandle<HWND>(Table().windows.Add(std::move(object)));
  Window* pw = FindWindowObject(window);
  pw->handle = window;
  if (child) {
    FindWindowObject(parent)->children.push_back(window);
  } else {
    Table().topLevel.push_back(window);
    // Frameless popups such as menus skip the limits and keep the exact size they asked for.
    const bool tracked = HasFrame(style) || (style & WS_POPUP) == 0;
    POINT minimum{0, 0};
    // WM_GETMINMAXINFO arrives here before WM_NCCREATE, so a procedure must cope with it before it
    // has set up any state.
    if (tracked) minimum = ApplyMinMax(window, FindWindowObject(window)->rect);
    if ((pw = FindWindowObject(window)) == nullptr) return nullptr;
    // A menu passed by the caller wins over the class's own.
    if (menu == nullptr && !cls->menuName.empty()) menu = LoadMenuA(instance, cls->menuName.c_str());
    if (menu != nullptr) {
      pw->menu = menu;
      AttachMenu(menu, window);
    }
    host::WindowDesc desc;
    desc.title = pw->title;
    desc.bounds = {pw->rect.left, pw->rect.top, pw->rect.right - pw->rect.left, pw->rect.bottom - pw->rect.top};
    desc.visible = false;
    desc.decorated = HasFrame(style);
    desc.resizable = (style & WS_THICKFRAME) != 0;
    if (const Window* ow = FindWindowObject(pw->owner)) desc.owner = ow->hostWindow;
    desc.kind = DesktopKindOf(style, exStyle, desc.owner != host::kNoWindow);
    pw->hostWindow = host::CurrentHost().CreateHostWindow(desc);
    if (tracked && desc.resizable) TellHostMinimumSize(window, minimum);
    if ((pw = FindWindowObject(window)) == nullptr) return nullptr;
    const CursorData* icon = LookupCursorData(cls->smallIcon ? cls->smallIcon : cls->icon);
    if (icon != nullptr && !icon->color.empty())
      host::CurrentHost().SetWindowIcon(pw->hostWindow, host::PixelView{icon->color.data(), icon->width, icon->height,
                                                                        icon->width});
    pw->pixelWidth = desc.bounds.width;
    pw->pixelHeight = desc.bounds.height;
    pw->pixels.assign(static_cast<std::size_t>(pw->pixelWidth) * pw->pixelHeight, 0xFFFFFFFFu);
  }

  // The structure lists height before width and y before x. The rectangle is the one left after
  // defaults and limits, while `style` is the caller's and may still hold WS_VISIBLE, which the
  // window itself does not have yet.
  CREATESTRUCTA create{param,
                       instance,
                       menu,
                       parent,
                       static_cast<int>(pw->rect.bottom - pw->rect.top),
                       static_cast<int>(pw->rect.right - pw->rect.left),
                       static_cast<int>(pw->rect.top),
                       static_cast<int>(pw->rect.left),
                       static_cast<LONG>(style),
                       windowName,
                       className,
                       exStyle};
  // A zero answer here, or -1 from WM_CREATE, cancels the creation. The window has not been shown
  // yet, so DestroyTree is called directly; the procedure still gets WM_DESTROY and WM_NCDESTROY.
  if (!SendMessageA(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
    DestroyTree(window);
    return nullptr;
  }
  if (FindWindowObject(window) == nullptr) return nullptr;
  if (SendMessageA(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyTree(window);
    return nullptr;
  }
  if ((pw = FindWindowObject(window)) == nullptr) return nullptr;
  // The first WM_SIZE / WM_MOVE, as the platform sends them after WM_CREATE.
  ApplyWindowPos(window, nullptr, pw->rect, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW, false, true);
  if ((pw = FindWindowObject(window)) == nullptr) return nullptr;
  if (pw->menu != nullptr) PaintMenuStrip(window);
  if (style & WS_VISIBLE) {
    int show = (style & WS_MAXIMIZE) ? SW_MAXIMIZE : (style & WS_MINIMIZE) ? SW_MINIMIZE : SW_SHOW;
    // Children and WS_EX_NOACTIVATE windows appear without taking the activation. Only a plain
    // show is replaced; maximising and minimising stay as they are.
    if (child || (exStyle & WS_EX_NOACTIVATE)) show = show == SW_SHOW ? SW_SHOWNA : show;
    ShowWindow(window, show);
  }
  return FindWindowObject(window) ? window : nullptr;
}

BOOL WINAPI DestroyWindow(HWND window) {
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  if (w->destroying) return TRUE;  // called again from its own WM_DESTROY
  // Set before the owned windows go, so one of their procedures that calls DestroyWindow on this
  // owner returns at once.
  w->destroying = true;
  // Owned windows (dialogs) go first.
  for (HWND other : TopLevelWindows()) {
    const Window* ow = FindWindowObject(other);
    if (ow != nullptr && ow->owner == window && !ow->destroying) DestroyWindow(other);
  }
  if ((w = FindWindowObject(window)) == nullptr) return TRUE;
  if (w->IsVisible()) {
    // The bit is cleared directly instead of through ShowWindow, and the host window is hidden
    // before WM_DESTROY goes out.
    w->style &= ~WS_VISIBLE;
    if (w->hostWindow != host::kNoWindow) host::CurrentHost().SetWindowVisible(w->hostWindow, false);
  }
  if (GetActiveWindow() == window) {
    const Window* ow = FindWindowObject(w->owner);
    // The owner takes over only if it is visible and enabled. A modal dialog should therefore
    // enable its owner before destroying itself; otherwise DeactivateApp runs instead.
    if (ow != nullptr && ow->IsVisible() && ow->IsEnabled() && !ow->destroying)
      ActivateWindow(w->owner);
    else
      DeactivateApp();
  }
  DestroyTree(window);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND window) { return FindWindowObject(window) != nullptr; }

LONG WINAPI GetWindowLongA(HWND window, int index) {
  // On a 64-bit build this cuts pointers to their lower half, so procedures and instances need the
  // Ptr variant. Extra bytes are read 4 at a time here and pointer-sized there.
  return static_cast<LONG>(AccessWindowLong(window, index, sizeof(LONG), nullptr));
}
LONG WINAPI SetWindowLongA(HWND window, int index, LONG value) {
  // Styles are bit masks and widen with zeros; other values widen with their sign, so -1 in
  // GWLP_USERDATA stays -1.
  LONG_PTR wide = (index == GWL_STYLE || index == GWL_EXSTYLE) ? static_cast<LONG_PTR>(static_cast<DWORD>(value))
                                                                : static_cast<LONG_PTR>(value);
  return static_cast<LONG>(AccessWindowLong(window, index, sizeof(LONG), &wide));
}
LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index) {
  return AccessWindowLong(window, index, sizeof(LONG_PTR), nullptr);
}
LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  return AccessWindowLong(window, index, sizeof(LONG_PTR), &value);
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
  if (FindWindowOrFail(window) == nullptr) return FALSE;
  // The text is changed by whatever the procedure does with WM_SETTEXT, so a control can handle it
  // in its own way. A null text is sent as an empty one.
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) != 0;
}

int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int size) {
  if (FindWindowOrFail(window) == nullptr) return 0;
  if (buffer == nullptr || size <= 0) return 0;
  return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthA(HWND window) {
  if (FindWindowOrFail(window) == nullptr) return 0;
  return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

HWND WINAPI GetParent(HWND window) {
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return nullptr;
  if (w->IsChild()) return w->parent;
  // An owner is reported only for WS_POPUP windows. An owned window without that style gives null
  // here, though GWLP_HWNDPARENT still returns its owner.
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND WINAPI GetAncestor(HWND window, UINT flags) {
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->IsChild() ? w->parent : nullptr;
    case GA_ROOT: return RootWindow(window);
    case GA_ROOTOWNER: {
      HWND root = RootWindow(window);
      // Climbs from owner to owner, so a message box owned by a dialog that the main window owns
      // leads to the main window.
      while (const Window* rw = FindWindowObject(root)) {
        if (rw->owner == nullptr) break;
        root = rw->owner;
      }
      return root;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND WINAPI GetWindow(HWND window, UINT command) {
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return nullptr;
  if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (command == GW_OWNER) return w->IsChild() ? nullptr : w->owner;
  // Siblings are in creation order, so GW_HWNDFIRST gives the oldest and GW_HWNDNEXT the one
  // created next.
  const std::vector<HWND> siblings = w->IsChild() ? FindWindowObject(w->parent)->children : TopLevelWindows();
  auto it = std::find(siblings.begin(), siblings.end(), window);
  switch (command) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return (it + 1) == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == siblings.begin() ? nullptr : *(it - 1);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

BOOL WINAPI IsChild(HWND parent, HWND window) {
  const Window* w = FindWindowObject(window);
  // Any depth counts, so a grandchild qualifies, but a window is not its own child. The walk stops
  // at the top-level window, so owned windows do not count.
  while (w != nullptr && w->IsChild()) {
    if (w->parent == parent) return TRUE;
    w = FindWindowObject(w->parent);
  }
  return FALSE;
}
