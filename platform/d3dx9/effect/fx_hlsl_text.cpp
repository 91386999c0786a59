// The HLSL text of one compile: the effect's text with its effect-only
// parts taken out, each parameter declared for that compile, and an entry
// point binding the compile's arguments.
#include <string>
#include <vector>

#include "platform/d3dx9/effect/fx_shader_build.h"

namespace platform::d3dx9::fx {

namespace {

constexpr UINT kExtraSamplerBase = 16;  // bindings for samplers a shader does not use
constexpr const char* kEntryName = "fx_compiled_entry";

std::string PackingPrefix(const Type& type, bool defaultRowMajor) {
  if (type.cls != D3DXPC_MATRIX_ROWS && type.cls != D3DXPC_MATRIX_COLUMNS) return "";
  if (type.packing == Packing::RowMajor) return "row_major ";
  if (type.packing == Packing::ColumnMajor) return "column_major ";
  return defaultRowMajor ? "row_major " : "column_major ";
}

std::string ArrayText(UINT elements) { return elements ? "[" + std::to_string(elements) + "]" : ""; }

std::string ArrayText(const Parameter& p) {
  if (p.dimensions.empty()) return ArrayText(p.elements);
  std::string text;
  for (UINT d : p.dimensions) text += ArrayText(d);
  return text;
}

// `bindings` null: the probe text; else `binding` is the parameter's, or null.
std::string Declaration(const Syntax& syntax, int index, const std::vector<RegisterBinding>* bindings,
                        const RegisterBinding* binding, bool defaultRowMajor) {
  const Parameter& p = syntax.parameters[index];
  if (IsSampler(p.type)) {
    std::string d = p.type.text + " " + p.name + ArrayText(p);
    if (bindings) d += " : register(s" + std::to_string(binding ? binding->index : kExtraSamplerBase + index) + ")";
    return d + ";";
  }
  if (!p.laterApiTexture.empty()) return p.laterApiTexture + " " + p.name + ";";
  if (!IsNumeric(p.type)) return "";  // textures, strings, shaders: the effect's own
  const std::string type = PackingPrefix(p.type, defaultRowMajor) + p.type.text;
  if (!bindings) return type + " " + p.name + ArrayText(p) + ";";
  const RegisterBinding* b = binding;
  if (!b) return "static " + type + " " + p.name + ArrayText(p) + ";";
  const std::string reg = " : register(c" + std::to_string(b->index) + ")";
  // The device has float registers only: ints and bools are read from one
  // and converted where the shader starts.
  if ((p.type.type == D3DXPT_INT || p.type.type == D3DXPT_BOOL) && p.elements == 0 &&
      (p.type.cls == D3DXPC_SCALAR || p.type.cls == D3DXPC_VECTOR)) {
    const std::string floatType = p.type.cls == D3DXPC_SCALAR ? "float" : "float" + std::to_string(p.type.columns);
    return floatType + " fx_register_" + p.name + reg + "; static " + type + " " + p.name + " = (" + type +
           ")fx_register_" + p.name + ";";
  }
  return type + " " + p.name + ArrayText(p) + reg + ";";
}

// Structs that parameters hold, directly or inside other structs.
std::vector<bool> StructsInParameters(const Syntax& syntax) {
  std::vector<bool> used(syntax.structs.size(), false);
  std::vector<int> pending;
  for (const Parameter& p : syntax.parameters)
    if (p.type.cls == D3DXPC_STRUCT) pending.push_back(p.type.structIndex);
  while (!pending.empty()) {
    const int s = pending.back();
    pending.pop_back();
    if (used[s]) continue;
    used[s] = true;
    for (const Member& m : syntax.structs[s].members)
      if (m.type.cls == D3DXPC_STRUCT) pending.push_back(m.type.structIndex);
  }
  return used;
}

// Text the effect writes itself, on lines of its own, each standing at
// what it was written for.
class Writer {
 public:
  explicit Writer(HlslSource& out) : out_(out) {}
  void Line(const std::string& text, const SourcePoint& at) {
    if (text.empty()) return;
    if (!out_.text.empty() && out_.text.back() != '\n') out_.text += '\n';
    out_.map.Mark(out_.text.size(), at, true);
    out_.text += text;
    out_.text += '\n';
  }
  void Copy(const TextPiece& piece) {
    out_.map.Append(piece.map, out_.text.size());
    out_.text += piece.text;
  }

 private:
  HlslSource& out_;
};

// The struct with each scalar and vector member filled up to four floats:
// std140 then starts every member on a register of its own, as Direct3D 9
// does, and the layout stays one that GLSL can spell.
void PaddedStruct(const Struct& s, Writer& writer) {
  writer.Line("struct " + s.name + " {", s.at);
  int pad = 0;
  for (const Member& m : s.members) {
    std::string text;
    if (m.type.packing == Packing::RowMajor) text += "row_major ";
    if (m.type.packing == Packing::ColumnMajor) text += "column_major ";
    text += m.type.text + " " + m.name + ArrayText(m.elements) + (m.semantic.empty() ? "" : " : " + m.semantic) + ";";
    const bool fills = m.elements == 0 && (m.type.cls == D3DXPC_SCALAR || m.type.cls == D3DXPC_VECTOR);
    for (UINT c = fills ? m.type.columns : 4; c < 4; ++c) text += " float fx_pad" + std::to_string(pad++) + ";";
    writer.Line(text, m.at);
  }
  writer.Line("};", s.at);
}

const Function* FindFunction(const Syntax& syntax, const std::string& name) {
  for (const Function& f : syntax.functions)
    if (f.name == name) return &f;
  return nullptr;
}

// An entry point that binds the compile's arguments to the function's
// uniform parameters, in order.
std::string Wrapper(const Function& f, const CompileExpression& c) {
  std::string params, args;
  size_t nextArgument = 0;
  for (const FunctionParameter& p : f.parameters) {
    if (!args.empty()) args += ", ";
    if (p.uniform && nextArgument < c.arguments.size()) {
      args += "(" + c.arguments[nextArgument++] + ")";
      continue;
    }
    if (!params.empty()) params += ", ";
    params += p.qualifiers + p.typeText + " " + p.name + p.arraySuffix + (p.semantic.empty() ? "" : " : " + p.semantic);
    args += p.name;
  }
  const bool returns = f.returnType.find("void") == std::string::npos;
  return f.returnType + " " + kEntryName + "(" + params + ")" +
         (f.returnSemantic.empty() ? "" : " : " + f.returnSemantic) + " { " + (returns ? "return " : "") + f.name +
         "(" + args + "); }";
}

}  // namespace

HlslSource HlslText(const Syntax& syntax, const CompileExpression& compile,
                    const std::vector<RegisterBinding>* bindings, bool defaultRowMajor, std::string& entry) {
  std::vector<const RegisterBinding*> bindingOf(syntax.parameters.size(), nullptr);
  if (bindings)
    for (const RegisterBinding& b : *bindings) bindingOf[b.parameter] = &b;
  const std::vector<bool> padded = StructsInParameters(syntax);
  HlslSource out;
  Writer writer(out);
  for (const TextPiece& piece : syntax.hlsl) {
    if (piece.parameter >= 0) {
      const Parameter& p = syntax.parameters[piece.parameter];
      writer.Line(Declaration(syntax, piece.parameter, bindings, bindingOf[piece.parameter], defaultRowMajor), p.at);
    } else if (piece.structure >= 0 && padded[piece.structure]) {
      PaddedStruct(syntax.structs[piece.structure], writer);
    } else {
      writer.Copy(piece);
    }
  }
  entry = compile.function;
  if (!compile.arguments.empty()) {
    if (const Function* f = FindFunction(syntax, compile.function)) {
      writer.Line(Wrapper(*f, compile), compile.at);
      entry = kEntryName;
    }
  }
  return out;
}

}  // namespace platform::d3dx9::fx
