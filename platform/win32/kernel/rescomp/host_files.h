// Reading the script and the files it names from the build machine.
#pragma once

#include <string>

namespace platform::win32::rescomp {

// The whole file as bytes; false when it cannot be read.
bool ReadHostFile(const std::string& path, std::string& contents);

// The folder part of a path, with its trailing separator ("" for a bare name).
std::string FolderOf(const std::string& path);

}  // namespace platform::win32::rescomp
