#include "platform/backends/fonts/face_finder.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <tuple>

namespace platform::fonts {

namespace {

// Windows UI faces that fontconfig's own aliases do not cover. Everything
// else ("Arial", "Times New Roman", "Courier New") fontconfig already maps to
// the metric-compatible Liberation faces.
struct Substitute {
  const char* windowsName;
  const char* family;
};
constexpr Substitute kSubstitutes[] = {
    {"", "Liberation Sans"},
    {"ms shell dlg", "Liberation Sans"},
    {"ms shell dlg 2", "Liberation Sans"},
    {"ms sans serif", "Liberation Sans"},
    {"microsoft sans serif", "Liberation Sans"},
    {"tahoma", "Liberation Sans"},
    {"segoe ui", "Liberation Sans"},
    {"system", "Liberation Sans"},
    {"fixedsys", "Liberation Mono"},
    {"terminal", "Liberation Mono"},
};

std::string Lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

std::string SubstituteFamily(const std::string& family) {
  const std::string key = Lowercase(family);
  for (const Substitute& entry : kSubstitutes) {
    if (key == entry.windowsName) return entry.family;
  }
  return family;
}

// fontconfig keeps its configuration for the process; handing it back at
// exit keeps leak checkers quiet about memory that was never lost.
bool StartFontconfig() {
  static const bool started = [] {
    if (!FcInit()) return false;
    std::atexit(FcFini);
    return true;
  }();
  return started;
}

FaceLocation Match(const std::string& family, int weight, bool italic) {
  FaceLocation location;
  if (!StartFontconfig()) return location;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return location;
  FcChar8* file = nullptr;
  int index = 0, fcWeight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
    location.file = reinterpret_cast<const char*>(file);
  }
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  FcPatternGetInteger(match, FC_WEIGHT, 0, &fcWeight);
  FcPatternGetInteger(match, FC_SLANT, 0, &slant);
  location.index = index;
  location.weight = FcWeightToOpenType(fcWeight);
  location.italic = slant != FC_SLANT_ROMAN;
  FcPatternDestroy(match);
  return location;
}

}  // namespace

FaceLocation FindFace(const std::string& family, int weight, bool italic) {
  // fontconfig matching costs a fraction of a millisecond; fonts are created
  // per dialog and per device, so the answers are kept.
  static std::map<std::tuple<std::string, int, bool>, FaceLocation> cache;
  auto key = std::make_tuple(Lowercase(family), weight, italic);
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  FaceLocation location = Match(SubstituteFamily(family), weight, italic);
  cache.emplace(std::move(key), location);
  return location;
}

}  // namespace platform::fonts
