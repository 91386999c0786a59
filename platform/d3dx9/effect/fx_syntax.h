// What the effect parser reads from an effect file: types, parameters with
// their semantics, annotations and initial values, functions, techniques
// and passes with their state assignments, and the HLSL text that is left
// for the compiler once the effect-only parts are taken out.
#pragma once

#include <d3dx9shader.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx9/effect/fx_states.h"
#include "platform/d3dx9/shader/diagnostics.h"
#include "platform/d3dx9/shader/preprocessor.h"
#include "platform/d3dx9/shader/source_map.h"

namespace platform::d3dx9::fx {

enum class Packing { Default, RowMajor, ColumnMajor };

struct Type {
  D3DXPARAMETER_CLASS cls = D3DXPC_SCALAR;
  D3DXPARAMETER_TYPE type = D3DXPT_FLOAT;
  UINT rows = 1;
  UINT columns = 1;
  Packing packing = Packing::Default;
  int structIndex = -1;   // into Syntax::structs for D3DXPC_STRUCT
  std::string text;       // the type as the HLSL text needs it ("float4x4", "S")
};

struct Member {
  Type type;
  std::string name;
  std::string semantic;
  UINT elements = 0;
  SourcePoint at;
};

struct Struct {
  std::string name;
  std::vector<Member> members;
  SourcePoint at;
  // What one value of it makes the effect hold below its own node (see
  // ValueFootprint), saturated.
  std::uint64_t memberNodes = 0;
  std::uint64_t bytes = 0;
};

// A literal value: numbers in the order they were written (braces and
// constructors flattened), or a string.
struct Literal {
  std::vector<double> numbers;
  std::string string;
  bool isString = false;
};

struct Annotation {
  Type type;
  std::string name;
  UINT elements = 0;
  Literal value;
};

// `compile <profile> fn(args)`, or `asm { ... }`.
struct CompileExpression {
  std::string profile;
  std::string function;
  std::vector<std::string> arguments;  // HLSL text of each argument
  SourcePoint at;
  std::string assembly;  // asm blocks: the text between the braces (no profile or function)
};

// The right-hand side of a state assignment.
struct StateValue {
  enum class Kind { Literal, Reference, Compile, Null } kind = Kind::Literal;
  Literal literal;          // numbers, enumerators already resolved
  std::string reference;    // parameter named by <p>, (p) or p
  CompileExpression compile;
  // An element of a shader array, (VSArray[1]) or (VSArray[iIndex]): the
  // index as a number, or the int parameter that holds it when the pass
  // is applied.
  bool indexed = false;
  UINT index = 0;
  std::string indexParameter;
  SourcePoint indexAt;
};

struct StateAssignment {
  const StateInfo* state = nullptr;
  DWORD index = 0;
  StateValue value;
  SourcePoint at;
};

struct Parameter {
  std::string name;
  Type type;
  UINT elements = 0;  // of an array of arrays: all its elements, in index order
  std::vector<UINT> dimensions;  // of an array of arrays (W[3][3]: 3, 3); else empty
  std::string semantic;
  std::vector<Annotation> annotations;
  bool shared = false;
  bool hasInitializer = false;
  Literal initializer;
  std::vector<StateAssignment> samplerStates;  // sampler_state { ... }
  // Of a sampler array, { sampler_state { ... }, ... }: one per element.
  std::vector<std::vector<StateAssignment>> elementSamplerStates;
  StateValue shader;                           // VertexShader / PixelShader variables
  std::vector<StateValue> shaderElements;      // of a shader array: one per element
  std::string laterApiTexture;  // "Texture2D<float4>" as written: declared in the HLSL text too
  SourcePoint at;
};

struct FunctionParameter {
  std::string qualifiers;  // in / out / inout / uniform, as written
  std::string typeText;
  std::string name;
  std::string arraySuffix;
  std::string semantic;
  bool uniform = false;
  bool in = true;    // read by the shader: in, inout or neither written
  bool out = false;  // written by the shader: out, inout
  int structIndex = -1;  // into Syntax::structs when a struct
  SourcePoint at;        // the name
};

struct Function {
  std::string name;
  std::string returnType;
  std::string returnSemantic;
  int returnStruct = -1;  // into Syntax::structs when it returns a struct
  SourcePoint returnSemanticAt;
  std::vector<FunctionParameter> parameters;
  SourcePoint at;
};

struct Pass {
  std::string name;
  std::vector<Annotation> annotations;
  std::vector<StateAssignment> states;
  SourcePoint at;
};

struct Technique {
  std::string name;
  std::vector<Annotation> annotations;
  std::vector<Pass> passes;
  SourcePoint at;
};

// The HLSL text in pieces: text copied as is, and slots where each
// compile writes its own declaration of a parameter (with the register it
// gives it, or as a static when the shader does not use it) or of a struct
// that parameters hold (padded). Techniques and sampler_state blocks are
// left out.
struct TextPiece {
  std::string text;    // copied as is; of a struct slot: the definition as written
  SourceMap map;       // where `text` stands in the source
  int parameter = -1;  // >= 0: a declaration slot for Syntax::parameters[parameter]
  int structure = -1;  // >= 0: the definition of Syntax::structs[structure]
};

struct Syntax {
  std::vector<Struct> structs;
  std::vector<Parameter> parameters;
  std::vector<Function> functions;
  std::vector<Technique> techniques;
  std::vector<TextPiece> hlsl;
};

// Parses preprocessed effect text. Errors go to `messages`, at the
// positions its source map gives.
Syntax ParseEffect(const Preprocessed& preprocessed, Messages& messages);

// What a parameter or annotation makes the effect hold: a value node for
// itself and for each struct member and array element (each with its own
// handle), and the bytes of its value. Saturated, so that any declaration
// can be measured before anything is built for it.
struct ValueFootprint {
  std::uint64_t nodes = 0;
  std::uint64_t bytes = 0;
};
ValueFootprint FootprintOf(const Syntax& syntax, const Type& type, UINT elements);

// Registers a value of `type` with `elements` occupies in the float file.
UINT RegisterCount(const Syntax& syntax, const Type& type, UINT elements, bool defaultRowMajor);
// Bytes of its value as GetValue writes it.
UINT ValueBytes(const Syntax& syntax, const Type& type, UINT elements);

bool IsNumeric(const Type& type);
bool IsSampler(const Type& type);
bool IsTexture(const Type& type);

}  // namespace platform::d3dx9::fx
