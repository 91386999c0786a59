// A RenderApp whose hooks write their names into a log and can be told to
// fail, so that tests can read the order in which the framework calls them.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "framework/render_app.h"

class RecordingApp : public RenderApp {
 public:
  std::vector<std::string> log;
  std::map<std::string, HRESULT> failures;  // hook name -> result it always returns
  std::map<std::string, std::vector<HRESULT>> nextResults;  // hook name -> results of its next calls
  int framesBeforeExit = -1;                // >= 0: DrawFrame closes the window after that many frames
  int framesDrawn = 0;

  HRESULT Hook(const char* name) {
    log.emplace_back(name);
    if (auto next = nextResults.find(name); next != nextResults.end() && !next->second.empty()) {
      const HRESULT hr = next->second.front();
      next->second.erase(next->second.begin());
      return hr;
    }
    const auto found = failures.find(name);
    return found != failures.end() ? found->second : S_OK;
  }

  // Only the hooks worth ordering; CheckDevice runs once per candidate and
  // would drown the rest.
  std::vector<std::string> LifecycleLog() const {
    std::vector<std::string> result;
    for (const std::string& entry : log)
      if (entry != "CheckDevice") result.push_back(entry);
    return result;
  }

  int CountOf(const std::string& name) const { return static_cast<int>(std::count(log.begin(), log.end(), name)); }

  HRESULT CheckDevice(const D3DCAPS9* caps, DWORD flags, D3DFORMAT format) override {
    checkedFlags.push_back(flags);
    return Hook("CheckDevice");
  }
  HRESULT InitOnce() override { return Hook("InitOnce"); }
  HRESULT CreateDeviceResources() override { return Hook("CreateDeviceResources"); }
  HRESULT RestoreDeviceResources() override { return Hook("RestoreDeviceResources"); }
  HRESULT UpdateFrame() override { return Hook("UpdateFrame"); }
  HRESULT DrawFrame() override {
    const HRESULT hr = Hook("DrawFrame");
    if (framesBeforeExit >= 0 && ++framesDrawn >= framesBeforeExit && mainWindow != nullptr)
      PostMessageA(mainWindow, WM_COMMAND, 40006, 0);
    return hr;
  }
  HRESULT ReleaseDeviceResources() override { return Hook("ReleaseDeviceResources"); }
  HRESULT DestroyDeviceResources() override { return Hook("DestroyDeviceResources"); }
  HRESULT Shutdown() override { return Hook("Shutdown"); }

  std::vector<DWORD> checkedFlags;
};
