// Writes the seeds of fuzz_mesh into a folder: every fuzz_xfile seed of the
// given folders and every large .x shape (x_seed_shapes.h), each behind a
// few choices of operations that between them clone into every kind of
// layout, optimise with every flag, with and without outputs, in place and
// as a copy, in every pool.
//   make_seeds <folder> <fuzz_xfile seed folder>...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/mesh/mesh_input.h"
#include "fuzz/xfile/x_seed_shapes.h"

namespace {

using Operations = std::array<std::uint8_t, fuzz::mesh::kOperationBytes>;

const Operations kChoices[] = {
    {0, 0, 0, 0x02},           // load into the managed pool and draw
    {3, 0x82, 0x01, 0x02},     // clone, sort by attribute with outputs, then compact
    {10, 0x04, 0x81, 0x18},    // the demo's layout, vertex cache, compact as a copy, normals, default pool
    {5, 0x12, 0x01, 0x0D},     // sort without renumbering, then compact: 32-bit, system memory, normals
    {8, 0xE8, 0x7F, 0x00},     // pre-transformed layout, strips, every flag at once
};

bool Write(const std::filesystem::path& path, const Operations& operations, const xseeds::Bytes& input) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(operations.data()), operations.size());
  file.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder> <fuzz_xfile seed folder>...\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  for (int i = 2; i < argc; ++i)
    for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
      std::ifstream in(entry.path(), std::ios::binary);
      const xseeds::Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (std::size_t c = 0; c < std::size(kChoices); ++c)
        if (!Write(out / ("h_" + entry.path().filename().string() + "_" + std::to_string(c)), kChoices[c], input))
          return 1;
    }
  // The large shapes once each: they are about the reader, not the mesh.
  for (const auto& [name, bytes] : xseeds::All())
    if (!Write(out / name, kChoices[1], bytes)) return 1;
  return 0;
}
