// The shading demo: one ball shaded by a programmable effect with three
// reflectance lookup tables, on the RenderApp framework.
//
// Sections:
//   ShadingDemo        the application object and its settings
//   Device check       which devices can run the effect
//   Lookup tables      the three closed-form tables the effect reads
//   Tangent frames     the vertex layout and the per-vertex frame
//   Device resources   creating, restoring, releasing and destroying the scene
//   Frame              the scene pass, the table previews and the overlay
//   Keyboard           rotation and camera distance
//   Loading message    painted before the device exists
//   Entry              WinMain
#include <windows.h>
#include <commctrl.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <dxerr.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "framework/render_app.h"
#include "helpers/media_search.h"
#include "helpers/mesh_model.h"
#include "helpers/texture_font.h"

// Keys held in the current frame.
struct KeyState {
  BOOL up;
  BOOL down;
  BOOL left;
  BOOL right;
  BOOL keyZ;
  BOOL keyX;
};

// ---------------------------------------------------------------------------
// ShadingDemo
// ---------------------------------------------------------------------------
class ShadingDemo : public RenderApp {
 public:
  ShadingDemo();
  ~ShadingDemo() override;

  HRESULT CheckDevice(const D3DCAPS9* caps, DWORD behaviourFlags, D3DFORMAT backBufferFormat) override;
  HRESULT InitOnce() override;
  HRESULT CreateDeviceResources() override;
  HRESULT RestoreDeviceResources() override;
  HRESULT UpdateFrame() override;
  HRESULT DrawFrame() override;
  HRESULT ReleaseDeviceResources() override;
  HRESULT DestroyDeviceResources() override;
  HRESULT Shutdown() override;
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  void ReadKeys(KeyState* keys);
  HRESULT DrawOverlay();

  MeshModel* meshModel;
  IDirect3DTexture9* texDiffuse;
  IDirect3DTexture9* texGp;
  IDirect3DTexture9* texGs;
  ID3DXEffect* effect;
  D3DXHANDLE technique;
  D3DXHANDLE paramWVP;
  D3DXHANDLE paramCol;
  D3DXHANDLE paramLightPos;
  D3DXHANDLE paramCamPos;
  IDirect3DVertexDeclaration9* vertexDecl;
  D3DXMATRIX matWorld;
  D3DXMATRIX matView;
  D3DXMATRIX matProj;
  D3DXVECTOR4 lightVector;
  BOOL showLoading;
  TextureFont* font;
  KeyState keys;
  float pitch;
  float yaw;
  float distance;
};

ShadingDemo::ShadingDemo() : RenderApp() {
  // A failed allocation leaves the reference null.
  meshModel = new (std::nothrow) MeshModel("CD3DFile_Mesh");
  texDiffuse = nullptr;
  texGp = nullptr;
  texGs = nullptr;
  effect = nullptr;
  technique = nullptr;
  paramWVP = nullptr;
  paramCol = nullptr;
  paramLightPos = nullptr;
  paramCamPos = nullptr;
  vertexDecl = nullptr;

  pitch = -0.41271535f;
  yaw = 1.5707964f;
  distance = 2.5f;

  windowTitle = "main";
  initialWidth = 512;
  initialHeight = 512;
  catalog.needsDepthBuffer = true;
  showCursorFullScreen = false;
  startFullScreen = false;

  lightVector = D3DXVECTOR4(3.0f, 3.0f, -3.0f, 0.0f);

  font = new (std::nothrow) TextureFont("Arial", 12, FontBold);

  showLoading = TRUE;
  keys = KeyState{};
}

// The mesh wrapper and the font belong to Shutdown, which the close path runs.
ShadingDemo::~ShadingDemo() = default;

// ---------------------------------------------------------------------------
// Device check
// ---------------------------------------------------------------------------
namespace {
constexpr DWORD kVertexShader11 = D3DVS_VERSION(1, 1);
constexpr DWORD kPixelShader20 = D3DPS_VERSION(2, 0);
}  // namespace

// The effect needs pixel shader 2.0; vertex shader 1.1 too unless the
// vertices are processed in software, which emulates any version.
HRESULT ShadingDemo::CheckDevice(const D3DCAPS9* caps, DWORD behaviourFlags, D3DFORMAT) {
  if (caps->VertexShaderVersion < kVertexShader11 && !(behaviourFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING))
    return E_FAIL;
  if (caps->PixelShaderVersion < kPixelShader20) return E_FAIL;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Lookup tables
// ---------------------------------------------------------------------------
// Each fill function receives the texel centre (u, v) = ((x + 0.5) / 256,
// (y + 0.5) / 256) and writes one value into red, green and blue. The powers
// and exponentials are taken in double precision of single-precision
// arguments; the fill stores the value as a 16-bit float.
namespace {

constexpr UINT kTableSize = 256;

void WriteTableValue(D3DXVECTOR4* out, float value) {
  out->x = value;
  out->y = value;
  out->z = value;
}

// A fifth-power Fresnel approximation with r0 = 1/2: r0 + (1 - r0)(1 - x^5),
// the fifth power taken of x itself.
float FresnelTerm(float x) {
  const float r0 = 0.5f;
  return r0 + (1.0f - r0) * (1.0f - static_cast<float>(std::pow(static_cast<double>(x), 5.0)));
}

// The non-Lambertian diffuse factor: (1 - (1 - u/2)^5)(1 - (1 - v/2)^5).
VOID WINAPI FillDiffuseTable(D3DXVECTOR4* out, const D3DXVECTOR2* texCoord, const D3DXVECTOR2*, LPVOID) {
  const float a = 1.0f - static_cast<float>(std::pow(static_cast<double>(1.0f - texCoord->x / 2.0f), 5.0));
  const float b = 1.0f - static_cast<float>(std::pow(static_cast<double>(1.0f - texCoord->y / 2.0f), 5.0));
  WriteTableValue(out, a * b);
}

// Fresnel over the specular denominator; 1/256 keeps it away from zero.
VOID WINAPI FillGpTable(D3DXVECTOR4* out, const D3DXVECTOR2* texCoord, const D3DXVECTOR2*, LPVOID) {
  const float u = texCoord->x, v = texCoord->y;
  WriteTableValue(out, FresnelTerm(u) / (u * v + 0.00390625f));
}

// The lobe u^(25 (v - 1/2)^2 / (1 - u^2)); the last column, where u is
// nearest 1, takes the limit exp(-25 (v - 1/2)^2 / 2).
VOID WINAPI FillGsTable(D3DXVECTOR4* out, const D3DXVECTOR2* texCoord, const D3DXVECTOR2*, LPVOID) {
  const float u = texCoord->x;
  const float c = texCoord->y - 0.5f;
  float value;
  if (u > 0.99609375f)
    value = static_cast<float>(std::exp(static_cast<double>(-25.0f * c * c / 2.0f)));
  else
    value = static_cast<float>(std::pow(static_cast<double>(u), static_cast<double>(25.0f * c * c / (1.0f - u * u))));
  WriteTableValue(out, value);
}

// Creates, fills and binds one table. A failure returns its code; the
// texture made so far stays in `table` for the release hook.
HRESULT MakeLookupTable(IDirect3DDevice9* device, ID3DXEffect* effect, IDirect3DTexture9** table,
                        LPD3DXFILL2D fill, const char* parameter) {
  HRESULT hr = device->CreateTexture(kTableSize, kTableSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R16F,
                                     D3DPOOL_DEFAULT, table, nullptr);
  if (FAILED(hr)) return hr;
  hr = D3DXFillTexture(*table, fill, nullptr);
  if (FAILED(hr)) return hr;
  if (effect != nullptr) effect->SetTexture(parameter, *table);
  return S_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tangent frames
// ---------------------------------------------------------------------------
namespace {

// The layout the effect reads; the binormal comes before the tangent.
struct TangentFrameVertex {
  D3DXVECTOR3 position;
  D3DXVECTOR3 normal;
  D3DXVECTOR3 binormal;
  D3DXVECTOR3 tangent;
};
static_assert(sizeof(TangentFrameVertex) == 48, "the declaration's stride");

const D3DVERTEXELEMENT9 kTangentFrameDeclaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
    {0, 36, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    D3DDECL_END(),
};

// Replaces the model's system-memory mesh by a clone in the tangent-frame
// layout: tangent = normal x up, binormal = normal x tangent, both unit
// length or zero where the normal points along up. The normal is used as
// loaded. 0, or E_FAIL with the model unchanged.
HRESULT ComputeTangentFrames(IDirect3DDevice9* device, MeshModel* model) {
  if (model->systemMesh == nullptr) return E_FAIL;
  ID3DXMesh* clone = nullptr;
  if (FAILED(model->systemMesh->CloneMesh(D3DXMESH_SYSTEMMEM, kTangentFrameDeclaration, device, &clone)))
    return E_FAIL;

  const DWORD count = clone->GetNumVertices();
  TangentFrameVertex* vertices = nullptr;
  if (FAILED(clone->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices))) || vertices == nullptr) {
    clone->Release();
    return E_FAIL;
  }
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  for (DWORD i = 0; i < count; ++i) {
    TangentFrameVertex& v = vertices[i];
    D3DXVECTOR3 tangent;
    D3DXVec3Cross(&tangent, &v.normal, &up);
    D3DXVec3Normalize(&tangent, &tangent);
    D3DXVECTOR3 binormal;
    D3DXVec3Cross(&binormal, &v.normal, &tangent);
    D3DXVec3Normalize(&binormal, &binormal);
    v.tangent = tangent;
    v.binormal = binormal;
  }
  clone->UnlockVertexBuffer();

  model->systemMesh->Release();
  model->systemMesh = clone;
  return S_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// Device resources
// ---------------------------------------------------------------------------
HRESULT ShadingDemo::CreateDeviceResources() {
  HRESULT hr = device->CreateVertexDeclaration(kTangentFrameDeclaration, &vertexDecl);
  if (FAILED(hr)) return DXTRACE_ERR("CreateVertexDeclaration", hr);

  hr = meshModel->Load(device, "ball.x");
  if (FAILED(hr)) return DXTRACE_ERR("LoadCar", hr);
  // The subsets are drawn here, each with its colour in "vCol".
  meshModel->SetApplyMaterials(false);
  // Without frames the ball still draws, in the loaded layout's terms.
  ComputeTangentFrames(device, meshModel);

  // The effect comes from the current directory, not the media search.
  ID3DXBuffer* errors = nullptr;
  hr = D3DXCreateEffectFromFileA(device, "hlsl.fx", nullptr, nullptr, D3DXSHADER_DEBUG, nullptr, &effect, &errors);
  if (FAILED(hr)) {
    if (errors != nullptr) {
      MessageBoxA(nullptr, static_cast<const char*>(errors->GetBufferPointer()), "ERROR", MB_OK);
      errors->Release();
    }
    effect = nullptr;
    return DXTRACE_ERR("CreateEffectFromFile", hr);
  }
  if (errors != nullptr) errors->Release();  // warnings of a compile that succeeded

  technique = effect->GetTechniqueByName("TShader");
  paramWVP = effect->GetParameterByName(nullptr, "mWVP");
  paramCol = effect->GetParameterByName(nullptr, "vCol");
  paramLightPos = effect->GetParameterByName(nullptr, "vLightPos");
  paramCamPos = effect->GetParameterByName(nullptr, "vCamPos");

  font->CreateDeviceResources(device);
  return S_OK;
}

HRESULT ShadingDemo::RestoreDeviceResources() {
  HRESULT hr = MakeLookupTable(device, effect, &texDiffuse, FillDiffuseTable, "tDiffuse");
  if (FAILED(hr)) return hr;
  hr = MakeLookupTable(device, effect, &texGp, FillGpTable, "tGp");
  if (FAILED(hr)) return hr;
  hr = MakeLookupTable(device, effect, &texGs, FillGsTable, "tGs");
  if (FAILED(hr)) return hr;

  // The device copy of the prepared mesh; the frames are not recomputed.
  if (meshModel->systemMesh == nullptr) return E_FAIL;
  if (FAILED(meshModel->systemMesh->CloneMesh(0, kTangentFrameDeclaration, device, &meshModel->deviceMesh))) {
    meshModel->deviceMesh = nullptr;
    return E_FAIL;
  }

  device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
  device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_AMBIENT, 0x000F0F0F);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);

  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);

  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

  D3DXMatrixIdentity(&matWorld);
  const D3DXVECTOR3 eye(0.0f, 0.0f, -5.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&matView, &eye, &at, &up);
  const float aspect = static_cast<float>(backBufferDesc.Width) / static_cast<float>(backBufferDesc.Height);
  D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 4, aspect, 1.0f, 100.0f);

  font->RestoreDeviceResources();
  if (effect != nullptr) effect->OnResetDevice();
  return S_OK;
}

HRESULT ShadingDemo::ReleaseDeviceResources() {
  for (IDirect3DTexture9** table : {&texGs, &texGp, &texDiffuse}) {
    if (*table != nullptr) {
      (*table)->Release();
      *table = nullptr;
    }
  }
  meshModel->ReleaseDeviceResources();
  font->ReleaseDeviceResources();
  if (effect != nullptr) effect->OnLostDevice();
  return S_OK;
}

// The effect handles stay: the next creation looks them up again.
HRESULT ShadingDemo::DestroyDeviceResources() {
  if (effect != nullptr) {
    effect->Release();
    effect = nullptr;
  }
  if (vertexDecl != nullptr) {
    vertexDecl->Release();
    vertexDecl = nullptr;
  }
  meshModel->DestroyDeviceResources();
  font->DestroyDeviceResources();
  return S_OK;
}

HRESULT ShadingDemo::Shutdown() {
  delete meshModel;
  meshModel = nullptr;
  delete font;
  font = nullptr;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------
namespace {

constexpr D3DCOLOR kBackground = 0x00404080;
constexpr float kPreviewSize = 128.0f;

// A table preview corner: D3DFVF_XYZRHW | D3DFVF_TEX1.
struct PreviewVertex {
  float x, y, z, rhw;
  float u, v;
};
static_assert(sizeof(PreviewVertex) == 24, "the preview format's stride");

}  // namespace

HRESULT ShadingDemo::DrawFrame() {
  if (FAILED(device->BeginScene())) return S_OK;
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);

  if (effect != nullptr) {
    effect->SetTechnique(technique);
    effect->Begin(nullptr, 0);
    effect->Pass(0);

    D3DXMATRIX m, mW;
    D3DXMatrixTranslation(&m, 0.0f, 0.0f, 0.0f);
    mW = m * matWorld;
    m = mW * matView * matProj;
    effect->SetMatrix(paramWVP, &m);

    // The light and the camera in the ball's own space.
    D3DXMatrixInverse(&m, nullptr, &mW);
    D3DXVECTOR4 v;
    D3DXVec4Transform(&v, &lightVector, &m);
    effect->SetVector(paramLightPos, &v);
    const D3DXVECTOR4 camera(0.0f, 0.0f, -distance, 1.0f);
    D3DXVec4Transform(&v, &camera, &m);
    effect->SetVector(paramCamPos, &v);

    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetVertexDeclaration(vertexDecl);
    if (meshModel->deviceMesh != nullptr) {
      for (DWORD i = 0; i < meshModel->materialCount; ++i) {
        const D3DCOLORVALUE& diffuse = meshModel->materials[i].Diffuse;
        const D3DXVECTOR4 colour(diffuse.r, diffuse.g, diffuse.b, diffuse.a);
        effect->SetVector(paramCol, &colour);
        meshModel->deviceMesh->DrawSubset(i);
      }
    }
    effect->End();
  }

  // The tables as 128-pixel squares along the bottom edge, from the right:
  // "tDiffuse" in the corner, "tGp" left of it, "tGs" left of that.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  // clientRect is the windowed client area; in full screen it still holds
  // the window's old size, so the back buffer's edges place the squares.
  const float W = windowed ? static_cast<float>(clientRect.right) : static_cast<float>(backBufferDesc.Width);
  const float H = windowed ? static_cast<float>(clientRect.bottom) : static_cast<float>(backBufferDesc.Height);
  const float s = kPreviewSize;
  IDirect3DTexture9* const tables[3] = {texDiffuse, texGp, texGs};
  for (int j = 0; j < 3; ++j) {
    const float left = W - static_cast<float>(j + 1) * s, right = W - static_cast<float>(j) * s;
    const PreviewVertex quad[4] = {{left, H - s, 0.0f, 1.0f, 0.0f, 0.0f},
                                   {right, H - s, 0.0f, 1.0f, 1.0f, 0.0f},
                                   {right, H, 0.0f, 1.0f, 1.0f, 1.0f},
                                   {left, H, 0.0f, 1.0f, 0.0f, 1.0f}};
    device->SetTexture(0, tables[j]);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(PreviewVertex));
  }

  DrawOverlay();
  device->EndScene();
  return S_OK;
}

// Three lines from the bottom up, each 20 pixels above the one before.
HRESULT ShadingDemo::DrawOverlay() {
  constexpr D3DCOLOR kOverlayColour = 0xFFFFFF00;
  const char* const lines[3] = {"Press 'F2' to configure display", deviceStatsText, frameStatsText};
  char szMsg[MAX_PATH];
  std::memset(szMsg, 0, sizeof szMsg);
  float y = static_cast<float>(backBufferDesc.Height);
  for (const char* line : lines) {
    BoundedCopy(szMsg, line, MAX_PATH);
    y -= 20.0f;
    font->DrawScreenText(2.0f, y, kOverlayColour, szMsg, 0);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------
namespace {

// The keys in the order they are polled.
struct KeyBinding {
  BOOL KeyState::*flag;
  int virtualKey;
};
constexpr KeyBinding kKeyTable[] = {
    {&KeyState::up, VK_UP},     {&KeyState::down, VK_DOWN}, {&KeyState::left, VK_LEFT},
    {&KeyState::right, VK_RIGHT}, {&KeyState::keyZ, 'Z'},      {&KeyState::keyX, 'X'},
};

// +t when only `more` is held, -t when only `less` is, else nothing.
float Change(BOOL more, BOOL less, float t) {
  if (more && !less) return t;
  if (less && !more) return -t;
  return 0.0f;
}

}  // namespace

// The keyboard as it is at this moment; nothing is asked while paused.
void ShadingDemo::ReadKeys(KeyState* state) {
  for (const KeyBinding& key : kKeyTable)
    state->*key.flag = active && (GetAsyncKeyState(key.virtualKey) & 0x8000) != 0;
}

// 1 radian per second for both angles, 1 unit per second for the distance;
// no limits.
HRESULT ShadingDemo::UpdateFrame() {
  const float t = elapsedTime;
  ReadKeys(&keys);
  yaw += Change(keys.left, keys.right, t);
  pitch += Change(keys.up, keys.down, t);

  D3DXMATRIX matRotX, matRotY;
  D3DXMatrixRotationX(&matRotX, pitch);
  D3DXMatrixRotationY(&matRotY, yaw);
  matWorld = matRotY * matRotX;

  distance += Change(keys.keyZ, keys.keyX, t);
  const D3DXVECTOR3 vFromPt(0.0f, 0.0f, -distance), vLookatPt(0.0f, 0.0f, 0.0f), vUpVec(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&matView, &vFromPt, &vLookatPt, &vUpVec);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Loading message
// ---------------------------------------------------------------------------
// The window shows the message while the device and the scene are made.
HRESULT ShadingDemo::InitOnce() {
  SendMessageA(mainWindow, WM_PAINT, 0, 0);
  showLoading = FALSE;
  return S_OK;
}

LRESULT ShadingDemo::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT && showLoading) {
    HDC hDC = GetDC(window);
    char strMsg[MAX_PATH] = "Loading... Please wait";
    RECT rct;
    GetClientRect(window, &rct);
    DrawTextA(hDC, strMsg, -1, &rct, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ReleaseDC(window, hDC);
  }
  return RenderApp::HandleMessage(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Entry
// ---------------------------------------------------------------------------
INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, INT) {
  ShadingDemo d3dApp;

  InitCommonControls();
  if (FAILED(d3dApp.Create(hInst))) return 0;

  return d3dApp.Run();
}
