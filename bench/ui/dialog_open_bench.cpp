// Opening dialog 144 on the headless host: from DialogBoxParamA to the
// moment its loop first waits for input, by which time the dialog and all
// its controls have painted. The time to close it is not counted.
#include <windows.h>

#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/backends/headless/headless_host.h"

namespace {

using Clock = std::chrono::steady_clock;

INT_PTR CALLBACK FillingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // As much as the program puts in: a few items in every list.
    for (int id : {1002, 1000, 1003, 1004, 1006, 1007, 1008, 1005, 1011, 1009, 1010}) {
      for (const char* item : {"D3DFMT_X8R8G8B8", "D3DFMT_A8R8G8B8", "D3DFMT_R5G6B5"})
        SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
      SendDlgItemMessageA(dialog, id, CB_SETCURSEL, 0, 0);
    }
    CheckRadioButton(dialog, 1016, 1018, 1016);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

void BM_OpenSettingsDialog(benchmark::State& state) {
  platform::host::HeadlessHost& host = platform::host::InstallHeadlessHost();
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Bench Owner";
  RegisterClassA(&wc);
  HWND owner = CreateWindowA("Bench Owner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 640, 520, nullptr,
                             nullptr, nullptr, nullptr);
  Clock::time_point start, painted;
  host.SetIdleHandler([&] {
    painted = Clock::now();
    host.TapKey(VK_ESCAPE);  // the dialog manager turns it into IDCANCEL
  });
  for (auto _ : state) {
    start = Clock::now();
    DialogBoxParamA(nullptr, MAKEINTRESOURCEA(144), owner, FillingDialogProc, 0);
    state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
  }
  host.SetIdleHandler(nullptr);
  DestroyWindow(owner);
}
BENCHMARK(BM_OpenSettingsDialog)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
