// Where the platform's disk caches live, and the one way files go in and
// out of them.
//
// A cache folder comes from a setting of its own ($<SETTING>, "none" turns
// that cache off), else $XDG_CACHE_HOME/shading-demo/<leaf>, else
// ~/.cache/shading-demo/<leaf>. Relative XDG_CACHE_HOME or HOME values are
// ignored, as the base-directory rules say (they would put the cache under
// whatever the working directory happens to be); with neither there is no
// cache. Folders a cache creates are private to the user (0700).
//
// Files are read only when they are plain files, never through a link and
// never waiting on a pipe or device someone left under the name; they are
// written in full under a fresh temporary name and renamed into place, so a
// reader sees the old file or the whole new one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::cache_files {

// The folder for a cache, or empty when the cache is off or has no home.
std::string FolderFromEnvironment(const char* setting, std::string_view leaf);

// Creates the folder and any missing parents at 0700; folders already there
// keep their modes. True when the folder is there afterwards.
bool MakePrivateFolders(const std::string& folder);

// The whole of a plain file of at most maxBytes; false for anything else
// (missing, a link, a pipe, a folder, too large, a read error).
bool ReadPlainFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

// Writes bytes to a temporary made by mkostemp beside path (created
// exclusively, so it follows no link), then renames it over path. Of two
// processes writing the same file the last rename wins with a complete
// file. False, with nothing left behind, when any step fails.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace platform::cache_files
