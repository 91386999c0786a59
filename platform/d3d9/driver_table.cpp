// The table of Direct3D drivers and Direct3DCreate9.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/direct3d.h"
#include "platform/d3d9/driver.h"

namespace platform::d3d9 {

// Each driver folder provides its factory; a factory returns null when the
// driver cannot start on this machine.
std::unique_ptr<Driver> CreateGlDriver();
std::unique_ptr<Driver> CreateScriptedDriver();

namespace {

// Gives the null that a factory uses for "cannot start", so choosing "none" makes Direct3DCreate9
// return null.
std::unique_ptr<Driver> CreateNoDriver() { return nullptr; }

struct DriverEntry {
  const char* name;
  DriverFactory create;
};

// The order matters: the first entry is the default when nothing else names a driver.
constexpr DriverEntry kDrivers[] = {
    {"gl", CreateGlDriver},
    {"scripted", CreateScriptedDriver},
    {"none", CreateNoDriver},
};

}  // namespace

// A name set through SelectDriver wins over the environment variable, which wins over the first
// table entry. An empty variable counts as unset.
std::unique_ptr<Driver> CreateNamedDriver() {
  std::string wanted = SelectedDriver();
  if (wanted.empty()) {
    const char* fromEnvironment = std::getenv("PLATFORM_D3D_DRIVER");
    wanted = fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : kDrivers[0].name;
  }
  // A match ends the search even if its factory returns null; no other driver is tried in its
  // place.
  for (const DriverEntry& entry : kDrivers)
    if (wanted == entry.name) return entry.create();
  std::fprintf(stderr, "platform: unknown Direct3D driver \"%s\"\n", wanted.c_str());
  return nullptr;
}

std::vector<std::string> DriverNames() {
  std::vector<std::string> names;
  for (const DriverEntry& entry : kDrivers) names.emplace_back(entry.name);
  return names;
}

}  // namespace platform::d3d9

// The new Direct3D object takes ownership of the driver. A wrong SDK version is refused before any
// driver is started.
IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion) {
  if (SDKVersion != D3D_SDK_VERSION) return nullptr;
  std::unique_ptr<platform::d3d9::Driver> driver = platform::d3d9::CreateNamedDriver();
  if (!driver) return nullptr;
  return new platform::d3d9::Direct3D(std::move(driver));
}
