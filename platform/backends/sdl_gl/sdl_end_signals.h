// SIGTERM and SIGINT always end a program on the SDL host.
//
// The first signal asks the program to close, as the desktop session does
// (the host reports Quit), so that it gives the display its own mode back
// and closes as usual, modal loops included (they end on the WM_QUIT the
// front posts). A program that is still running kGraceSeconds later (it
// hangs, or its own loop ignores the request) or that gets a second signal
// ends at once: one line on standard error, status 128 + the signal, no
// exit handlers. SDL's own handlers, which only turn a
// signal into a quit event that a program may never act on, are off.
#pragma once

namespace platform::host::sdl {

constexpr unsigned kGraceSeconds = 2;

// Installs the handlers (replacing the ones in force, which Uninstall puts
// back). A signal writes to `wakeFd` (an eventfd the host waits on) so that
// a wait in progress returns; -1: no wait to end.
void InstallEndSignals(int wakeFd);
void UninstallEndSignals();

// True once after a signal asked the program to close.
bool TakeEndRequest();

}  // namespace platform::host::sdl
