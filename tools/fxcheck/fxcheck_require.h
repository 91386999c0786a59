// The names a program will ask an effect for (--technique, --parameter).
// A program that asks for a name the effect lacks gets a null handle and
// usually draws nothing at all, silently: fxcheck says so instead.
#pragma once

#include <string>
#include <vector>

#include "platform/d3dx9/effect/fx_compile.h"

namespace fxcheck {

struct RequiredNames {
  std::vector<std::string> techniques;
  std::vector<std::string> parameters;  // top-level parameters, as GetParameterByName(NULL, name) finds them
};

// One line per name the effect lacks ("file: error: no technique 'T'", in
// the compiler's manner but without a place, as nothing in the file is at
// fault but what is not there); empty when
// it has them all. Names are matched exactly, as D3DX matches them.
std::string MissingNames(const platform::d3dx9::fx::CompiledEffect& effect, const RequiredNames& required,
                         const std::string& file);

}  // namespace fxcheck
