// State blocks over the texture font's 30 entries: recording applies
// nothing, Apply sets exactly the recorded entries, Capture stores the
// device's current values, the stage-0 texture included.
#include "d3d9_fixture.h"

namespace d3d9_test {
namespace {

// Selects which setter and getter an entry goes through. The type numbers of the three kinds
// overlap, so a number means nothing without its kind.
enum class Kind { Render, Stage, Sampler };

// One state the font records, with two values for it. fontValue and otherValue must differ in each
// row: the Apply test counts one driver call per entry, and a row with equal values would produce
// none.
struct Entry {
  Kind kind;
  // Render entries carry 0 here, and Set and Get ignore it for them.
  DWORD stage;  // stage or sampler
  DWORD type;
  DWORD fontValue;   // what the font records
  DWORD otherValue;  // a caller's different value
};

// 16 render states, 10 stage states and 3 sampler states make 29 rows. The thirtieth entry of the
// block is the texture, which RecordFontBlock sets by hand because it is a pointer and not a
// DWORD.
constexpr Entry kFontEntries[] = {
    {Kind::Render, 0, D3DRS_ZENABLE, FALSE, TRUE},
    {Kind::Render, 0, D3DRS_ALPHABLENDENABLE, TRUE, FALSE},
    {Kind::Render, 0, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    {Kind::Render, 0, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO},
    {Kind::Render, 0, D3DRS_ALPHATESTENABLE, TRUE, FALSE},
    {Kind::Render, 0, D3DRS_ALPHAREF, 8, 0x80},
    {Kind::Render, 0, D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL, D3DCMP_LESS},
    {Kind::Render, 0, D3DRS_FILLMODE, D3DFILL_SOLID, D3DFILL_WIREFRAME},
    {Kind::Render, 0, D3DRS_CULLMODE, D3DCULL_CCW, D3DCULL_NONE},
    {Kind::Render, 0, D3DRS_STENCILENABLE, FALSE, TRUE},
    {Kind::Render, 0, D3DRS_CLIPPING, TRUE, FALSE},
    {Kind::Render, 0, D3DRS_CLIPPLANEENABLE, 0, 3},
    {Kind::Render, 0, D3DRS_VERTEXBLEND, D3DVBF_DISABLE, D3DVBF_2WEIGHTS},
    {Kind::Render, 0, D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE, TRUE},
    {Kind::Render, 0, D3DRS_FOGENABLE, FALSE, TRUE},
    {Kind::Render, 0, D3DRS_COLORWRITEENABLE, 0xF, 0x7},
    {Kind::Stage, 0, D3DTSS_COLOROP, D3DTOP_MODULATE, D3DTOP_SELECTARG1},
    {Kind::Stage, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {Kind::Stage, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE, D3DTA_CURRENT},
    {Kind::Stage, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE, D3DTOP_SELECTARG1},
    {Kind::Stage, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    {Kind::Stage, 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE, D3DTA_CURRENT},
    {Kind::Stage, 0, D3DTSS_TEXCOORDINDEX, 0, 1},
    {Kind::Stage, 0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE, D3DTTFF_COUNT2},
    {Kind::Stage, 1, D3DTSS_COLOROP, D3DTOP_DISABLE, D3DTOP_MODULATE},
    {Kind::Stage, 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE, D3DTOP_MODULATE},
    {Kind::Sampler, 0, D3DSAMP_MINFILTER, D3DTEXF_POINT, D3DTEXF_LINEAR},
    {Kind::Sampler, 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT, D3DTEXF_LINEAR},
    {Kind::Sampler, 0, D3DSAMP_MIPFILTER, D3DTEXF_NONE, D3DTEXF_LINEAR},
};

// Goes through the public device setters, so the same call either changes the device or, between
// BeginStateBlock and EndStateBlock, adds to the recording.
void Set(IDirect3DDevice9* device, const Entry& e, DWORD value) {
  switch (e.kind) {
    case Kind::Render: device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(e.type), value); break;
    case Kind::Stage: device->SetTextureStageState(e.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(e.type), value); break;
    case Kind::Sampler: device->SetSamplerState(e.stage, static_cast<D3DSAMPLERSTATETYPE>(e.type), value); break;
  }
}

DWORD Get(IDirect3DDevice9* device, const Entry& e) {
  // No row of the table uses 0xDEAD, so a getter that fails without writing shows up as a mismatch
  // in the caller's comparison.
  DWORD value = 0xDEAD;
  switch (e.kind) {
    case Kind::Render: device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(e.type), &value); break;
    case Kind::Stage: device->GetTextureStageState(e.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(e.type), &value); break;
    case Kind::Sampler: device->GetSamplerState(e.stage, static_cast<D3DSAMPLERSTATETYPE>(e.type), &value); break;
  }
  return value;
}

// Returns a borrowed pointer, good for comparing only. GetTexture adds a reference, which is given
// back at once so that the tests' reference counts stay undisturbed.
IDirect3DBaseTexture9* BoundTexture(IDirect3DDevice9* device) {
  IDirect3DBaseTexture9* texture = nullptr;
  device->GetTexture(0, &texture);
  if (texture != nullptr) texture->Release();
  return texture;
}

class StateBlockTest : public D3D9Test {
 protected:
  // The base fixture goes first because Create depends on it. Two distinct textures are made so
  // that a test can tell the font's binding from the caller's by pointer.
  void SetUp() override {
    D3D9Test::SetUp();
    device = Create();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->CreateTexture(256, 256, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &glyphs, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &callers, nullptr), D3D_OK);
  }
  void TearDown() override {
    // Resources hold a reference to their device in Direct3D 9, so both textures go before the
    // device. The zero expected from the device's Release then also shows that no test left a
    // child object behind.
    glyphs->Release();
    callers->Release();
    EXPECT_EQ(device->Release(), 0u);
    D3D9Test::TearDown();
  }

  // The font's recording: the glyph texture, then the 29 states.
  IDirect3DStateBlock9* RecordFontBlock() {
    // Everything set from here to EndStateBlock lands in the block and leaves the device as it
    // was. The caller owns the returned block and must release it before TearDown.
    EXPECT_EQ(device->BeginStateBlock(), D3D_OK);
    device->SetTexture(0, glyphs);
    for (const Entry& e : kFontEntries) Set(device, e, e.fontValue);
    IDirect3DStateBlock9* block = nullptr;
    EXPECT_EQ(device->EndStateBlock(&block), D3D_OK);
    return block;
  }

  // Moves all 30 entries away from the font's values, so that a following Apply has something to
  // change in each of them.
  void SetCallersValues() {
    device->SetTexture(0, callers);
    for (const Entry& e : kFontEntries) Set(device, e, e.otherValue);
  }

  IDirect3DDevice9* device = nullptr;
  IDirect3DTexture9* glyphs = nullptr;
  IDirect3DTexture9* callers = nullptr;
};

TEST_F(StateBlockTest, RecordingAppliesNothing) {
  // Drops the calls made while the device was created, leaving only what recording might cause.
  script->ClearCalls();
  IDirect3DStateBlock9* block = RecordFontBlock();
  ASSERT_NE(block, nullptr);
  // The streamed message is evaluated only when the expectation fails, so front() is never called
  // on an empty list.
  EXPECT_TRUE(script->CallTexts().empty()) << "the driver saw " << script->CallTexts().front();
  // Starts at 1, which is also the value the block records. Only a getter that really writes the
  // untouched default, FALSE, passes.
  DWORD alphaBlend = 1;
  device->GetRenderState(D3DRS_ALPHABLENDENABLE, &alphaBlend);
  EXPECT_EQ(alphaBlend, FALSE);
  EXPECT_EQ(BoundTexture(device), nullptr);
  block->Release();
}

TEST_F(StateBlockTest, ApplySetsExactlyTheRecordedEntries) {
  IDirect3DStateBlock9* block = RecordFontBlock();
  SetCallersValues();
  // These three are set before ClearCalls, so they do not enter the count below. They must survive
  // Apply, which shows that the block writes its own entries and not whole groups of state.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);                       // not recorded
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_DIFFUSE);    // not recorded
  device->SetFVF(0x144);

  // From here the log holds Apply alone. Since the caller's values differ from the font's
  // throughout, the expected count is 16 + 10 + 3 states plus 1 texture, which is 30.
  script->ClearCalls();
  ASSERT_EQ(block->Apply(), D3D_OK);
  for (const Entry& e : kFontEntries) EXPECT_EQ(Get(device, e), e.fontValue) << "state " << e.type;
  EXPECT_EQ(BoundTexture(device), glyphs);
  DWORD value = 0;
  device->GetRenderState(D3DRS_LIGHTING, &value);
  EXPECT_EQ(value, FALSE);
  device->GetTextureStageState(1, D3DTSS_COLORARG1, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTA_DIFFUSE));
  DWORD fvf = 0;
  device->GetFVF(&fvf);
  EXPECT_EQ(fvf, 0x144u);
  // 29 states and the texture changed, through the normal paths.
  EXPECT_EQ(script->Count("SetRenderState") + script->Count("SetTextureStageState") +
                script->Count("SetSamplerState") + script->Count("SetTexture"),
            30);

  // The device now holds the block's values, so each set inside Apply is a repeat and is filtered
  // out before the driver.
  script->ClearCalls();
  block->Apply();
  EXPECT_TRUE(script->CallTexts().empty()) << "a second Apply changes nothing";
  block->Release();
}

TEST_F(StateBlockTest, CaptureAndApplyRestoreTheCallersValues) {
  // Both blocks list the same entries. Recording saved fixes which states it covers; the font
  // values it picks up on the way are replaced by Capture.
  IDirect3DStateBlock9* saved = RecordFontBlock();
  IDirect3DStateBlock9* drawing = RecordFontBlock();
  SetCallersValues();

  // Capture has to come before drawing->Apply, or saved would store the font's values in place of
  // the caller's.
  ASSERT_EQ(saved->Capture(), D3D_OK);
  ASSERT_EQ(drawing->Apply(), D3D_OK);
  EXPECT_EQ(BoundTexture(device), glyphs);
  // A change made behind the blocks' backs between the two Apply calls. LINEAR is also the
  // caller's value for this state, so the final comparison still expects it.
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);  // a filtered draw
  ASSERT_EQ(saved->Apply(), D3D_OK);

  for (const Entry& e : kFontEntries) EXPECT_EQ(Get(device, e), e.otherValue) << "state " << e.type;
  EXPECT_EQ(BoundTexture(device), callers);
  saved->Release();
  drawing->Release();
}

TEST_F(StateBlockTest, CapturedTextureOutlivesTheProgramsReference) {
  IDirect3DStateBlock9* saved = RecordFontBlock();
  IDirect3DTexture9* temporary = nullptr;
  device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &temporary, nullptr);
  device->SetTexture(0, temporary);
  // From here the block holds its own reference to the texture. The next two lines remove the
  // device's binding and the program's reference, leaving the block as the only owner.
  saved->Capture();
  device->SetTexture(0, nullptr);
  temporary->Release();
  saved->Apply();
  // temporary is used only as an address here; the program gave up its reference above.
  EXPECT_EQ(BoundTexture(device), temporary) << "the block kept it alive";
  // Unbinds first, so that releasing the block afterwards drops the last hold on the texture.
  device->SetTexture(0, nullptr);
  saved->Release();
}

TEST_F(StateBlockTest, MisusedRecordingFails) {
  IDirect3DStateBlock9* block = nullptr;
  // No recording is open yet, so there is nothing to end.
  EXPECT_EQ(device->EndStateBlock(&block), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
  EXPECT_EQ(device->BeginStateBlock(), D3DERR_INVALIDCALL);
  // A null output fails but does not close the recording: the EndStateBlock after it still
  // succeeds. That block has no entries and is valid all the same.
  EXPECT_EQ(device->EndStateBlock(nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
  EXPECT_EQ(block->Release(), 0u);
  // The defined block types are 1 to 3, so 7 is outside the enumeration.
  EXPECT_EQ(device->CreateStateBlock(static_cast<D3DSTATEBLOCKTYPE>(7), &block), D3DERR_INVALIDCALL);
}

TEST_F(StateBlockTest, WholeStateBlockCapturesEverything) {
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetTexture(3, callers);
  IDirect3DStateBlock9* all = nullptr;
  // CreateStateBlock takes the current values at once, so no Capture call is needed before the
  // states are changed below.
  ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetTexture(3, nullptr);
  all->Apply();
  // Starts at 1 so that the expected FALSE can come only from the getter.
  DWORD lighting = 1;
  device->GetRenderState(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(lighting, FALSE);
  IDirect3DBaseTexture9* texture = nullptr;
  device->GetTexture(3, &texture);
  EXPECT_EQ(texture, callers);
  // Gives back the reference GetTexture added; slot 3 is then cleared so the device no longer uses
  // callers.
  texture->Release();
  device->SetTexture(3, nullptr);
  all->Release();
}

}  // namespace
}  // namespace d3d9_test
