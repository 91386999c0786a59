// Declarations and shader pairs on the GL driver, read back with
// GetRenderTargetData: inputs matched to declaration elements by usage over
// two streams, vertex outputs to pixel inputs by semantic (both in orders
// that differ from the declaration's, and of different widths), each
// stage's own constant registers, every draw kind, and the refusals of
// shaders GL cannot take.
#include <array>
#include <cstring>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "gl_device_fixture.h"
#include "hlsl_container.h"

namespace gl_test {
namespace {

constexpr UINT kSize = 64;

// Register c0 of each stage holds something else: the pixel shader must not
// see the vertex shader's c0.
constexpr const char* kVertexShader = R"(
float4 offset : register(c0);
float4 scale : register(c1);
struct VOut { float4 colour : COLOR0; float4 pos : POSITION; float2 extra : TEXCOORD1; };
VOut main(float4 colour : COLOR0, float3 pos : POSITION, float2 extra : TEXCOORD3) {
  VOut o;
  o.pos = float4(pos.xy * scale.xy + offset.xy, 0.5, 1.0);
  o.colour = colour;
  o.extra = extra;
  return o;
}
)";
constexpr const char* kPixelShader = R"(
float4 tint : register(c0);
float4 main(float2 extra : TEXCOORD1, float4 colour : COLOR0) : COLOR {
  return float4(colour.rgb * tint.rgb, 1.0) + float4(0.0, 0.0, extra.x, 0.0);
}
)";

struct PositionAndExtra {  // stream 0
  float x, y, z;
  float u, v;
};

class GlShaderTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(CreateDevice(WindowedParams(kSize, kSize)), D3D_OK);
    std::string log;
    const std::vector<DWORD> vertex = CompileHlsl(kVertexShader, true, &log);
    ASSERT_FALSE(vertex.empty()) << log;
    const std::vector<DWORD> pixel = CompileHlsl(kPixelShader, false, &log);
    ASSERT_FALSE(pixel.empty()) << log;
    ASSERT_EQ(device_->CreateVertexShader(vertex.data(), &vertexShader_), D3D_OK);
    ASSERT_EQ(device_->CreatePixelShader(pixel.data(), &pixelShader_), D3D_OK);
    // Position and coordinates in stream 0, the colour alone in stream 1.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 3},
                                          {1, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          D3DDECL_END()};
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration_), D3D_OK);
    // The vertex shader maps [-1, 1] onto the top-left quarter.
    const float offset[4] = {-0.5f, 0.5f, 0.0f, 0.0f};
    const float scale[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    const float tint[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    device_->SetVertexShaderConstantF(0, offset, 1);
    device_->SetVertexShaderConstantF(1, scale, 1);
    device_->SetPixelShaderConstantF(0, tint, 1);
  }

  void TearDown() override {
    for (IUnknown* object : std::initializer_list<IUnknown*>{vertexShader_, pixelShader_, declaration_, positions_,
                                                             colours_, indices_})
      if (object != nullptr) object->Release();
    GlDeviceTest::TearDown();
  }

  void MakeBuffers() {
    // A quad over [-1, 1]; two unused vertices first so that offsets count.
    const PositionAndExtra quad[6] = {{9, 9, 0, 0, 0},         {9, 9, 0, 0, 0},         {-1, 1, 0, 0.5f, 0},
                                      {1, 1, 0, 0.5f, 0},      {1, -1, 0, 0.5f, 0},     {-1, -1, 0, 0.5f, 0}};
    const D3DCOLOR colours[6] = {0, 0, 0xFF40C0FF, 0xFF40C0FF, 0xFF40C0FF, 0xFF40C0FF};
    ASSERT_EQ(device_->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &positions_, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateVertexBuffer(sizeof colours, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &colours_, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(positions_->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, quad, sizeof quad);
    positions_->Unlock();
    ASSERT_EQ(colours_->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, colours, sizeof colours);
    colours_->Unlock();
    const WORD fan[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(device_->CreateIndexBuffer(sizeof fan, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices_,
                                         nullptr),
              D3D_OK);
    ASSERT_EQ(indices_->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, fan, sizeof fan);
    indices_->Unlock();
  }

  void Bind() {
    device_->SetVertexShader(vertexShader_);
    device_->SetPixelShader(pixelShader_);
    device_->SetVertexDeclaration(declaration_);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }

  // The quad covers pixels [0, 32) x [0, 32) and nothing else.
  void ExpectTopLeftQuarter(const std::vector<std::uint32_t>& pixels, std::uint32_t colour) {
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * kSize + x]; };
    auto near = [](std::uint32_t a, std::uint32_t b) {
      for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
      return true;
    };
    EXPECT_TRUE(near(at(0, 0), colour)) << std::hex << at(0, 0);
    EXPECT_TRUE(near(at(31, 31), colour)) << std::hex << at(31, 31);
    EXPECT_EQ(at(32, 16), 0u);
    EXPECT_EQ(at(16, 32), 0u);
    EXPECT_EQ(at(48, 48), 0u);
  }

  IDirect3DVertexShader9* vertexShader_ = nullptr;
  IDirect3DPixelShader9* pixelShader_ = nullptr;
  IDirect3DVertexDeclaration9* declaration_ = nullptr;
  IDirect3DVertexBuffer9* positions_ = nullptr;
  IDirect3DVertexBuffer9* colours_ = nullptr;
  IDirect3DIndexBuffer9* indices_ = nullptr;
};

// (0x40, 0xC0, 0xFF) x (1, 0.5, 0) + blue 0.5.
constexpr std::uint32_t kExpected = 0x406080;

TEST_F(GlShaderTest, EveryDrawKindBindsBySemanticWithEachStagesRegisters) {
  MakeBuffers();
  Bind();
  enum class Kind { Draw, Indexed, User, IndexedUser };
  for (Kind kind : {Kind::Draw, Kind::Indexed, Kind::User, Kind::IndexedUser}) {
    SCOPED_TRACE(static_cast<int>(kind));
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    if (kind == Kind::Draw || kind == Kind::Indexed) {
      device_->SetStreamSource(0, positions_, 0, sizeof(PositionAndExtra));
      device_->SetStreamSource(1, colours_, 0, sizeof(D3DCOLOR));
    }
    switch (kind) {
      case Kind::Draw: EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLEFAN, 2, 2), D3D_OK); break;
      case Kind::Indexed:
        device_->SetIndices(indices_);
        // Base vertex 2 skips the unused vertices.
        EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 4, 0, 2), D3D_OK);
        break;
      case Kind::User:
      case Kind::IndexedUser: {
        // One stream only: the colour moves into stream 0.
        struct Vertex {
          float x, y, z, u, v;
          D3DCOLOR colour;
        } quad[4] = {{-1, 1, 0, 0.5f, 0, 0xFF40C0FF}, {1, 1, 0, 0.5f, 0, 0xFF40C0FF},
                     {1, -1, 0, 0.5f, 0, 0xFF40C0FF}, {-1, -1, 0, 0.5f, 0, 0xFF40C0FF}};
        const D3DVERTEXELEMENT9 single[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                            {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 3},
                                            {0, 20, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, D3DDECL_END()};
        IDirect3DVertexDeclaration9* oneStream = nullptr;
        ASSERT_EQ(device_->CreateVertexDeclaration(single, &oneStream), D3D_OK);
        device_->SetVertexDeclaration(oneStream);
        if (kind == Kind::User) {
          EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
        } else {
          const DWORD list[6] = {0, 1, 2, 0, 2, 3};
          EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, list, D3DFMT_INDEX32, quad,
                                                    sizeof(Vertex)),
                    D3D_OK);
        }
        device_->SetVertexDeclaration(declaration_);
        oneStream->Release();
        break;
      }
    }
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    ExpectTopLeftQuarter(ReadBackBuffer(), kExpected);
  }
}

TEST_F(GlShaderTest, ChangedRegistersReachTheNextDraw) {
  MakeBuffers();
  Bind();
  device_->SetStreamSource(0, positions_, 0, sizeof(PositionAndExtra));
  device_->SetStreamSource(1, colours_, 0, sizeof(D3DCOLOR));
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLEFAN, 2, 2), D3D_OK);
  // The same quad moved to the bottom-right quarter in green only.
  const float offset[4] = {0.5f, -0.5f, 0.0f, 0.0f};
  const float tint[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  device_->SetVertexShaderConstantF(0, offset, 1);
  device_->SetPixelShaderConstantF(0, tint, 1);
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLEFAN, 2, 2), D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  const std::vector<std::uint32_t> pixels = ReadBackBuffer();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
  EXPECT_NEAR(int(pixels[16 * kSize + 16] >> 16), 0x40, 2);
  EXPECT_NEAR(int((pixels[48 * kSize + 48] >> 8) & 0xFF), 0xC0, 2);
  EXPECT_EQ(pixels[48 * kSize + 48] >> 16, 0u);
}

// A null shader is the fixed pipeline for its stage: a vertex shader with
// the fixed pixel stage, and fixed vertices with a pixel shader.
TEST_F(GlShaderTest, EitherStageCanBeFixedFunction) {
  MakeBuffers();
  Bind();
  device_->SetPixelShader(nullptr);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetStreamSource(0, positions_, 0, sizeof(PositionAndExtra));
  device_->SetStreamSource(1, colours_, 0, sizeof(D3DCOLOR));
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLEFAN, 2, 2), D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  ExpectTopLeftQuarter(ReadBackBuffer(), 0x40C0FF);  // the vertex colour through COLOR0

  const std::vector<DWORD> tinting =
      CompileHlsl("float4 tint : register(c0); float4 main(float4 c : COLOR0) : COLOR { return c * tint; }", false);
  IDirect3DPixelShader9* tintShader = nullptr;
  ASSERT_EQ(device_->CreatePixelShader(tinting.data(), &tintShader), D3D_OK);
  device_->SetVertexShader(nullptr);
  device_->SetPixelShader(tintShader);
  struct Vertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE over pixels [0, 32)
    float x, y, z, rhw;
    D3DCOLOR colour;
  } quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFF40C0FF}, {31.5f, -0.5f, 0.5f, 1, 0xFF40C0FF},
               {31.5f, 31.5f, 0.5f, 1, 0xFF40C0FF}, {-0.5f, 31.5f, 0.5f, 1, 0xFF40C0FF}};
  device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  ExpectTopLeftQuarter(ReadBackBuffer(), 0x406000);  // tint (1, 0.5, 0)
  // The alpha test follows the pixel shader: alpha 1 fails LESS 0x80.
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
  device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  EXPECT_EQ(ReadBackBuffer()[16 * kSize + 16], 0u);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device_->SetPixelShader(nullptr);
  tintShader->Release();
}

// With a vertex shader Direct3D dots the user clip planes with the
// shader's output position. The quad lands on clip x in [-1, 0], y in
// [0, 1] (pixels [0, 32) squared); the plane keeps clip y >= 0.5, rows 0
// to 15. Kept in object space it would keep rows 0 to 7, dotted after the
// offscreen target's flip of y nothing: row 12 tells. Each case draws into
// the back buffer and into an offscreen render target (rows the other
// way), with the shader pair and with the fixed pixel stage. Only draws
// with a plane enabled link the vertex shader's variant that writes clip
// distances (llvmpipe compiles a clipper for every distance written): the
// program left bound reads the planes' block exactly then.
TEST_F(GlShaderTest, ClipPlanesCutShaderOutputInClipSpace) {
  MakeBuffers();
  IDirect3DTexture9* offscreen = nullptr;
  ASSERT_EQ(device_->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                   &offscreen, nullptr),
            D3D_OK);
  IDirect3DSurface9* offscreenSurface = nullptr;
  ASSERT_EQ(offscreen->GetSurfaceLevel(0, &offscreenSurface), D3D_OK);
  IDirect3DSurface9* backBuffer = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  const float keepUpperHalf[4] = {0.0f, 1.0f, 0.0f, -0.5f};
  const float cutsEverything[4] = {0.0f, 0.0f, 0.0f, -1.0f};
  struct Case {
    const char* name;
    DWORD enabled;
    bool fixedPixelStage;
    int lastRow;  // of the quad's rows [0, 32) that are drawn
  } cases[] = {
      {"plane 2 cuts, plane 0 is off", D3DCLIPPLANE2, false, 15},
      {"no plane enabled", 0, false, 31},
      {"with the fixed pixel stage", D3DCLIPPLANE2, true, 15},
      {"every plane but the one that cuts all", 0x3F & ~DWORD{D3DCLIPPLANE0}, false, 15},
  };
  ASSERT_EQ(device_->SetClipPlane(0, cutsEverything), D3D_OK);
  for (DWORD i = 1; i < 6; ++i) ASSERT_EQ(device_->SetClipPlane(i, keepUpperHalf), D3D_OK);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  for (IDirect3DSurface9* target : {backBuffer, offscreenSurface}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (target == backBuffer ? ", back buffer" : ", offscreen"));
      ASSERT_EQ(device_->SetRenderTarget(0, target), D3D_OK);
      Bind();
      if (c.fixedPixelStage) device_->SetPixelShader(nullptr);
      device_->SetStreamSource(0, positions_, 0, sizeof(PositionAndExtra));
      device_->SetStreamSource(1, colours_, 0, sizeof(D3DCOLOR));
      device_->SetRenderState(D3DRS_CLIPPLANEENABLE, c.enabled);
      ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
      ASSERT_EQ(device_->BeginScene(), D3D_OK);
      ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLEFAN, 2, 2), D3D_OK);
      ASSERT_EQ(device_->EndScene(), D3D_OK);
      const std::vector<std::uint32_t> pixels = ReadTarget(target);
      ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
      for (int row : {4, 12, 20, 28}) {
        const bool drawn = pixels[static_cast<size_t>(row) * kSize + 16] != 0;
        EXPECT_EQ(drawn, row <= c.lastRow) << "row " << row;
      }
      GLint program = 0;
      glGetIntegerv(GL_CURRENT_PROGRAM, &program);
      ASSERT_NE(program, 0);
      EXPECT_EQ(glGetUniformBlockIndex(static_cast<GLuint>(program), "dx_Clip") != GL_INVALID_INDEX, c.enabled != 0);
    }
  }
  device_->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  device_->SetRenderTarget(0, backBuffer);
  backBuffer->Release();
  offscreenSurface->Release();
  offscreen->Release();
}

TEST_F(GlShaderTest, ShadersGlCannotTakeAreRefusedAndVaryingsLinkAcrossWidths) {
  // A container whose payload is no SPIR-V.
  const DWORD garbage[] = {D3DPS_VERSION(3, 0), platform::d3d9::kShaderContainerTag, 5, 1, 2, 3, 4, 5};
  IDirect3DPixelShader9* refused = reinterpret_cast<IDirect3DPixelShader9*>(1);
  EXPECT_EQ(device_->CreatePixelShader(garbage, &refused), D3DERR_INVALIDCALL);
  EXPECT_EQ(refused, nullptr);
  // A vertex shader's SPIR-V handed over as a pixel shader.
  std::vector<DWORD> vertex = CompileHlsl(kVertexShader, true);
  vertex[0] = D3DPS_VERSION(3, 0);
  EXPECT_EQ(device_->CreatePixelShader(vertex.data(), &refused), D3DERR_INVALIDCALL);

  // A pixel shader that reads TEXCOORD1 wider than the vertex shader
  // writes it links, as on Direct3D: the missing components read 0, w 1.
  const std::vector<DWORD> wider = CompileHlsl("float4 main(float4 c : TEXCOORD1) : COLOR { return c; }", false);
  IDirect3DPixelShader9* widerShader = nullptr;
  ASSERT_EQ(device_->CreatePixelShader(wider.data(), &widerShader), D3D_OK);
  MakeBuffers();
  Bind();
  device_->SetPixelShader(widerShader);
  device_->SetStreamSource(0, positions_, 0, sizeof(PositionAndExtra));
  device_->SetStreamSource(1, colours_, 0, sizeof(D3DCOLOR));
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLEFAN, 2, 2), D3D_OK);
  // Stream 1 unbound: the front refuses before the driver sees it.
  device_->SetStreamSource(1, nullptr, 0, 0);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLEFAN, 2, 2), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  ExpectTopLeftQuarter(ReadBackBuffer(), 0x800000);  // (0.5, 0, 0, 1) from the wider draw
  device_->SetPixelShader(nullptr);
  widerShader->Release();
}

}  // namespace
}  // namespace gl_test
