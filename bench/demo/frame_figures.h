// What the demo's frame benchmark and its raw GL baseline both report, and
// the settings both read, so that the two programs are set up and measured
// alike (bench/demo/against_raw_gl.sh runs them side by side):
//   BENCH_CLIENT=WxH     the back buffer (windowed: the client area below the
//                        20-row menu strip; default 512x512)
//   BENCH_FULLSCREEN=1   full screen at the desktop's mode (run in an X
//                        server of the size wanted: the demo takes the
//                        desktop's mode), no menu strip
//   BENCH_LAUNCH_NS      CLOCK_REALTIME in ns when the launcher started the
//                        program: start-up counts from there, not from main
//   BENCH_FRAME_PNG      after the run, the window's picture as a PNG
#pragma once

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace bench_demo {

inline constexpr int kMenuStripRows = 20;

struct FrameSetup {
  int width = 512;
  int height = 512;
  bool fullScreen = false;
};

inline FrameSetup ReadFrameSetup() {
  FrameSetup setup;
  if (const char* client = std::getenv("BENCH_CLIENT")) {
    int w = 0, h = 0;
    if (std::sscanf(client, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) setup.width = w, setup.height = h;
  }
  const char* full = std::getenv("BENCH_FULLSCREEN");
  setup.fullScreen = full != nullptr && full[0] == '1';
  return setup;
}

inline double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// The calling thread's own processor time: llvmpipe's rasteriser threads
// are not in it.
inline double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double RealtimeNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Where start-up counts from: the launcher's time when it gave one, else
// the moment this is first called (the start of main).
inline double StartupOriginNs() {
  static const double origin = [] {
    const char* launch = std::getenv("BENCH_LAUNCH_NS");
    return launch != nullptr ? std::strtod(launch, nullptr) : RealtimeNs();
  }();
  return origin;
}

inline double MillisecondsSinceStartupOrigin() { return (RealtimeNs() - StartupOriginNs()) / 1e6; }

}  // namespace bench_demo
