// The front's per-frame costs on the scripted driver: state calls that
// change nothing, the texture font's capture/apply pair, a text draw's
// buffer lock and draw.
#include <d3d9.h>
#include <windows.h>

#include <benchmark/benchmark.h>

#include "platform/backends/headless/d3d/scripted_driver.h"
#include "platform/backends/headless/headless_host.h"
#include "bench/scripted_device.h"

namespace {

namespace scripted = platform::d3d9::scripted;

struct Fixture : bench::ScriptedDevice {
  Fixture() : ScriptedDevice("D3D9 Bench", 512) {}
};

void BM_UnchangedRenderState(benchmark::State& state) {
  Fixture f;
  // D3D9 devices start with lighting on, and the first call would set it in any case, so the timed
  // calls repeat a value the device already holds.
  for (auto _ : state) benchmark::DoNotOptimize(f.device->SetRenderState(D3DRS_LIGHTING, TRUE));
}
BENCHMARK(BM_UnchangedRenderState);

void BM_FontStateBlockCaptureApply(benchmark::State& state) {
  Fixture f;
  // From here to EndStateBlock the Set calls are recorded into the block and not applied, so the
  // zeros merely choose which states the block covers.
  f.device->BeginStateBlock();
  for (D3DRENDERSTATETYPE rs : {D3DRS_ZENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND,
                                D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF, D3DRS_ALPHAFUNC, D3DRS_FILLMODE,
                                D3DRS_CULLMODE, D3DRS_STENCILENABLE, D3DRS_CLIPPING, D3DRS_CLIPPLANEENABLE,
                                D3DRS_VERTEXBLEND, D3DRS_INDEXEDVERTEXBLENDENABLE, D3DRS_FOGENABLE,
                                D3DRS_COLORWRITEENABLE})
    f.device->SetRenderState(rs, 0);
  for (D3DTEXTURESTAGESTATETYPE ts : {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP,
                                      D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_TEXCOORDINDEX,
                                      D3DTSS_TEXTURETRANSFORMFLAGS})
    f.device->SetTextureStageState(0, ts, 0);
  f.device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  IDirect3DStateBlock9* block = nullptr;
  f.device->EndStateBlock(&block);
  for (auto _ : state) {
    // Capture replaces the recorded values with the device's current ones, so the Apply after it
    // sets states to what they already are.
    block->Capture();
    block->Apply();
    // Sits inside the timed loop, so its cost is part of the result.
    f.script->ClearCalls();
  }
  block->Release();
}
BENCHMARK(BM_FontStateBlockCaptureApply);

void BM_DiscardLockAndDraw(benchmark::State& state) {
  Fixture f;
  IDirect3DVertexBuffer9* buffer = nullptr;
  f.device->CreateVertexBuffer(9600, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &buffer, nullptr);
  f.device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  // The stride follows from the FVF: 16 bytes of XYZRHW, 4 of diffuse colour and 8 for one pair of
  // texture coordinates make 28.
  f.device->SetStreamSource(0, buffer, 0, 28);
  f.device->BeginScene();
  for (auto _ : state) {
    void* data = nullptr;
    // Offset 0 and size 0 lock the whole buffer. DISCARD gives up the old contents and is allowed
    // because the buffer was created with D3DUSAGE_DYNAMIC.
    buffer->Lock(0, 0, &data, D3DLOCK_DISCARD);
    benchmark::DoNotOptimize(data);
    buffer->Unlock();
    // 100 triangles read 300 vertices, 300 * 28 = 8400 bytes, which fits in the buffer's 9600.
    f.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 100);
    f.script->ClearCalls();
  }
  f.device->EndScene();
  buffer->Release();
}
BENCHMARK(BM_DiscardLockAndDraw);

}  // namespace

BENCHMARK_MAIN();
