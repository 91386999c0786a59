// Effect: the Set/Get of parameter values. A value set while a pass is
// open goes to the device before the call returns (see CommitChanges).
#include <cstring>

#include "platform/d3dx9/effect/fx_effect.h"
#include "platform/d3dx9/effect/fx_entry_point.h"

namespace platform::d3dx9::fx {

namespace {

// D3DXMATRIX and D3DXVECTOR4 are plain arrays of floats (16 and 4).
const float* Floats(const D3DXMATRIX* m) { return reinterpret_cast<const float*>(m); }
float* Floats(D3DXMATRIX* m) { return reinterpret_cast<float*>(m); }
const float* Floats(const D3DXVECTOR4* v) { return reinterpret_cast<const float*>(v); }
float* Floats(D3DXVECTOR4* v) { return reinterpret_cast<float*>(v); }

// An array node carries the class of its elements, so the test holds for a single matrix and for
// an array of them; SetMatrices relies on this.
bool IsMatrix(const Node& n) { return n.cls == D3DXPC_MATRIX_ROWS || n.cls == D3DXPC_MATRIX_COLUMNS; }

}  // namespace

// Returns a pointer straight into values_.nodes, or null for a handle that names no parameter, so
// each setter has a single test to make.
Node* Effect::WritableNode(D3DXHANDLE handle) {
  const int node = NodeOf(handle);
  return node < 0 ? nullptr : &values_.nodes[node];
}

// Inside a pass only what reads this value is sent again; the rest of the
// pass is as it was.
void Effect::Changed(const Node& node) {
  // Between passes a new value is only stored, because BeginPass sends every register and state
  // afresh.
  if (activePass_ < 0) return;
  const PassRuntime& pass = techniques_[current_].passes[activePass_];
  // The version has to be raised before this call. A range already marked with the present version
  // is skipped below, so a value written without a new version would not reach the registers.
  const std::uint64_t version = values_.holders[node.holder].version;
  for (int index : {activeVertexProgram_, activePixelProgram_}) {
    if (index < 0) continue;
    Program& program = programs_[index];
    for (Program::Constants& c : program.constants) {
      const Node& top = values_.nodes[c.node];
      // Nodes of one parameter share a holder, so setting an element finds the range of the whole
      // value. All its registers are sent, not just the element's.
      if (top.holder != node.holder || c.uploaded == version) continue;
      RegisterImage(syntax_, values_, top, scratch_.data(), c.count);
      if (program.vertexShader) device_->SetVertexShaderConstantF(c.index, scratch_.data(), c.count);
      else device_->SetPixelShaderConstantF(c.index, scratch_.data(), c.count);
      // Marks the range as sent, so a CommitChanges that follows does not send it again unless the
      // value changes once more.
      c.uploaded = version;
    }
    // Only values made of objects, such as textures, go on to the samplers. There ApplySampler
    // compares version sums and leaves alone those that do not read this one.
    if (node.objectCount == 0) continue;
    for (Program::Sampler& sampler : program.samplers) ApplySampler(program.vertexShader != nullptr, sampler, false);
  }
  // A shader array's index is read when the pass is applied or committed,
  // not as it is set.
  for (const PassState& s : pass.states)
    if (s.node >= 0 && s.shaderArray < 0 && values_.nodes[s.node].holder == node.holder) ApplyState(s);
}

// Copies raw bytes over the whole value. Numbers must already be in the stored word form; strings
// and textures come as an array of pointers.
HRESULT WINAPI Effect::SetValue(D3DXHANDLE hParameter, LPCVOID pData, UINT Bytes) {
  return GuardEntryPoint([&]() -> HRESULT {
    Node* n = WritableNode(hParameter);
    if (!n || !pData) return D3DERR_INVALIDCALL;
    ValueHolder& h = values_.holders[n->holder];
    if (n->wordCount > 0) {
      // Each word is 4 bytes, so a value of 16 words needs at least 64. A larger buffer is
      // accepted and its tail ignored; a smaller one is refused before anything is written.
      if (Bytes < n->wordCount * 4) return D3DERR_INVALIDCALL;
      std::memcpy(h.words.data() + n->firstWord, pData, n->wordCount * 4);
      ++h.version;
      Changed(*n);
      return D3D_OK;
    }
    if (n->objectCount == 0) return D3DERR_INVALIDCALL;
    // Objects are counted in pointers, so 3 textures need 12 bytes in a 32-bit build and 24 in a
    // 64-bit one.
    if (Bytes < n->objectCount * sizeof(void*)) return D3DERR_INVALIDCALL;
    if (n->type.type == D3DXPT_STRING) {
      const LPCSTR* strings = static_cast<const LPCSTR*>(pData);
      // A null entry is stored as an empty string, since building a string from null is undefined.
      for (UINT i = 0; i < n->objectCount; ++i) h.strings[n->firstObject + i] = strings[i] ? strings[i] : "";
    } else if (IsTexture(n->type)) {
      IDirect3DBaseTexture9* const* textures = static_cast<IDirect3DBaseTexture9* const*>(pData);
      for (UINT i = 0; i < n->objectCount; ++i) {
        IDirect3DBaseTexture9*& slot = h.textures[n->firstObject + i];
        // The new reference is taken before the old one is dropped. If both are the same texture
        // and the slot held its last reference, releasing first would destroy it.
        if (textures[i]) textures[i]->AddRef();
        if (slot) slot->Release();
        slot = textures[i];
      }
    } else {
      // Other object types, shaders among them, cannot be set this way; the value and its version
      // stay as they were.
      return D3DERR_INVALIDCALL;
    }
    // One step for the whole array is enough, as readers only compare the version for a
    // difference.
    ++h.version;
    Changed(*n);
    return D3D_OK;
  });
}

// The counterpart of SetValue, with the same size rules: the whole value is copied or nothing is.
HRESULT WINAPI Effect::GetValue(D3DXHANDLE hParameter, LPVOID pData, UINT Bytes) {
  return GuardEntryPoint([&]() -> HRESULT {
    const int node = NodeOf(hParameter);
    if (node < 0 || !pData) return D3DERR_INVALIDCALL;
    const Node& n = values_.nodes[node];
    const ValueHolder& h = values_.holders[n.holder];
    if (n.wordCount > 0) {
      if (Bytes < n.wordCount * 4) return D3DERR_INVALIDCALL;
      std::memcpy(pData, h.words.data() + n.firstWord, n.wordCount * 4);
      return D3D_OK;
    }
    if (n.objectCount == 0 || Bytes < n.objectCount * sizeof(void*)) return D3DERR_INVALIDCALL;
    if (n.type.type == D3DXPT_STRING) {
      LPCSTR* strings = static_cast<LPCSTR*>(pData);
      // The pointers lead into the effect's own strings. The caller must not free them and should
      // copy the text before setting the value again.
      for (UINT i = 0; i < n.objectCount; ++i) strings[i] = h.strings[n.firstObject + i].c_str();
      return D3D_OK;
    }
    if (!IsTexture(n.type)) return D3DERR_INVALIDCALL;
    IDirect3DBaseTexture9** textures = static_cast<IDirect3DBaseTexture9**>(pData);
    for (UINT i = 0; i < n.objectCount; ++i) {
      textures[i] = h.textures[n.firstObject + i];
      // Each texture is handed out with a reference of its own, so the caller has as many to
      // release as there are non-null entries.
      if (textures[i]) textures[i]->AddRef();
    }
    return D3D_OK;
  });
}

// The scalar forms are arrays of one, so the checks for a bad handle or a null pointer are made in
// the array methods.
HRESULT WINAPI Effect::SetBool(D3DXHANDLE hParameter, BOOL b) { return SetBoolArray(hParameter, &b, 1); }
HRESULT WINAPI Effect::GetBool(D3DXHANDLE hParameter, BOOL* pb) { return GetBoolArray(hParameter, pb, 1); }
HRESULT WINAPI Effect::SetInt(D3DXHANDLE hParameter, INT n) { return SetIntArray(hParameter, &n, 1); }
HRESULT WINAPI Effect::GetInt(D3DXHANDLE hParameter, INT* pn) { return GetIntArray(hParameter, pn, 1); }
HRESULT WINAPI Effect::SetFloat(D3DXHANDLE hParameter, FLOAT f) { return SetFloatArray(hParameter, &f, 1); }
HRESULT WINAPI Effect::GetFloat(D3DXHANDLE hParameter, FLOAT* pf) { return GetFloatArray(hParameter, pf, 1); }

HRESULT WINAPI Effect::SetBoolArray(D3DXHANDLE hParameter, const BOOL* pb, UINT Count) {
  return GuardEntryPoint([&]() -> HRESULT {
    Node* n = WritableNode(hParameter);
    // WriteIntegers can refuse the node or count, and then nothing is sent to the device. The
    // closing true asks for boolean treatment; SetIntArray passes false and is otherwise the same.
    if (!n || !pb || !WriteIntegers(values_, *n, pb, Count, true)) return D3DERR_INVALIDCALL;
    Changed(*n);
    return D3D_OK;
  });
}

HRESULT WINAPI Effect::GetBoolArray(D3DXHANDLE hParameter, BOOL* pb, UINT Count) {
  return GuardEntryPoint([&]() -> HRESULT {
    const int node = NodeOf(hParameter);
    // Reading leaves the version alone and sends nothing, so it needs no Changed.
    if (node < 0 || !pb || !ReadIntegers(values_, values_.nodes[node], pb, Count, true)) return D3DERR_INVALIDCALL;
    return D3D_OK;
  });
}

HRESULT WINAPI Effect::SetIntArray(D3DXHANDLE hParameter, const INT* pn, UINT Count) {
  return GuardEntryPoint([&]() -> HRESULT {
    Node* n = WritableNode(hParameter);
    if (!n || !pn || !WriteIntegers(values_, *n, pn, Count, false)) return D3DERR_INVALIDCALL;
    Changed(*n);
    return D3D_OK;
  });
}

HRESULT WINAPI Effect::GetIntArray(D3DXHANDLE hParameter, INT* pn, UINT Count) {
  return GuardEntryPoint([&]() -> HRESULT {
    const int node = NodeOf(hParameter);
    if (node < 0 || !pn || !ReadIntegers(values_, values_.nodes[node], pn, Count, false)) return D3DERR_INVALIDCALL;
    return D3D_OK;
  });
}

HRESULT WINAPI Effect::SetFloatArray(D3DXHANDLE hParameter, const FLOAT* pf, UINT Count) {
  return GuardEntryPoint([&]() -> HRESULT {
    Node* n = WritableNode(hParameter);
    // The order of the tests matters: the handle and pointer are known to be good before
    // WriteNumbers uses them, and Changed runs only after it has succeeded.
    if (!n || !pf || !WriteNumbers(values_, *n, pf, Count)) return D3DERR_INVALIDCALL;
    Changed(*n);
    return D3D_OK;
  });
}

HRESULT WINAPI Effect::GetFloatArray(D3DXHANDLE hParameter, FLOAT* pf, UINT Count) {
  return GuardEntryPoint([&]() -> HRESULT {
    const int node = NodeOf(hParameter);
    if (node < 0 || !pf || !ReadNumbers(values_, values_.nodes[node], pf, Count)) return D3DERR_INVALIDCALL;
    return D3D_OK;
  });
}

HRESULT WINAPI Effect::SetVector(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector) {
  return GuardEntryPoint([&]() -> HRESULT {
    return SetVectorArray(hParameter, pVector, 1);
  });
}

HRESULT WINAPI Effect::GetVector(D3DXHANDLE hParameter, D3DXVECTOR4* pVector) {
  return GuardEntryPoint([&]() -> HRESULT {
    return GetVectorArray(hParameter, pVector, 1);
  });
}

// Vector i goes to element i (or, for a single value, to the value itself);
// a vector shorter than 4 takes the first components.
HRESULT WINAPI Effect::SetVectorArray(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector, UINT Count) {
  return GuardEntryPoint([&]() -> HRESULT {
    Node* n = WritableNode(hParameter);
    // Matrices are turned away here and have to go through SetMatrices, which knows about rows and
    // columns; a value without words, such as a texture, has nothing to fill.
    if (!n || !pVector || n->wordCount == 0 || IsMatrix(*n)) return D3DERR_INVALIDCALL;
    const float* v = Floats(pVector);
    // A value that is no array takes the first vector and ignores the others: a Count of 3 still
    // writes one. A Count of 0 is an error here, though for an array it passes and writes nothing.
    if (n->elements == 0) {
      if (Count < 1 || !WriteNumbers(values_, *n, v, 4)) return D3DERR_INVALIDCALL;
    } else {
      // Checked before the loop, so an array is never partly written because of too large a count.
      if (Count > n->children.size()) return D3DERR_INVALIDCALL;
      // Vectors lie 4 floats apart in the input, whatever the element's own width: element 2 reads
      // from float 8 on.
      for (UINT i = 0; i < Count; ++i) WriteNumbers(values_, values_.nodes[n->children[i]], v + 4 * i, 4);
    }
    // Called once after all elements are stored, so an open pass gets the finished array and not
    // one upload per element.
    Changed(*n);
    return D3D_OK;
  });
}

// Applies the same tests and the same split between single values and arrays as SetVectorArray, so
// what one accepts the other can read back.
HRESULT WINAPI Effect::GetVectorArray(D3DXHANDLE hParameter, D3DXVECTOR4* pVector, UINT Count) {
  return GuardEntryPoint([&]() -> HRESULT {
    const int node = NodeOf(hParameter);
    if (node < 0 || !pVector) return D3DERR_INVALIDCALL;
    const Node& n = values_.nodes[node];
    if (n.wordCount == 0 || IsMatrix(n)) return D3DERR_INVALIDCALL;
    float* v = Floats(pVector);
    if (n.elements == 0) {
      if (Count < 1) return D3DERR_INVALIDCALL;
      // Clears all 4 floats first, so components the value does not have come back as 0: a
      // two-component value gives x, y, 0, 0.
      std::memset(v, 0, 16);
      ReadNumbers(values_, n, v, 4);
      return D3D_OK;
    }
    if (Count > n.children.size()) return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < Count; ++i) {
      std::memset(v + 4 * i, 0, 16);
      ReadNumbers(values_, values_.nodes[n.children[i]], v + 4 * i, 4);
    }
    return D3D_OK;
  });
}

// Shared by all matrix setters. The matrices come either one after another from first or through
// an array of pointers; pointers wins if it is given. Each is packed to the element's own size
// before it is stored, and transpose swaps rows and columns on the way in.
HRESULT Effect::SetMatrices(D3DXHANDLE handle, const D3DXMATRIX* first, const D3DXMATRIX* const* pointers, UINT count,
                            bool transpose) {
  Node* n = WritableNode(handle);
  if (!n || !IsMatrix(*n)) return D3DERR_INVALIDCALL;
  // A single matrix counts as an array of one, so SetMatrix on an array parameter writes its
  // element 0.
  const UINT available = n->elements ? static_cast<UINT>(n->children.size()) : 1;
  if (count < 1 || count > available) return D3DERR_INVALIDCALL;
  for (UINT i = 0; i < count; ++i) {
    // D3DXMATRIX is 16 floats, so matrix i starts at 16 * i. With neither source given, m is null
    // and the call is refused below.
    const float* m = pointers ? Floats(pointers[i]) : (first ? Floats(first) + 16 * i : nullptr);
    if (!m) return D3DERR_INVALIDCALL;
    // A single matrix has no children to look up and is its own element.
    const Node& element = n->elements ? values_.nodes[n->children[i]] : *n;
    // Room for the largest type, 4 by 4; smaller ones use only the front.
    float values[16];
    const UINT rows = element.type.rows, columns = element.type.columns;
    // The source has 4 floats to a row, the packed copy only as many as the type has columns. For
    // 4 rows by 3 columns, row 1 column 2 goes to values[5] and comes from m[6], or from m[9] when
    // transposed.
    for (UINT r = 0; r < rows; ++r)
      for (UINT c = 0; c < columns; ++c) values[r * columns + c] = transpose ? m[c * 4 + r] : m[r * 4 + c];
    WriteNumbers(values_, element, values, rows * columns);
  }
  Changed(*n);
  return D3D_OK;
}

// The reverse of SetMatrices, with the same choice of source and the same limits on count. It only
// reads, so no version moves and an open pass is not touched.
HRESULT Effect::GetMatrices(D3DXHANDLE handle, D3DXMATRIX* first, D3DXMATRIX* const* pointers, UINT count,
                            bool transpose) {
  const int node = NodeOf(handle);
  if (node < 0) return D3DERR_INVALIDCALL;
  const Node& n = values_.nodes[node];
  if (!IsMatrix(n)) return D3DERR_INVALIDCALL;
  const UINT available = n.elements ? static_cast<UINT>(n.children.size()) : 1;
  if (count < 1 || count > available) return D3DERR_INVALIDCALL;
  for (UINT i = 0; i < count; ++i) {
    float* m = pointers ? Floats(pointers[i]) : (first ? Floats(first) + 16 * i : nullptr);
    if (!m) return D3DERR_INVALIDCALL;
    const Node& element = n.elements ? values_.nodes[n.children[i]] : n;
    float values[16];
    const UINT rows = element.type.rows, columns = element.type.columns;
    // Gives the numbers packed, rows * columns of them, in the order in which SetMatrices stored
    // them.
    ReadNumbers(values_, element, values, rows * columns);
    // All 64 bytes are cleared because a smaller type fills only part of the matrix. A 3 by 3
    // value comes back with zeros in its fourth row and column, the corner included, so it is not
    // ready for use as a transform.
    std::memset(m, 0, 64);
    // The same index sums as in SetMatrices with the sides exchanged, so a set followed by a get
    // with the same transpose setting returns the same cells.
    for (UINT r = 0; r < rows; ++r)
      for (UINT c = 0; c < columns; ++c) (transpose ? m[c * 4 + r] : m[r * 4 + c]) = values[r * columns + c];
  }
  return D3D_OK;
}

// The public matrix methods differ only in source, count and transpose. A null pMatrix needs no
// test here, as the shared method refuses it when it reaches the first matrix.
HRESULT WINAPI Effect::SetMatrix(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) {
  return GuardEntryPoint([&]() -> HRESULT {
    return SetMatrices(hParameter, pMatrix, nullptr, 1, false);
  });
}
HRESULT WINAPI Effect::GetMatrix(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix) {
  return GuardEntryPoint([&]() -> HRESULT {
    return GetMatrices(hParameter, pMatrix, nullptr, 1, false);
  });
}
HRESULT WINAPI Effect::SetMatrixTranspose(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) {
  return GuardEntryPoint([&]() -> HRESULT {
    return SetMatrices(hParameter, pMatrix, nullptr, 1, true);
  });
}
HRESULT WINAPI Effect::GetMatrixTranspose(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix) {
  return GuardEntryPoint([&]() -> HRESULT {
    return GetMatrices(hParameter, pMatrix, nullptr, 1, true);
  });
}
// Count may be smaller than the array: elements beyond it keep their values. A Count of 0 is an
// error, unlike in SetVectorArray.
HRESULT WINAPI Effect::SetMatrixArray(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix, UINT Count) {
  return GuardEntryPoint([&]() -> HRESULT {
    return SetMatrices(hParameter, pMatrix, nullptr, Count, false);
  });
}
HRESULT WINAPI Effect::GetMatrixArray(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix, UINT Count) {
  return GuardEntryPoint([&]() -> HRESULT {
    return GetMatrices(hParameter, pMatrix, nullptr, Count, false);
  });
}
HRESULT WINAPI Effect::SetMatrixTransposeArray(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix, UINT Count) {
  return GuardEntryPoint([&]() -> HRESULT {
    return SetMatrices(hParameter, pMatrix, nullptr, Count, true);
  });
}
HRESULT WINAPI Effect::GetMatrixTransposeArray(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix, UINT Count) {
  return GuardEntryPoint([&]() -> HRESULT {
    return GetMatrices(hParameter, pMatrix, nullptr, Count, true);
  });
}
// For matrices scattered in memory: each entry points to one of its own. The entries are tested
// one by one in SetMatrices, and only the array of pointers is tested here.
HRESULT WINAPI Effect::SetMatrixPointerArray(D3DXHANDLE hParameter, const D3DXMATRIX** ppMatrix, UINT Count) {
  return GuardEntryPoint([&]() -> HRESULT {
    if (!ppMatrix) return D3DERR_INVALIDCALL;
    return SetMatrices(hParameter, nullptr, ppMatrix, Count, false);
  });
}
// The caller supplies both the pointers and the matrices they lead to; the matrices are
// overwritten, the pointers are not.
HRESULT WINAPI Effect::GetMatrixPointerArray(D3DXHANDLE hParameter, D3DXMATRIX** ppMatrix, UINT Count) {
  return GuardEntryPoint([&]() -> HRESULT {
    if (!ppMatrix) return D3DERR_INVALIDCALL;
    return GetMatrices(hParameter, nullptr, ppMatrix, Count, false);
  });
}

// Takes a single string only; an array of them goes through SetValue, and a null pString is
// refused here where SetValue stores an empty one. The version rises, but nothing is sent to an
// open pass.
HRESULT WINAPI Effect::SetString(D3DXHANDLE hParameter, LPCSTR pString) {
  return GuardEntryPoint([&]() -> HRESULT {
    Node* n = WritableNode(hParameter);
    if (!n || !pString || n->type.type != D3DXPT_STRING || n->objectCount != 1) return D3DERR_INVALIDCALL;
    ValueHolder& h = values_.holders[n->holder];
    h.strings[n->firstObject] = pString;
    ++h.version;
    return D3D_OK;
  });
}

// Lends a pointer into the stored string instead of a copy. Setting the parameter again may leave
// it dangling, so the text should be copied if it is needed longer.
HRESULT WINAPI Effect::GetString(D3DXHANDLE hParameter, LPCSTR* ppString) {
  return GuardEntryPoint([&]() -> HRESULT {
    const int node = NodeOf(hParameter);
    if (node < 0 || !ppString) return D3DERR_INVALIDCALL;
    const Node& n = values_.nodes[node];
    if (n.type.type != D3DXPT_STRING || n.objectCount != 1) return D3DERR_INVALIDCALL;
    *ppString = values_.holders[n.holder].strings[n.firstObject].c_str();
    return D3D_OK;
  });
}

// Binds one texture, or clears the slot when pTexture is null. The slot owns one reference for as
// long as the texture stays in it.
HRESULT WINAPI Effect::SetTexture(D3DXHANDLE hParameter, IDirect3DBaseTexture9* pTexture) {
  return GuardEntryPoint([&]() -> HRESULT {
    Node* n = WritableNode(hParameter);
    if (!n || !IsTexture(n->type) || n->objectCount != 1) return D3DERR_INVALIDCALL;
    ValueHolder& h = values_.holders[n->holder];
    IDirect3DBaseTexture9*& slot = h.textures[n->firstObject];
    // Setting the same texture again changes no reference count and no version, so an open pass
    // sends nothing for it.
    if (slot == pTexture) return D3D_OK;
    if (pTexture) pTexture->AddRef();
    if (slot) slot->Release();
    slot = pTexture;
    ++h.version;
    // In an open pass this rebinds the stages whose samplers read the parameter, so the next draw
    // uses the new texture without a CommitChanges.
    Changed(*n);
    return D3D_OK;
  });
}

HRESULT WINAPI Effect::GetTexture(D3DXHANDLE hParameter, IDirect3DBaseTexture9** ppTexture) {
  return GuardEntryPoint([&]() -> HRESULT {
    const int node = NodeOf(hParameter);
    if (node < 0 || !ppTexture) return D3DERR_INVALIDCALL;
    const Node& n = values_.nodes[node];
    if (!IsTexture(n.type) || n.objectCount != 1) return D3DERR_INVALIDCALL;
    *ppTexture = values_.holders[n.holder].textures[n.firstObject];
    // The caller owns this reference and has to release it, even though the effect keeps its own.
    // An empty slot gives null and still succeeds.
    if (*ppTexture) (*ppTexture)->AddRef();
    return D3D_OK;
  });
}

// The program of a shader variable, or of one element of a shader array
// (the array itself: its first element).
int Effect::ShaderVariableProgram(int node) const {
  // The parameter number indexes the tables below without a test, so callers have to rule out a
  // negative one first, as both shader getters do.
  const int parameter = values_.nodes[node].parameter;
  const std::vector<int>& elements = elementPrograms_[parameter];
  // Only shader arrays have element programs; a plain shader variable leaves this list empty and
  // has its one program in variablePrograms_.
  if (elements.empty()) return variablePrograms_[parameter];
  const std::vector<int>& children = values_.nodes[parameterNodes_[parameter]].children;
  // Child e of the array node matches program e, so the handle's place among the children gives
  // the program. The loop stops at the shorter of the two lists.
  for (size_t e = 0; e < children.size() && e < elements.size(); ++e)
    if (children[e] == node) return elements[e];
  return elements[0];
}

HRESULT WINAPI Effect::GetPixelShader(D3DXHANDLE hParameter, IDirect3DPixelShader9** ppPShader) {
  return GuardEntryPoint([&]() -> HRESULT {
    const int node = NodeOf(hParameter);
    if (node < 0 || !ppPShader) return D3DERR_INVALIDCALL;
    const Node& n = values_.nodes[node];
    // The type test keeps a vertex shader variable from being read as a pixel shader, and the
    // parameter test meets the condition of ShaderVariableProgram.
    if (n.type.type != D3DXPT_PIXELSHADER || n.parameter < 0) return D3DERR_INVALIDCALL;
    const int program = ShaderVariableProgram(node);
    *ppPShader = program >= 0 ? programs_[program].pixelShader : nullptr;
    // A variable without a program gives null and D3D_OK; otherwise the caller gets a reference it
    // has to release.
    if (*ppPShader) (*ppPShader)->AddRef();
    return D3D_OK;
  });
}

// Follows the same path as GetPixelShader, with the other shader type and the other member of the
// program.
HRESULT WINAPI Effect::GetVertexShader(D3DXHANDLE hParameter, IDirect3DVertexShader9** ppVShader) {
  return GuardEntryPoint([&]() -> HRESULT {
    const int node = NodeOf(hParameter);
    if (node < 0 || !ppVShader) return D3DERR_INVALIDCALL;
    const Node& n = values_.nodes[node];
    if (n.type.type != D3DXPT_VERTEXSHADER || n.parameter < 0) return D3DERR_INVALIDCALL;
    const int program = ShaderVariableProgram(node);
    *ppVShader = program >= 0 ? programs_[program].vertexShader : nullptr;
    if (*ppVShader) (*ppVShader)->AddRef();
    return D3D_OK;
  });
}

}  // namespace platform::d3dx9::fx
