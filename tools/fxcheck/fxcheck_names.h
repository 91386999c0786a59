// State values as an effect file would name them: `MinFilter = LINEAR`,
// `CullMode = NONE`, `ZWriteEnable = FALSE`, `FogColor = 0xFF808080`.
#pragma once

#include <string>
#include <string_view>

namespace fxcheck {

// The text of `value` assigned to the state called `state` (as effect files
// spell it; case and underscores do not matter): the enumerator's name, a
// flag set as `RED | GREEN`, TRUE/FALSE, a colour or mask in hex; the number
// itself where the value has no name.
std::string StateValueName(std::string_view state, double value);

}  // namespace fxcheck
