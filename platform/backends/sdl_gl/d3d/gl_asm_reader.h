// Shader tokens (platform/d3d9/shader_tokens.h) read into instructions and
// checked, so that the GLSL writer meets only streams it can translate:
// every opcode is one of the model's rows of the instruction table, every
// operand a parameter token, lengths agree (2.0 and later), flow control
// blocks pair up and the stream ends with the end token.
#pragma once

#include <d3d9.h>

#include <string>
#include <vector>

#include "platform/d3d9/shader_tokens.h"

namespace platform::d3d9::gl {

struct AsmSource {
  DWORD token = 0;
  DWORD address = 0;  // the address register's source token when relative (0: a0.x in 1.x)
};

struct AsmInstruction {
  DWORD token = 0;  // the instruction token
  const tokens::Instruction* row = nullptr;
  bool hasDestination = false;
  DWORD destination = 0;
  DWORD destinationAddress = 0;  // the address register's source token of a relative destination (vs_3_0 o[aL])
  bool predicated = false;
  DWORD predicate = 0;
  std::vector<AsmSource> sources;
  DWORD declaration = 0;  // dcl: the usage / texture type token
  DWORD literals[4] = {};  // def, defi, defb
  DWORD Opcode() const { return token & tokens::kOpcodeMask; }
  DWORD Control() const { return (token & tokens::kControlMask) >> tokens::kControlShift; }
};

struct AsmProgram {
  const tokens::ModelInfo* model = nullptr;
  std::vector<AsmInstruction> instructions;
};

// Reads the token stream (from its version token on); false with the
// reason in `error`.
bool ReadShaderTokens(const DWORD* words, size_t count, bool vertex, AsmProgram* out, std::string* error);

}  // namespace platform::d3d9::gl
