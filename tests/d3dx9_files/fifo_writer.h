// A named pipe for tests of readers that must refuse it. A reader that
// opens a pipe blocks until a writer opens the other end; this writer
// opens it and closes it at once, again and again, so that a reader that
// wrongly opens the pipe reads an empty file instead of hanging the test,
// and the test sees the wrong result. The pipe's path must stay until the
// writer is destroyed: that is how the destructor reaches it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace fifo_test {

class FifoWriter {
 public:
  explicit FifoWriter(std::string path) : path_(std::move(path)) {
    ::unlink(path_.c_str());
    made_ = ::mkfifo(path_.c_str(), 0600) == 0;
    if (made_) writer_ = std::thread([this] {
        while (!stop_.load()) {
          const int descriptor = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);  // until someone reads
          if (descriptor >= 0) ::close(descriptor);
        }
      });
  }
  ~FifoWriter() {
    // A reader of our own, held open until the writer ends, releases it.
    if (made_) {
      stop_ = true;
      const int descriptor = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      writer_.join();
      if (descriptor >= 0) ::close(descriptor);
    }
    ::unlink(path_.c_str());
  }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

  bool Made() const { return made_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool made_ = false;
  std::atomic<bool> stop_{false};
  std::thread writer_;
};

}  // namespace fifo_test
