// The message loop: round trips per second, and the CPU an idle loop uses.
#include <windows.h>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/backends/headless/headless_host.h"

namespace {

// The window's user data holds the address of the caller's counter, which must outlive the window.
// Messages sent during creation arrive before that address is stored; they are harmless because
// only WM_APP dereferences it.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    ++*reinterpret_cast<std::int64_t*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateBenchWindow(std::int64_t* counter) {
  static bool registered = false;
  // The library may run a benchmark function several times, and registering the same class name
  // again would fail.
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "Bench Window";
    RegisterClassA(&wc);
    registered = true;
  }
  HWND window = CreateWindowA("Bench Window", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                              nullptr);
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(counter));
  return window;
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Joins whole seconds and microseconds: 2 s and 500000 us give 2.5. User and system time are
  // then added, over all threads of the process.
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// PostMessageA + GetMessageA + DispatchMessageA, one message per round.
void BM_PostGetDispatch(benchmark::State& state) {
  platform::host::InstallHeadlessHost();
  std::int64_t delivered = 0;
  HWND window = CreateBenchWindow(&delivered);
  MSG msg;
  for (auto _ : state) {
    PostMessageA(window, WM_APP, 0, 0);
    GetMessageA(&msg, nullptr, 0, 0);
    DispatchMessageA(&msg);
  }
  state.SetItemsProcessed(state.iterations());
  // Each round posts one message, so any shortfall means a round did not reach CountingProc and
  // its timing is worthless.
  if (delivered != static_cast<std::int64_t>(state.iterations())) state.SkipWithError("messages were lost");
  DestroyWindow(window);
}
BENCHMARK(BM_PostGetDispatch);

// A loop blocked in GetMessageA for 5 s: the process CPU it used. The host
// blocks on a condition variable; another thread ends the wait with a key.
void BM_IdleGetMessageCpu(benchmark::State& state) {
  for (auto _ : state) {
    platform::host::HeadlessHost& host = platform::host::InstallHeadlessHost();
    host.SetBlockWhenIdle(true);
    std::int64_t delivered = 0;
    HWND window = CreateBenchWindow(&delivered);
    // Empties the queue of what creating the window left there; otherwise GetMessageA below could
    // return at once and no idle time would be measured.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    const auto host_id = host.LastCreatedWindow();

    // Both readings start before the thread does and end after the join, so the CPU figure
    // includes the thread's own small cost.
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    std::thread waker([&host, host_id] {
      std::this_thread::sleep_for(std::chrono::seconds(5));
      platform::host::Event key;
      key.type = platform::host::EventType::KeyDown;
      key.window = host_id;
      key.virtualKey = VK_SPACE;
      host.Push(key);
    });
    GetMessageA(&msg, nullptr, 0, 0);
    // The thread uses `host` by reference, and destroying a std::thread that is still joinable
    // terminates the process.
    waker.join();
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    state.counters["idle_wall_s"] = wall;
    state.counters["idle_cpu_s"] = cpu;
    std::printf("idle GetMessageA: %.3f s CPU over %.3f s wall\n", cpu, wall);
    DestroyWindow(window);
  }
}
// The library normally chooses the iteration count from CPU time, which a blocked loop hardly
// gathers, so it is fixed at one 5 s round.
BENCHMARK(BM_IdleGetMessageCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
