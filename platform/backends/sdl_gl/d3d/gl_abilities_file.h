// The driver's probed abilities kept on disk, so that a start with the same
// GL asks only for its name: one file in the GL cache folder
// (gl_cache_folder.h), holding the HAL's answers and the reference
// rasterizer's (or that there is none). It describes one GL, named by its
// vendor, renderer and version strings; a start on another GL probes again
// and writes the file over. A file that is damaged, cut short, of another
// layout or of another GL is never used: it is probed again and replaced.
//
// Not kept: the swap intervals, which belong to the host and its window
// system rather than to the GL, and are asked at every start.
#pragma once

#include <string>

#include "platform/backends/sdl_gl/d3d/gl_abilities.h"

namespace platform::d3d9::gl {

// Who the GL is: what decides its answers.
struct GlIdentity {
  std::string vendor;    // GL_VENDOR
  std::string renderer;  // GL_RENDERER
  std::string version;   // GL_VERSION (carries the driver's own version)
  bool operator==(const GlIdentity&) const = default;
};

// The GL current now.
GlIdentity CurrentGlIdentity();

struct DriverAbilities {
  GlAbilities hal;
  bool refOffered = false;  // a software device can be had for REF
  GlAbilities ref;          // its answers, when offered
};

// Bumped whenever what a probe asks, or the file's layout, changes: files
// of earlier probes then describe nothing.
constexpr unsigned kAbilitiesFileVersion = 1;

// The file in `folder` (empty: no cache) when it is whole, of this layout
// and of `identity`. The swap intervals of the result stay false.
bool ReadAbilitiesFile(const std::string& folder, const GlIdentity& identity, DriverAbilities& out);
// Replaces the file; best effort (a file that cannot be written costs the
// next start a probe, nothing else).
bool WriteAbilitiesFile(const std::string& folder, const GlIdentity& identity, const DriverAbilities& abilities);
// Where the file lives in `folder`.
std::string AbilitiesFilePath(const std::string& folder);

}  // namespace platform::d3d9::gl
