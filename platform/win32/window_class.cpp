// Window classes: RegisterClassA and the class longs.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <memory>
#include <vector>

#include "platform/win32/window_internal.h"

namespace platform::win32 {
namespace {

// Keeps the process-wide list of registered window classes and answers lookups, registrations and
// reads or writes of class fields. Both registration calls end in Register, which checks the
// description and copies it into a shared WindowClass. Windows hold that same object, so a class
// field changed through one window is seen by the others of its class. Lookups by name or atom go
// through FindShared, and the class long calls through ClassField.
struct ClassRegistry {
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;  // the platform's range for registered classes
};

ClassRegistry& Registry() {
  static ClassRegistry registry;
  return registry;
}

std::shared_ptr<WindowClass> FindShared(LPCSTR nameOrAtom) {
  if (nameOrAtom == nullptr) return nullptr;
  for (const std::shared_ptr<WindowClass>& cls : Registry().classes) {
    // One parameter carries two kinds of value: a number that fits in 16 bits is an atom, anything
    // else points to a name. Names match regardless of case, so "Edit" finds "EDIT".
    if (IS_INTRESOURCE(nameOrAtom) ? cls->atom == LOWORD(nameOrAtom)
                                   : strcasecmp(cls->name.c_str(), nameOrAtom) == 0)
      return cls;
  }
  return nullptr;
}

ATOM Register(const WNDCLASSEXA& desc) {
  if (desc.lpszClassName == nullptr || desc.lpfnWndProc == nullptr || desc.cbClsExtra < 0 ||
      desc.cbWndExtra < 0 || IS_INTRESOURCE(desc.lpszClassName) || desc.lpszClassName[0] == '\0' ||
      std::strlen(desc.lpszClassName) > 255) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (FindShared(desc.lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto cls = std::make_shared<WindowClass>();
  cls->atom = Registry().nextAtom++;
  cls->name = desc.lpszClassName;
  cls->style = desc.style;
  cls->proc = desc.lpfnWndProc;
  cls->clsExtra = desc.cbClsExtra;
  cls->wndExtra = desc.cbWndExtra;
  cls->instance = desc.hInstance;
  cls->icon = desc.hIcon;
  cls->smallIcon = desc.hIconSm;
  cls->cursor = desc.hCursor;
  cls->background = desc.hbrBackground;
  // An integer resource id is not a readable string, so only a real name is copied. Otherwise
  // `menuName` stays empty, which CreateWindowExA takes as no class menu.
  if (desc.lpszMenuName != nullptr && !IS_INTRESOURCE(desc.lpszMenuName)) cls->menuName = desc.lpszMenuName;
  cls->extra.assign(static_cast<std::size_t>(desc.cbClsExtra), 0);
  Registry().classes.push_back(cls);
  return cls->atom;
}

// Pointer-sized class fields; `write` replaces the field when given.
bool ClassField(WindowClass& cls, int index, ULONG_PTR& value, const LONG_PTR* write) {
  // One body serves handles, the procedure pointer and plain integers. Pointers need
  // reinterpret_cast and integers static_cast, so the branch is chosen at compile time from the
  // member's type.
  auto field = [&](auto& member) {
    using T = std::remove_reference_t<decltype(member)>;
    if constexpr (std::is_pointer_v<T>) {
      value = reinterpret_cast<ULONG_PTR>(member);
      if (write) member = reinterpret_cast<T>(*write);
    } else {
      value = static_cast<ULONG_PTR>(member);
      if (write) member = static_cast<T>(*write);
    }
    return true;
  };
  switch (index) {
    case GCL_HCURSOR: return field(cls.cursor);
    case GCL_HICON: return field(cls.icon);
    case GCL_HICONSM: return field(cls.smallIcon);
    case GCL_HBRBACKGROUND: return field(cls.background);
    case GCL_HMODULE: return field(cls.instance);
    // CreateWindowExA copies the procedure into each window, so a new one here affects only
    // windows created later.
    case GCL_WNDPROC: return field(cls.proc);
    case GCL_STYLE: return field(cls.style);
    // The two sizes and the atom are read-only: a write returns false, which the caller reports as
    // an invalid index.
    case GCL_CBWNDEXTRA: value = static_cast<ULONG_PTR>(cls.wndExtra); return write == nullptr;
    case GCL_CBCLSEXTRA: value = static_cast<ULONG_PTR>(cls.clsExtra); return write == nullptr;
    case GCW_ATOM: value = cls.atom; return write == nullptr;
    default: break;
  }
  // The whole pointer-sized value must lie inside the extra bytes. With 8-byte pointers and 16
  // extra bytes, index 8 is the last that fits.
  if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= cls.extra.size()) {
    LONG_PTR old = 0;
    std::memcpy(&old, cls.extra.data() + index, sizeof old);
    value = static_cast<ULONG_PTR>(old);
    if (write) std::memcpy(cls.extra.data() + index, write, sizeof *write);
    return true;
  }
  return false;
}

ULONG_PTR AccessClassLong(HWND window, int index, const LONG_PTR* write) {
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return 0;
  ULONG_PTR value = 0;
  if (!ClassField(*w->windowClass, index, value, write)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return value;
}

}  // namespace

// The raw pointer owns nothing. It is good only while the registry or a window still holds the
// class; code that must keep the class uses FindClassShared.
WindowClass* FindClassByName(LPCSTR nameOrAtom) { return FindShared(nameOrAtom).get(); }

std::shared_ptr<WindowClass> FindClassShared(LPCSTR nameOrAtom) { return FindShared(nameOrAtom); }

}  // namespace platform::win32

using namespace platform::win32;

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
  if (wc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The older structure has no small icon, so that field is null and CreateWindowExA falls back to
  // the large icon.
  WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style,   wc->lpfnWndProc,   wc->cbClsExtra,   wc->cbWndExtra,   wc->hInstance,
                 wc->hIcon,           wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return Register(ex);
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
  if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(*wc);
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE) {
  auto& classes = Registry().classes;
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    // A null name counts as atom 0 and matches nothing, because atoms are handed out from 0xC000
    // upwards.
    if (IS_INTRESOURCE(className) ? (*it)->atom == LOWORD(className)
                                  : className && strcasecmp((*it)->name.c_str(), className) == 0) {
      // Live windows keep the class object; the name is free again.
      classes.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

BOOL WINAPI GetClassInfoA(HINSTANCE, LPCSTR className, LPWNDCLASSA out) {
  WindowClass* cls = FindClassByName(className);
  if (cls == nullptr || out == nullptr) {
    SetLastError(cls ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = WNDCLASSA{cls->style,  cls->proc,   cls->clsExtra,   cls->wndExtra, cls->instance,
                   cls->icon,   cls->cursor, cls->background, nullptr,       cls->name.c_str()};
  return TRUE;
}

int WINAPI GetClassNameA(HWND window, LPSTR buffer, int size) {
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return 0;
  if (buffer == nullptr || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string& name = w->windowClass->name;
  // One byte is kept for the terminator: "Button" with a size of 5 gives "Butt" and returns 4. A
  // size of 1 gives an empty string and 0.
  int n = static_cast<int>(std::min<std::size_t>(name.size(), static_cast<std::size_t>(size - 1)));
  std::memcpy(buffer, name.data(), static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return n;
}

ULONG_PTR WINAPI GetClassLongA(HWND window, int index) { return AccessClassLong(window, index, nullptr); }
ULONG_PTR WINAPI GetClassLongPtrA(HWND window, int index) { return AccessClassLong(window, index, nullptr); }
ULONG_PTR WINAPI SetClassLongA(HWND window, int index, LONG_PTR value) {
  return AccessClassLong(window, index, &value);
}
ULONG_PTR WINAPI SetClassLongPtrA(HWND window, int index, LONG_PTR value) {
  return AccessClassLong(window, index, &value);
}
