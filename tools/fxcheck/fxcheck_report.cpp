/*
 * Turns a compiled effect into one indented text listing: the parameters first, then each
 * technique with its passes and their states. Small helpers either return a piece of text or
 * append lines to the stream that Report owns, and Report walks the syntax tree in stored order
 * and calls them. Compiled shaders are not reached from the states themselves: a running counter
 * pairs the n-th compile state met on the walk with the n-th entry of `effect.statePrograms`. The
 * walk must therefore visit techniques, passes and states in the order that list follows.
 */
#include "fxcheck_report.h"

#include "fxcheck_names.h"

#include <glslang/SPIRV/disassemble.h>

#include <cstdio>
#include <sstream>

namespace fxcheck {

namespace fx = platform::d3dx9::fx;

namespace {

// `%g` keeps six significant digits and drops trailing zeros: 1.0 prints as 1, 0.25 as 0.25,
// 16777216 as 1.67772e+07.
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// One number stands bare, as 0.5; several go in braces, as {1, 0, 0}; an empty list gives {}.
std::string LiteralText(const fx::Literal& literal) {
  if (literal.isString) return "\"" + literal.string + "\"";
  std::string s;
  for (size_t i = 0; i < literal.numbers.size(); ++i) s += (i ? ", " : "") + Number(literal.numbers[i]);
  return literal.numbers.size() == 1 ? s : "{" + s + "}";
}

const char* ClassName(D3DXPARAMETER_CLASS c, fx::Packing packing) {
  switch (c) {
    case D3DXPC_SCALAR: return "scalar";
    case D3DXPC_VECTOR: return "vector";
    // The packing decides the wording, not the class: both matrix classes read as row_major or
    // column_major by `packing` alone.
    case D3DXPC_MATRIX_ROWS:
    case D3DXPC_MATRIX_COLUMNS: return packing == fx::Packing::RowMajor ? "matrix, row_major" : "matrix, column_major";
    case D3DXPC_OBJECT: return "object";
    case D3DXPC_STRUCT: return "struct";
    default: return "?";
  }
}

std::string TypeText(const fx::Type& type, UINT elements) {
  std::string s = type.text;
  if (type.packing == fx::Packing::RowMajor) s = "row_major " + s;
  if (elements) s += "[" + std::to_string(elements) + "]";
  return s;
}

void Annotations(std::ostringstream& out, const std::vector<fx::Annotation>& annotations, const char* indent) {
  for (const fx::Annotation& a : annotations)
    out << indent << "<" << TypeText(a.type, a.elements) << " " << a.name << " = " << LiteralText(a.value) << ">\n";
}

// `state` names the state the value is for; a single number then reads as
// that state's value name.
std::string StateValueText(const fx::StateValue& v, std::string_view state = {}) {
  switch (v.kind) {
    case fx::StateValue::Kind::Null: return "NULL";
    case fx::StateValue::Kind::Reference: {
      // An element of a shader array: which one, as written.
      if (!v.indexed) return "<" + v.reference + ">";
      // A parameter used as the index wins over the number, so the text reads `<Shaders[Quality]>`
      // rather than `<Shaders[0]>`.
      const std::string index = v.indexParameter.empty() ? std::to_string(v.index) : v.indexParameter;
      return "<" + v.reference + "[" + index + "]>";
    }
    case fx::StateValue::Kind::Compile: {
      if (!v.compile.assembly.empty()) {
        // An asm block: its version statement says what it makes (the text
        // starts with the parser's #line marker).
        const std::string& text = v.compile.assembly;
        // Skips the marker line, then blanks. Without a newline, npos + 1 wraps to 0 and the
        // search starts at the beginning. A marker line followed by "vs_1_1\nmov ..." gives `asm {
        // vs_1_1 ... }`.
        const size_t start = text.find_first_not_of(" \t\r\n", text.find('\n') + 1);
        // If the version is the last word, `end` is npos; the oversized length is then cut by
        // substr to what remains.
        const size_t end = start == std::string::npos ? start : text.find_first_of(" \t\r\n", start);
        return "asm { " + (start == std::string::npos ? std::string() : text.substr(start, end - start)) + " ... }";
      }
      std::string args;
      for (size_t i = 0; i < v.compile.arguments.size(); ++i) args += (i ? ", " : "") + v.compile.arguments[i];
      return "compile " + v.compile.profile + " " + v.compile.function + "(" + args + ")";
    }
    case fx::StateValue::Kind::Literal:
      // Shader parameters come here with an empty `state`, but Report passes those on only for the
      // Compile kind, so a name is at hand whenever a number is looked up.
      if (!v.literal.isString && v.literal.numbers.size() == 1) return StateValueName(state, v.literal.numbers[0]);
      return LiteralText(v.literal);
  }
  return "";
}

std::string StateName(const fx::StateAssignment& s, bool indexed = true) {
  std::string name(s.state->name);
  // The index shows only for states that have more than one slot. Sampler states pass `indexed` as
  // false, since they already sit under their own sampler.
  if (indexed && s.state->maxIndex > 0) name += "[" + std::to_string(s.index) + "]";
  return name;
}

void Registers(std::ostringstream& out, const fx::CompiledEffect& effect, const fx::CompiledShader& shader) {
  if (shader.bindings.empty()) {
    out << "        (no parameters)\n";
    return;
  }
  for (const fx::RegisterBinding& b : shader.bindings) {
    const char prefix = b.set == D3DXRS_SAMPLER ? 's' : 'c';
    out << "        " << effect.syntax.parameters[b.parameter].name << "  " << prefix << b.index;
    // The range is inclusive: index 4 with count 3 prints c4-c6, while count 1 prints just c4.
    if (b.count > 1) out << "-" << prefix << (b.index + b.count - 1);
    out << "\n";
  }
}

}  // namespace

std::string Report(const fx::CompiledEffect& effect, const ReportOptions& options) {
  std::ostringstream out;
  const fx::Syntax& syntax = effect.syntax;
  out << "parameters: " << syntax.parameters.size() << "\n";
  for (const fx::Parameter& p : syntax.parameters) {
    out << "  " << TypeText(p.type, p.elements) << " " << p.name;
    if (!p.semantic.empty()) out << " : " << p.semantic;
    out << "  (" << ClassName(p.type.cls, p.type.packing) << (p.shared ? ", shared" : "") << ")\n";
    if (p.hasInitializer) out << "    = " << LiteralText(p.initializer) << "\n";
    for (const fx::StateAssignment& s : p.samplerStates) out << "    " << StateName(s, false) << " = " << StateValueText(s.value, s.state->name) << "\n";
    if (p.shader.kind == fx::StateValue::Kind::Compile) out << "    = " << StateValueText(p.shader) << "\n";
    Annotations(out, p.annotations, "    ");
  }
  out << "techniques: " << syntax.techniques.size() << "\n";
  // Counts across the whole effect and is not reset per technique or pass, because `statePrograms`
  // is one flat list.
  size_t compileIndex = 0;
  for (const fx::Technique& t : syntax.techniques) {
    out << "  technique " << (t.name.empty() ? "(unnamed)" : t.name) << "\n";
    Annotations(out, t.annotations, "    ");
    for (size_t p = 0; p < t.passes.size(); ++p) {
      const fx::Pass& pass = t.passes[p];
      out << "    pass " << (pass.name.empty() ? std::to_string(p) : pass.name) << "\n";
      Annotations(out, pass.annotations, "      ");
      for (const fx::StateAssignment& s : pass.states) {
        out << "      " << StateName(s) << " = " << StateValueText(s.value, s.state->name) << "\n";
        // Other kinds must leave before the counter moves; stepping it for them would pair later
        // states with the wrong shader.
        if (s.value.kind != fx::StateValue::Kind::Compile) continue;
        const fx::CompiledShader& shader = effect.shaders[effect.statePrograms[compileIndex++]];
        Registers(out, effect, shader);
        if (options.spirv) {
          std::ostringstream disassembly;
          // The first three words of the container are left out and the rest goes to the
          // disassembler as the SPIR-V module, so a container must hold at least three words.
          const std::vector<unsigned int> words(shader.container.begin() + 3, shader.container.end());
          spv::Disassemble(disassembly, words);
          out << disassembly.str();
        }
      }
    }
  }
  return out.str();
}

}  // namespace fxcheck
