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

// `bindings` null: the probe text; else `binding` is the parameter's, or null.
std::string Declaration(const Syntax& syntax, int index, const std::vector<RegisterBinding>* bindings,
                        const RegisterBinding* binding, bool defaultRowMajor) {
  const Parameter& p = syntax.parameters[index];
  if (IsSampler(p.type)) {
    std::string d = p.type.text + " " + p.name + ArrayText(p.elements);
    if (bindings) d += " : register(s" + std::to_string(binding ? binding->index : kExtraSamplerBase + index) + ")";
    return d + ";";
  }
  if (!IsNumeric(p.type)) return "";  // textures, strings, shaders: the effect's own
  const std::string type = PackingPrefix(p.type, defaultRowMajor) + p.type.text;
  if (!bindings) return type + " " + p.name + ArrayText(p.elements) + ";";
  const RegisterBinding* b = binding;
  if (!b) return "static " + type + " " + p.name + ArrayText(p.elements) + ";";
  const std::string reg = " : register(c" + std::to_string(b->index) + ")";
  // The device has float registers only: ints and bools are read from one
  // and converted where the shader starts.
  if ((p.type.type == D3DXPT_INT || p.type.type == D3DXPT_BOOL) && p.elements == 0 &&
      (p.type.cls == D3DXPC_SCALAR || p.type.cls == D3DXPC_VECTOR)) {
    const std::string floatType = p.type.cls == D3DXPC_SCALAR ? "float" : "float" + std::to_string(p.type.columns);
    return floatType + " fx_register_" + p.name + reg + "; static " + type + " " + p.name + " = (" + type +
           ")fx_register_" + p.name + ";";
  }
  return type + " " + p.name + ArrayText(p.elements) + reg + ";";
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
  std::string marker = "\n#line " + std::to_string(c.at.line) + " \"" + c.at.file + "\"\n";
  const bool returns = f.returnType.find("void") == std::string::npos;
  return marker + f.returnType + " " + kEntryName + "(" + params + ")" +
         (f.returnSemantic.empty() ? "" : " : " + f.returnSemantic) + " { " + (returns ? "return " : "") + f.name +
         "(" + args + "); }\n";
}

}  // namespace

std::string HlslText(const Syntax& syntax, const CompileExpression& compile,
                     const std::vector<RegisterBinding>* bindings, bool defaultRowMajor, std::string& entry) {
  std::vector<const RegisterBinding*> bindingOf(syntax.parameters.size(), nullptr);
  if (bindings)
    for (const RegisterBinding& b : *bindings) bindingOf[b.parameter] = &b;
  std::string text;
  for (const TextPiece& piece : syntax.hlsl) {
    if (piece.parameter >= 0) text += Declaration(syntax, piece.parameter, bindings, bindingOf[piece.parameter], defaultRowMajor);
    else text += piece.text;
  }
  entry = compile.function;
  if (!compile.arguments.empty()) {
    if (const Function* f = FindFunction(syntax, compile.function)) {
      text += Wrapper(*f, compile);
      entry = kEntryName;
    }
  }
  return text;
}

}  // namespace platform::d3dx9::fx
