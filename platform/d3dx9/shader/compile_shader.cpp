// D3DXCompileShader and ID3DXConstantTable. A single function is compiled
// as an effect without techniques would compile it: the same front end,
// the same register assignment, the same cache. The constant table writes
// registers through the device the caller names.
#include <d3dx9shader.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/d3dx9/core/com_object.h"
#include "platform/d3d9/shader_container.h"
#include "platform/d3dx9/effect/fx_compile.h"
#include "platform/d3dx9/effect/fx_entry_point.h"
#include "platform/d3dx9/effect/fx_values.h"

namespace platform::d3dx9 {

namespace {

namespace fx = platform::d3dx9::fx;

// What a constant table knows: the parameters the shader reads, their
// registers and default values.
struct TableData {
  // The parsed source. Each binding's `parameter` is an index into its parameters, so syntax and
  // bindings must come from the same compile.
  fx::Syntax syntax;
  std::vector<fx::RegisterBinding> bindings;
  // The compiled shader in 32-bit words, version token first. ConstantTable reads word 0 without a
  // check, so it must not be empty.
  std::vector<std::uint32_t> container;
  // Taken from D3DXSHADER_PACKMATRIX_ROWMAJOR at compile time and handed to fx::AddValue when a
  // table builds its values.
  bool rowMajor = false;
};

// FNV-1a with its 64-bit constants, but mixing a whole word per step instead of a byte, so the
// results differ from the usual byte-wise hash. It serves only as the key of the registry in
// memory; equal hashes do not prove equal shaders, and the lookup compares the words as well.
std::uint64_t WordsHash(const DWORD* words, size_t count) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < count; ++i) h = (h ^ words[i]) * 0x100000001b3ull;
  return h;
}

// Tables of the shaders this process compiled, for D3DXGetShaderConstantTable.
std::mutex& RegistryMutex() {
  // A local static is built on first use, and the language makes that first use thread-safe.
  static std::mutex mutex;
  return mutex;
}
// Hold RegistryMutex around each access to the map. Entries are shared as const, so a pointer
// copied out under the lock can be read after it is released.
std::map<std::uint64_t, std::shared_ptr<const TableData>>& Registry() {
  static std::map<std::uint64_t, std::shared_ptr<const TableData>> registry;
  return registry;
}

// One table holds a tree of values for the constants of one shader. The setters all follow the
// same path: turn the handle into a node, store the new data in the tree, then send the whole
// top-level constant holding that node to the device. The compile data is shared between tables,
// while the values belong to one table, so two tables of the same shader do not see each other's
// stored values.
class ConstantTable final
    : public ComObject<ConstantTable, ID3DXConstantTable, IID_ID3DXBuffer, IID_ID3DXConstantTable> {
 public:
  explicit ConstantTable(std::shared_ptr<const TableData> data) : data_(std::move(data)) {
    for (const fx::RegisterBinding& b : data_->bindings) {
      const fx::Parameter& p = data_->syntax.parameters[b.parameter];
      // Adds the parameter's nodes to the tree, starting from its initializer if it has one, and
      // gives the index of the top node. The tree is filled only in this constructor, so node
      // indexes, and the handles made from them, stay fixed afterwards.
      const int node = fx::AddValue(data_->syntax, values_, p.name, p.semantic, p.type, p.elements,
                                    p.hasInitializer ? &p.initializer : nullptr, data_->rowMajor, b.parameter);
      constants_.push_back({node, b});
      values_.topLevel.push_back(node);
    }
    // Runs after the last AddValue so that members and elements can be found by path too. If two
    // nodes had the same path, emplace would keep the first.
    for (size_t n = 0; n < values_.nodes.size(); ++n) byPath_.emplace(values_.nodes[n].path, static_cast<int>(n));
    // One byte per node gives each node an address of its own. The extra byte keeps the array from
    // being empty when the shader has no constants.
    handles_ = std::make_unique<char[]>(values_.nodes.size() + 1);
    UINT registers = 0;
    for (const Constant& c : constants_) registers = std::max(registers, c.binding.count);
    // Four floats per register, sized for the largest constant plus one register to spare:
    // constants of 4 and 1 registers give 4 * 4 + 4 = 20 floats. Upload can then reuse the buffer
    // without growing it.
    scratch_.assign(4 * registers + 4, 0.0f);
    // The upper half of the version token is 0xFFFE for vertex shaders and 0xFFFF for pixel
    // shaders; vs_3_0 is 0xFFFE0300.
    vertex_ = (data_->container[0] & 0xFFFF0000u) == 0xFFFE0000u;
  }

  // ID3DXBuffer: the shader the table describes.
  LPVOID WINAPI GetBufferPointer() override { return const_cast<std::uint32_t*>(data_->container.data()); }
  DWORD WINAPI GetBufferSize() override { return static_cast<DWORD>(data_->container.size() * 4); }

  HRESULT WINAPI GetDesc(D3DXCONSTANTTABLE_DESC* pDesc) override {
    return fx::GuardEntryPoint([&]() -> HRESULT {
      if (!pDesc) return D3DERR_INVALIDCALL;
      pDesc->Creator = "Shading demo platform HLSL compiler (glslang)";
      pDesc->Version = data_->container[0];
      pDesc->Constants = static_cast<UINT>(constants_.size());
      return D3D_OK;
    });
  }

  HRESULT WINAPI GetConstantDesc(D3DXHANDLE h, D3DXCONSTANT_DESC* pDesc, UINT* pCount) override {
    return fx::GuardEntryPoint([&]() -> HRESULT {
      const int node = NodeOf(h);
      if (node < 0 || !pCount) return D3DERR_INVALIDCALL;
      // Without a description to fill, the call is a query for how many there are, and the answer
      // is one. With a description, `pCount` comes in as the room the caller has and must be at
      // least 1.
      if (!pDesc) {
        *pCount = 1;
        return D3D_OK;
      }
      if (*pCount < 1) return D3DERR_INVALIDCALL;
      const fx::Node& n = values_.nodes[node];
      const Constant* c = TopConstant(n);
      pDesc->Name = n.name.c_str();
      pDesc->RegisterSet = c->binding.set;
      pDesc->RegisterIndex = c->binding.index;
      pDesc->RegisterCount = node == c->node ? c->binding.count : 0;
      pDesc->Class = n.cls;
      pDesc->Type = n.type.cls == D3DXPC_STRUCT ? D3DXPT_VOID : n.type.type;
      pDesc->Rows = n.type.rows;
      pDesc->Columns = n.type.columns;
      // The tree marks a value that is no array with 0 elements, while the description reports it
      // as 1.
      pDesc->Elements = n.elements ? n.elements : 1;
      pDesc->StructMembers =
          n.type.cls == D3DXPC_STRUCT ? static_cast<UINT>(data_->syntax.structs[n.type.structIndex].members.size()) : 0;
      pDesc->Bytes = fx::ValueBytes(data_->syntax, n.type, n.elements);
      // Points into this table's own storage, as does Name, so the caller must not use either
      // after the table is gone. A node without words of its own gives null.
      pDesc->DefaultValue = n.wordCount ? values_.holders[n.holder].words.data() + n.firstWord : nullptr;
      *pCount = 1;
      return D3D_OK;
    });
  }

  // Gives -1 for a null or unknown handle and for a constant that is not bound to a sampler
  // register, so 0 is a real sampler index.
  UINT WINAPI GetSamplerIndex(D3DXHANDLE h) override {
    return fx::GuardEntryPointOr(static_cast<UINT>(-1), [&]() -> UINT {
      const int node = NodeOf(h);
      if (node < 0) return static_cast<UINT>(-1);
      const Constant* c = TopConstant(values_.nodes[node]);
      return c->binding.set == D3DXRS_SAMPLER ? c->binding.index : static_cast<UINT>(-1);
    });
  }

  D3DXHANDLE WINAPI GetConstant(D3DXHANDLE h, UINT Index) override {
    return fx::GuardEntryPointOr(nullptr, [&]() -> D3DXHANDLE {
      // A null handle means the top level, where the index follows the order of the compiler's
      // bindings.
      if (!h) return Index < constants_.size() ? Handle(constants_[Index].node) : nullptr;
      const int node = NodeOf(h);
      if (node < 0) return nullptr;
      const fx::Node& n = values_.nodes[node];
      // Only a single struct has members to count through. For an array of structs the caller must
      // first pick an element with GetConstantElement.
      if (n.type.cls != D3DXPC_STRUCT || n.elements || Index >= n.children.size()) return nullptr;
      return Handle(n.children[Index]);
    });
  }

  D3DXHANDLE WINAPI GetConstantByName(D3DXHANDLE h, LPCSTR pName) override {
    return fx::GuardEntryPointOr(nullptr, [&]() -> D3DXHANDLE {
      if (!pName) return nullptr;
      std::string path = pName;
      if (h) {
        const int parent = NodeOf(h);
        if (parent < 0) return nullptr;
        // Builds the full path that the map is keyed by: parent "light" with "color" gives
        // "light.color", and with "[2]" gives "light[2]", without a dot before the bracket.
        // Without a parent, the name must already be a full path.
        path = values_.nodes[parent].path + (pName[0] == '[' ? "" : ".") + pName;
      }
      const auto found = byPath_.find(path);
      return found == byPath_.end() ? nullptr : Handle(found->second);
    });
  }

  D3DXHANDLE WINAPI GetConstantElement(D3DXHANDLE h, UINT Index) override {
    return fx::GuardEntryPointOr(nullptr, [&]() -> D3DXHANDLE {
      const int node = NodeOf(h);
      if (node < 0) return nullptr;
      const fx::Node& n = values_.nodes[node];
      // A value that is no array acts as its own element 0, and the caller gets back the same
      // handle it passed.
      if (n.elements == 0) return Index == 0 ? h : nullptr;
      return Index < n.children.size() ? Handle(n.children[Index]) : nullptr;
    });
  }

  HRESULT WINAPI SetDefaults(IDirect3DDevice9* device) override {
    return fx::GuardEntryPoint([&]() -> HRESULT {
      if (!device) return D3DERR_INVALIDCALL;
      for (const Constant& c : constants_)
        if (c.binding.set == D3DXRS_FLOAT4) Upload(device, c);
      return D3D_OK;
    });
  }

  HRESULT WINAPI SetValue(IDirect3DDevice9* device, D3DXHANDLE h, LPCVOID data, UINT bytes) override {
    return fx::GuardEntryPoint([&]() -> HRESULT {
      fx::Node* n = Writable(device, h);
      // The caller must supply at least the node's full size; a node of 4 words needs 16 bytes.
      // Bytes beyond that are ignored, and the words are copied raw, with no conversion to the
      // constant's type.
      if (!n || !data || bytes < n->wordCount * 4) return D3DERR_INVALIDCALL;
      std::memcpy(values_.holders[n->holder].words.data() + n->firstWord, data, n->wordCount * 4);
      // Even when `h` names one element or member, the whole enclosing constant is sent again.
      return Upload(device, *TopConstant(*n));
    });
  }
  // Passes the address of the parameter itself, which is valid because the array form is finished
  // with it before this call returns.
  HRESULT WINAPI SetBool(IDirect3DDevice9* device, D3DXHANDLE h, BOOL b) override { return SetBoolArray(device, h, &b, 1); }
  HRESULT WINAPI SetBoolArray(IDirect3DDevice9* device, D3DXHANDLE h, const BOOL* pb, UINT count) override {
    return fx::GuardEntryPoint([&]() -> HRESULT {
      fx::Node* n = Writable(device, h);
      // The last argument is true here and false in SetIntArray; apart from the element type, that
      // is the only difference between the two setters.
      if (!n || !pb || !fx::WriteIntegers(values_, *n, pb, count, true)) return D3DERR_INVALIDCALL;
      return Upload(device, *TopConstant(*n));
    });
  }
  HRESULT WINAPI SetInt(IDirect3DDevice9* device, D3DXHANDLE h, INT v) override { return SetIntArray(device, h, &v, 1); }
  HRESULT WINAPI SetIntArray(IDirect3DDevice9* device, D3DXHANDLE h, const INT* pn, UINT count) override {
    return fx::GuardEntryPoint([&]() -> HRESULT {
      fx::Node* n = Writable(device, h);
      if (!n || !pn || !fx::WriteIntegers(values_, *n, pn, count, false)) return D3DERR_INVALIDCALL;
      return Upload(device, *TopConstant(*n));
    });
  }
  HRESULT WINAPI SetFloat(IDirect3DDevice9* device, D3DXHANDLE h, FLOAT f) override {
    return fx::GuardEntryPoint([&]() -> HRESULT {
      return SetFloatArray(device, h, &f, 1);
    });
  }
  HRESULT WINAPI SetFloatArray(IDirect3DDevice9* device, D3DXHANDLE h, const FLOAT* pf, UINT count) override {
    return fx::GuardEntryPoint([&]() -> HRESULT {
      fx::Node* n = Writable(device, h);
      if (!n || !pf || !fx::WriteNumbers(values_, *n, pf, count)) return D3DERR_INVALIDCALL;
      return Upload(device, *TopConstant(*n));
    });
  }
  HRESULT WINAPI SetVector(IDirect3DDevice9* device, D3DXHANDLE h, const D3DXVECTOR4* v) override {
    return fx::GuardEntryPoint([&]() -> HRESULT {
      return SetVectorArray(device, h, v, 1);
    });
  }
  HRESULT WINAPI SetVectorArray(IDirect3DDevice9* device, D3DXHANDLE h, const D3DXVECTOR4* v, UINT count) override {
    return fx::GuardEntryPoint([&]() -> HRESULT {
      fx::Node* n = Writable(device, h);
      if (!n || !v || count == 0) return D3DERR_INVALIDCALL;
      const float* f = reinterpret_cast<const float*>(v);
      // A constant that is no array takes the first vector only, whatever the count.
      if (n->elements == 0) {
        fx::WriteNumbers(values_, *n, f, 4);
      } else {
        // Checked before the loop, so a count larger than the array changes nothing. Vector i
        // starts at float 4 * i and goes to element i, so vector 2 is read from float 8.
        if (count > n->children.size()) return D3DERR_INVALIDCALL;
        for (UINT i = 0; i < count; ++i) fx::WriteNumbers(values_, values_.nodes[n->children[i]], f + 4 * i, 4);
      }
      return Upload(device, *TopConstant(*n));
    });
  }
  HRESULT WINAPI SetMatrix(IDirect3DDevice9* device, D3DXHANDLE h, const D3DXMATRIX* m) override {
    return fx::GuardEntryPoint([&]() -> HRESULT {
      // The six matrix setters share Matrices. They differ in whether the matrices lie in one
      // block or behind an array of pointers, in the count, and in the transpose flag.
      return Matrices(device, h, reinterpret_cast<const float*>(m), nullptr, 1, false);
    });
  }
  HRESULT WINAPI SetMatrixArray(IDirect3DDevice9* device, D3DXHANDLE h, const D3DXMATRIX* m, UINT count) override {
    return fx::GuardEntryPoint([&]() -> HRESULT {
      return Matrices(device, h, reinterpret_cast<const float*>(m), nullptr, count, false);
    });
  }
  HRESULT WINAPI SetMatrixPointerArray(IDirect3DDevice9* device, D3DXHANDLE h, const D3DXMATRIX** m,
                                       UINT count) override {
    return fx::GuardEntryPoint([&]() -> HRESULT {
      return Matrices(device, h, nullptr, m, count, false);
    });
  }
  HRESULT WINAPI SetMatrixTranspose(IDirect3DDevice9* device, D3DXHANDLE h, const D3DXMATRIX* m) override {
    return fx::GuardEntryPoint([&]() -> HRESULT {
      return Matrices(device, h, reinterpret_cast<const float*>(m), nullptr, 1, true);
    });
  }
  HRESULT WINAPI SetMatrixTransposeArray(IDirect3DDevice9* device, D3DXHANDLE h, const D3DXMATRIX* m,
                                         UINT count) override {
    return fx::GuardEntryPoint([&]() -> HRESULT {
      return Matrices(device, h, reinterpret_cast<const float*>(m), nullptr, count, true);
    });
  }
  HRESULT WINAPI SetMatrixTransposePointerArray(IDirect3DDevice9* device, D3DXHANDLE h, const D3DXMATRIX** m,
                                                UINT count) override {
    return fx::GuardEntryPoint([&]() -> HRESULT {
      return Matrices(device, h, nullptr, m, count, true);
    });
  }

 private:
  // Ties a top-level node of the tree to the registers the compiler gave it.
  struct Constant {
    int node;
    fx::RegisterBinding binding;
  };

  friend ComObject;
  // Private, so code outside cannot delete a table or put one on the stack; ComObject can destroy
  // it as a friend.
  ~ConstantTable() = default;

  // A D3DXHANDLE is a character pointer, so node 3 is simply the address three bytes into the
  // handle array. Nothing reads the byte stored there.
  D3DXHANDLE Handle(int node) const { return handles_.get() + node; }
  // Accepts both forms of handle that D3DX callers use: one made by Handle, known by its address,
  // or a plain name such as "light.color", looked up by path. Any other pointer is therefore read
  // as a null-terminated string, including a handle of another table. Null and unknown names give
  // -1.
  int NodeOf(D3DXHANDLE h) const {
    if (!h) return -1;
    // Compared as integers because ordering pointers into unrelated arrays has no specified
    // result.
    const auto address = reinterpret_cast<std::uintptr_t>(h);
    const auto base = reinterpret_cast<std::uintptr_t>(handles_.get());
    if (address >= base && address < base + values_.nodes.size()) return static_cast<int>(address - base);
    const auto found = byPath_.find(std::string_view(h));
    return found == byPath_.end() ? -1 : found->second;
  }
  // Finds the constant whose top node uses the same holder as `n`, so it works for a member or
  // element at any depth. Call it only with a node of this table.
  const Constant* TopConstant(const fx::Node& n) const {
    for (const Constant& c : constants_)
      if (values_.nodes[c.node].holder == n.holder) return &c;
    return &constants_.front();  // every node belongs to a constant
  }
  // Folds the checks for a null device and an unknown handle into one null result, which each
  // setter turns into D3DERR_INVALIDCALL.
  fx::Node* Writable(IDirect3DDevice9* device, D3DXHANDLE h) {
    const int node = device ? NodeOf(h) : -1;
    return node < 0 ? nullptr : &values_.nodes[node];
  }
  HRESULT Upload(IDirect3DDevice9* device, const Constant& c) {
    if (c.binding.set != D3DXRS_FLOAT4) return D3DERR_INVALIDCALL;
    // Lays out the complete constant from the tree, `binding.count` registers of four floats,
    // which the constructor made sure `scratch_` can hold.
    fx::RegisterImage(data_->syntax, values_, values_.nodes[c.node], scratch_.data(), c.binding.count);
    return vertex_ ? device->SetVertexShaderConstantF(c.binding.index, scratch_.data(), c.binding.count)
                   : device->SetPixelShaderConstantF(c.binding.index, scratch_.data(), c.binding.count);
  }
  // Exactly one of `first` and `pointers` is used: `pointers` when it is given, otherwise the
  // block at `first`. The kind of node and the count are checked before anything is stored; a
  // matrix that is no array allows a count of 1 only.
  HRESULT Matrices(IDirect3DDevice9* device, D3DXHANDLE h, const float* first, const D3DXMATRIX* const* pointers,
                   UINT count, bool transpose) {
    fx::Node* n = Writable(device, h);
    if (!n || (n->cls != D3DXPC_MATRIX_ROWS && n->cls != D3DXPC_MATRIX_COLUMNS) || count == 0) return D3DERR_INVALIDCALL;
    const UINT available = n->elements ? static_cast<UINT>(n->children.size()) : 1;
    if (count > available) return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < count; ++i) {
      // A D3DXMATRIX is 16 floats, so in a block the matrix with index 2 starts at float 32.
      const float* m = pointers ? reinterpret_cast<const float*>(pointers[i]) : (first ? first + 16 * i : nullptr);
      if (!m) return D3DERR_INVALIDCALL;
      const fx::Node& element = n->elements ? values_.nodes[n->children[i]] : *n;
      float values[16];
      const UINT rows = element.type.rows, columns = element.type.columns;
      // The source always has four floats a row, while `values` is packed to the constant's own
      // width. For 4 rows and 3 columns, row 2 column 1 goes to values[7] and comes from m[9], or
      // from m[6] when transposing.
      for (UINT r = 0; r < rows; ++r)
        for (UINT c = 0; c < columns; ++c) values[r * columns + c] = transpose ? m[c * 4 + r] : m[r * 4 + c];
      fx::WriteNumbers(values_, element, values, rows * columns);
    }
    return Upload(device, *TopConstant(*n));
  }

  // Keeps the compile data alive for this table even after the registry entry has been replaced.
  std::shared_ptr<const TableData> data_;
  fx::ValueTree values_;
  std::vector<Constant> constants_;
  // The transparent comparator lets NodeOf search with a string_view and so without building a
  // string.
  std::map<std::string, int, std::less<>> byPath_;
  std::unique_ptr<char[]> handles_;
  // Overwritten by each Upload, so its contents mean nothing between calls, and calls on one table
  // must not overlap.
  std::vector<float> scratch_;
  bool vertex_ = true;
};

}  // namespace

}  // namespace platform::d3dx9

using namespace platform::d3dx9;

// Preprocesses, parses and builds, each step running only while no error is recorded. On success
// the result is registered first and then handed out as a buffer, a constant table or both; either
// output may be null.
static HRESULT CompileShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                             LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags, LPD3DXBUFFER* ppShader,
                             LPD3DXBUFFER* ppErrorMsgs, LPD3DXCONSTANTTABLE* ppConstantTable) {
  if (ppShader) *ppShader = nullptr;
  if (ppErrorMsgs) *ppErrorMsgs = nullptr;
  if (ppConstantTable) *ppConstantTable = nullptr;
  if (!pSrcData || !pFunctionName || !pProfile) return D3DERR_INVALIDCALL;
  const std::string fileName = "memory";
  Messages messages;
  const Preprocessed preprocessed = Preprocess(std::string_view(pSrcData, SrcDataLen), fileName,
                                              fx::MakePreprocessOptions(pDefines, pInclude), messages);
  // Filled in below and treated as constant once it is in the registry, so its fields must all be
  // set before that point.
  auto data = std::make_shared<TableData>();
  if (!messages.HasErrors()) data->syntax = fx::ParseEffect(preprocessed, messages);
  fx::CompileExpression compile;
  compile.profile = pProfile;
  compile.function = pFunctionName;
  // Errors about the profile belong to no line of the source, so they are placed at its first
  // character.
  compile.at = {fileName, 1, 1};
  fx::CompiledShader shader;
  if (!messages.HasErrors()) {
    const Profile* profile = FindProfile(pProfile);
    // Asked before the null check, so a profile of a later Direct3D gets a message naming the
    // usable range instead of "unknown profile".
    if (IsLaterProfile(pProfile)) {
      messages.Error(compile.at, MessageCode::UnsupportedProfile,
                     "profile '" + compile.profile + "' is not a Direct3D 9 profile; use vs_1_1 to vs_3_0 or ps_1_1 to ps_3_0");
    } else if (!profile) {
      messages.Error(compile.at, MessageCode::UnknownProfile, "unknown profile '" + compile.profile + "'");
    } else {
      ShaderCache cache(ShaderCache::DefaultFolder());
      fx::ShaderBuildOptions options;
      options.flags = Flags;
      options.fileName = fileName;
      // `options` only points at the cache, so the cache must live until BuildShader returns.
      options.cache = cache.Enabled() ? &cache : nullptr;
      fx::BuildShader(data->syntax, compile, options, shader, messages);
    }
  }
  // Comes before the error return, because a failed compile is when the caller most needs the
  // text.
  fx::MessagesBuffer(messages, ppErrorMsgs);
  // As for an effect: a source asking for more than the loader holds is bad data, not bad code.
  if (messages.HasErrors()) return messages.HasError(MessageCode::InputTooLarge) ? D3DXERR_INVALIDDATA : E_FAIL;

  data->bindings = shader.bindings;
  data->container = shader.container;
  data->rowMajor = (Flags & D3DXSHADER_PACKMATRIX_ROWMAJOR) != 0;
  {
    // The extra block releases the lock before the buffer and the table are created.
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // The key covers only the shader words. Two sources that compile to the same words share one
    // entry, and the later compile replaces the earlier one.
    Registry()[WordsHash(data->container.data(), data->container.size())] = data;
  }
  if (ppShader) {
    const HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(data->container.size() * 4), ppShader);
    if (FAILED(hr)) return hr;
    std::memcpy((*ppShader)->GetBufferPointer(), data->container.data(), data->container.size() * 4);
  }
  if (ppConstantTable) *ppConstantTable = new ConstantTable(data);
  return D3D_OK;
}

HRESULT WINAPI D3DXCompileShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                 LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags, LPD3DXBUFFER* ppShader,
                                 LPD3DXBUFFER* ppErrorMsgs, LPD3DXCONSTANTTABLE* ppConstantTable) {
  return fx::GuardEntryPoint([&] {
    return CompileShader(pSrcData, SrcDataLen, pDefines, pInclude, pFunctionName, pProfile, Flags, ppShader,
                         ppErrorMsgs, ppConstantTable);
  });
}

HRESULT WINAPI D3DXCompileShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                          LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags, LPD3DXBUFFER* ppShader,
                                          LPD3DXBUFFER* ppErrorMsgs, LPD3DXCONSTANTTABLE* ppConstantTable) {
  if (ppErrorMsgs) *ppErrorMsgs = nullptr;
  if (!pSrcFile) return D3DERR_INVALIDCALL;
  std::string text;
  // The read has a guard of its own because D3DXCompileShader below brings another for the
  // compile.
  const HRESULT read = fx::GuardEntryPoint([&] { return fx::ReadEffectFile(pSrcFile, text); });
  if (FAILED(read)) return read;
  return D3DXCompileShader(text.data(), static_cast<UINT>(text.size()), pDefines, pInclude, pFunctionName, pProfile,
                           Flags, ppShader, ppErrorMsgs, ppConstantTable);
}

// Recognizes a shader by its content, not its address, so a copy of the words works as well. Only
// shaders compiled by CompileShader in this process are known; others give D3DXERR_INVALIDDATA.
HRESULT WINAPI D3DXGetShaderConstantTable(const DWORD* pFunction, LPD3DXCONSTANTTABLE* ppConstantTable) {
  if (!ppConstantTable) return D3DERR_INVALIDCALL;
  *ppConstantTable = nullptr;
  if (!pFunction) return D3DERR_INVALIDCALL;
  const bool vertex = (pFunction[0] & 0xFFFF0000u) == 0xFFFE0000u;
  // The caller passes no length, so it is worked out from the tokens; 0 means they could not be
  // measured.
  const DWORD words = platform::d3d9::ShaderContainerWords(pFunction, vertex);
  if (words == 0) return D3DXERR_INVALIDDATA;
  std::shared_ptr<const TableData> data;
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const auto found = Registry().find(WordsHash(pFunction, words));
    // The size is compared before the bytes, so memcmp stays within the stored container, and a
    // hash collision cannot return another shader's table.
    if (found != Registry().end() && found->second->container.size() == words &&
        std::memcmp(found->second->container.data(), pFunction, words * 4) == 0)
      data = found->second;
  }
  if (!data) return D3DXERR_INVALIDDATA;
  return fx::GuardEntryPoint([&] {
    *ppConstantTable = new ConstantTable(data);
    return D3D_OK;
  });
}

// The first word is the version token, for example 0xFFFF0300 for ps_3_0; a null pointer gives 0.
DWORD WINAPI D3DXGetShaderVersion(const DWORD* pFunction) { return pFunction ? pFunction[0] : 0; }
