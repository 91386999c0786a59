// Runs fxcheck as users run it and keeps what it printed.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fxcheck_test {

struct ToolRun {
  int status;
  std::string out;  // standard output and error
};

// Started and finished apart, so several runs can overlap. `environment`:
// "NAME=VALUE ..." for this run only.
inline FILE* StartFxcheck(const std::string& arguments, const std::string& environment = "") {
  const std::string command = environment + " " + std::string(FXCHECK) + " " + arguments + " 2>&1";
  return popen(command.c_str(), "r");
}

inline ToolRun FinishFxcheck(FILE* pipe) {
  ToolRun run{-1, ""};
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// One run without the shader cache, so nothing an earlier run left decides it.
inline ToolRun Fxcheck(const std::string& arguments, const std::string& environment = "") {
  return FinishFxcheck(StartFxcheck("--no-cache " + arguments, environment));
}

inline std::string Fixture(const std::string& name) { return std::string(EFFECT_FIXTURES) + "/" + name; }

// A private folder for files a test writes, gone with the test.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name) << text;
    return (path_ / name).string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace fxcheck_test
