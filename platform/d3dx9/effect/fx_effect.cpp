// Effect: lifetime, handles, descriptions and annotations.
#include "platform/d3dx9/effect/fx_effect.h"
#include "platform/d3dx9/effect/fx_entry_point.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/d3dx9/effect/fx_numbers.h"

namespace platform::d3dx9::fx {

namespace {

// Compares ASCII-style without regard to case. Used for semantics; the name lookups in this class
// compare exactly.
bool SameNoCase(const std::string& a, const char* b) {
  // Comparing lengths first rejects a mere prefix such as "COLOR" against "COLOR0", and lets the
  // loop index both strings without a further bounds check.
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  // The casts to unsigned char matter: toupper is undefined for negative values, which a plain
  // char can hold for bytes above 127.
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

float NumberAsFloat(double v) { return NarrowToFloat(v); }

}  // namespace

// Builds the value tree from the parsed parameters but makes nothing on the device, so it has no
// failure to report. Create has to follow before handles, techniques or shaders exist.
Effect::Effect(IDirect3DDevice9* device, Syntax syntax, DWORD flags)
    : device_(device), syntax_(std::move(syntax)), flags_(flags) {
  // This reference is given back at the end of the destructor.
  device_->AddRef();
  const bool defaultRowMajor = (flags & D3DXSHADER_PACKMATRIX_ROWMAJOR) != 0;
  for (size_t i = 0; i < syntax_.parameters.size(); ++i) {
    const Parameter& p = syntax_.parameters[i];
    const Literal* initial = p.hasInitializer ? &p.initializer : nullptr;
    // Nodes are referred to by index, not by reference, because later AddValue calls add more
    // nodes. The last argument ties the node to its Syntax parameter; annotations pass -1 there,
    // which keeps them out of the path lookup below.
    const int node = AddValue(syntax_, values_, p.name, p.semantic, p.type, p.elements, initial, defaultRowMajor,
                              static_cast<int>(i));
    values_.nodes[node].flags = p.shared ? D3DX_PARAMETER_SHARED : 0;
    for (const Annotation& a : p.annotations) {
      const int annotation = AddValue(syntax_, values_, a.name, "", a.type, a.elements, &a.value, false, -1);
      values_.nodes[annotation].flags = D3DX_PARAMETER_ANNOTATION;
      values_.nodes[node].annotations.push_back(annotation);
    }
    // A node index differs from the parameter's index in the syntax, since annotations take nodes
    // too. This table translates from one to the other, and Create relies on it for register
    // bindings and sampler states.
    parameterNodes_.push_back(node);
    // Holds only the parameters declared at the top, in file order. GetParameter with a null
    // parent and the count in GetDesc both use it.
    values_.topLevel.push_back(node);
  }
  // Runs once all parameter nodes exist, so struct members and array elements that carry a
  // parameter index can be found by full path as well. emplace keeps the first node if a path
  // occurs twice.
  for (size_t n = 0; n < values_.nodes.size(); ++n)
    if (values_.nodes[n].parameter >= 0) nodeByPath_.emplace(values_.nodes[n].path, static_cast<int>(n));
  for (const Function& f : syntax_.functions) functions_.push_back({f.name});
}

// Releases whatever the effect still references, and copes with an effect whose Create failed
// halfway: lists not yet filled are simply empty and unset pointers are skipped.
Effect::~Effect() {
  for (ValueHolder& h : values_.holders)
    for (IDirect3DBaseTexture9*& t : h.textures)
      if (t) {
        t->Release();
        t = nullptr;
      }
  // Saved objects are still present here if the effect is destroyed between Begin and End.
  for (TechniqueRuntime& t : techniques_)
    for (SavedState& s : t.saved)
      if (s.object) s.object->Release();
  // Create fills just one of the two pointers for each program, so each is tested separately.
  for (Program& p : programs_) {
    if (p.vertexShader) p.vertexShader->Release();
    if (p.pixelShader) p.pixelShader->Release();
  }
  // The device goes last, after the shaders and textures that belong to it.
  device_->Release();
}

// Takes a full path and returns -1 when no parameter node has it.
int Effect::NodeOfParameter(const std::string& name) const {
  const auto found = nodeByPath_.find(name);
  return found == nodeByPath_.end() ? -1 : found->second;
}

// Turns a parsed assignment into the form the pass code sends. Constants are converted now, while
// references stay as node indices so that the parameter's value can be read later. `program`
// matters only for a `compile` value; sampler states pass -1. Create must have stored
// variablePrograms_ before calling this.
PassState Effect::Resolve(const StateAssignment& a, int program) const {
  PassState s;
  s.state = a.state;
  s.index = a.index;
  switch (a.value.kind) {
    case StateValue::Kind::Reference:
      s.node = NodeOfParameter(a.value.reference);
      // Shader constants written from a parameter need a register count. A nonzero code in the
      // state table fixes it; otherwise it follows from the parameter's type, element count and
      // matrix packing.
      if (a.state->type == ValueType::Registers) {
        const Parameter& p = syntax_.parameters[values_.nodes[s.node].parameter];
        // With maxIndex 255 and index 254, the limit below is 255 + 1 - 254 = 2, so a parameter of
        // four registers is cut to two.
        s.registers = a.state->code ? a.state->code
                                    : RegisterCount(syntax_, p.type, p.elements, (flags_ & D3DXSHADER_PACKMATRIX_ROWMAJOR) != 0);
        // Only the registers the file has are written.
        s.registers = std::min(s.registers, a.state->maxIndex + 1 - a.index);
      }
      if (a.state->kind == StateKind::VertexShader || a.state->kind == StateKind::PixelShader) {
        const int parameter = values_.nodes[s.node].parameter;
        // A shader reference is not a value to read, so the node is cleared. From here on a node
        // of 0 or more in a shader state means the parameter that holds an array index.
        s.node = -1;
        if (a.value.indexed) {
          // The element is chosen when the pass is applied; an index held
          // by a parameter is read then (and again on commit).
          s.shaderArray = parameter;
          // With a literal index the node stays -1, and Create uses exactly that to tell a fixed
          // element from one chosen at run time.
          s.arrayIndex = a.value.index;
          if (!a.value.indexParameter.empty()) s.node = NodeOfParameter(a.value.indexParameter);
          break;
        }
        // A plain shader variable is bound to its program here. A variable without one holds -1
        // and becomes an explicit NULL shader.
        s.program = variablePrograms_[parameter];
        s.null = s.program < 0;
      }
      break;
    case StateValue::Kind::Null:
      s.null = true;
      break;
    case StateValue::Kind::Compile:
      s.program = program;
      break;
    case StateValue::Kind::Literal: {
      const std::vector<double>& numbers = a.value.literal.numbers;
      if (a.state->type == ValueType::Registers) {
        // Without a fixed count the numbers are rounded up to whole registers of four floats: 5
        // numbers give (5 + 3) / 4 = 2 registers.
        s.registers = a.state->code ? a.state->code : static_cast<UINT>((numbers.size() + 3) / 4);
        // The image is zeroed first, so in the case of 5 numbers the last three of the 8 floats
        // are 0. Numbers beyond a fixed register count are dropped by the loop.
        s.numbers.assign(4 * s.registers, 0.0f);
        for (size_t i = 0; i < numbers.size() && i < s.numbers.size(); ++i) s.numbers[i] = NumberAsFloat(numbers[i]);
      } else if (a.state->type == ValueType::Color4) {
        // Components the literal leaves out keep their default of 0.
        for (size_t i = 0; i < 4 && i < numbers.size(); ++i) s.color[i] = NumberAsFloat(numbers[i]);
      } else if (!numbers.empty()) {
        // An empty literal leaves the value at 0.
        if (a.state->type == ValueType::Float) {
          const float f = NumberAsFloat(numbers[0]);
          // Direct3D 9 takes float states as the bit pattern in a DWORD, so 1.0 has to arrive as
          // 0x3F800000 and not as the integer 1.
          std::memcpy(&s.value, &f, 4);
        } else {
          ToStateDword(numbers[0], s.value);  // the parser let only values in range through
        }
      }
      break;
    }
  }
  return s;
}

// Makes the shaders, then resolves states, then builds techniques, and numbers the handles last.
// It appends to programs_ and techniques_, so it may run only once per effect. After a failure the
// effect is incomplete and fit only for release, which frees the shaders made so far.
HRESULT Effect::Create(std::vector<CompiledShader> shaders, const std::vector<int>& statePrograms,
                       const std::vector<int>& variablePrograms,
                       const std::vector<std::vector<int>>& elementPrograms) {
  // Both tables are stored first because Resolve and the technique loop below read them.
  variablePrograms_ = variablePrograms;
  elementPrograms_ = elementPrograms;
  size_t scratchRegisters = 0;
  for (CompiledShader& compiled : shaders) {
    Program program;
    const bool vertex = compiled.profile->vertex;
    HRESULT hr = vertex ? device_->CreateVertexShader(compiled.container.data(), &program.vertexShader)
                        : device_->CreatePixelShader(compiled.container.data(), &program.pixelShader);
    // The failing program has no shader to free, and the earlier ones are already in programs_ for
    // the destructor.
    if (FAILED(hr)) return hr;
    for (const RegisterBinding& b : compiled.bindings) {
      const int node = parameterNodes_[b.parameter];
      if (b.set == D3DXRS_SAMPLER) {
        const Node& n = values_.nodes[node];
        // Vertex samplers live in a separate range of device stages starting at
        // D3DVERTEXTEXTURESAMPLER0, which is 257. A two-element sampler array at s1 in a vertex
        // shader therefore takes stages 258 and 259.
        const DWORD base = vertex ? D3DVERTEXTEXTURESAMPLER0 : 0;
        // A sampler array is split into one entry per element, so each element has its own
        // texture, states and stage.
        if (n.children.empty()) program.samplers.push_back({node, base + b.index});
        else
          for (UINT e = 0; e < n.children.size(); ++e) program.samplers.push_back({n.children[e], base + b.index + e});
      } else {
        program.constants.push_back({node, b.index, b.count});
        scratchRegisters = std::max<size_t>(scratchRegisters, b.count);
      }
    }
    size_t programRegisters = 0;
    // The scratch buffer must hold all constants of the largest program at once: blocks of 4 and 2
    // registers need 6, not 4.
    for (const Program::Constants& c : program.constants) programRegisters += c.count;
    scratchRegisters = std::max(scratchRegisters, programRegisters);
    // Moved only after the bindings and bytecode have been read above. The container has to stay
    // alive in programs_ because GetPassDesc hands out pointers into it.
    program.compiled = std::move(compiled);
    programs_.push_back(std::move(program));
  }
  // Four floats per register plus one spare register, so 6 registers give 28 floats and the buffer
  // is not empty even when no shader has constants.
  scratch_.assign(scratchRegisters * 4 + 4, 0.0f);

  // Indexed by node, so a whole sampler and a single element of a sampler array are looked up the
  // same way.
  samplerStates_.resize(values_.nodes.size());
  for (size_t i = 0; i < syntax_.parameters.size(); ++i) {
    const Parameter& p = syntax_.parameters[i];
    const int node = parameterNodes_[i];
    for (const StateAssignment& a : p.samplerStates) samplerStates_[node].push_back(Resolve(a, -1));
    // Stops at the shorter of the two lists, so states without a matching element node are
    // ignored.
    for (size_t e = 0; e < p.elementSamplerStates.size() && e < values_.nodes[node].children.size(); ++e)
      for (const StateAssignment& a : p.elementSamplerStates[e])
        samplerStates_[values_.nodes[node].children[e]].push_back(Resolve(a, -1));
  }

  // Counts `compile` states across all techniques and passes. The nested loops must keep the order
  // in which statePrograms was filled, or passes would get each other's shaders.
  size_t nextCompile = 0;
  for (const Technique& t : syntax_.techniques) {
    TechniqueRuntime runtime;
    runtime.name = t.name;
    for (const Annotation& a : t.annotations) {
      const int node = AddValue(syntax_, values_, a.name, "", a.type, a.elements, &a.value, false, -1);
      values_.nodes[node].flags = D3DX_PARAMETER_ANNOTATION;
      runtime.annotations.push_back(node);
    }
    // The qualifier is needed: inside Effect the plain name Pass finds the method, not the syntax
    // type.
    for (const fx::Pass& p : t.passes) {
      PassRuntime pass;
      pass.name = p.name;
      for (const Annotation& a : p.annotations) {
        const int node = AddValue(syntax_, values_, a.name, "", a.type, a.elements, &a.value, false, -1);
        values_.nodes[node].flags = D3DX_PARAMETER_ANNOTATION;
        pass.annotations.push_back(node);
      }
      for (const StateAssignment& a : p.states) {
        // Only `compile` states consume an entry. at() throws if the list is shorter than the
        // number of such states.
        const int program = a.value.kind == StateValue::Kind::Compile ? statePrograms.at(nextCompile++) : -1;
        PassState state = Resolve(a, program);
        // An element a literal index names is the pass's own shader, as
        // GetPassDesc reports it; one a parameter names is not known yet.
        const int fixed = state.shaderArray >= 0 && state.node < 0 ? ProgramOf(state) : state.program;
        // If a pass assigns the same shader stage twice, the last assignment is the one described.
        if (a.state->kind == StateKind::VertexShader) pass.vertexProgram = fixed;
        if (a.state->kind == StateKind::PixelShader) pass.pixelProgram = fixed;
        // Unlike vertexProgram and pixelProgram, this list covers every candidate, so all elements
        // of an indexed array are added whichever one gets chosen. A program can appear more than
        // once.
        if (state.program >= 0) pass.programs.push_back(state.program);
        if (state.shaderArray >= 0)
          for (int element : elementPrograms_[state.shaderArray])
            if (element >= 0) pass.programs.push_back(element);
        pass.states.push_back(state);
      }
      runtime.passes.push_back(std::move(pass));
    }
    techniques_.push_back(std::move(runtime));
  }
  // Constant states may need more room than any program: one writing 20 registers needs 80 floats.
  // Growing the buffer here means it is large enough before a pass is applied.
  for (TechniqueRuntime& t : techniques_) {
    CollectTouched(t);
    for (const PassRuntime& pass : t.passes)
      for (const PassState& state : pass.states)
        if (scratch_.size() < 4 * state.registers) scratch_.resize(4 * state.registers);
  }
  // The first technique is current until another is set; with none, current_ stays -1.
  if (!techniques_.empty()) current_ = 0;
  // Has to come after the loops above, since technique and pass annotations add nodes and each
  // node needs a handle slot.
  BuildHandles();
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// IUnknown
// ---------------------------------------------------------------------------
// ---------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------
void Effect::BuildHandles() {
  // Lays out the slots as nodes, techniques, passes, functions. With 5 nodes, two techniques of 1
  // and 2 passes, and 1 function, techniques start at 5, passes at 7 and 8, the function sits at
  // 10, and there are 11 slots.
  handleTargets_.clear();
  for (size_t n = 0; n < values_.nodes.size(); ++n)
    handleTargets_.push_back({HandleKind::Parameter, static_cast<int>(n), 0});
  techniqueHandleBase_ = handleTargets_.size();
  for (size_t t = 0; t < techniques_.size(); ++t) handleTargets_.push_back({HandleKind::Technique, static_cast<int>(t), 0});
  passHandleBase_.clear();
  for (size_t t = 0; t < techniques_.size(); ++t) {
    // Techniques differ in their number of passes, so each records where its own run of passes
    // begins.
    passHandleBase_.push_back(handleTargets_.size());
    for (size_t p = 0; p < techniques_[t].passes.size(); ++p)
      handleTargets_.push_back({HandleKind::Pass, static_cast<int>(t), static_cast<int>(p)});
  }
  functionHandleBase_ = handleTargets_.size();
  for (size_t f = 0; f < functions_.size(); ++f) handleTargets_.push_back({HandleKind::Function, static_cast<int>(f), 0});
  // One byte per object; a handle is never a valid C string of a name the
  // caller could mean, because the bytes are zero and no name is empty.
  handleBlock_ = std::make_unique<char[]>(handleTargets_.size() + 1);
}

// The inverse of Target. A negative index gives null, so callers can pass the result of a failed
// lookup straight in; the upper bound is left to the caller.
D3DXHANDLE Effect::HandleOf(HandleKind kind, int index, int pass) const {
  if (index < 0) return nullptr;
  size_t slot = 0;
  switch (kind) {
    case HandleKind::Parameter: slot = static_cast<size_t>(index); break;
    case HandleKind::Technique: slot = techniqueHandleBase_ + index; break;
    case HandleKind::Pass: slot = passHandleBase_[index] + pass; break;
    case HandleKind::Function: slot = functionHandleBase_ + index; break;
  }
  return handleBlock_.get() + slot;
}

// Decides by address whether the argument is one of this effect's handles. Null, name strings and
// handles of another effect fall outside the block and give null.
const Effect::HandleTarget* Effect::Target(D3DXHANDLE handle) const {
  const auto address = reinterpret_cast<std::uintptr_t>(handle);
  const auto base = reinterpret_cast<std::uintptr_t>(handleBlock_.get());
  // Compared as integers, because ordering pointers into unrelated memory is unspecified in C++.
  // The extra byte at the end of the block is not a handle.
  if (address < base || address >= base + handleTargets_.size()) return nullptr;
  return &handleTargets_[address - base];
}

int Effect::NodeOf(D3DXHANDLE handle) const {
  if (!handle) return -1;
  // A handle of another kind ends the search here; it must not fall through and be read as a name.
  if (const HandleTarget* t = Target(handle)) return t->kind == HandleKind::Parameter ? t->index : -1;
  return FindNodePath(-1, handle);
}

// Looks up a path from the root, or relative to `parent` when that is 0 or more.
int Effect::FindNodePath(int parent, std::string_view path) const {
  if (parent < 0) {
    const auto found = nodeByPath_.find(path);
    return found == nodeByPath_.end() ? -1 : found->second;
  }
  const Node& p = values_.nodes[parent];
  // Annotation nodes are not in the path map, so nothing can be found beneath them.
  if (p.parameter < 0) return -1;
  std::string full = p.path;
  // Members are joined with a dot and elements are not: "color" under "light" becomes
  // "light.color", while "[2]" under "bones" becomes "bones[2]".
  if (path.empty() || path[0] != '[') full += '.';
  full += path;
  const auto found = nodeByPath_.find(full);
  return found == nodeByPath_.end() ? -1 : found->second;
}

int Effect::TechniqueOf(D3DXHANDLE handle) const {
  if (!handle) return -1;
  if (const HandleTarget* t = Target(handle)) return t->kind == HandleKind::Technique ? t->index : -1;
  // The argument is taken as a name here and matched exactly; the first technique of that name
  // wins.
  for (size_t i = 0; i < techniques_.size(); ++i)
    if (techniques_[i].name == handle) return static_cast<int>(i);
  return -1;
}

// Accepts any kind of handle, or the name of a parameter or technique. Null means there is no such
// object or it cannot have annotations, while an object without any gives an empty list.
const std::vector<int>* Effect::AnnotationsOf(D3DXHANDLE object) const {
  const HandleTarget* t = Target(object);
  if (!t) {
    // Parameters are tried before techniques, so a parameter hides a technique of the same name.
    // Passes are reached by handle only, as a pass name is unique only within its technique at
    // best.
    const int node = NodeOf(object);
    if (node >= 0) return &values_.nodes[node].annotations;
    const int technique = TechniqueOf(object);
    return technique >= 0 ? &techniques_[technique].annotations : nullptr;
  }
  switch (t->kind) {
    case HandleKind::Parameter: return &values_.nodes[t->index].annotations;
    case HandleKind::Technique: return &techniques_[t->index].annotations;
    case HandleKind::Pass: return &techniques_[t->index].passes[t->pass].annotations;
    case HandleKind::Function: return nullptr;
  }
  return nullptr;
}

D3DXHANDLE WINAPI Effect::GetParameter(D3DXHANDLE hParameter, UINT Index) {
  return GuardEntryPointOr(nullptr, [&]() -> D3DXHANDLE {
    // A null parent counts through the top-level parameters, leaving out members and annotations.
    if (!hParameter)
      return Index < values_.topLevel.size() ? HandleOf(HandleKind::Parameter, values_.topLevel[Index]) : nullptr;
    const int node = NodeOf(hParameter);
    if (node < 0) return nullptr;
    const Node& n = values_.nodes[node];
    // Only a single struct has members to index. An array of structs is refused, because its
    // children are elements and belong to GetParameterElement.
    if (n.type.cls != D3DXPC_STRUCT || n.elements > 0 || Index >= n.children.size()) return nullptr;
    return HandleOf(HandleKind::Parameter, n.children[Index]);
  });
}

D3DXHANDLE WINAPI Effect::GetParameterByName(D3DXHANDLE hParameter, LPCSTR pName) {
  return GuardEntryPointOr(nullptr, [&]() -> D3DXHANDLE {
    if (!pName) return nullptr;
    // The name may be a whole path here, such as "light.color", since lookup goes through the path
    // map.
    if (!hParameter) return HandleOf(HandleKind::Parameter, FindNodePath(-1, pName));
    const int parent = NodeOf(hParameter);
    return parent < 0 ? nullptr : HandleOf(HandleKind::Parameter, FindNodePath(parent, pName));
  });
}

D3DXHANDLE WINAPI Effect::GetParameterBySemantic(D3DXHANDLE hParameter, LPCSTR pSemantic) {
  return GuardEntryPointOr(nullptr, [&]() -> D3DXHANDLE {
    if (!pSemantic) return nullptr;
    // Searches one level only: the top-level parameters, or the direct children of the parent. The
    // first match in declaration order is returned.
    const std::vector<int>* candidates = &values_.topLevel;
    if (hParameter) {
      const int parent = NodeOf(hParameter);
      if (parent < 0) return nullptr;
      candidates = &values_.nodes[parent].children;
    }
    for (int node : *candidates)
      if (SameNoCase(values_.nodes[node].semantic, pSemantic)) return HandleOf(HandleKind::Parameter, node);
    return nullptr;
  });
}

D3DXHANDLE WINAPI Effect::GetParameterElement(D3DXHANDLE hParameter, UINT Index) {
  return GuardEntryPointOr(nullptr, [&]() -> D3DXHANDLE {
    const int node = NodeOf(hParameter);
    if (node < 0) return nullptr;
    const Node& n = values_.nodes[node];
    // The counterpart of the check in GetParameter: a struct also has children, but with an
    // element count of 0 it is not an array.
    if (n.elements == 0 || Index >= n.children.size()) return nullptr;
    return HandleOf(HandleKind::Parameter, n.children[Index]);
  });
}

D3DXHANDLE WINAPI Effect::GetTechnique(UINT Index) {
  return GuardEntryPointOr(nullptr, [&]() -> D3DXHANDLE {
    return Index < techniques_.size() ? HandleOf(HandleKind::Technique, static_cast<int>(Index)) : nullptr;
  });
}

D3DXHANDLE WINAPI Effect::GetTechniqueByName(LPCSTR pName) {
  return GuardEntryPointOr(nullptr, [&]() -> D3DXHANDLE {
    if (!pName) return nullptr;
    for (size_t i = 0; i < techniques_.size(); ++i)
      if (techniques_[i].name == pName) return HandleOf(HandleKind::Technique, static_cast<int>(i));
    return nullptr;
  });
}

D3DXHANDLE WINAPI Effect::GetPass(D3DXHANDLE hTechnique, UINT Index) {
  return GuardEntryPointOr(nullptr, [&]() -> D3DXHANDLE {
    // A null or unknown technique gives -1 and so a null pass; the current technique is not
    // assumed.
    const int t = TechniqueOf(hTechnique);
    if (t < 0 || Index >= techniques_[t].passes.size()) return nullptr;
    return HandleOf(HandleKind::Pass, t, static_cast<int>(Index));
  });
}

D3DXHANDLE WINAPI Effect::GetPassByName(D3DXHANDLE hTechnique, LPCSTR pName) {
  return GuardEntryPointOr(nullptr, [&]() -> D3DXHANDLE {
    const int t = TechniqueOf(hTechnique);
    if (t < 0 || !pName) return nullptr;
    for (size_t p = 0; p < techniques_[t].passes.size(); ++p)
      if (techniques_[t].passes[p].name == pName) return HandleOf(HandleKind::Pass, t, static_cast<int>(p));
    return nullptr;
  });
}

D3DXHANDLE WINAPI Effect::GetFunction(UINT Index) {
  return GuardEntryPointOr(nullptr, [&]() -> D3DXHANDLE {
    return Index < functions_.size() ? HandleOf(HandleKind::Function, static_cast<int>(Index)) : nullptr;
  });
}

D3DXHANDLE WINAPI Effect::GetFunctionByName(LPCSTR pName) {
  return GuardEntryPointOr(nullptr, [&]() -> D3DXHANDLE {
    if (!pName) return nullptr;
    for (size_t i = 0; i < functions_.size(); ++i)
      if (functions_[i].name == pName) return HandleOf(HandleKind::Function, static_cast<int>(i));
    return nullptr;
  });
}

D3DXHANDLE WINAPI Effect::GetAnnotation(D3DXHANDLE hObject, UINT Index) {
  return GuardEntryPointOr(nullptr, [&]() -> D3DXHANDLE {
    const std::vector<int>* annotations = AnnotationsOf(hObject);
    if (!annotations || Index >= annotations->size()) return nullptr;
    // Annotations are nodes like parameters, so they get parameter handles and work with
    // GetParameterDesc.
    return HandleOf(HandleKind::Parameter, (*annotations)[Index]);
  });
}

D3DXHANDLE WINAPI Effect::GetAnnotationByName(D3DXHANDLE hObject, LPCSTR pName) {
  return GuardEntryPointOr(nullptr, [&]() -> D3DXHANDLE {
    const std::vector<int>* annotations = AnnotationsOf(hObject);
    if (!annotations || !pName) return nullptr;
    // Compares the plain name within this object's own list, so different objects may use the same
    // annotation name.
    for (int node : *annotations)
      if (values_.nodes[node].name == pName) return HandleOf(HandleKind::Parameter, node);
    return nullptr;
  });
}

// ---------------------------------------------------------------------------
// Descriptions
// ---------------------------------------------------------------------------
HRESULT WINAPI Effect::GetDesc(D3DXEFFECT_DESC* pDesc) {
  return GuardEntryPoint([&]() -> HRESULT {
    if (!pDesc) return D3DERR_INVALIDCALL;
    pDesc->Creator = "Shading demo platform HLSL effect compiler (glslang)";
    pDesc->Parameters = static_cast<UINT>(values_.topLevel.size());
    pDesc->Techniques = static_cast<UINT>(techniques_.size());
    pDesc->Functions = static_cast<UINT>(functions_.size());
    return D3D_OK;
  });
}

HRESULT WINAPI Effect::GetParameterDesc(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc) {
  return GuardEntryPoint([&]() -> HRESULT {
    const int node = NodeOf(hParameter);
    if (node < 0 || !pDesc) return D3DERR_INVALIDCALL;
    const Node& n = values_.nodes[node];
    // The strings handed out belong to the effect and must not be used after it is released.
    pDesc->Name = n.name.c_str();
    pDesc->Semantic = n.semantic.empty() ? nullptr : n.semantic.c_str();
    pDesc->Class = n.cls;
    // A struct has no scalar type of its own and is reported as void.
    pDesc->Type = n.type.cls == D3DXPC_STRUCT ? D3DXPT_VOID : n.type.type;
    // Textures, samplers, shaders and strings have no numeric shape, so rows and columns are 0.
    pDesc->Rows = n.type.cls == D3DXPC_OBJECT ? 0 : n.type.rows;
    pDesc->Columns = n.type.cls == D3DXPC_OBJECT ? 0 : n.type.columns;
    pDesc->Elements = n.elements;
    pDesc->Annotations = static_cast<UINT>(n.annotations.size());
    // Taken from the struct's declaration and not from the node's children, so an array of 3
    // structs with 2 members reports 2.
    pDesc->StructMembers =
        n.type.cls == D3DXPC_STRUCT ? static_cast<UINT>(syntax_.structs[n.type.structIndex].members.size()) : 0;
    pDesc->Flags = n.flags;
    pDesc->Bytes = ValueBytes(syntax_, n.type, n.elements);
    return D3D_OK;
  });
}

HRESULT WINAPI Effect::GetTechniqueDesc(D3DXHANDLE hTechnique, D3DXTECHNIQUE_DESC* pDesc) {
  return GuardEntryPoint([&]() -> HRESULT {
    const int t = TechniqueOf(hTechnique);
    if (t < 0 || !pDesc) return D3DERR_INVALIDCALL;
    pDesc->Name = techniques_[t].name.empty() ? nullptr : techniques_[t].name.c_str();
    pDesc->Passes = static_cast<UINT>(techniques_[t].passes.size());
    pDesc->Annotations = static_cast<UINT>(techniques_[t].annotations.size());
    return D3D_OK;
  });
}

HRESULT WINAPI Effect::GetPassDesc(D3DXHANDLE hPass, D3DXPASS_DESC* pDesc) {
  return GuardEntryPoint([&]() -> HRESULT {
    // Needs a real pass handle. A name would be ambiguous, since there is no technique to search
    // in.
    const HandleTarget* target = Target(hPass);
    if (!target || target->kind != HandleKind::Pass || !pDesc) return D3DERR_INVALIDCALL;
    const PassRuntime& pass = techniques_[target->index].passes[target->pass];
    pDesc->Name = pass.name.empty() ? nullptr : pass.name.c_str();
    pDesc->Annotations = static_cast<UINT>(pass.annotations.size());
    // Points into the bytecode kept in programs_, so the caller must not free it. Null covers a
    // stage the pass leaves alone, one set to NULL, and one whose array element depends on a
    // parameter.
    auto function = [&](int program) -> const DWORD* {
      return program >= 0 ? reinterpret_cast<const DWORD*>(programs_[program].compiled.container.data()) : nullptr;
    };
    pDesc->pVertexShaderFunction = function(pass.vertexProgram);
    pDesc->pPixelShaderFunction = function(pass.pixelProgram);
    return D3D_OK;
  });
}

HRESULT WINAPI Effect::GetFunctionDesc(D3DXHANDLE hFunction, D3DXFUNCTION_DESC* pDesc) {
  return GuardEntryPoint([&]() -> HRESULT {
    const HandleTarget* target = Target(hFunction);
    int f = -1;
    // As in the other lookups, a handle of the wrong kind gives -1, and only an address outside
    // the handle block is compared as a name.
    if (target) f = target->kind == HandleKind::Function ? target->index : -1;
    else if (hFunction)
      for (size_t i = 0; i < functions_.size(); ++i)
        if (functions_[i].name == hFunction) f = static_cast<int>(i);
    if (f < 0 || !pDesc) return D3DERR_INVALIDCALL;
    pDesc->Name = functions_[f].name.c_str();
    // The effect stores no annotations for functions, in line with AnnotationsOf returning null
    // for them.
    pDesc->Annotations = 0;
    return D3D_OK;
  });
}

}  // namespace platform::d3dx9::fx
