// Writes the large seeds of fuzz_xfile (x_seed_shapes.h) into a folder.
//   make_seeds <folder>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "x_seed_shapes.h"

// Creates the folder if needed and writes each large shape over any older file of its name, in
// binary mode so no byte is translated; returns 2 for wrong arguments and 1 at the first failed
// write.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  for (const auto& [name, bytes] : xseeds::All()) {
    std::ofstream file(std::filesystem::path(argv[1]) / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
      std::fprintf(stderr, "cannot write %s/%s\n", argv[1], name.c_str());
      return 1;
    }
  }
  return 0;
}
