// The few numbers where the window manager had to choose.
#pragma once

namespace platform::win32 {

// One line of the menu bar, drawn inside the host window's content area
// above the client area. Fits the 9 pt menu font with its padding.
constexpr int kMenuStripHeight = 20;

// A burst of host moves / resizes is one frame drag; it is over when no
// further move or resize arrived for this long (or the pointer was released).
constexpr unsigned kSizeMoveSettleMs = 300;

// CW_USEDEFAULT size, and the smallest window that can be tracked.
constexpr int kDefaultWindowWidth = 640;
constexpr int kDefaultWindowHeight = 480;
constexpr int kMinTrackWidth = 112;
constexpr int kMinTrackHeight = 27;

// The room a desktop's window manager may take around a decorated window
// (a title bar above, a border on the other sides). The frame lies outside
// the window's rectangle and the front never learns its size, so where a
// window must stay wholly on a display (a dialog) this much room is kept.
constexpr int kFrameTitleAllowance = 32;
constexpr int kFrameBorderAllowance = 4;

// Icons and cursors of the system.
constexpr int kSystemIconSize = 32;

}  // namespace platform::win32
