// The table of hosts and the process's current host.
#include "platform/backends/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::host {

// Each host folder provides its factory; a factory returns null when the
// host cannot start on this machine.
std::unique_ptr<Host> CreateSdlHost();
std::unique_ptr<Host> CreateHeadlessHost();

namespace {

struct HostEntry {
  const char* name;
  std::unique_ptr<Host> (*create)();
};

constexpr HostEntry kHosts[] = {
    {"sdl", CreateSdlHost},
    {"headless", CreateHeadlessHost},
};

std::unique_ptr<Host>& HostSlot() {
  static std::unique_ptr<Host> host;
  return host;
}

// Null when the host asked for cannot open; its factory has said why on
// standard error (one line), or this says that no such host exists.
std::unique_ptr<Host> CreateNamedHost() {
  const char* wanted = std::getenv("PLATFORM_HOST");
  if (wanted == nullptr || *wanted == '\0') wanted = kHosts[0].name;
  for (const HostEntry& entry : kHosts) {
    if (std::strcmp(entry.name, wanted) == 0) return entry.create();
  }
  std::string known;
  for (const HostEntry& entry : kHosts) known += std::string(known.empty() ? "" : ", ") + entry.name;
  std::fprintf(stderr, "platform: no window host is called \"%s\" (PLATFORM_HOST: %s)\n", wanted, known.c_str());
  return nullptr;
}

}  // namespace

Host& CurrentHost() {
  std::unique_ptr<Host>& slot = HostSlot();
  if (!slot) slot = CreateNamedHost();
  if (!slot) {
    // Static destructors would ask for the host again: end without them.
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
  }
  return *slot;
}

std::unique_ptr<Host> ReplaceHost(std::unique_ptr<Host> host) {
  std::unique_ptr<Host> previous = std::move(HostSlot());
  HostSlot() = std::move(host);
  return previous;
}

std::vector<std::string> HostNames() {
  std::vector<std::string> names;
  for (const HostEntry& entry : kHosts) names.emplace_back(entry.name);
  return names;
}

}  // namespace platform::host
