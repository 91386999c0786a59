#include "platform/backends/sdl_gl/sdl_end_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace platform::host::sdl {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT};

// Only what a signal handler may touch: lock-free atomics.
std::atomic<int> gWakeFd{-1};
std::atomic<int> gFirstSignal{0};     // the signal that asked to close; 0: none yet
std::atomic<bool> gRequestPending{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

struct sigaction gPrevious[2];
struct sigaction gPreviousAlarm;
bool gInstalled = false;

void WriteLine(const char* text, std::size_t length) {
  const ssize_t written = write(STDERR_FILENO, text, length);
  (void)written;  // nothing more to do about a closed standard error
}

void OnEndSignal(int signal) {
  int none = 0;
  if (!gFirstSignal.compare_exchange_strong(none, signal)) {
    static const char kText[] = "sdl host: a second signal: ending now\n";
    WriteLine(kText, sizeof kText - 1);
    _exit(128 + signal);
  }
  gRequestPending.store(true);
  alarm(kGraceSeconds);
  const int fd = gWakeFd.load();
  if (fd >= 0) {
    const std::uint64_t one = 1;
    const ssize_t written = write(fd, &one, sizeof one);
    (void)written;  // a full counter has already woken the wait
  }
}

void OnGraceOver(int) {
  static const char kText[] = "sdl host: the program did not close after a signal: ending now\n";
  WriteLine(kText, sizeof kText - 1);
  _exit(128 + gFirstSignal.load());
}

}  // namespace

void InstallEndSignals(int wakeFd) {
  if (gInstalled) return;
  gWakeFd.store(wakeFd);
  gFirstSignal.store(0);
  gRequestPending.store(false);
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 2; ++i) sigaction(kEndSignals[i], &action, &gPrevious[i]);
  action.sa_handler = OnGraceOver;
  sigaction(SIGALRM, &action, &gPreviousAlarm);
  gInstalled = true;
}

void UninstallEndSignals() {
  if (!gInstalled) return;
  // A close already asked for keeps its deadline: the alarm handler stays
  // until the process ends then.
  for (int i = 0; i < 2; ++i) sigaction(kEndSignals[i], &gPrevious[i], nullptr);
  if (gFirstSignal.load() == 0) sigaction(SIGALRM, &gPreviousAlarm, nullptr);
  gWakeFd.store(-1);
  gInstalled = false;
}

bool TakeEndRequest() { return gRequestPending.exchange(false); }

}  // namespace platform::host::sdl
