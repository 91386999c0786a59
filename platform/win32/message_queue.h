// The thread's message queue, for the parts of the front that run their
// own loops (dialogs, message boxes, the menu loop).
//
// One queue serves the whole program (it has one thread). Retrieval order:
// posted messages (FIFO; host input is turned into posted messages as it
// arrives), then WM_QUIT once nothing is posted, then WM_PAINT for an
// invalid window. Sent messages never queue: they call the procedure at once.
#pragma once

#include <windows.h>

namespace platform::win32 {

// One iteration of a modal loop: waits (blocking in the host, no spinning)
// for the next message, translates and dispatches it. Returns false when
// WM_QUIT arrived or `modalWindow` is gone; a WM_QUIT is posted again so
// that the loop outside ends too, as modal loops on the platform do.
bool PumpOneMessage(HWND modalWindow);

// Like PeekMessageA(PM_REMOVE) over every window, without waiting.
bool TakeNextMessage(MSG& msg);

// Puts a message at the head of the queue (TranslateMessage's characters
// must come before the key's release, which is already queued).
void PostMessageAtFront(const MSG& msg);

// Queues a message with time and cursor position filled in.
void PostInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Something became retrievable without a host event (a post, a quit, an
// invalid window). Code that runs while the thread waits in the host (the
// headless host's idle handler) must end that wait, or the host takes it
// for a wait on input that can never come.
void NoteQueueChanged();

// Drops every posted message for a destroyed window.
void ForgetWindowInQueue(HWND window);

// Number of procedures running for sent messages (InSendMessage).
int SendDepth();

}  // namespace platform::win32
