// What the platform writes to standard error while a call runs. The GL
// driver says why it refuses a shader or a draw only there (the call itself
// returns D3DERR_INVALIDCALL), and fxcheck reports it beside the pass.
#pragma once

#include <string>

namespace fxcheck {

class DriverLog {
 public:
  DriverLog();  // starts catching standard error
  ~DriverLog();  // gives standard error back
  DriverLog(const DriverLog&) = delete;
  DriverLog& operator=(const DriverLog&) = delete;

  // What was written since the last Take (or since the start).
  std::string Take();

 private:
  int saved_ = -1;  // the real standard error
  int file_ = -1;   // the catch file, unlinked
  long long read_ = 0;
};

}  // namespace fxcheck
