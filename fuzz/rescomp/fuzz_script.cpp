// Feeds arbitrary text to the resource script compiler. Include files and
// icons are looked up in a small in-memory set so that #include and ICON
// paths are exercised without touching the disk.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win32/kernel/rescomp/compile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::win32::rescomp;
  CompileOptions options;
  options.readFile = [](const std::string& path, std::string& contents) {
    if (path == "ids.h") {
      contents = "#define IDM_ONE 1\n#define IDM_TWO (IDM_ONE + 1)\n";
      return true;
    }
    if (path == "icon.png") {
      contents = std::string("\x89PNG\r\n\x1a\n", 8);
      return true;
    }
    return false;
  };
  CompileResult result;
  CompileError error;
  CompileScriptText("fuzz.rc", std::string_view(reinterpret_cast<const char*>(data), size), options, result, error);
  return 0;
}
