// The state shadow: published defaults after creation and Reset, Get*
// answers, only changes reaching the driver, bad state numbers.
#include <array>

#include "d3d9_fixture.h"

namespace d3d9_test {
namespace {

// The value is the raw DWORD the getter returns. Float states are therefore kept as their bit
// patterns: 0x3F800000 for D3DRS_FOGEND is 1.0f, and 0x42800000 for D3DRS_POINTSIZE_MAX is 64.0f.
struct RenderDefault {
  D3DRENDERSTATETYPE state;
  DWORD value;
};

// ZENABLE is TRUE here because the fixture's device has a depth buffer.
constexpr RenderDefault kRenderDefaults[] = {
    {D3DRS_ZENABLE, D3DZB_TRUE},         {D3DRS_FILLMODE, D3DFILL_SOLID},     {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, TRUE},          {D3DRS_ALPHATESTENABLE, FALSE},      {D3DRS_LASTPIXEL, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},      {D3DRS_DESTBLEND, D3DBLEND_ZERO},    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},     {D3DRS_ALPHAREF, 0},                 {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_DITHERENABLE, FALSE},         {D3DRS_ALPHABLENDENABLE, FALSE},     {D3DRS_FOGENABLE, FALSE},
    {D3DRS_SPECULARENABLE, FALSE},       {D3DRS_FOGEND, 0x3F800000},          {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},  {D3DRS_STENCILMASK, 0xFFFFFFFF},     {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
    {D3DRS_CLIPPING, TRUE},              {D3DRS_LIGHTING, TRUE},              {D3DRS_AMBIENT, 0},
    {D3DRS_COLORVERTEX, TRUE},           {D3DRS_VERTEXBLEND, D3DVBF_DISABLE}, {D3DRS_CLIPPLANEENABLE, 0},
    {D3DRS_POINTSIZE_MAX, 0x42800000},   {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
    {D3DRS_COLORWRITEENABLE, 0xF},       {D3DRS_BLENDOP, D3DBLENDOP_ADD},     {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},                             {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
};

// Carries the stage because some defaults depend on it, unlike those of the samplers.
struct StageDefault {
  DWORD stage;
  D3DTEXTURESTAGESTATETYPE type;
  DWORD value;
};

// A sample chosen around the stage-dependent defaults. Stage 0 starts with D3DTOP_MODULATE for
// colour while later stages start disabled, and D3DTSS_TEXCOORDINDEX starts at the stage's own
// number, so stage 5 reads 5.
constexpr StageDefault kStageDefaults[] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE},   {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},    {7, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},   {3, D3DTSS_COLORARG2, D3DTA_CURRENT},
    {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},   {0, D3DTSS_ALPHAARG2, D3DTA_CURRENT},
    {0, D3DTSS_TEXCOORDINDEX, 0},           {5, D3DTSS_TEXCOORDINDEX, 5},
    {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE}, {2, D3DTSS_RESULTARG, D3DTA_CURRENT},
};

// Has no sampler number: ExpectDefaults checks the same table against several samplers.
struct SamplerDefault {
  D3DSAMPLERSTATETYPE type;
  DWORD value;
};

constexpr SamplerDefault kSamplerDefaults[] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP},
    {D3DSAMP_MAGFILTER, D3DTEXF_POINT},   {D3DSAMP_MINFILTER, D3DTEXF_POINT},   {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
    {D3DSAMP_MAXANISOTROPY, 1},           {D3DSAMP_BORDERCOLOR, 0},
};

// Run both on a new device and after Reset, with "when" telling the two apart in a failure
// message. It only reads state, apart from any references the getters add, so it can be called at
// any point where defaults are expected.
void ExpectDefaults(IDirect3DDevice9* device, const char* when) {
  for (const RenderDefault& d : kRenderDefaults) {
    // A value found in none of the tables, so that a getter which returns D3D_OK without writing
    // is still noticed. The loops below do the same.
    DWORD value = 0xDEAD;
    EXPECT_EQ(device->GetRenderState(d.state, &value), D3D_OK);
    EXPECT_EQ(value, d.value) << "render state " << d.state << " " << when;
  }
  for (const StageDefault& d : kStageDefaults) {
    DWORD value = 0xDEAD;
    EXPECT_EQ(device->GetTextureStageState(d.stage, d.type, &value), D3D_OK);
    EXPECT_EQ(value, d.value) << "stage " << d.stage << " state " << d.type << " " << when;
  }
  // The first and last pixel samplers, then the first vertex sampler, whose number lies in a
  // separate range well above 15. This catches an array that is initialised only in part or a
  // wrong mapping of the vertex range.
  for (DWORD sampler : {0u, 15u, static_cast<DWORD>(D3DVERTEXTEXTURESAMPLER0)})
    for (const SamplerDefault& d : kSamplerDefaults) {
      DWORD value = 0xDEAD;
      EXPECT_EQ(device->GetSamplerState(sampler, d.type, &value), D3D_OK);
      EXPECT_EQ(value, d.value) << "sampler " << sampler << " state " << d.type << " " << when;
    }
  // A non-null marker that is never dereferenced. Null is the expected answer, so starting from
  // null would hide a getter that writes nothing; stream and shader below use the same trick.
  IDirect3DBaseTexture9* texture = reinterpret_cast<IDirect3DBaseTexture9*>(1);
  device->GetTexture(0, &texture);
  EXPECT_EQ(texture, nullptr) << when;
  IDirect3DVertexBuffer9* stream = reinterpret_cast<IDirect3DVertexBuffer9*>(1);
  UINT offset = 1, stride = 1;
  device->GetStreamSource(0, &stream, &offset, &stride);
  EXPECT_EQ(stream, nullptr) << when;
  DWORD fvf = 1;
  device->GetFVF(&fvf);
  EXPECT_EQ(fvf, 0u) << when;
  IDirect3DPixelShader9* shader = reinterpret_cast<IDirect3DPixelShader9*>(1);
  device->GetPixelShader(&shader);
  EXPECT_EQ(shader, nullptr) << when;
  // Starts at ones because the expected default is zero. Register 10 is the one the Reset test
  // overwrites, with 1 in its first component, so a constant that survived Reset would fail here.
  float constant[4] = {1, 1, 1, 1};
  device->GetVertexShaderConstantF(10, constant, 1);
  EXPECT_EQ(constant[0], 0.0f) << when;
  // The default viewport covers the whole render target, 512 by 512 for this fixture's device,
  // with the depth range ending at 1.
  D3DVIEWPORT9 viewport{};
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.X, 0u);
  EXPECT_EQ(viewport.Width, 512u) << when;
  EXPECT_EQ(viewport.Height, 512u) << when;
  EXPECT_EQ(viewport.MaxZ, 1.0f) << when;
}

TEST_F(D3D9Test, StatesStartAtTheirDefaultsAndReturnToThemAtReset) {
  IDirect3DDevice9* device = Create();
  // Establishes that the defaults hold before anything is set; otherwise the check after Reset
  // could not tell a restored default from one that was wrong all along.
  ExpectDefaults(device, "after creation");

  IDirect3DTexture9* texture = nullptr;
  // The managed pool matters: Reset fails while resources of the default pool are alive, whereas
  // managed ones may live through it.
  device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
  // Each value from here to the viewport differs from what ExpectDefaults looks for. Stage 5, for
  // example, goes from coordinate set 5 to 0, which would look like a default on stage 0 but is a
  // change here.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_AMBIENT, 0x000F0F0F);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(5, D3DTSS_TEXCOORDINDEX, 0);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  // The binding makes the device a holder of the texture, which Reset has to undo.
  device->SetTexture(0, texture);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
  const float ones[4] = {1, 2, 3, 4};
  device->SetVertexShaderConstantF(10, ones, 1);
  const D3DVIEWPORT9 small{10, 10, 100, 100, 0.0f, 1.0f};
  device->SetViewport(&small);

  D3DPRESENT_PARAMETERS pp = Windowed();
  ASSERT_EQ(device->Reset(&pp), D3D_OK);
  ExpectDefaults(device, "after Reset");
  // Zero means the program held the last reference, so Reset dropped the device's binding and did
  // not merely report null for it.
  EXPECT_EQ(texture->Release(), 0u);
  device->Release();
}

TEST_F(D3D9Test, OnlyChangesReachTheDriver) {
  IDirect3DDevice9* device = Create();
  // Drops the calls made at creation, so the exact list compared below starts with this test's own
  // sets.
  script->ClearCalls();
  device->SetRenderState(D3DRS_LIGHTING, TRUE);  // already the default
  // The first real change, logged as state 137 with value 0. The call before it repeats the
  // default and the one after it repeats this value, so neither reaches the driver.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Point filtering is already the default, so this leaves no trace in the log.
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  // The first use makes a declaration of two elements and binds it. The identical second call
  // neither makes nor binds anything.
  device->SetFVF(0x104);
  device->SetFVF(0x104);
  // Two registers of four floats starting at c3. The first four floats equal c3's default of zero,
  // so the range is trimmed to c4 alone and the driver is told of 1 register, not 2.
  const float registers[8] = {0, 0, 0, 0, 5, 6, 7, 8};
  device->SetPixelShaderConstantF(3, registers, 2);  // only c4 changes
  // The FVF reaches the driver as the device's declaration for it, made once.
  EXPECT_EQ(script->CallTexts(),
            (std::vector<std::string>{"SetRenderState(137, 0x0)", "CreateVertexDeclaration(2 elements) -> 3",
                                      "SetVertexDeclaration(3, fvf=0x104)",
                                      "SetShaderConstants(Pixel, c4, 1 registers)"}));
  // Checks the data as well as the range: after trimming, the source pointer must move on by four
  // floats, or c4 would receive the zeros meant for c3.
  EXPECT_EQ(script->PixelConstant(4)[3], 8.0f);
  // Reads both registers, trimmed one included. back[4] and back[7] are the first and last
  // components of c4.
  float back[8] = {};
  device->GetPixelShaderConstantF(3, back, 2);
  EXPECT_EQ(back[4], 5.0f);
  EXPECT_EQ(back[7], 8.0f);
  device->Release();
}

// Integer and boolean registers: read back as written (a boolean as TRUE
// or FALSE), only changes reach the driver, state blocks record them, and
// registers past the sixteenth are refused.
TEST_F(D3D9Test, IntegerAndBooleanRegistersRoundTrip) {
  IDirect3DDevice9* device = Create();
  script->ClearCalls();
  // An integer register is four ints, so these eight fill i14 and i15, the last two of the
  // sixteen.
  const int ints[8] = {1, 2, 3, 4, -5, 6, 7, 8};
  // A boolean register is one BOOL. The 7 is there to show that a non-zero value is stored as TRUE
  // and not as given.
  const BOOL bools[3] = {TRUE, 7, FALSE};
  EXPECT_EQ(device->SetVertexShaderConstantI(14, ints, 2), D3D_OK);
  // Repeats the call above with the same data; it succeeds, yet the log below holds a single
  // integer call.
  EXPECT_EQ(device->SetVertexShaderConstantI(14, ints, 2), D3D_OK);
  EXPECT_EQ(device->SetPixelShaderConstantB(2, bools, 3), D3D_OK);
  EXPECT_EQ(script->CallTexts(), (std::vector<std::string>{"SetShaderIntConstants(Vertex, i14, 2 registers)",
                                                             "SetShaderBoolConstants(Pixel, b2, 3 registers)"}));
  int readInts[8] = {};
  BOOL readBools[3] = {};
  EXPECT_EQ(device->GetVertexShaderConstantI(14, readInts, 2), D3D_OK);
  // Index 4 is the first component of i15, so this covers the second register and the sign
  // together.
  EXPECT_EQ(readInts[4], -5);
  EXPECT_EQ(device->GetPixelShaderConstantB(2, readBools, 3), D3D_OK);
  EXPECT_EQ(readBools[1], TRUE);
  int zero[4] = {};
  EXPECT_EQ(device->GetPixelShaderConstantI(14, zero, 1), D3D_OK);  // the other stage's file
  EXPECT_EQ(zero[0], 0);

  // Only the one register set before EndStateBlock goes into this block.
  ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
  const int recorded[4] = {9, 9, 9, 9};
  device->SetPixelShaderConstantI(0, recorded, 1);
  IDirect3DStateBlock9* block = nullptr;
  ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
  // readInts[0] still holds 1 from the earlier read of i14, so the expected 0 proves that the
  // getter wrote it.
  device->GetPixelShaderConstantI(0, readInts, 1);
  EXPECT_EQ(readInts[0], 0) << "recording does not set";
  block->Apply();
  device->GetPixelShaderConstantI(0, readInts, 1);
  EXPECT_EQ(readInts[0], 9);
  block->Release();

  // The start is in range but the end is not: 15 + 2 = 17 registers, past the sixteen. The check
  // has to cover start plus count.
  EXPECT_EQ(device->SetVertexShaderConstantI(15, ints, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetPixelShaderConstantB(16, bools, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->GetVertexShaderConstantB(0, nullptr, 1), D3DERR_INVALIDCALL);
  device->Release();
}

// Each bad argument must give D3DERR_INVALIDCALL, whichever of the limits it breaks.
TEST_F(D3D9Test, StateCallsRejectBadNumbers) {
  IDirect3DDevice9* device = Create();
  DWORD value = 0;
  float registers[4] = {};
  D3DMATRIX matrix{};
  // The calls run while the array is being initialised, in the order written, and only their
  // results are kept. The loop afterwards names the failing one through "what".
  struct Case {
    const char* what;
    HRESULT result;
  } cases[] = {
      {"render state 0", device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(0), 1)},
      {"render state in a gap", device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(10), 1)},
      {"render state past the last", device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(210), 1)},
      {"get into null", device->GetRenderState(D3DRS_LIGHTING, nullptr)},
      {"stage 8", device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE)},
      {"stage state 12", device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(12), 0)},
      {"sampler 16", device->SetSamplerState(16, D3DSAMP_MINFILTER, D3DTEXF_POINT)},
      {"sampler state 14", device->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(14), &value)},
      {"texture stage 20", device->SetTexture(20, nullptr)},
      {"stream 16", device->SetStreamSource(16, nullptr, 0, 0)},
      {"vertex constants past c255", device->SetVertexShaderConstantF(255, registers, 2)},
      {"pixel constant c224", device->SetPixelShaderConstantF(224, registers, 1)},
      {"constants from null", device->SetVertexShaderConstantF(0, nullptr, 1)},
      {"transform 1", device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(1), &matrix)},
      {"null viewport", device->SetViewport(nullptr)},
  };
  // The limits are those of the API: stages end at 7, pixel samplers at 15 and pixel constants at
  // c223. Two vertex constants from c255 would need c256. States 10 and 12 fall into holes in
  // their enumerations, so a test against the highest number alone would let them through.
  for (const Case& c : cases) EXPECT_EQ(c.result, D3DERR_INVALIDCALL) << c.what;
  // Each number fits the 512-wide target alone, but the right edge does not: 100 + 500 = 600.
  const D3DVIEWPORT9 tooWide{100, 0, 500, 512, 0.0f, 1.0f};
  EXPECT_EQ(device->SetViewport(&tooWide), D3DERR_INVALIDCALL);
  // The rectangle is valid here, leaving the MaxZ of 2, above the limit of 1, as the reason for
  // refusal.
  const D3DVIEWPORT9 badDepth{0, 0, 512, 512, 0.5f, 2.0f};
  EXPECT_EQ(device->SetViewport(&badDepth), D3DERR_INVALIDCALL);
  device->Release();
}

// An FVF and a declaration are one entry of the state: setting one replaces
// the other, a declaration that an FVF spells reports that FVF, and an FVF
// reads back as its declaration.
TEST_F(D3D9Test, DeclarationAndFvfReplaceEachOther) {
  IDirect3DDevice9* device = Create();
  const D3DVERTEXELEMENT9 fvfShaped[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                         {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0}, D3DDECL_END()};
  // Tangent frames and a second stream have no FVF.
  const D3DVERTEXELEMENT9 tangentFrame[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                            {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0}, D3DDECL_END()};
  // Both elements have usages that an FVF can express; it is the second stream that rules one out,
  // since an FVF describes a single vertex buffer.
  const D3DVERTEXELEMENT9 twoStreams[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {1, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0}, D3DDECL_END()};
  // An fvf of 0 means that no FVF describes the declaration.
  struct Case {
    const D3DVERTEXELEMENT9* elements;
    DWORD fvf;
  } cases[] = {{fvfShaped, D3DFVF_XYZ | D3DFVF_NORMAL}, {tangentFrame, 0}, {twoStreams, 0}};
  for (const Case& c : cases) {
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(c.elements, &declaration), D3D_OK);
    // Puts a non-zero FVF in place first. A declaration without an FVF must replace it with 0, so
    // an old value left behind would be seen.
    device->SetFVF(0x144);
    device->SetVertexDeclaration(declaration);
    DWORD fvf = 1;
    device->GetFVF(&fvf);
    EXPECT_EQ(fvf, c.fvf);
    // Drops only the program's reference; the declaration is still the device's current one until
    // the next SetFVF or the end of the test.
    declaration->Release();
  }

  // The preview and text layouts read back as the declarations they stand for.
  struct FvfCase {
    DWORD fvf;
    std::vector<std::array<int, 4>> elements;  // offset, type, usage, index
  } fvfs[] = {
      {D3DFVF_XYZRHW | D3DFVF_TEX1, {{0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0},
                                     {16, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0}}},
      {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, {{0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0},
                                                      {16, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0},
                                                      {20, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0}}},
      {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_SPECULAR | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1),
       {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0}, {12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
        {24, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1}, {28, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},
        {36, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 1}}},
  };
  // The offsets are running sums of the element sizes. In the last case position takes 12 bytes,
  // normal 12, specular 4 and the first coordinate pair 8, giving offsets 0, 12, 24, 28 and 36.
  // Specular is colour index 1 even though no diffuse colour is present, and
  // D3DFVF_TEXCOORDSIZE3(1) makes the second coordinate set three floats.
  for (const FvfCase& c : fvfs) {
    ASSERT_EQ(device->SetFVF(c.fvf), D3D_OK);
    IDirect3DVertexDeclaration9* current = nullptr;
    ASSERT_EQ(device->GetVertexDeclaration(&current), D3D_OK);
    ASSERT_NE(current, nullptr);
    // One more than the longest declaration, leaving room for the end marker.
    D3DVERTEXELEMENT9 read[MAXD3DDECLLENGTH + 1] = {};
    UINT count = 0;
    current->GetDeclaration(read, &count);
    // The count includes the end marker, hence the + 1. A wrong count stops the test here, before
    // the loop and read[count - 1] rely on it.
    ASSERT_EQ(count, c.elements.size() + 1) << std::hex << c.fvf;
    for (size_t i = 0; i < c.elements.size(); ++i) {
      EXPECT_EQ((std::array<int, 4>{read[i].Offset, read[i].Type, read[i].Usage, read[i].UsageIndex}), c.elements[i])
          << std::hex << c.fvf << " element " << i;
    }
    // Stream 0xFF is what marks the end of a declaration.
    EXPECT_EQ(read[count - 1].Stream, 0xFF);
    // Reading the declaration back must not lose the FVF it came from.
    DWORD fvf = 0;
    device->GetFVF(&fvf);
    EXPECT_EQ(fvf, c.fvf);
    // GetVertexDeclaration added a reference, which has to be returned for each case.
    current->Release();
  }
  EXPECT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_RESERVED0), D3DERR_INVALIDCALL);
  // An FVF of 0 leaves the device with neither an FVF nor a declaration. The marker pointer below
  // shows that the getter really writes null.
  device->SetFVF(0);
  IDirect3DVertexDeclaration9* none = reinterpret_cast<IDirect3DVertexDeclaration9*>(1);
  device->GetVertexDeclaration(&none);
  EXPECT_EQ(none, nullptr);
  device->Release();
}

}  // namespace
}  // namespace d3d9_test
