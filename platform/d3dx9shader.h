// D3DX 9 shader: compiling one HLSL function for a vertex or pixel profile,
// and the constant table that says which registers its parameters occupy.
//
// The "bytecode" a compile hands back is the container of
// platform/d3d9/shader_container.h (a version token, the tag 'SPV9', a word
// count and SPIR-V); it is what IDirect3DDevice9::CreateVertexShader and
// CreatePixelShader take.
//
// Sections
//   1. Compile flags, handles, macros, include handler
//   2. Constant descriptions and ID3DXConstantTable
//   3. Functions
#pragma once

#include "d3dx9core.h"

struct D3DXMATRIX;
struct D3DXVECTOR4;

// ---------------------------------------------------------------------------
// 1. Compile flags, handles, macros, include handler
// ---------------------------------------------------------------------------
#define D3DXSHADER_DEBUG (1 << 0)
#define D3DXSHADER_SKIPVALIDATION (1 << 1)
#define D3DXSHADER_SKIPOPTIMIZATION (1 << 2)
#define D3DXSHADER_PACKMATRIX_ROWMAJOR (1 << 3)
#define D3DXSHADER_PACKMATRIX_COLUMNMAJOR (1 << 4)
#define D3DXSHADER_PARTIALPRECISION (1 << 5)
#define D3DXSHADER_FORCE_VS_SOFTWARE_NOOPT (1 << 6)
#define D3DXSHADER_FORCE_PS_SOFTWARE_NOOPT (1 << 7)
#define D3DXSHADER_NO_PRESHADER (1 << 8)
#define D3DXSHADER_AVOID_FLOW_CONTROL (1 << 9)
#define D3DXSHADER_PREFER_FLOW_CONTROL (1 << 10)
#define D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY (1 << 12)
#define D3DXSHADER_IEEE_STRICTNESS (1 << 13)
#define D3DXSHADER_OPTIMIZATION_LEVEL0 (1 << 14)
#define D3DXSHADER_OPTIMIZATION_LEVEL1 0
#define D3DXSHADER_OPTIMIZATION_LEVEL2 ((1 << 14) | (1 << 15))
#define D3DXSHADER_OPTIMIZATION_LEVEL3 (1 << 15)
#define D3DXSHADER_USE_LEGACY_D3DX9_31_DLL (1 << 16)

// A parameter, technique, pass, annotation or function of an effect or
// constant table. Every function that takes a handle also takes the name
// string of the object in its place.
typedef LPCSTR D3DXHANDLE;
typedef D3DXHANDLE* LPD3DXHANDLE;

typedef struct _D3DXMACRO {
  LPCSTR Name;
  LPCSTR Definition;
} D3DXMACRO, *LPD3DXMACRO;

typedef enum _D3DXINCLUDE_TYPE {
  D3DXINC_LOCAL = 0,   // #include "file"
  D3DXINC_SYSTEM = 1,  // #include <file>
  D3DXINC_FORCE_DWORD = 0x7fffffff
} D3DXINCLUDE_TYPE;

// Supplies the text of #include files. Not reference counted. `pParentData`
// is the text of the including file as Open returned it (null for the
// top-level source).
struct ID3DXInclude {
  virtual HRESULT WINAPI Open(D3DXINCLUDE_TYPE IncludeType, LPCSTR pFileName, LPCVOID pParentData, LPCVOID* ppData,
                              UINT* pBytes) = 0;
  virtual HRESULT WINAPI Close(LPCVOID pData) = 0;
};
typedef ID3DXInclude* LPD3DXINCLUDE;

// ---------------------------------------------------------------------------
// 2. Constant descriptions and ID3DXConstantTable
// ---------------------------------------------------------------------------
typedef enum _D3DXREGISTER_SET {
  D3DXRS_BOOL = 0,
  D3DXRS_INT4 = 1,
  D3DXRS_FLOAT4 = 2,
  D3DXRS_SAMPLER = 3,
  D3DXRS_FORCE_DWORD = 0x7fffffff
} D3DXREGISTER_SET;

typedef enum _D3DXPARAMETER_CLASS {
  D3DXPC_SCALAR = 0,
  D3DXPC_VECTOR = 1,
  D3DXPC_MATRIX_ROWS = 2,
  D3DXPC_MATRIX_COLUMNS = 3,
  D3DXPC_OBJECT = 4,
  D3DXPC_STRUCT = 5,
  D3DXPC_FORCE_DWORD = 0x7fffffff
} D3DXPARAMETER_CLASS;

typedef enum _D3DXPARAMETER_TYPE {
  D3DXPT_VOID = 0,
  D3DXPT_BOOL = 1,
  D3DXPT_INT = 2,
  D3DXPT_FLOAT = 3,
  D3DXPT_STRING = 4,
  D3DXPT_TEXTURE = 5,
  D3DXPT_TEXTURE1D = 6,
  D3DXPT_TEXTURE2D = 7,
  D3DXPT_TEXTURE3D = 8,
  D3DXPT_TEXTURECUBE = 9,
  D3DXPT_SAMPLER = 10,
  D3DXPT_SAMPLER1D = 11,
  D3DXPT_SAMPLER2D = 12,
  D3DXPT_SAMPLER3D = 13,
  D3DXPT_SAMPLERCUBE = 14,
  D3DXPT_PIXELSHADER = 15,
  D3DXPT_VERTEXSHADER = 16,
  D3DXPT_PIXELFRAGMENT = 17,
  D3DXPT_VERTEXFRAGMENT = 18,
  D3DXPT_UNSUPPORTED = 19,
  D3DXPT_FORCE_DWORD = 0x7fffffff
} D3DXPARAMETER_TYPE;

typedef struct _D3DXCONSTANTTABLE_DESC {
  LPCSTR Creator;
  DWORD Version;  // the shader's version token
  UINT Constants;
} D3DXCONSTANTTABLE_DESC, *LPD3DXCONSTANTTABLE_DESC;

typedef struct _D3DXCONSTANT_DESC {
  LPCSTR Name;
  D3DXREGISTER_SET RegisterSet;
  UINT RegisterIndex;
  UINT RegisterCount;
  D3DXPARAMETER_CLASS Class;
  D3DXPARAMETER_TYPE Type;
  UINT Rows;
  UINT Columns;
  UINT Elements;
  UINT StructMembers;
  UINT Bytes;
  LPCVOID DefaultValue;
} D3DXCONSTANT_DESC, *LPD3DXCONSTANT_DESC;

DEFINE_GUID(IID_ID3DXConstantTable, 0xab3c758f, 0x093e, 0x4356, 0xb7, 0x62, 0x4d, 0xb1, 0x8f, 0x1b, 0x3a, 0x01);

// Writes constants of one compiled shader through a device's
// Set*ShaderConstantF. Bool and int constants live in float registers here
// (the device offers float registers only), as the values 0/1 and n.
struct ID3DXConstantTable : public ID3DXBuffer {
  virtual HRESULT WINAPI GetDesc(D3DXCONSTANTTABLE_DESC* pDesc) = 0;
  // `pCount` in: room in pConstantDesc; out: descriptions written (1).
  virtual HRESULT WINAPI GetConstantDesc(D3DXHANDLE hConstant, D3DXCONSTANT_DESC* pConstantDesc, UINT* pCount) = 0;
  // The stage of a sampler constant, or (UINT)-1.
  virtual UINT WINAPI GetSamplerIndex(D3DXHANDLE hConstant) = 0;
  virtual D3DXHANDLE WINAPI GetConstant(D3DXHANDLE hConstant, UINT Index) = 0;
  virtual D3DXHANDLE WINAPI GetConstantByName(D3DXHANDLE hConstant, LPCSTR pName) = 0;
  virtual D3DXHANDLE WINAPI GetConstantElement(D3DXHANDLE hConstant, UINT Index) = 0;

  virtual HRESULT WINAPI SetDefaults(IDirect3DDevice9* pDevice) = 0;
  virtual HRESULT WINAPI SetValue(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, LPCVOID pData, UINT Bytes) = 0;
  virtual HRESULT WINAPI SetBool(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, BOOL b) = 0;
  virtual HRESULT WINAPI SetBoolArray(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, const BOOL* pb, UINT Count) = 0;
  virtual HRESULT WINAPI SetInt(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, INT n) = 0;
  virtual HRESULT WINAPI SetIntArray(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, const INT* pn, UINT Count) = 0;
  virtual HRESULT WINAPI SetFloat(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, FLOAT f) = 0;
  virtual HRESULT WINAPI SetFloatArray(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, const FLOAT* pf,
                                       UINT Count) = 0;
  virtual HRESULT WINAPI SetVector(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, const D3DXVECTOR4* pVector) = 0;
  virtual HRESULT WINAPI SetVectorArray(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, const D3DXVECTOR4* pVector,
                                        UINT Count) = 0;
  virtual HRESULT WINAPI SetMatrix(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix) = 0;
  virtual HRESULT WINAPI SetMatrixArray(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix,
                                        UINT Count) = 0;
  virtual HRESULT WINAPI SetMatrixPointerArray(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant,
                                               const D3DXMATRIX** ppMatrix, UINT Count) = 0;
  virtual HRESULT WINAPI SetMatrixTranspose(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant,
                                            const D3DXMATRIX* pMatrix) = 0;
  virtual HRESULT WINAPI SetMatrixTransposeArray(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant,
                                                 const D3DXMATRIX* pMatrix, UINT Count) = 0;
  virtual HRESULT WINAPI SetMatrixTransposePointerArray(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant,
                                                        const D3DXMATRIX** ppMatrix, UINT Count) = 0;
};
typedef ID3DXConstantTable* LPD3DXCONSTANTTABLE;

// ---------------------------------------------------------------------------
// 3. Functions
// ---------------------------------------------------------------------------
// Compiles `pFunctionName` of the HLSL text for `pProfile` (vs_1_1 ..
// vs_3_0, ps_1_1 .. ps_3_0). The error buffer receives the compiler's
// messages as zero-terminated text (warnings too, also on success).
HRESULT WINAPI D3DXCompileShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                 LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags, LPD3DXBUFFER* ppShader,
                                 LPD3DXBUFFER* ppErrorMsgs, LPD3DXCONSTANTTABLE* ppConstantTable);
HRESULT WINAPI D3DXCompileShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                          LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags,
                                          LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs,
                                          LPD3DXCONSTANTTABLE* ppConstantTable);
#define D3DXCompileShaderFromFile D3DXCompileShaderFromFileA

// Assembles Direct3D 9 shader assembly (a version statement, vs_1_1 to
// ps_3_0, then one instruction a line; ';' and '//' comments; #define and
// #include as in HLSL) into the shader token format, in the container
// CreateVertexShader / CreatePixelShader take. The error buffer receives
// "file(line,col): error X....: message" lines. No constant table.
HRESULT WINAPI D3DXAssembleShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                  DWORD Flags, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs);
HRESULT WINAPI D3DXAssembleShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                           DWORD Flags, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs);
#define D3DXAssembleShaderFromFile D3DXAssembleShaderFromFileA

// The constant table of a shader this process compiled (D3DXCompileShader
// or an effect); D3DXERR_INVALIDDATA for other words.
HRESULT WINAPI D3DXGetShaderConstantTable(const DWORD* pFunction, LPD3DXCONSTANTTABLE* ppConstantTable);

// The version token of a shader container, 0 for a null pointer.
DWORD WINAPI D3DXGetShaderVersion(const DWORD* pFunction);
