// ID3DXEffect: the compiled effect on one device. Split by concern:
//   fx_effect.cpp         lifetime, handles, descriptions, annotations
//   fx_effect_values.cpp  the Set/Get of parameter values
//   fx_effect_run.cpp     techniques, Begin/Pass/End, saved state, commits
//   fx_create.cpp         the creation functions
//
// Handles are addresses inside a block the effect owns, one byte per
// object, so a handle is told from a name string by its address alone.
#pragma once

#include <d3dx9effect.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx9/core/com_object.h"
#include "platform/d3dx9/effect/fx_shader_build.h"
#include "platform/d3dx9/effect/fx_syntax.h"
#include "platform/d3dx9/effect/fx_values.h"

namespace platform::d3dx9::fx {

// A shader the effect created on the device, with the registers and stages
// its parameters occupy.
struct Program {
  CompiledShader compiled;
  IDirect3DVertexShader9* vertexShader = nullptr;
  IDirect3DPixelShader9* pixelShader = nullptr;
  struct Constants {
    int node;  // top-level parameter node
    UINT index;
    UINT count;
    std::uint64_t uploaded = 0;  // holder version last written to the device
  };
  struct Sampler {
    int node;    // the sampler parameter node
    DWORD stage; // device sampler (vertex samplers already offset)
    std::uint64_t uploaded = 0;
  };
  std::vector<Constants> constants;
  std::vector<Sampler> samplers;
};

// A state of a pass, ready to send.
struct PassState {
  const StateInfo* state = nullptr;
  DWORD index = 0;
  DWORD value = 0;       // literal value, already in the device's form
  float color[4] = {};   // Color4 literals
  int node = -1;         // a referenced parameter, or -1
  int program = -1;      // VertexShader / PixelShader: the program, -1 with `null`
  bool null = false;
  int shaderArray = -1;  // an element of this shader array parameter (Syntax index), chosen when applied
  UINT arrayIndex = 0;   // the element, unless `node` (an int parameter) holds it
  UINT registers = 0;              // shader-constant states: how many they write
  std::vector<float> numbers;      // shader-constant states with a literal: the registers' image
};

struct PassRuntime {
  std::string name;
  std::vector<int> annotations;
  std::vector<PassState> states;
  int vertexProgram = -1;  // -1: the pass sets no vertex shader (or NULL, or an array element, see states)
  int pixelProgram = -1;
  std::vector<int> programs;  // every program the pass may set, array elements included
};

// A device state a technique touches, with the value Begin found.
struct SavedState {
  enum class Kind { Render, TextureStage, Sampler, Texture, Transform, Material, VertexShader, PixelShader } kind;
  DWORD index = 0;
  DWORD code = 0;
  DWORD value = 0;
  D3DMATRIX matrix{};
  D3DMATERIAL9 material{};
  IUnknown* object = nullptr;  // texture or shader, referenced until End
  bool captured = false;       // by this Begin (the flags may exclude it)
};

struct TechniqueRuntime {
  std::string name;
  std::vector<int> annotations;
  std::vector<PassRuntime> passes;
  std::vector<SavedState> saved;  // filled by Begin, restored by End
  bool valid = true;
};

struct FunctionInfo {
  std::string name;
};

class Effect final : public ComObject<Effect, ID3DXEffect, IID_ID3DXBaseEffect, IID_ID3DXEffect> {
 public:
  // Takes the parsed effect; Create() makes its shaders on the device.
  Effect(IDirect3DDevice9* device, Syntax syntax, DWORD flags);
  // `statePrograms`: the program of each `compile` state, in the order of
  // techniques, passes and states; `variablePrograms`: per parameter;
  // `elementPrograms`: per parameter, of each element of a shader array.
  HRESULT Create(std::vector<CompiledShader> shaders, const std::vector<int>& statePrograms,
                 const std::vector<int>& variablePrograms, const std::vector<std::vector<int>>& elementPrograms);

  // ID3DXBaseEffect: descriptions and handles (fx_effect.cpp)
  HRESULT WINAPI GetDesc(D3DXEFFECT_DESC* pDesc) override;
  HRESULT WINAPI GetParameterDesc(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc) override;
  HRESULT WINAPI GetTechniqueDesc(D3DXHANDLE hTechnique, D3DXTECHNIQUE_DESC* pDesc) override;
  HRESULT WINAPI GetPassDesc(D3DXHANDLE hPass, D3DXPASS_DESC* pDesc) override;
  HRESULT WINAPI GetFunctionDesc(D3DXHANDLE hFunction, D3DXFUNCTION_DESC* pDesc) override;
  D3DXHANDLE WINAPI GetParameter(D3DXHANDLE hParameter, UINT Index) override;
  D3DXHANDLE WINAPI GetParameterByName(D3DXHANDLE hParameter, LPCSTR pName) override;
  D3DXHANDLE WINAPI GetParameterBySemantic(D3DXHANDLE hParameter, LPCSTR pSemantic) override;
  D3DXHANDLE WINAPI GetParameterElement(D3DXHANDLE hParameter, UINT Index) override;
  D3DXHANDLE WINAPI GetTechnique(UINT Index) override;
  D3DXHANDLE WINAPI GetTechniqueByName(LPCSTR pName) override;
  D3DXHANDLE WINAPI GetPass(D3DXHANDLE hTechnique, UINT Index) override;
  D3DXHANDLE WINAPI GetPassByName(D3DXHANDLE hTechnique, LPCSTR pName) override;
  D3DXHANDLE WINAPI GetFunction(UINT Index) override;
  D3DXHANDLE WINAPI GetFunctionByName(LPCSTR pName) override;
  D3DXHANDLE WINAPI GetAnnotation(D3DXHANDLE hObject, UINT Index) override;
  D3DXHANDLE WINAPI GetAnnotationByName(D3DXHANDLE hObject, LPCSTR pName) override;

  // ID3DXBaseEffect: values (fx_effect_values.cpp)
  HRESULT WINAPI SetValue(D3DXHANDLE hParameter, LPCVOID pData, UINT Bytes) override;
  HRESULT WINAPI GetValue(D3DXHANDLE hParameter, LPVOID pData, UINT Bytes) override;
  HRESULT WINAPI SetBool(D3DXHANDLE hParameter, BOOL b) override;
  HRESULT WINAPI GetBool(D3DXHANDLE hParameter, BOOL* pb) override;
  HRESULT WINAPI SetBoolArray(D3DXHANDLE hParameter, const BOOL* pb, UINT Count) override;
  HRESULT WINAPI GetBoolArray(D3DXHANDLE hParameter, BOOL* pb, UINT Count) override;
  HRESULT WINAPI SetInt(D3DXHANDLE hParameter, INT n) override;
  HRESULT WINAPI GetInt(D3DXHANDLE hParameter, INT* pn) override;
  HRESULT WINAPI SetIntArray(D3DXHANDLE hParameter, const INT* pn, UINT Count) override;
  HRESULT WINAPI GetIntArray(D3DXHANDLE hParameter, INT* pn, UINT Count) override;
  HRESULT WINAPI SetFloat(D3DXHANDLE hParameter, FLOAT f) override;
  HRESULT WINAPI GetFloat(D3DXHANDLE hParameter, FLOAT* pf) override;
  HRESULT WINAPI SetFloatArray(D3DXHANDLE hParameter, const FLOAT* pf, UINT Count) override;
  HRESULT WINAPI GetFloatArray(D3DXHANDLE hParameter, FLOAT* pf, UINT Count) override;
  HRESULT WINAPI SetVector(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector) override;
  HRESULT WINAPI GetVector(D3DXHANDLE hParameter, D3DXVECTOR4* pVector) override;
  HRESULT WINAPI SetVectorArray(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector, UINT Count) override;
  HRESULT WINAPI GetVectorArray(D3DXHANDLE hParameter, D3DXVECTOR4* pVector, UINT Count) override;
  HRESULT WINAPI SetMatrix(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) override;
  HRESULT WINAPI GetMatrix(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix) override;
  HRESULT WINAPI SetMatrixArray(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix, UINT Count) override;
  HRESULT WINAPI GetMatrixArray(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix, UINT Count) override;
  HRESULT WINAPI SetMatrixPointerArray(D3DXHANDLE hParameter, const D3DXMATRIX** ppMatrix, UINT Count) override;
  HRESULT WINAPI GetMatrixPointerArray(D3DXHANDLE hParameter, D3DXMATRIX** ppMatrix, UINT Count) override;
  HRESULT WINAPI SetMatrixTranspose(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) override;
  HRESULT WINAPI GetMatrixTranspose(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix) override;
  HRESULT WINAPI SetMatrixTransposeArray(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix, UINT Count) override;
  HRESULT WINAPI GetMatrixTransposeArray(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix, UINT Count) override;
  HRESULT WINAPI SetString(D3DXHANDLE hParameter, LPCSTR pString) override;
  HRESULT WINAPI GetString(D3DXHANDLE hParameter, LPCSTR* ppString) override;
  HRESULT WINAPI SetTexture(D3DXHANDLE hParameter, IDirect3DBaseTexture9* pTexture) override;
  HRESULT WINAPI GetTexture(D3DXHANDLE hParameter, IDirect3DBaseTexture9** ppTexture) override;
  HRESULT WINAPI GetPixelShader(D3DXHANDLE hParameter, IDirect3DPixelShader9** ppPShader) override;
  HRESULT WINAPI GetVertexShader(D3DXHANDLE hParameter, IDirect3DVertexShader9** ppVShader) override;

  // ID3DXEffect (fx_effect_run.cpp)
  HRESULT WINAPI GetPool(LPD3DXEFFECTPOOL* ppPool) override;
  HRESULT WINAPI SetTechnique(D3DXHANDLE hTechnique) override;
  D3DXHANDLE WINAPI GetCurrentTechnique() override;
  HRESULT WINAPI ValidateTechnique(D3DXHANDLE hTechnique) override;
  HRESULT WINAPI FindNextValidTechnique(D3DXHANDLE hTechnique, D3DXHANDLE* pTechnique) override;
  BOOL WINAPI IsParameterUsed(D3DXHANDLE hParameter, D3DXHANDLE hTechnique) override;
  HRESULT WINAPI Begin(UINT* pPasses, DWORD Flags) override;
  HRESULT WINAPI Pass(UINT Pass) override;
  HRESULT WINAPI BeginPass(UINT Pass) override;
  HRESULT WINAPI CommitChanges() override;
  HRESULT WINAPI EndPass() override;
  HRESULT WINAPI End() override;
  HRESULT WINAPI GetDevice(IDirect3DDevice9** ppDevice) override;
  HRESULT WINAPI OnLostDevice() override;
  HRESULT WINAPI OnResetDevice() override;

  // For fxcheck and tests.
  const Syntax& SyntaxTree() const { return syntax_; }
  const std::vector<Program>& Programs() const { return programs_; }
  const std::vector<TechniqueRuntime>& Techniques() const { return techniques_; }
  const ValueTree& Values() const { return values_; }

 private:
  enum class HandleKind { Parameter, Technique, Pass, Function };
  struct HandleTarget {
    HandleKind kind;
    int index;   // node, technique, function; pass: technique
    int pass;    // pass within the technique
  };

  friend ComObject;
  ~Effect();
  void BuildHandles();
  D3DXHANDLE HandleOf(HandleKind kind, int index, int pass = 0) const;
  // The target of a handle, or null for a name string.
  const HandleTarget* Target(D3DXHANDLE handle) const;
  // Parameter node of a handle or name; -1 when there is none.
  int NodeOf(D3DXHANDLE handle) const;
  int FindNodePath(int parent, std::string_view path) const;
  int TechniqueOf(D3DXHANDLE handle) const;
  const std::vector<int>* AnnotationsOf(D3DXHANDLE object) const;

  // Values
  Node* WritableNode(D3DXHANDLE handle);
  void Changed(const Node& node);
  // Matrices from a contiguous array `first` or from `pointers`.
  HRESULT SetMatrices(D3DXHANDLE handle, const D3DXMATRIX* first, const D3DXMATRIX* const* pointers, UINT count,
                      bool transpose);
  HRESULT GetMatrices(D3DXHANDLE handle, D3DXMATRIX* first, D3DXMATRIX* const* pointers, UINT count, bool transpose);

  // Running
  void ApplyPass(const PassRuntime& pass);
  void ApplyState(const PassState& state);
  void ApplyShaderConstants(const PassState& state);
  void UploadProgram(Program& program, bool all);
  void ApplySampler(bool vertex, Program::Sampler& sampler, bool all);
  void ApplySamplerStates(int samplerNode, DWORD stage);
  PassState Resolve(const StateAssignment& assignment, int program) const;
  int NodeOfParameter(const std::string& name) const;
  void SaveState(TechniqueRuntime& technique, DWORD flags);
  void RestoreState(TechniqueRuntime& technique);
  void CollectTouched(TechniqueRuntime& technique);
  // A parameter's number as the state's DWORD; one no DWORD holds is
  // saturated and remembered, and the pass being applied fails.
  DWORD StateValue(const PassState& state) const;
  mutable bool stateOutOfRange_ = false;

  IDirect3DDevice9* device_;
  Syntax syntax_;
  DWORD flags_;
  ValueTree values_;
  std::vector<int> parameterNodes_;  // per Syntax parameter: its node
  std::vector<Program> programs_;
  std::vector<int> variablePrograms_;  // per Syntax parameter: program of a shader variable, or -1
  std::vector<std::vector<int>> elementPrograms_;  // per Syntax parameter: of each element of a shader array
  // The programs the pass being applied has set: its own, or the array
  // elements its indices chose.
  int activeVertexProgram_ = -1;
  int activePixelProgram_ = -1;
  // The program of a shader state; an index out of the array's range is
  // clamped into it and remembered, and the pass being applied fails.
  int ProgramOf(const PassState& state) const;
  int ShaderVariableProgram(int node) const;
  // Per value node: the sampler_state of a sampler, or of one element of
  // a sampler array.
  std::vector<std::vector<PassState>> samplerStates_;
  std::vector<TechniqueRuntime> techniques_;
  std::vector<FunctionInfo> functions_;
  std::map<std::string, int, std::less<>> nodeByPath_;

  std::unique_ptr<char[]> handleBlock_;
  std::vector<HandleTarget> handleTargets_;
  size_t techniqueHandleBase_ = 0;
  std::vector<size_t> passHandleBase_;
  size_t functionHandleBase_ = 0;

  int current_ = -1;     // technique
  bool begun_ = false;
  int activePass_ = -1;
  DWORD beginFlags_ = 0;
  std::vector<float> scratch_;  // register images, sized once
};

}  // namespace platform::d3dx9::fx
