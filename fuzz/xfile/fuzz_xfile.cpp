// Feeds a .x body in one of the five forms to the reader and the mesh
// builder, and checks what a successful read promises: indices inside the
// vertices, one attribute per triangle, attributes naming materials. The
// uncompressed forms must also cost memory in proportion to their size,
// but for the meshes a frame places again by reference.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/common/heap_peak.h"
#include "fuzz/xfile/x_input.h"
#include "platform/d3dx9/xfile/x_document.h"
#include "platform/d3dx9/xfile/x_mesh.h"

namespace {

// Heap a plain file may need per byte. Real meshes take 4 to 10 times
// their size. The reader charges its document 32 bytes of objects, numbers
// and strings per byte at most (DocumentBudget); the vectors that hold them
// keep up to twice that in capacity, and three times for the moment one of
// them moves (2-byte "{}" references come close: about 100 per byte). The
// document's floor for small files (kDocumentBaseBytes) grows the same way;
// what is left over covers the fixed costs of a read.
constexpr std::size_t kHeapPerByte = 128;
constexpr std::size_t kHeapAllowance = 3 * platform::d3dx9::xfile::kDocumentBaseBytes + (64 << 10);

// Whether a frame the mesh builder walks references a mesh: each reference
// places the mesh again (instancing), so what the builder makes then grows
// with the references and the referenced mesh's size, up to kMaxMeshBytes,
// not with the file's size.
bool Instances(const std::vector<platform::d3dx9::xfile::XObject>& objects, bool inFrame) {
  for (const auto& object : objects) {
    if (object.IsReference() && inFrame) return true;
    if (object.type == "Frame" && Instances(object.children, true)) return true;
  }
  return false;
}

// Reads the file and checks what a successful read promises. The heap the
// reader and, without instancing, the builder may use is proportional to
// the file; an instancing file's meshes are bounded by the builder's cap.
void ReadAndCheck(const std::vector<std::uint8_t>& file, std::size_t inputBytes, bool compressed) {
  using namespace platform::d3dx9::xfile;
  fuzz::HeapPeak peak;
  XDocument document;
  const HRESULT read = ReadDocument(file.data(), file.size(), document);
  const std::size_t readerPeak = peak.Bytes();
  auto requireProportional = [&](std::size_t bytes) {
    if (!compressed) fuzz::RequireProportionalHeap(bytes, inputBytes, kHeapPerByte, kHeapAllowance, "the .x reader");
  };
  if (FAILED(read)) return requireProportional(readerPeak);
  LoadedMesh mesh;
  const HRESULT built = BuildMesh(document, mesh);
  requireProportional(Instances(document.objects, false) ? readerPeak : peak.Bytes());
  if (FAILED(built)) return;
  const DWORD vertices = mesh.VertexCount();
  if (mesh.indices.size() != mesh.attributes.size() * 3 || mesh.vertices.size() != std::size_t{vertices} * mesh.stride)
    __builtin_trap();
  for (DWORD index : mesh.indices)
    if (index >= vertices) __builtin_trap();
  for (DWORD attribute : mesh.attributes)
    if (!mesh.materials.empty() && attribute >= mesh.materials.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // A compressed body may rightly inflate a thousandfold.
  const bool compressed = fuzz::xfile::Compressed(fuzz::xfile::FormOf(data));
  const std::vector<std::uint8_t> file = fuzz::xfile::FileFromInput(data, size);
  ReadAndCheck(file, size, compressed);
  return 0;
}
