// D3DX 9 effect: an effect file compiled at run time into techniques,
// passes, parameters and their annotations, running on a device through its
// public interface.
//
//   effect->SetTechnique(effect->GetTechniqueByName("TShader"));
//   effect->Begin(nullptr, 0);        // saves what the technique touches
//   effect->Pass(0);                  // or BeginPass(0) ... EndPass()
//   effect->SetVector("vCol", &c);    // reaches the next draw at once
//   mesh->DrawSubset(0);
//   effect->End();                    // restores what Begin saved
//
// Parameter values set while a pass is open are written to the device's
// registers before the call returns, so CommitChanges is only needed by
// programs that expect it (it is accepted, and cheap).
//
// Sections
//   1. Flags and descriptions
//   2. ID3DXEffectPool, ID3DXBaseEffect, ID3DXEffect
//   3. Creation functions
#pragma once

#include "d3dx9shader.h"

// ---------------------------------------------------------------------------
// 1. Flags and descriptions
// ---------------------------------------------------------------------------
// Begin flags.
#define D3DXFX_DONOTSAVESTATE (1 << 0)
#define D3DXFX_DONOTSAVESHADERSTATE (1 << 1)
#define D3DXFX_DONOTSAVESAMPLERSTATE (1 << 2)
// Creation flags (beside the D3DXSHADER_ ones).
#define D3DXFX_NOT_CLONEABLE (1 << 11)
#define D3DXFX_LARGEADDRESSAWARE (1 << 17)

// Parameter flags.
#define D3DX_PARAMETER_SHARED (1 << 0)
#define D3DX_PARAMETER_LITERAL (1 << 1)
#define D3DX_PARAMETER_ANNOTATION (1 << 2)

typedef struct _D3DXEFFECT_DESC {
  LPCSTR Creator;
  UINT Parameters;
  UINT Techniques;
  UINT Functions;
} D3DXEFFECT_DESC;

typedef struct _D3DXPARAMETER_DESC {
  LPCSTR Name;
  LPCSTR Semantic;  // null without one
  D3DXPARAMETER_CLASS Class;
  D3DXPARAMETER_TYPE Type;
  UINT Rows;
  UINT Columns;
  UINT Elements;  // 0 for a parameter that is not an array
  UINT Annotations;
  UINT StructMembers;
  DWORD Flags;
  UINT Bytes;  // of the value, as GetValue writes it
} D3DXPARAMETER_DESC;

typedef struct _D3DXTECHNIQUE_DESC {
  LPCSTR Name;
  UINT Passes;
  UINT Annotations;
} D3DXTECHNIQUE_DESC;

typedef struct _D3DXPASS_DESC {
  LPCSTR Name;
  UINT Annotations;
  const DWORD* pVertexShaderFunction;  // the container, or null
  const DWORD* pPixelShaderFunction;
} D3DXPASS_DESC;

typedef struct _D3DXFUNCTION_DESC {
  LPCSTR Name;
  UINT Annotations;
} D3DXFUNCTION_DESC;

// ---------------------------------------------------------------------------
// 2. ID3DXEffectPool, ID3DXBaseEffect, ID3DXEffect
// ---------------------------------------------------------------------------
DEFINE_GUID(IID_ID3DXEffectPool, 0x9537ab04, 0x3250, 0x412e, 0x82, 0x13, 0xfc, 0xd2, 0xf8, 0x67, 0x79, 0x33);
DEFINE_GUID(IID_ID3DXBaseEffect, 0x17c18ac, 0x103f, 0x4417, 0x8c, 0x51, 0x6b, 0xf6, 0xef, 0x1e, 0x56, 0xbe);
DEFINE_GUID(IID_ID3DXEffect, 0xf6ceb4b3, 0x4e4c, 0x40dd, 0xb8, 0x83, 0x8d, 0x8d, 0xe5, 0xea, 0x0c, 0xd5);

// Effects created with the same pool share the values of their `shared`
// parameters (same name and type).
struct ID3DXEffectPool : public IUnknown {};
typedef ID3DXEffectPool* LPD3DXEFFECTPOOL;

struct ID3DXBaseEffect : public IUnknown {
  // Descriptions
  virtual HRESULT WINAPI GetDesc(D3DXEFFECT_DESC* pDesc) = 0;
  virtual HRESULT WINAPI GetParameterDesc(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc) = 0;
  virtual HRESULT WINAPI GetTechniqueDesc(D3DXHANDLE hTechnique, D3DXTECHNIQUE_DESC* pDesc) = 0;
  virtual HRESULT WINAPI GetPassDesc(D3DXHANDLE hPass, D3DXPASS_DESC* pDesc) = 0;
  virtual HRESULT WINAPI GetFunctionDesc(D3DXHANDLE hFunction, D3DXFUNCTION_DESC* pDesc) = 0;

  // Handles. A null parent means the top level; names may be "a.b" and
  // "a[3]".
  virtual D3DXHANDLE WINAPI GetParameter(D3DXHANDLE hParameter, UINT Index) = 0;
  virtual D3DXHANDLE WINAPI GetParameterByName(D3DXHANDLE hParameter, LPCSTR pName) = 0;
  virtual D3DXHANDLE WINAPI GetParameterBySemantic(D3DXHANDLE hParameter, LPCSTR pSemantic) = 0;
  virtual D3DXHANDLE WINAPI GetParameterElement(D3DXHANDLE hParameter, UINT Index) = 0;
  virtual D3DXHANDLE WINAPI GetTechnique(UINT Index) = 0;
  virtual D3DXHANDLE WINAPI GetTechniqueByName(LPCSTR pName) = 0;
  virtual D3DXHANDLE WINAPI GetPass(D3DXHANDLE hTechnique, UINT Index) = 0;
  virtual D3DXHANDLE WINAPI GetPassByName(D3DXHANDLE hTechnique, LPCSTR pName) = 0;
  virtual D3DXHANDLE WINAPI GetFunction(UINT Index) = 0;
  virtual D3DXHANDLE WINAPI GetFunctionByName(LPCSTR pName) = 0;
  // `hObject`: a parameter, technique, pass or function.
  virtual D3DXHANDLE WINAPI GetAnnotation(D3DXHANDLE hObject, UINT Index) = 0;
  virtual D3DXHANDLE WINAPI GetAnnotationByName(D3DXHANDLE hObject, LPCSTR pName) = 0;

  // Values
  virtual HRESULT WINAPI SetValue(D3DXHANDLE hParameter, LPCVOID pData, UINT Bytes) = 0;
  virtual HRESULT WINAPI GetValue(D3DXHANDLE hParameter, LPVOID pData, UINT Bytes) = 0;
  virtual HRESULT WINAPI SetBool(D3DXHANDLE hParameter, BOOL b) = 0;
  virtual HRESULT WINAPI GetBool(D3DXHANDLE hParameter, BOOL* pb) = 0;
  virtual HRESULT WINAPI SetBoolArray(D3DXHANDLE hParameter, const BOOL* pb, UINT Count) = 0;
  virtual HRESULT WINAPI GetBoolArray(D3DXHANDLE hParameter, BOOL* pb, UINT Count) = 0;
  virtual HRESULT WINAPI SetInt(D3DXHANDLE hParameter, INT n) = 0;
  virtual HRESULT WINAPI GetInt(D3DXHANDLE hParameter, INT* pn) = 0;
  virtual HRESULT WINAPI SetIntArray(D3DXHANDLE hParameter, const INT* pn, UINT Count) = 0;
  virtual HRESULT WINAPI GetIntArray(D3DXHANDLE hParameter, INT* pn, UINT Count) = 0;
  virtual HRESULT WINAPI SetFloat(D3DXHANDLE hParameter, FLOAT f) = 0;
  virtual HRESULT WINAPI GetFloat(D3DXHANDLE hParameter, FLOAT* pf) = 0;
  virtual HRESULT WINAPI SetFloatArray(D3DXHANDLE hParameter, const FLOAT* pf, UINT Count) = 0;
  virtual HRESULT WINAPI GetFloatArray(D3DXHANDLE hParameter, FLOAT* pf, UINT Count) = 0;
  virtual HRESULT WINAPI SetVector(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector) = 0;
  virtual HRESULT WINAPI GetVector(D3DXHANDLE hParameter, D3DXVECTOR4* pVector) = 0;
  virtual HRESULT WINAPI SetVectorArray(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector, UINT Count) = 0;
  virtual HRESULT WINAPI GetVectorArray(D3DXHANDLE hParameter, D3DXVECTOR4* pVector, UINT Count) = 0;
  virtual HRESULT WINAPI SetMatrix(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) = 0;
  virtual HRESULT WINAPI GetMatrix(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix) = 0;
  virtual HRESULT WINAPI SetMatrixArray(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix, UINT Count) = 0;
  virtual HRESULT WINAPI GetMatrixArray(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix, UINT Count) = 0;
  virtual HRESULT WINAPI SetMatrixPointerArray(D3DXHANDLE hParameter, const D3DXMATRIX** ppMatrix, UINT Count) = 0;
  virtual HRESULT WINAPI GetMatrixPointerArray(D3DXHANDLE hParameter, D3DXMATRIX** ppMatrix, UINT Count) = 0;
  virtual HRESULT WINAPI SetMatrixTranspose(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) = 0;
  virtual HRESULT WINAPI GetMatrixTranspose(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix) = 0;
  virtual HRESULT WINAPI SetMatrixTransposeArray(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix, UINT Count) = 0;
  virtual HRESULT WINAPI GetMatrixTransposeArray(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix, UINT Count) = 0;
  virtual HRESULT WINAPI SetString(D3DXHANDLE hParameter, LPCSTR pString) = 0;
  virtual HRESULT WINAPI GetString(D3DXHANDLE hParameter, LPCSTR* ppString) = 0;
  virtual HRESULT WINAPI SetTexture(D3DXHANDLE hParameter, IDirect3DBaseTexture9* pTexture) = 0;
  // Adds a reference to the texture handed back.
  virtual HRESULT WINAPI GetTexture(D3DXHANDLE hParameter, IDirect3DBaseTexture9** ppTexture) = 0;
  virtual HRESULT WINAPI GetPixelShader(D3DXHANDLE hParameter, IDirect3DPixelShader9** ppPShader) = 0;
  virtual HRESULT WINAPI GetVertexShader(D3DXHANDLE hParameter, IDirect3DVertexShader9** ppVShader) = 0;
};
typedef ID3DXBaseEffect* LPD3DXBASEEFFECT;

struct ID3DXEffect : public ID3DXBaseEffect {
  virtual HRESULT WINAPI GetPool(LPD3DXEFFECTPOOL* ppPool) = 0;

  // Techniques
  virtual HRESULT WINAPI SetTechnique(D3DXHANDLE hTechnique) = 0;
  virtual D3DXHANDLE WINAPI GetCurrentTechnique() = 0;
  // D3D_OK when every pass's shaders compiled for this device and its
  // states are ones the device takes.
  virtual HRESULT WINAPI ValidateTechnique(D3DXHANDLE hTechnique) = 0;
  // The first valid technique after `hTechnique` (null: from the start);
  // *pTechnique null when there is none.
  virtual HRESULT WINAPI FindNextValidTechnique(D3DXHANDLE hTechnique, D3DXHANDLE* pTechnique) = 0;
  // Whether a pass of the technique reads the parameter.
  virtual BOOL WINAPI IsParameterUsed(D3DXHANDLE hParameter, D3DXHANDLE hTechnique) = 0;

  // Running a technique
  virtual HRESULT WINAPI Begin(UINT* pPasses, DWORD Flags) = 0;
  // The older form of BeginPass: ends the pass that is open, if any.
  virtual HRESULT WINAPI Pass(UINT Pass) = 0;
  virtual HRESULT WINAPI BeginPass(UINT Pass) = 0;
  virtual HRESULT WINAPI CommitChanges() = 0;
  virtual HRESULT WINAPI EndPass() = 0;
  virtual HRESULT WINAPI End() = 0;

  // Device
  virtual HRESULT WINAPI GetDevice(IDirect3DDevice9** ppDevice) = 0;
  virtual HRESULT WINAPI OnLostDevice() = 0;
  virtual HRESULT WINAPI OnResetDevice() = 0;
};
typedef ID3DXEffect* LPD3DXEFFECT;

// ---------------------------------------------------------------------------
// 3. Creation functions
// ---------------------------------------------------------------------------
// Every creation function compiles the effect text (macros, include
// handler, D3DXSHADER_ flags). On a compile error the result is a failure,
// *ppEffect stays null and *ppCompilationErrors (when asked for) holds the
// messages as zero-terminated text "file(line,col): error Xnnnn: ...";
// warnings arrive there on success too. A file that cannot be read fails
// with no error buffer.
HRESULT WINAPI D3DXCreateEffect(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataLen,
                                const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, DWORD Flags,
                                LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors);
HRESULT WINAPI D3DXCreateEffectFromFileA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, const D3DXMACRO* pDefines,
                                         LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXEFFECTPOOL pPool,
                                         LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors);
#define D3DXCreateEffectFromFile D3DXCreateEffectFromFileA
// The effect text is the RCDATA resource `pSrcResource` of `hSrcModule`
// (null: the program).
HRESULT WINAPI D3DXCreateEffectFromResourceA(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                             const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, DWORD Flags,
                                             LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                             LPD3DXBUFFER* ppCompilationErrors);
#define D3DXCreateEffectFromResource D3DXCreateEffectFromResourceA

HRESULT WINAPI D3DXCreateEffectPool(LPD3DXEFFECTPOOL* ppPool);
