// The programmatic driver choice, shared by the driver table and the drivers
// that select themselves (the scripted driver's Install).
#include <mutex>
#include <string>

#include "platform/d3d9/driver.h"

namespace platform::d3d9 {
namespace {

std::mutex gChoiceMutex;
std::string gChoice;

}  // namespace

void SelectDriver(const std::string& name) {
  std::lock_guard<std::mutex> lock(gChoiceMutex);
  gChoice = name;
}

std::string SelectedDriver() {
  std::lock_guard<std::mutex> lock(gChoiceMutex);
  return gChoice;
}

}  // namespace platform::d3d9
