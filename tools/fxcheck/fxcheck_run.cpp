// fxcheck --run, on the platform API alone, as a program would do it.
//
//   1. Results       the names of the result codes a run can meet
//   2. The device    a hidden window and a device on the GL driver
//   3. The inputs    a quad with every common vertex usage, a checker texture
//   4. The passes    each drawn once, its result and picture
#include "fxcheck_run.h"

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "fxcheck_driver_log.h"

namespace fxcheck {

namespace {

// Side of the square target in pixels. The window's client area and the back buffer use it too, so
// the automatic depth buffer, made at back buffer size, matches the texture drawn into.
constexpr UINT kTargetSize = 128;

// ---------------------------------------------------------------------------
// 1. Results
// ---------------------------------------------------------------------------

struct ResultName {
  HRESULT result;
  const char* name;
};

constexpr ResultName kResults[] = {
    {D3D_OK, "D3D_OK"},
    {E_FAIL, "E_FAIL"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
    {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR"},
    {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE"},
    {D3DERR_NOTFOUND, "D3DERR_NOTFOUND"},
    {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
};

// Searches the table from the top; a code not listed there comes back as eight hex digits, for
// example S_FALSE as 0x00000001.
std::string NameOf(HRESULT result) {
  for (const ResultName& r : kResults)
    if (r.result == result) return r.name;
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
  return text;
}

// The driver's lines, each indented under the line they explain.
std::string Indented(const std::string& text, const char* indent) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Empty lines are dropped and a last line without a newline gains one: "a\n\nb" with a
    // two-space indent becomes "  a\n  b\n".
    if (end > start) out += indent + text.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return out;
}

// Takes the pointer by reference and nulls it, so releasing the same variable twice, or one that
// was never filled, does nothing.
template <typename T>
void Release(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// ---------------------------------------------------------------------------
// 2. The device
// ---------------------------------------------------------------------------

LRESULT CALLBACK RunWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Handles what is queued and returns at once when the queue is empty; it does not wait for
// messages.
void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// Owns the window and the Direct3D objects. The makers fill it in step by step and it may stay
// half filled after a failure, as null members are skipped on destruction. Pass it by reference: a
// copy would release the same objects again.
struct Device {
  HWND window = nullptr;
  IDirect3D9* direct3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DTexture9* target = nullptr;  // what each pass draws into, and what --image writes
  IDirect3DSurface9* targetSurface = nullptr;
  std::string adapter;

  // Goes in reverse order of creation: the surface before its texture, both before the device, the
  // device before Direct3D. The window goes last because the device was created on it, and the
  // final pump handles the messages its destruction leaves.
  ~Device() {
    Release(targetSurface);
    Release(target);
    Release(device);
    Release(direct3d);
    if (window != nullptr) DestroyWindow(window);
    PumpMessages();
  }
};

// The window opens the platform's window host; a host that cannot open
// ends the program with a line saying why, so this runs before standard
// error is caught.
bool MakeWindow(Device& made) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = RunWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "fxcheck";
  // The result is not looked at; whether the window below comes into being decides the outcome.
  RegisterClassA(&windowClass);
  RECT frame{0, 0, static_cast<LONG>(kTargetSize), static_cast<LONG>(kTargetSize)};
  // Grows the rectangle by borders and title so that the client area stays 128x128. Its left and
  // top may turn negative, hence the width is taken as right minus left.
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  // WS_VISIBLE is absent and ShowWindow is not called, so the window stays hidden.
  made.window = CreateWindowA("fxcheck", "fxcheck", WS_OVERLAPPEDWINDOW, 0, 0, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  PumpMessages();
  return made.window != nullptr;
}

// Empty: made. Otherwise why no device could be made, and what the driver said.
std::string MakeDevice(Device& made, DriverLog& log) {
  // Whatever is created goes straight into `made`, so each early return below leaves the clean-up
  // to its destructor. In the returned text the first line is the reason and the rest is driver
  // output; RunEffect splits it at the first newline.
  made.direct3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (made.direct3d == nullptr) {
    // The GL driver runs on the SDL host only; either may be named away.
    auto value = [](const char* name) { return std::string(name) + "=" + (std::getenv(name) ? std::getenv(name) : ""); };
    return "Direct3DCreate9 gave no Direct3D (the GL driver needs PLATFORM_HOST=sdl and PLATFORM_D3D_DRIVER=gl; here " +
           value("PLATFORM_HOST") + ", " + value("PLATFORM_D3D_DRIVER") + ")\n" + log.Take();
  }
  D3DADAPTER_IDENTIFIER9 identifier{};
  // The description is only for the heading of the run; if it cannot be read the name stays empty
  // and the run goes on.
  if (SUCCEEDED(made.direct3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier)))
    made.adapter = identifier.Description;

  D3DPRESENT_PARAMETERS params{};
  params.BackBufferWidth = kTargetSize;
  params.BackBufferHeight = kTargetSize;
  params.BackBufferFormat = D3DFMT_X8R8G8B8;
  params.BackBufferCount = 1;
  params.SwapEffect = D3DSWAPEFFECT_DISCARD;
  params.hDeviceWindow = made.window;
  params.Windowed = TRUE;
  // DrawPass clears depth and stencil together with colour, which needs a bound depth buffer that
  // has stencil bits, hence D24S8.
  params.EnableAutoDepthStencil = TRUE;
  params.AutoDepthStencilFormat = D3DFMT_D24S8;
  params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  HRESULT hr = made.direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, made.window,
                                           D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &made.device);
  if (FAILED(hr)) return "CreateDevice gave " + NameOf(hr) + "\n" + log.Take();

  // Passes draw into a texture rather than the back buffer so that the same object can be handed
  // to D3DXSaveTextureToFileA. Direct3D 9 allows render targets only in the default pool.
  hr = made.device->CreateTexture(kTargetSize, kTargetSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                  D3DPOOL_DEFAULT, &made.target, nullptr);
  // The surface carries a reference of its own and is released separately from the texture.
  if (SUCCEEDED(hr)) hr = made.target->GetSurfaceLevel(0, &made.targetSurface);
  if (FAILED(hr)) return "the render target texture was not created: " + NameOf(hr) + "\n" + log.Take();
  return "";
}

// ---------------------------------------------------------------------------
// 3. The inputs
// ---------------------------------------------------------------------------

// Every usage a vertex shader commonly asks for, so that any of them finds
// its input; what a shader does not read is simply not bound.
struct QuadVertex {
  float position[3];
  float normal[3];
  float uv[2];
  float tangent[3];
  float binormal[3];
  D3DCOLOR colour;
};

// Each entry gives stream, byte offset, type, method, usage and usage index. The offsets are
// running sums of the field sizes: 12 bytes of position put the normal at 12, and 12 more put the
// texture coordinates at 24.
constexpr D3DVERTEXELEMENT9 kQuadElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 44, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
    {0, 56, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    D3DDECL_END()};
// Fourteen floats make 56 bytes and the colour adds 4. The check catches a change in size, but
// swapping two fields of equal size would pass it, so keep the field order and the table in step
// by hand.
static_assert(sizeof(QuadVertex) == 60, "the vertex declaration's offsets follow QuadVertex");

// The whole target in clip space, facing the viewer, clockwise on screen as
// Direct3D's default culling wants; depth halfway so the default depth test
// passes against a cleared buffer.
constexpr QuadVertex kQuad[4] = {
    {{-1, 1, 0.5f}, {0, 0, -1}, {0, 0}, {1, 0, 0}, {0, 1, 0}, 0xFFFFFFFF},
    {{1, 1, 0.5f}, {0, 0, -1}, {1, 0}, {1, 0, 0}, {0, 1, 0}, 0xFFFFFFFF},
    {{1, -1, 0.5f}, {0, 0, -1}, {1, 1}, {1, 0, 0}, {0, 1, 0}, 0xFFFFFFFF},
    {{-1, -1, 0.5f}, {0, 0, -1}, {0, 1}, {1, 0, 0}, {0, 1, 0}, 0xFFFFFFFF},
};

// 8x8 texels, white and mid grey, so a texture read shows in the picture.
HRESULT MakeChecker(IDirect3DDevice9* device, IDirect3DTexture9** texture) {
  constexpr UINT kSize = 8;
  // The managed pool lets the processor lock the texture directly. If a later step fails the
  // texture stays with the caller, which releases it in either case.
  HRESULT hr = device->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture, nullptr);
  if (FAILED(hr)) return hr;
  D3DLOCKED_RECT locked{};
  hr = (*texture)->LockRect(0, &locked, nullptr, 0);
  if (FAILED(hr)) return hr;
  for (UINT y = 0; y < kSize; ++y) {
    // Pitch counts bytes and may exceed the 32 that eight texels take, so rows are stepped through
    // a byte pointer before the cast to texels.
    auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch);
    for (UINT x = 0; x < kSize; ++x) row[x] = ((x + y) % 2 == 0) ? 0xFFFFFFFF : 0xFF808080;
  }
  return (*texture)->UnlockRect(0);
}

// A parameter declared plainly as `texture` has no dimension and is treated as two-dimensional;
// cube and volume types are left to the caller.
bool IsTexture2D(D3DXPARAMETER_TYPE type) {
  return type == D3DXPT_TEXTURE || type == D3DXPT_TEXTURE1D || type == D3DXPT_TEXTURE2D;
}

// Gives the effect what a program would have set before drawing: textures
// and a transform. Returns a line saying what it set, or nothing.
std::string FillUnsetParameters(ID3DXEffect* effect, IDirect3DTexture9* checker) {
  // Visits the top-level parameters once and touches only those that look unset, so values the
  // effect file gives itself survive. Each name is noted only after its set call succeeded.
  D3DXEFFECT_DESC desc{};
  if (FAILED(effect->GetDesc(&desc))) return "";
  std::string textures, matrices, unbound;
  for (UINT i = 0; i < desc.Parameters; ++i) {
    D3DXHANDLE parameter = effect->GetParameter(nullptr, i);
    D3DXPARAMETER_DESC p{};
    // Arrays are skipped, as are parameters whose description cannot be read.
    if (parameter == nullptr || FAILED(effect->GetParameterDesc(parameter, &p)) || p.Elements != 0) continue;
    if (IsTexture2D(p.Type)) {
      IDirect3DBaseTexture9* bound = nullptr;
      if (SUCCEEDED(effect->GetTexture(parameter, &bound)) && bound != nullptr) {
        // GetTexture adds a reference to what it returns, so it is given back here; the texture
        // already bound stays in place.
        bound->Release();
        continue;
      }
      if (SUCCEEDED(effect->SetTexture(parameter, checker))) textures += std::string(" ") + p.Name;
    } else if (p.Type == D3DXPT_TEXTURECUBE || p.Type == D3DXPT_TEXTURE3D) {
      // Only reported: no texture is set for these, and the run carries on.
      unbound += std::string(" ") + p.Name;
    } else if ((p.Class == D3DXPC_MATRIX_ROWS || p.Class == D3DXPC_MATRIX_COLUMNS) && p.Type == D3DXPT_FLOAT &&
               p.Rows == 4 && p.Columns == 4) {
      D3DXMATRIX m;
      if (FAILED(effect->GetMatrix(parameter, &m))) continue;
      static const D3DXMATRIX kZero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      // An all-zero matrix counts as unset, even if the file wrote those zeros. Used as a
      // transform it would send every corner to (0, 0, 0, 0) and nothing would show; identity
      // leaves the quad's clip-space corners where they are.
      if (std::memcmp(&m, &kZero, sizeof m) != 0) continue;
      D3DXMATRIX identity;
      D3DXMatrixIdentity(&identity);
      if (SUCCEEDED(effect->SetMatrix(parameter, &identity))) matrices += std::string(" ") + p.Name;
    }
  }
  std::string line;
  if (!textures.empty()) line += "  checker texture in" + textures + "\n";
  if (!matrices.empty()) line += "  identity in" + matrices + "\n";
  if (!unbound.empty()) line += "  nothing in" + unbound + " (the platform has no cube or volume textures)\n";
  return line;
}

// ---------------------------------------------------------------------------
// 4. The passes
// ---------------------------------------------------------------------------

// A name that is safe in a file name.
std::string FilePart(const std::string& name) {
  // Replaces rather than removes characters, so the length stays the same: "Base Pass/2" becomes
  // "Base_Pass_2". The cast matters because isalnum is undefined for negative char values.
  std::string part = name;
  for (char& c : part)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) c = '_';
  return part;
}

// Holds the first call that failed and its code; `result` has meaning only when `failedCall` is
// not empty.
struct PassRun {
  std::string failedCall;  // empty: drawn
  HRESULT result = D3D_OK;
};

// Draws the quad once with the given pass of the technique already selected on the effect. Once
// BeginScene, Begin or BeginPass has succeeded, its closing call runs even if something in between
// fails, so the next pass does not start inside an open scene or effect.
PassRun DrawPass(IDirect3DDevice9* device, IDirect3DSurface9* target, ID3DXEffect* effect,
                 IDirect3DVertexDeclaration9* declaration, UINT pass) {
  PassRun run;
  // Keeps only the first failure: if DrawPrimitiveUP fails and End then fails as well, the report
  // names DrawPrimitiveUP. The return value tells whether to go deeper.
  auto step = [&](const char* call, HRESULT hr) {
    if (FAILED(hr) && run.failedCall.empty()) {
      run.failedCall = call;
      run.result = hr;
    }
    return SUCCEEDED(hr);
  };
  // Comes before Clear, which acts on the bound target; setting target 0 also resets the viewport
  // to its full size. Nothing is open yet, so these first steps can simply return.
  if (!step("SetRenderTarget", device->SetRenderTarget(0, target))) return run;
  if (!step("Clear", device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0)))
    return run;
  if (!step("BeginScene", device->BeginScene())) return run;
  // Begin saves the device state and End gives it back: a pass's states
  // do not reach the next pass.
  UINT passes = 0;
  if (step("Begin", effect->Begin(&passes, 0))) {
    if (step("BeginPass", effect->BeginPass(pass))) {
      // The fan's two triangles use corners 0, 1, 2 and 0, 2, 3, which together cover the square.
      // The vertices are read straight from `kQuad`, so no vertex buffer is needed.
      if (step("SetVertexDeclaration", device->SetVertexDeclaration(declaration)))
        step("DrawPrimitiveUP", device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, kQuad, sizeof(QuadVertex)));
      step("EndPass", effect->EndPass());
    }
    step("End", effect->End());
  }
  step("EndScene", device->EndScene());
  return run;
}

// Goes through every pass of every technique and prints a line for each. A failure does not stop
// the loop; it turns the result to Failed, and nothing turns it back. An effect without techniques
// or passes counts as AllDrawn.
RunResult RunPasses(Device& made, ID3DXEffect* effect, IDirect3DVertexDeclaration9* declaration, DriverLog& log,
                    const RunOptions& options) {
  RunResult result = RunResult::AllDrawn;
  D3DXEFFECT_DESC desc{};
  effect->GetDesc(&desc);
  if (desc.Techniques == 0) std::printf("  no techniques: nothing to draw\n");
  for (UINT t = 0; t < desc.Techniques; ++t) {
    D3DXHANDLE technique = effect->GetTechnique(t);
    D3DXTECHNIQUE_DESC techniqueDesc{};
    effect->GetTechniqueDesc(technique, &techniqueDesc);
    // An unnamed technique goes by its index, so the second one is called 1; passes below do the
    // same.
    const std::string techniqueName = techniqueDesc.Name && *techniqueDesc.Name ? techniqueDesc.Name : std::to_string(t);
    // A refusal is kept and reported for each pass of the technique, as none of them can be drawn.
    const HRESULT chosen = effect->SetTechnique(technique);
    if (techniqueDesc.Passes == 0) std::printf("  technique %s: no passes\n", techniqueName.c_str());
    for (UINT p = 0; p < techniqueDesc.Passes; ++p) {
      D3DXPASS_DESC passDesc{};
      effect->GetPassDesc(effect->GetPass(technique, p), &passDesc);
      const std::string passName = passDesc.Name && *passDesc.Name ? passDesc.Name : std::to_string(p);
      PassRun run = FAILED(chosen) ? PassRun{"SetTechnique", chosen}
                                   : DrawPass(made.device, made.targetSurface, effect, declaration, p);
      std::string line = "  technique " + techniqueName + ", pass " + passName + ": ";
      if (run.failedCall.empty()) {
        line += "drawn";
        if (!options.imageFolder.empty()) {
          // Saved right after the draw, because the next pass clears the same texture. Technique
          // "Main" with pass "P0" gives Main_P0.png in the folder.
          const std::string path =
              (std::filesystem::path(options.imageFolder) / (FilePart(techniqueName) + "_" + FilePart(passName) + ".png"))
                  .string();
          const HRESULT saved = D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_PNG, made.target, nullptr);
          if (SUCCEEDED(saved)) {
            line += ", picture " + path;
          } else {
            line += ", but the picture was not written to " + path + ": " + NameOf(saved);
            // A picture that cannot be written fails the run even though the pass itself was
            // drawn.
            result = RunResult::Failed;
          }
        }
      } else {
        line += "FAILED: " + run.failedCall + " gave " + NameOf(run.result);
        result = RunResult::Failed;
      }
      // The log is taken after the draw and the save, so what the driver said during them appears
      // beneath this pass's line.
      std::printf("%s\n%s", line.c_str(), Indented(log.Take(), "    ").c_str());
    }
  }
  return result;
}

}  // namespace

// Runs in a fixed order: environment, image folder, window, driver log, device, effect, inputs,
// passes. Each stage needs the one before it, and a failure prints its reason and returns early.
// Only RunPasses can yield AllDrawn.
RunResult RunEffect(const std::string& file, const D3DXMACRO* macros, ID3DXInclude* include,
                    const RunOptions& options) {
  // The GL driver on SDL's invisible video driver: no screen, no window
  // shown, unless the caller's environment asks for another.
  setenv("PLATFORM_HOST", "sdl", 0);
  setenv("PLATFORM_D3D_DRIVER", "gl", 0);
  // The final 0 keeps a value that is already set. These calls must come before MakeWindow, which
  // opens the host they choose.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // Pushes out earlier output now, since opening the window may end the program.
  std::fflush(stdout);

  if (!options.imageFolder.empty()) {
    // The error_code form reports failure without throwing, and a folder that already exists is no
    // error.
    std::error_code error;
    std::filesystem::create_directories(options.imageFolder, error);
    if (error) {
      std::fprintf(stderr, "fxcheck: cannot make the folder '%s': %s\n", options.imageFolder.c_str(),
                   error.message().c_str());
      return RunResult::NoImageFolder;
    }
  }

  Device made;
  if (!MakeWindow(made)) {
    std::printf("run: no GL device can be made here: the window was not created\n");
    return RunResult::Failed;
  }
  // Declared after `made`, so it is destroyed first: the log is gone by the time the device and
  // window are torn down.
  DriverLog log;
  const std::string noDevice = MakeDevice(made, log);
  if (!noDevice.empty()) {
    // Without a newline `end` is npos: the whole text is then the reason and no driver lines
    // follow.
    const size_t end = noDevice.find('\n');
    std::printf("run: no GL device can be made here: %s\n%s", noDevice.substr(0, end).c_str(),
                end == std::string::npos ? "" : Indented(noDevice.substr(end + 1), "    ").c_str());
    return RunResult::Failed;
  }
  std::printf("run: %ux%u target on \"%s\"\n", kTargetSize, kTargetSize, made.adapter.c_str());

  ID3DXEffect* effect = nullptr;
  ID3DXBuffer* errors = nullptr;
  const HRESULT created = D3DXCreateEffectFromFileA(made.device, file.c_str(), macros, include, 0, nullptr, &effect, &errors);
  if (FAILED(created)) {
    std::printf("  effect not created: D3DXCreateEffectFromFile gave %s\n", NameOf(created).c_str());
    // A failure may come without compiler text, for instance when the file cannot be opened, so
    // the buffer is tested first.
    if (errors != nullptr)
      std::printf("%s", Indented(static_cast<const char*>(errors->GetBufferPointer()), "    ").c_str());
    std::printf("%s", Indented(log.Take(), "    ").c_str());
    Release(errors);
    return RunResult::Failed;
  }
  Release(errors);
  std::printf("%s", Indented(log.Take(), "    ").c_str());  // what creating the shaders brought up

  IDirect3DTexture9* checker = nullptr;
  IDirect3DVertexDeclaration9* declaration = nullptr;
  // Starts as Failed, so the branch where the inputs could not be made needs no assignment.
  RunResult result = RunResult::Failed;
  HRESULT hr = MakeChecker(made.device, &checker);
  if (SUCCEEDED(hr)) hr = made.device->CreateVertexDeclaration(kQuadElements, &declaration);
  if (FAILED(hr)) {
    std::printf("  the quad's inputs were not made: %s\n%s", NameOf(hr).c_str(), Indented(log.Take(), "    ").c_str());
  } else {
    // Must run before RunPasses, because a pass hands the parameter values to the device when it
    // begins.
    std::printf("%s", FillUnsetParameters(effect, checker).c_str());
    result = RunPasses(made, effect, declaration, log, options);
  }
  // These go on both branches and before `made` leaves scope, which releases the device they were
  // created from; those not made are still null and are skipped.
  Release(declaration);
  Release(checker);
  Release(effect);
  std::fflush(stdout);
  return result;
}

}  // namespace fxcheck
