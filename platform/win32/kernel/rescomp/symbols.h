// The names a resource script may use without defining them: window, dialog
// and control styles, virtual keys, dialog ids, accelerator and language
// constants, with the platform's published values (the same as winuser.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::win32::rescomp {

std::optional<std::int64_t> BuiltinSymbol(std::string_view name);

// Header names whose definitions the table above already holds; an
// `#include` of one of them is skipped.
bool IsPlatformHeader(std::string_view name);

}  // namespace platform::win32::rescomp
