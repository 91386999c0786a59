// Accelerator tables and TranslateAcceleratorA.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32/handle_table.h"
#include "platform/win32/keyboard_state.h"
#include "platform/win32/resource_types.h"
#include "platform/win32/window_internal.h"

namespace platform::win32 {
namespace {

// Turns keystrokes into WM_COMMAND messages by matching them against tables of ACCEL entries. A
// table is built from a caller's array or from the program's resources, both through NewTable, and
// is reached by its HACCEL until DestroyAcceleratorTable removes it. TranslateAcceleratorA walks
// the table in order and sends the command of the first entry that Matches accepts, waiting for
// the handler before it returns.
struct AcceleratorTable {
  std::vector<ACCEL> entries;
};

HandleTable<AcceleratorTable>& Tables() {
  static HandleTable<AcceleratorTable> tables{0x30010};
  return tables;
}

HACCEL NewTable(std::vector<ACCEL> entries) {
  auto table = std::make_unique<AcceleratorTable>();
  table->entries = std::move(entries);
  return MakeHandle<HACCEL>(Tables().Add(std::move(table)));
}

// Modifiers must match exactly: Alt+X does not fire for Ctrl+Alt+X.
bool ModifiersMatch(BYTE fVirt) {
  // Each flag is compared with the key state in both directions, so a missing flag demands a
  // released key. With FCONTROL alone, Ctrl+S passes, but Ctrl+Shift+S fails on the last
  // comparison.
  return ((fVirt & FALT) != 0) == IsKeyDownInStream(VK_MENU) &&
         ((fVirt & FCONTROL) != 0) == IsKeyDownInStream(VK_CONTROL) &&
         ((fVirt & FSHIFT) != 0) == IsKeyDownInStream(VK_SHIFT);
}

bool Matches(const ACCEL& entry, const MSG& msg) {
  const bool keyMessage = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  const bool charMessage = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
  // Virtual-key entries look only at key-down messages and character entries only at character
  // messages, so one keystroke that produces both cannot satisfy the same entry twice.
  if (entry.fVirt & FVIRTKEY) return keyMessage && msg.wParam == entry.key && ModifiersMatch(entry.fVirt);
  // Character entries: the character decides; only Alt is a modifier.
  return charMessage && msg.wParam == entry.key && ((entry.fVirt & FALT) != 0) == IsKeyDownInStream(VK_MENU);
}

}  // namespace
}  // namespace platform::win32

using namespace platform::win32;

HACCEL WINAPI CreateAcceleratorTableA(LPACCEL entries, int count) {
  if (entries == nullptr || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return NewTable(std::vector<ACCEL>(entries, entries + count));
}

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE, LPCSTR name) {
  // A null module means the program's own resources, like every other one.
  const res::AcceleratorResource* resource = name ? res::FindAccelerators(name) : nullptr;
  if (resource == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::vector<ACCEL> entries;
  entries.reserve(resource->entries.size());
  for (const res::AcceleratorEntry& e : resource->entries) entries.push_back(ACCEL{e.fVirt, e.key, e.cmd});
  return NewTable(std::move(entries));
}

int WINAPI CopyAcceleratorTableA(HACCEL handle, LPACCEL out, int count) {
  AcceleratorTable* table = Tables().Find(HandleValue(handle));
  if (table == nullptr) {
    SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return 0;
  }
  int total = static_cast<int>(table->entries.size());
  if (out == nullptr) return total;
  // A short buffer gets the first entries only: with 5 entries and a count of 3, 3 are copied and
  // returned. A negative count copies nothing and returns 0.
  int n = std::min(count, total);
  if (n > 0) std::memcpy(out, table->entries.data(), sizeof(ACCEL) * static_cast<std::size_t>(n));
  return std::max(n, 0);
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL handle) {
  if (!Tables().Remove(HandleValue(handle))) {
    SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return FALSE;
  }
  return TRUE;
}

int WINAPI TranslateAcceleratorA(HWND window, HACCEL handle, LPMSG msg) {
  if (FindWindowOrFail(window) == nullptr) return 0;
  AcceleratorTable* table = Tables().Find(HandleValue(handle));
  if (table == nullptr || msg == nullptr) {
    // A bad handle takes precedence: if the table and the message are both missing, the handle
    // error is reported.
    SetLastError(table ? ERROR_INVALID_PARAMETER : ERROR_INVALID_ACCEL_HANDLE);
    return 0;
  }
  for (const ACCEL& entry : table->entries) {
    if (!Matches(entry, *msg)) continue;
    // The table may die in the handler; the command is all we need.
    WORD command = entry.cmd;
    // The high word 1 tells the window procedure that the command came from an accelerator; a menu
    // choice carries 0 there.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(command, 1), 0);
    return 1;
  }
  return 0;
}
