// D3DX on the scripted driver: loading a 100,000-face .x file in each form
// against reading its bytes into the object tree alone (the lower bound),
// OptimizeInplace of a 100,000-face mesh with the cache miss ratios before
// and after, and D3DXFillTexture of the demo's R16F render target against a
// bare loop of the same callback.
//
// Counters: peak_MB is the most heap in use during one iteration above what
// was in use before it; acmr16 / acmr32 are the average cache miss ratios
// (misses per triangle) of a FIFO post-transform cache of 16 / 32 entries.
#include <d3d9.h>
#include <d3dx9.h>
#include <windows.h>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numeric>
#include <random>
#include <string>

#include "platform/backends/headless/d3d/scripted_driver.h"
#include "platform/backends/headless/headless_host.h"
#include "bench/scripted_device.h"
#include "platform/d3dx9/xfile/x_document.h"
#include "tests/d3dx9_mesh/cache_miss.h"
#include "tests/d3dx9_mesh/x_forms.h"

// ---------------------------------------------------------------------------
// Heap in use, for the peak memory counter.
// ---------------------------------------------------------------------------
// GCC sees malloc behind operator new and free behind operator delete and
// warns of a mismatch; they are this file's own matching pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Bytes held through the operators below, and the highest value since a benchmark last reset peak.
// They are atomic because the operators may run on several threads.
std::atomic<std::size_t> inUse{0}, peak{0};
}  // namespace

// Counts malloc_usable_size, not the size asked for, so the figure includes the allocator's
// rounding and operator delete can subtract the same amount without storing it.
void* operator new(std::size_t size) {
  // A request for 0 bytes must still return a non-null pointer, which malloc(0) does not promise.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  const std::size_t now = inUse += malloc_usable_size(p);
  std::size_t seen = peak;
  // Raises peak to now unless another thread has already stored more. A failed exchange reloads
  // seen: with now = 120 and seen = 100, a rival storing 130 makes the exchange fail, seen becomes
  // 130 and the loop ends with the higher value kept.
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return p;
}
// The array and nothrow forms all forward to the one above, so each allocation is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept {
  if (!p) return;
  // The size has to be read while the block is still allocated, hence before free.
  inUse -= malloc_usable_size(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

namespace scripted = platform::d3d9::scripted;
using x_forms::Form;

struct Device : bench::ScriptedDevice {
  Device() : ScriptedDevice("D3DX Bench", 256) {}
};

// A sphere of 250 x 201 quads = 100,000 triangles (with the pole rows as
// quads of a collapsed edge), positions and normals, one normal per vertex.
std::string SphereText(int slices = 250, int stacks = 201) {
  // Each of the stacks + 1 rows has its own vertices, 250 * 202 = 50,500 with the defaults.
  std::string text = "Mesh Sphere {\n" + std::to_string(slices * (stacks + 1)) + ";\n";
  char line[128];
  for (int st = 0; st <= stacks; ++st)
    for (int sl = 0; sl < slices; ++sl) {
      // theta takes in both poles, so the first and last rows each hold 250 vertices at one point.
      // phi stops one step short of a full turn; the faces close the seam by wrapping the index.
      const double theta = M_PI * st / stacks, phi = 2 * M_PI * sl / slices;
      std::snprintf(line, sizeof line, "%.6f;%.6f;%.6f;,\n", std::sin(theta) * std::cos(phi),
                    std::sin(theta) * std::sin(phi), std::cos(theta));
      text += line;
    }
  text.back() = '\n';
  // Every entry was written with a trailing comma as separator; the last one's becomes the
  // semicolon that ends the list.
  text[text.size() - 2] = ';';
  // Two triangles per quad: 250 * 201 * 2 = 100,500 faces.
  text += std::to_string(slices * stacks * 2) + ";\n";
  for (int st = 0; st < stacks; ++st)
    for (int sl = 0; sl < slices; ++sl) {
      // a and b are neighbours in one row, c and d the vertices below them. The modulo joins the
      // last slice to the first: for st = 0, sl = 249 the four are 249, 0, 499 and 250.
      const int a = st * slices + sl, b = st * slices + (sl + 1) % slices, c = a + slices, d = b + slices;
      std::snprintf(line, sizeof line, "3;%d,%d,%d;,\n3;%d,%d,%d;,\n", a, c, b, b, c, d);
      text += line;
    }
  text[text.size() - 2] = ';';
  text += "}\n";
  return text;
}

// Built on first use and then shared, so all forms are made from the same text.
const std::string& Sphere() {
  static const std::string text = SphereText();
  return text;
}

// The file image is made once, outside the timed loop; an iteration covers the load and the
// release of the mesh.
void Load(benchmark::State& state, Form form) {
  Device d;
  const std::vector<std::uint8_t> file = x_forms::Make(Sphere(), form);
  DWORD faces = 0;
  for (auto _ : state) {
    const std::size_t before = inUse;
    // Restarts the high-water mark at the present level, so the file image and everything else
    // already allocated drops out of peak - before.
    peak = before;
    ID3DXMesh* mesh = nullptr;
    if (FAILED(D3DXLoadMeshFromXInMemory(file.data(), static_cast<DWORD>(file.size()), D3DXMESH_SYSTEMMEM, d.device,
                                         nullptr, nullptr, nullptr, nullptr, &mesh))) {
      state.SkipWithError("load failed");
      break;
    }
    // Read while the mesh still exists, for the counter set after the loop.
    faces = mesh->GetNumFaces();
    mesh->Release();
    // Releasing the mesh lowers inUse but not peak, so the mark is still there to read. Each
    // iteration overwrites the counter and the last one is reported.
    state.counters["peak_MB"] = static_cast<double>(peak - before) / (1 << 20);
  }
  state.counters["faces"] = faces;
  state.counters["file_MB"] = static_cast<double>(file.size()) / (1 << 20);
}

// The lower bound for Load with the same form: the same bytes go into the object tree, but no mesh
// is built. The document is destroyed at the end of each iteration, so freeing it is timed too.
void ParseOnly(benchmark::State& state, Form form) {
  const std::vector<std::uint8_t> file = x_forms::Make(Sphere(), form);
  for (auto _ : state) {
    const std::size_t before = inUse;
    peak = before;
    platform::d3dx9::xfile::XDocument document;
    benchmark::DoNotOptimize(platform::d3dx9::xfile::ReadDocument(file.data(), file.size(), document));
    state.counters["peak_MB"] = static_cast<double>(peak - before) / (1 << 20);
  }
}

void BM_LoadText(benchmark::State& s) { Load(s, Form::Text); }
void BM_LoadBinary32(benchmark::State& s) { Load(s, Form::Binary32); }
void BM_LoadBinary64(benchmark::State& s) { Load(s, Form::Binary64); }
void BM_LoadTextZip(benchmark::State& s) { Load(s, Form::TextZip); }
void BM_LoadBinaryZip(benchmark::State& s) { Load(s, Form::BinaryZip); }
void BM_ParseOnlyText(benchmark::State& s) { ParseOnly(s, Form::Text); }
void BM_ParseOnlyBinary32(benchmark::State& s) { ParseOnly(s, Form::Binary32); }
void BM_ParseOnlyBinary64(benchmark::State& s) { ParseOnly(s, Form::Binary64); }
void BM_ParseOnlyTextZip(benchmark::State& s) { ParseOnly(s, Form::TextZip); }
void BM_ParseOnlyBinaryZip(benchmark::State& s) { ParseOnly(s, Form::BinaryZip); }
// Each load is registered next to the parse of the same form, so the two appear on adjacent lines
// of the report.
BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnlyText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBinary32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnlyBinary32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBinary64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnlyBinary64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextZip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnlyTextZip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBinaryZip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnlyBinaryZip)->Unit(benchmark::kMillisecond);

// Copies the mesh's indices out as 32-bit values, three per face, whichever width the mesh stores.
std::vector<DWORD> Indices(ID3DXMesh* mesh) {
  std::vector<DWORD> out(mesh->GetNumFaces() * 3);
  void* data = nullptr;
  mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
  // A mesh without this option stores 16-bit indices, and reading those as DWORD would merge pairs
  // of them and run past the buffer.
  const bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = wide ? static_cast<DWORD*>(data)[i] : static_cast<WORD*>(data)[i];
  mesh->UnlockIndexBuffer();
  return out;
}

void BM_OptimizeInplace(benchmark::State& state) {
  Device d;
  const std::vector<std::uint8_t> file = x_forms::Make(Sphere(), Form::Binary32);
  // Kept unchanged as the source of every iteration's clone, because OptimizeInplace rewrites the
  // mesh it is given.
  ID3DXMesh* loaded = nullptr;
  D3DXLoadMeshFromXInMemory(file.data(), static_cast<DWORD>(file.size()), D3DXMESH_SYSTEMMEM, d.device, nullptr,
                            nullptr, nullptr, nullptr, &loaded);
  // Faces shuffled: the order a careless exporter might leave.
  std::vector<DWORD> indices = Indices(loaded), shuffled(indices.size());
  std::vector<DWORD> order(loaded->GetNumFaces());
  std::iota(order.begin(), order.end(), 0);
  // The fixed seed gives the same shuffle on every run of the program, so results can be compared.
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  // Moves whole triples, so each triangle keeps its vertices and winding and only the face order
  // changes: if order[0] is 7, indices 21 to 23 land in places 0 to 2.
  for (std::size_t f = 0; f < order.size(); ++f) std::copy_n(&indices[order[f] * 3], 3, &shuffled[f * 3]);
  double before16 = 0, before32 = 0, after16 = 0, after32 = 0;
  for (auto _ : state) {
    // Cloning, filling and adjacency are preparation; only OptimizeInplace runs with the clock on.
    state.PauseTiming();
    ID3DXMesh* mesh = nullptr;
    // D3DXMESH_32BIT is what makes the DWORD copy into the locked index buffer valid, whatever
    // width the loaded mesh has.
    loaded->CloneMeshFVF(D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, loaded->GetFVF(), d.device, &mesh);
    void* data = nullptr;
    mesh->LockIndexBuffer(0, &data);
    std::copy(shuffled.begin(), shuffled.end(), static_cast<DWORD*>(data));
    mesh->UnlockIndexBuffer();
    std::vector<DWORD> adjacency(mesh->GetNumFaces() * 3);
    // Has to follow the index copy, since adjacency is listed per face in the mesh's face order.
    // OptimizeInplace reads it as three entries per face.
    mesh->GenerateAdjacency(0.0f, adjacency.data());
    state.ResumeTiming();
    mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, adjacency.data(),
                          nullptr, nullptr, nullptr);
    state.PauseTiming();
    // The optimiser may renumber vertices. That does not disturb the comparison, as a miss ratio
    // depends on where indices repeat and not on their values.
    const std::vector<DWORD> optimised = Indices(mesh);
    before16 = cache_miss::AverageMissRatio(shuffled, 16);
    before32 = cache_miss::AverageMissRatio(shuffled, 32);
    after16 = cache_miss::AverageMissRatio(optimised, 16);
    after32 = cache_miss::AverageMissRatio(optimised, 32);
    mesh->Release();
    // Restarts the clock so that the next iteration's PauseTiming finds it running.
    state.ResumeTiming();
  }
  loaded->Release();
  state.counters["acmr16_before"] = before16;
  state.counters["acmr16_after"] = after16;
  state.counters["acmr32_before"] = before32;
  state.counters["acmr32_after"] = after32;
  // The ratio in the file's own face order, before the shuffle, as a reference between the before
  // and after figures.
  state.counters["acmr16_sorted_input"] = cache_miss::AverageMissRatio(indices, 16);
}
BENCHMARK(BM_OptimizeInplace)->Unit(benchmark::kMillisecond);

// Computes u to the power 25v; at u = 0.5, v = 0.04 the exponent is 1 and the result 0.5. w is
// left unwritten, which does no harm in an R16F texture because it stores red alone.
void WINAPI OnePow(D3DXVECTOR4* out, const D3DXVECTOR2* uv, const D3DXVECTOR2*, void*) {
  out->x = out->y = out->z = static_cast<float>(std::pow(uv->x, 25.0f * uv->y));
}

void BM_FillR16FRenderTarget(benchmark::State& state) {
  Device d;
  IDirect3DTexture9* texture = nullptr;
  // With a single mip level, one fill calls OnePow 256 * 256 = 65,536 times, the count BareLoop
  // repeats.
  d.device->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R16F, D3DPOOL_DEFAULT, &texture, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(D3DXFillTexture(texture, OnePow, nullptr));
  texture->Release();
}
BENCHMARK(BM_FillR16FRenderTarget)->Unit(benchmark::kMicrosecond);

// The same fill of a lockable texture: no system-memory copy, no upload.
void BM_FillR16FManaged(benchmark::State& state) {
  Device d;
  IDirect3DTexture9* texture = nullptr;
  // Only the usage and the pool differ from the render target case, so the gap between the two
  // results is the cost of the extra copy.
  d.device->CreateTexture(256, 256, 1, 0, D3DFMT_R16F, D3DPOOL_MANAGED, &texture, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(D3DXFillTexture(texture, OnePow, nullptr));
  texture->Release();
}
BENCHMARK(BM_FillR16FManaged)->Unit(benchmark::kMicrosecond);

// The same 65,536 calls at the same coordinates, results kept in an array.
// Through a function pointer, as D3DXFillTexture must call it; the inlined
// variant shows what inlining alone is worth.
template <bool kInlined>
void BareLoop(benchmark::State& state) {
  std::vector<D3DXVECTOR4> out(256 * 256);
  const D3DXVECTOR2 size(1.0f / 256, 1.0f / 256);
  // Being volatile, the pointer must be read anew, so the compiler cannot assume that it still
  // holds OnePow and turn the indirect call into an inlined one.
  LPD3DXFILL2D volatile pointer = OnePow;
  for (auto _ : state) {
    // Loaded once per iteration, which keeps the volatile read out of the 65,536 calls.
    const LPD3DXFILL2D function = pointer;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        // Coordinates of texel centres: x = 0 gives 0.5 / 256 = 0.00195 and x = 255 gives 0.998,
        // so u is never 0.
        const D3DXVECTOR2 uv((x + 0.5f) / 256, (y + 0.5f) / 256);
        // kInlined is a template constant, so each instance keeps one branch and pays nothing for
        // the test.
        if (kInlined) OnePow(&out[y * 256 + x], &uv, &size, nullptr);
        else function(&out[y * 256 + x], &uv, &size, nullptr);
      }
    // Makes the array count as used; otherwise the compiler could drop the stores and the
    // calculation behind them.
    benchmark::DoNotOptimize(out.data());
  }
}
void BM_BareCallbackLoop(benchmark::State& state) { BareLoop<false>(state); }
void BM_BareCallbackLoopInlined(benchmark::State& state) { BareLoop<true>(state); }
BENCHMARK(BM_BareCallbackLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareCallbackLoopInlined)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
