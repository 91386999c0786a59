// The resource script's statements, read from the token stream into a
// ResourceModule: ICON, MENU, ACCELERATORS, DIALOG / DIALOGEX, LANGUAGE.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/kernel/rescomp/token_stream.h"

namespace platform::win32::rescomp {

// Loads the image an ICON statement names, relative to the script.
using IconLoader = std::function<void(const std::string& file, const SourcePosition& at, res::IconResource& icon)>;

void ParseScript(TokenStream& tokens, const IconLoader& loadIcon, res::ResourceModule& module);

}  // namespace platform::win32::rescomp
