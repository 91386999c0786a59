// Feeds a .x body in one of the five forms to the reader and the mesh
// builder, and checks what a successful read promises: indices inside the
// vertices, one attribute per triangle, attributes naming materials.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3dx9/xfile/x_document.h"
#include "platform/d3dx9/xfile/x_mesh.h"

namespace {

const char* const kHeaders[] = {"xof 0303txt 0032", "xof 0303bin 0032", "xof 0303bin 0064", "xof 0303tzip0032",
                                "xof 0303bzip0032"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::d3dx9::xfile;
  if (size == 0) return 0;
  std::vector<std::uint8_t> file(kHeaders[data[0] % 5], kHeaders[data[0] % 5] + 16);
  file.insert(file.end(), data + 1, data + size);
  XDocument document;
  if (FAILED(ReadDocument(file.data(), file.size(), document))) return 0;
  LoadedMesh mesh;
  if (FAILED(BuildMesh(document, mesh))) return 0;
  const DWORD vertices = mesh.VertexCount();
  if (mesh.indices.size() != mesh.attributes.size() * 3 || mesh.vertices.size() != std::size_t{vertices} * mesh.stride)
    __builtin_trap();
  for (DWORD index : mesh.indices)
    if (index >= vertices) __builtin_trap();
  for (DWORD attribute : mesh.attributes)
    if (!mesh.materials.empty() && attribute >= mesh.materials.size()) __builtin_trap();
  return 0;
}
