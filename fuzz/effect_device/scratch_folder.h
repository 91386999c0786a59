// The shader cache folder of one fuzzing process: made under the temporary
// folder when the harness starts, named in PLATFORM_SHADER_CACHE so that no
// compile reads or writes the user's own cache, removed at exit. A process
// that crashed (a finding) cannot remove its folder; the name carries the
// process id, so the next harness removes the folders of processes gone.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace fuzz::effect_device {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix) {
    RemoveLeftovers(prefix);
    std::string pattern =
        (std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    ::setenv("PLATFORM_SHADER_CACHE", path_.c_str(), 1);
    Remembered() = path_;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Remembered(), ignored);
    });
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Empties the folder (it stays, named in the environment).
  void Clear() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored))
      std::filesystem::remove_all(entry.path(), ignored);
  }

  // File names, sorted: the cache names its files by a hash of their
  // inputs, so the order is the same in every run.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string Read(const std::string& name) const {
    std::ifstream file(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary | std::ios::trunc) << bytes;
  }

 private:
  // <prefix>-<pid>-XXXXXX of processes that no longer run.
  static void RemoveLeftovers(const std::string& prefix) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ignored)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix + "-", 0) != 0) continue;
      const long pid = std::strtol(name.c_str() + prefix.size() + 1, nullptr, 10);
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        std::filesystem::remove_all(entry.path(), ignored);
    }
  }

  static std::filesystem::path& Remembered() {
    static std::filesystem::path path;
    return path;
  }
  std::filesystem::path path_;
};

}  // namespace fuzz::effect_device
