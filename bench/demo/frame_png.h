// The window's picture after the last swap, written as a PNG: what both
// programs show, for the pixel comparison in bench/demo/against_raw_gl.sh.
// Read from the back buffer of the current context: llvmpipe copies it to
// the window at a swap and keeps it (its front buffer reads black), and
// both programs draw every pixel each frame.
#pragma once

namespace bench_demo {

// False when the pixels cannot be read or the file cannot be written.
bool WriteFrontBufferPng(const char* path, int width, int height);

}  // namespace bench_demo
