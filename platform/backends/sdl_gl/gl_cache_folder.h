// The GL driver's disk cache folder: what the driver learns from GL that is
// slow to learn again and the same at every start with the same renderer
// and driver version (linked program binaries, probed abilities).
//
// $PLATFORM_GL_CACHE ("none" turns it off), else
// $XDG_CACHE_HOME/shading-demo/gl, else ~/.cache/shading-demo/gl (see
// platform/cache_files/cache_folder.h for the rules every cache follows).
#pragma once

#include <string>

#include "platform/cache_files/cache_folder.h"

namespace platform::host::sdl {

inline std::string GlCacheFolder() { return cache_files::FolderFromEnvironment("PLATFORM_GL_CACHE", "gl"); }

}  // namespace platform::host::sdl
