// The thread's message queue: sending, posting, retrieval and dispatch.
#include "platform/win32/message_queue.h"

#include <algorithm>
#include <deque>

#include "platform/win32/host_events.h"
#include "platform/win32/keyboard_state.h"
#include "platform/win32/window_internal.h"

namespace platform::win32 {
namespace {

// Keeps the thread's queue state in one static object that the functions here reach through
// Queue(). Posting appends a stamped MSG and calls NoteQueueChanged; sending skips the deque and
// runs the window procedure through CallProcedure while sendDepth is raised. Retrieval goes
// through PeekCore, and the blocking calls alternate it with WaitInHost until it finds something.
// WM_QUIT and WM_PAINT are never stored: PeekCore builds them from the quit flag and from the
// windows that need paint.
struct MessageQueue {
  std::deque<MSG> posted;
  bool quitPending = false;
  int quitCode = 0;
  int sendDepth = 0;
  int hostWaits = 0;  // waits in progress in the host (nested through its idle handler)
  DWORD lastMessageTime = 0;
};

MessageQueue& Queue() {
  static MessageQueue queue;
  return queue;
}

// Time and cursor position are those of this call: the moment of posting for a queued message, the
// moment of retrieval for WM_QUIT and WM_PAINT.
MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  host::Host& host = host::CurrentHost();
  MSG msg{window, message, wParam, lParam, host.Milliseconds(), POINT{0, 0}};
  int x = 0;
  int y = 0;
  host.GetCursorPos(x, y);
  msg.pt = POINT{x, y};
  return msg;
}

bool WindowFilterValid(HWND filter) {
  return filter == nullptr || filter == reinterpret_cast<HWND>(-1) || IsWindow(filter);
}

// A null filter accepts everything, -1 accepts only messages without a window, and a window also
// accepts messages for its descendants.
bool MatchesWindow(HWND messageWindow, HWND filter) {
  if (filter == nullptr) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return messageWindow == nullptr;
  return messageWindow == filter || IsChild(filter, messageWindow);
}

// Both ends are inclusive, and 0, 0 means no filter rather than message 0 alone.
bool MatchesRange(UINT message, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

// The retrieval order: posted (input included), WM_QUIT, WM_PAINT.
bool PeekCore(MSG& out, HWND filter, UINT first, UINT last, bool remove) {
  // Pumping comes first so that input already waiting in the host is in the deque before the scan.
  PumpHostEvents();
  MessageQueue& q = Queue();
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!MatchesWindow(it->hwnd, filter) || !MatchesRange(it->message, first, last)) continue;
    out = *it;
    if (remove) {
      // The copy in `out` is taken before the erase, which invalidates the iterator. A message
      // that is merely peeked at is not noted as a key, or the later removal would note it twice.
      q.posted.erase(it);
      NoteKeyMessage(out);
    }
    q.lastMessageTime = out.time;
    return true;
  }
  if (q.quitPending && MatchesRange(WM_QUIT, first, last)) {
    out = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
    if (remove) q.quitPending = false;
    return true;
  }
  if (MatchesRange(WM_PAINT, first, last) && filter != reinterpret_cast<HWND>(-1)) {
    if (HWND window = FindWindowNeedingPaint(filter)) {
      // Stays until the procedure validates the window, as on the platform.
      out = MakeMessage(window, WM_PAINT, 0, 0);
      return true;
    }
  }
  return false;
}

// Blocks in the host until it has an event or a queue change ends the wait.
void WaitInHost() {
  MessageQueue& q = Queue();
  // A counter rather than a flag: the idle handler can start another wait inside this one, and the
  // end of the inner wait must not hide the outer one from NoteQueueChanged.
  ++q.hostWaits;
  host::CurrentHost().WaitEvent(HostWaitTimeoutMs());
  --q.hostWaits;
}

LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowObject(window);
  if (w == nullptr || w->proc == nullptr) return 0;
  return w->proc(window, message, wParam, lParam);
}

}  // namespace

bool TakeNextMessage(MSG& msg) { return PeekCore(msg, nullptr, 0, 0, true); }

void PostMessageAtFront(const MSG& msg) {
  Queue().posted.push_front(msg);
  NoteQueueChanged();
}

void PostInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Queue().posted.push_back(MakeMessage(window, message, wParam, lParam));
  NoteQueueChanged();
}

void NoteQueueChanged() {
  // Outside a wait the thread looks at the queue before it waits again, so
  // a wake-up would only cost the real host a round trip.
  if (Queue().hostWaits > 0) host::CurrentHost().Wake();
}

void ForgetWindowInQueue(HWND window) {
  auto& posted = Queue().posted;
  posted.erase(std::remove_if(posted.begin(), posted.end(), [window](const MSG& m) { return m.hwnd == window; }),
               posted.end());
}

int SendDepth() { return Queue().sendDepth; }

bool PumpOneMessage(HWND modalWindow) {
  if (modalWindow != nullptr && !IsWindow(modalWindow)) return false;
  MSG msg{};
  BOOL result = GetMessageA(&msg, nullptr, 0, 0);
  if (result == 0) {
    // Retrieval has cleared the quit flag, so it is set again with the same exit code for the
    // enclosing loop.
    PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  if (result == -1) return false;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  // The dispatched message may have destroyed the modal window, hence the second check. With a
  // null window only a failure or WM_QUIT ends the loop.
  return modalWindow == nullptr || IsWindow(modalWindow);
}

}  // namespace platform::win32

using namespace platform::win32;
namespace host = platform::host;

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == HWND_BROADCAST) {
    for (HWND top : TopLevelWindows()) SendMessageA(top, message, wParam, lParam);
    return 0;
  }
  if (FindWindowOrFail(window) == nullptr) return 0;
  MessageQueue& q = Queue();
  // Nested sends add up: a send made from inside a sent message's procedure runs at depth 2.
  // DispatchMessageA leaves the depth alone.
  ++q.sendDepth;
  LRESULT result = CallProcedure(window, message, wParam, lParam);
  --q.sendDepth;
  return result;
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == HWND_BROADCAST) {
    for (HWND top : TopLevelWindows()) PostMessageA(top, message, wParam, lParam);
    return TRUE;
  }
  if (window != nullptr && FindWindowOrFail(window) == nullptr) return FALSE;
  Queue().posted.push_back(MakeMessage(window, message, wParam, lParam));
  NoteQueueChanged();
  return TRUE;
}

// Sets a flag instead of queuing, so messages posted after this call are still retrieved before
// WM_QUIT. A second call replaces the exit code.
void WINAPI PostQuitMessage(int exitCode) {
  MessageQueue& q = Queue();
  q.quitPending = true;
  q.quitCode = exitCode;
  NoteQueueChanged();
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!WindowFilterValid(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return PeekCore(*msg, window, first, last, (remove & PM_REMOVE) != 0);
}

// Returns 0 for WM_QUIT and -1 for bad arguments, so a loop has to test for > 0, not for nonzero.
BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT first, UINT last) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!WindowFilterValid(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  while (!PeekCore(*msg, window, first, last, true)) WaitInHost();
  return msg->message != WM_QUIT;
}

BOOL WINAPI WaitMessage(void) {
  MSG msg;
  while (!PeekCore(msg, nullptr, 0, 0, false)) WaitInHost();
  return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr) return 0;
  if (FindWindowOrFail(msg->hwnd) == nullptr) return 0;
  return CallProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (proc == nullptr) return 0;
  return proc(window, message, wParam, lParam);
}

DWORD WINAPI GetMessageTime(void) { return Queue().lastMessageTime; }

BOOL WINAPI InSendMessage(void) { return Queue().sendDepth > 0; }
