#include "fxcheck_driver_log.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fxcheck {

DriverLog::DriverLog() {
  // A file with no name anywhere: nothing to clean up, nothing another
  // user's link could redirect.
  file_ = memfd_create("fxcheck-driver-log", MFD_CLOEXEC);
  if (file_ < 0) return;  // nothing caught: the messages stay on standard error
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  if (saved_ < 0 || dup2(file_, STDERR_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    saved_ = -1;
  }
}

DriverLog::~DriverLog() {
  if (saved_ >= 0) {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  if (file_ >= 0) close(file_);
}

std::string DriverLog::Take() {
  if (saved_ < 0) return "";
  std::fflush(stderr);
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = pread(file_, buffer, sizeof buffer, static_cast<off_t>(read_));
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    read_ += n;
  }
  return text;
}

}  // namespace fxcheck
