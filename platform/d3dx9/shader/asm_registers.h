// Register names of shader assembly and how many of each a shader model
// has: one table, read by the assembler for every operand.
#pragma once

#include <d3d9.h>

#include <string>
#include <string_view>

#include "platform/d3d9/shader_tokens.h"

namespace platform::d3dx9::assembly {

struct RegisterName {
  DWORD type = 0;  // d3d9::tokens::RegisterType
  DWORD number = 0;
  bool indexable = false;  // a name that takes [a0.x + n] or [aL + n] ("c", "v" or "o" alone)
};

enum class RegisterLookup { Found, Unknown, NotInModel, OutOfRange };

// Reads `name` ("r3", "oPos", "oT1", "c", "aL"; any case) for `model`.
// `limit` is the register count of the model for OutOfRange messages.
RegisterLookup FindRegister(std::string_view name, d3d9::tokens::Models model, RegisterName* out, DWORD* limit);

// Whether a register of `type` may be written / read by instructions
// (declarations and constant definitions have their own rules).
bool IsWritable(DWORD type, d3d9::tokens::Models model);
bool IsReadable(DWORD type, d3d9::tokens::Models model);

}  // namespace platform::d3dx9::assembly
