/*
 * Reads files in binary mode, so that icon bytes and line ends arrive unaltered, and splits off a
 * path's folder so that a file name can be appended directly.
 */
#include "platform/win32/kernel/rescomp/host_files.h"

#include <fstream>
#include <sstream>

namespace platform::win32::rescomp {

bool ReadHostFile(const std::string& path, std::string& contents) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return false;
  std::ostringstream buffer;
  buffer << stream.rdbuf();
  contents = buffer.str();
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace platform::win32::rescomp
