// The shading demo: one ball shaded by a programmable effect with three
// reflectance lookup tables, on the RenderApp framework.
//
// Sections:
//   ShadingDemo       the application object and its settings
//   Device check      which devices can run the effect
//   Loading message   painted before the device exists
//   Entry             WinMain
#include <windows.h>
#include <commctrl.h>
#include <d3d9.h>

#include "framework/render_app.h"

class MeshModel;
class TextureFont;
struct ID3DXEffect;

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
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // The mesh wrapper and the font are made by their own helpers; until
  // those exist the demo draws nothing and the references stay null.
  MeshModel* meshModel;
  IDirect3DTexture9* texDiffuse;
  IDirect3DTexture9* texGp;
  IDirect3DTexture9* texGs;
  ID3DXEffect* effect;
  LPCSTR technique;  // effect handles
  LPCSTR paramWVP;
  LPCSTR paramCol;
  LPCSTR paramLightPos;
  LPCSTR paramCamPos;
  IDirect3DVertexDeclaration9* vertexDecl;
  D3DMATRIX matWorld;
  D3DMATRIX matView;
  D3DMATRIX matProj;
  float lightVector[4];
  BOOL showLoading;
  TextureFont* font;
  KeyState keys;
  float pitch;
  float yaw;
  float distance;
};

ShadingDemo::ShadingDemo() : RenderApp() {
  meshModel = nullptr;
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

  lightVector[0] = 3.0f;
  lightVector[1] = 3.0f;
  lightVector[2] = -3.0f;
  lightVector[3] = 0.0f;

  font = nullptr;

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
