// The semantics an entry point's inputs and outputs carry, against its
// profile. The device binds vertex inputs and links the shaders' varyings
// by semantic, so a semantic the model does not have is refused here, at
// the parameter or member that carries it, and not later by a driver.
#pragma once

#include "platform/d3dx9/effect/fx_syntax.h"
#include "platform/d3dx9/shader/diagnostics.h"
#include "platform/d3dx9/shader/profiles.h"

namespace platform::d3dx9::fx {

// Checks the vertex inputs and outputs of a vertex shader, the inputs of a
// pixel shader (its outputs are the colour and depth registers, which the
// compiler checks). Reports each bad semantic; false when there was one.
bool CheckSemantics(const Syntax& syntax, const Function& entry, const Profile& profile, Messages& messages);

}  // namespace platform::d3dx9::fx
