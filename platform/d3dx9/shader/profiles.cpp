#include "platform/d3dx9/shader/profiles.h"

#include <iterator>

namespace platform::d3dx9 {

namespace {

// Packs a version token: the shader kind in the high word, then major and minor bytes, so Vs(2, 1)
// gives 0xFFFE0201.
constexpr DWORD Vs(DWORD major, DWORD minor) { return 0xFFFE0000u | (major << 8) | minor; }
constexpr DWORD Ps(DWORD major, DWORD minor) { return 0xFFFF0000u | (major << 8) | minor; }

// The limits of each shader model as Direct3D 9 documents them. vs_2_a and
// ps_2_a are the 2_x models with every cap at its largest; ps_2_b keeps
// ps_2_0's limit of texture reads; ps_1_4 counts both of its phases.
//                          name      vertex version  c    s   tex  arith slots temps
constexpr Profile kProfiles[] = {
    {"vs_1_1", true, Vs(1, 1), 96, 0, 0, 0, 128, 12},
    {"vs_2_0", true, Vs(2, 0), 256, 0, 0, 0, 256, 12},
    {"vs_2_a", true, Vs(2, 1), 256, 0, 0, 0, 256, 13},
    {"vs_2_sw", true, Vs(2, 0xFF), 256, 0, 0, 0, 0, 0},
    {"vs_3_0", true, Vs(3, 0), 256, 4, 0, 0, 512, 32},
    {"vs_3_sw", true, Vs(3, 0xFF), 256, 4, 0, 0, 0, 0},
    {"ps_1_1", false, Ps(1, 1), 8, 4, 4, 8, 0, 2},
    {"ps_1_2", false, Ps(1, 2), 8, 4, 4, 8, 0, 2},
    {"ps_1_3", false, Ps(1, 3), 8, 4, 4, 8, 0, 2},
    {"ps_1_4", false, Ps(1, 4), 8, 6, 12, 16, 0, 6},
    {"ps_2_0", false, Ps(2, 0), 32, 16, 32, 64, 96, 12},
    {"ps_2_a", false, Ps(2, 1), 32, 16, 0, 0, 512, 22},
    {"ps_2_b", false, Ps(2, 2), 32, 16, 32, 0, 512, 32},
    {"ps_2_sw", false, Ps(2, 0xFF), 224, 16, 0, 0, 0, 0},
    {"ps_3_0", false, Ps(3, 0), 224, 16, 0, 0, 512, 32},
    {"ps_3_sw", false, Ps(3, 0xFF), 224, 16, 0, 0, 0, 0},
};

}  // namespace

// Matches the exact, case-sensitive name. The result points into the static table, so the caller
// must not free it.
const Profile* FindProfile(std::string_view name) {
  for (const Profile& p : kProfiles)
    if (p.name == name) return &p;
  return nullptr;
}

const Profile* FindProfileByVersion(DWORD version) {
  for (const Profile& p : kProfiles)
    if (p.version == version) return &p;
  return nullptr;
}

bool IsLaterProfile(std::string_view name) {
  // The length test comes first because characters 2 and 3 are read below; vs_4_0 has exactly six.
  if (name.size() < 6 || name[2] != '_') return false;
  const std::string_view stage = name.substr(0, 2);
  const bool known = stage == "vs" || stage == "ps" || stage == "gs" || stage == "hs" || stage == "ds" ||
                     stage == "cs" || stage == "fx";
  return known && name[3] >= '4' && name[3] <= '9';
}

}  // namespace platform::d3dx9
