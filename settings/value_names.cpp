/*
 * Turns numeric Direct3D and catalogue values into display texts, by one of two routes. Device
 * types, present intervals and formats go through a linear search of value and name pairs, because
 * their values do not run evenly from 0. Multisample types and vertex processing kinds index an
 * array directly after a bounds test, so the order of those arrays is part of the logic. The
 * functions keep no state and hand out pointers to string literals, so callers must not free or
 * modify a result.
 */
#include "settings/value_names.h"

#include <cstring>
#include <iterator>
#include <span>

namespace {

struct ValueName {
  DWORD value;
  const char* name;
};

// Returns the first matching entry's name. `unknown` comes back untouched, so a caller may pass
// nullptr to tell a miss from a hit, as FormatName does.
const char* Lookup(std::span<const ValueName> table, DWORD value, const char* unknown) {
  for (const ValueName& entry : table)
    if (entry.value == value) return entry.name;
  return unknown;
}

constexpr ValueName kDeviceTypes[] = {
    {D3DDEVTYPE_HAL, "D3DDEVTYPE_HAL"},
    {D3DDEVTYPE_REF, "D3DDEVTYPE_REF"},
    {D3DDEVTYPE_SW, "D3DDEVTYPE_SW"},
};

// Indexed by the multisample type, 0 to 16.
constexpr const char* kMultisampleTypes[] = {
    "D3DMULTISAMPLE_NONE",       "D3DMULTISAMPLE_NONMASKABLE", "D3DMULTISAMPLE_2_SAMPLES",
    "D3DMULTISAMPLE_3_SAMPLES",  "D3DMULTISAMPLE_4_SAMPLES",   "D3DMULTISAMPLE_5_SAMPLES",
    "D3DMULTISAMPLE_6_SAMPLES",  "D3DMULTISAMPLE_7_SAMPLES",   "D3DMULTISAMPLE_8_SAMPLES",
    "D3DMULTISAMPLE_9_SAMPLES",  "D3DMULTISAMPLE_10_SAMPLES",  "D3DMULTISAMPLE_11_SAMPLES",
    "D3DMULTISAMPLE_12_SAMPLES", "D3DMULTISAMPLE_13_SAMPLES",  "D3DMULTISAMPLE_14_SAMPLES",
    "D3DMULTISAMPLE_15_SAMPLES", "D3DMULTISAMPLE_16_SAMPLES",
};

// Indexed by the VertexProcessingType value.
constexpr const char* kVertexProcessingTypes[] = {
    "SOFTWARE_VP",
    "MIXED_VP",
    "HARDWARE_VP",
    "PURE_HARDWARE_VP",
};

constexpr ValueName kPresentIntervals[] = {
    {D3DPRESENT_INTERVAL_DEFAULT, "D3DPRESENT_INTERVAL_DEFAULT"},
    {D3DPRESENT_INTERVAL_ONE, "D3DPRESENT_INTERVAL_ONE"},
    {D3DPRESENT_INTERVAL_TWO, "D3DPRESENT_INTERVAL_TWO"},
    {D3DPRESENT_INTERVAL_THREE, "D3DPRESENT_INTERVAL_THREE"},
    {D3DPRESENT_INTERVAL_FOUR, "D3DPRESENT_INTERVAL_FOUR"},
    {D3DPRESENT_INTERVAL_IMMEDIATE, "D3DPRESENT_INTERVAL_IMMEDIATE"},
};

// The # operator turns the argument into text exactly as written, so a row's value and its name
// cannot drift apart.
#define FORMAT_NAME(format) {static_cast<DWORD>(format), #format}
constexpr ValueName kFormats[] = {
    FORMAT_NAME(D3DFMT_UNKNOWN),       FORMAT_NAME(D3DFMT_R8G8B8),
    FORMAT_NAME(D3DFMT_A8R8G8B8),      FORMAT_NAME(D3DFMT_X8R8G8B8),
    FORMAT_NAME(D3DFMT_R5G6B5),        FORMAT_NAME(D3DFMT_X1R5G5B5),
    FORMAT_NAME(D3DFMT_A1R5G5B5),      FORMAT_NAME(D3DFMT_A4R4G4B4),
    FORMAT_NAME(D3DFMT_R3G3B2),        FORMAT_NAME(D3DFMT_A8),
    FORMAT_NAME(D3DFMT_A8R3G3B2),      FORMAT_NAME(D3DFMT_X4R4G4B4),
    FORMAT_NAME(D3DFMT_A2B10G10R10),   FORMAT_NAME(D3DFMT_A8B8G8R8),
    FORMAT_NAME(D3DFMT_X8B8G8R8),      FORMAT_NAME(D3DFMT_G16R16),
    FORMAT_NAME(D3DFMT_A2R10G10B10),   FORMAT_NAME(D3DFMT_A16B16G16R16),
    FORMAT_NAME(D3DFMT_A8P8),          FORMAT_NAME(D3DFMT_P8),
    FORMAT_NAME(D3DFMT_L8),            FORMAT_NAME(D3DFMT_A8L8),
    FORMAT_NAME(D3DFMT_A4L4),          FORMAT_NAME(D3DFMT_V8U8),
    FORMAT_NAME(D3DFMT_L6V5U5),        FORMAT_NAME(D3DFMT_X8L8V8U8),
    FORMAT_NAME(D3DFMT_Q8W8V8U8),      FORMAT_NAME(D3DFMT_V16U16),
    FORMAT_NAME(D3DFMT_A2W10V10U10),   FORMAT_NAME(D3DFMT_D16_LOCKABLE),
    FORMAT_NAME(D3DFMT_D32),           FORMAT_NAME(D3DFMT_D15S1),
    FORMAT_NAME(D3DFMT_D24S8),         FORMAT_NAME(D3DFMT_D24X8),
    FORMAT_NAME(D3DFMT_D24X4S4),       FORMAT_NAME(D3DFMT_D16),
    FORMAT_NAME(D3DFMT_L16),           FORMAT_NAME(D3DFMT_VERTEXDATA),
    FORMAT_NAME(D3DFMT_INDEX16),       FORMAT_NAME(D3DFMT_INDEX32),
    FORMAT_NAME(D3DFMT_Q16W16V16U16),  FORMAT_NAME(D3DFMT_R16F),
    FORMAT_NAME(D3DFMT_G16R16F),       FORMAT_NAME(D3DFMT_A16B16G16R16F),
    FORMAT_NAME(D3DFMT_R32F),          FORMAT_NAME(D3DFMT_G32R32F),
    FORMAT_NAME(D3DFMT_A32B32G32R32F), FORMAT_NAME(D3DFMT_CxV8U8),
    FORMAT_NAME(D3DFMT_MULTI2_ARGB8),  FORMAT_NAME(D3DFMT_DXT1),
    FORMAT_NAME(D3DFMT_DXT2),          FORMAT_NAME(D3DFMT_YUY2),
    FORMAT_NAME(D3DFMT_DXT3),          FORMAT_NAME(D3DFMT_DXT4),
    FORMAT_NAME(D3DFMT_DXT5),          FORMAT_NAME(D3DFMT_UYVY),
};
#undef FORMAT_NAME
// Pins the row count: adding or dropping a format fails to compile until this number is changed
// too.
static_assert(std::size(kFormats) == 56);

constexpr const char kFormatPrefix[] = "D3DFMT_";

}  // namespace

const char* DeviceTypeName(D3DDEVTYPE deviceType) {
  return Lookup(kDeviceTypes, static_cast<DWORD>(deviceType), "Unknown devType");
}

const char* MultisampleTypeName(D3DMULTISAMPLE_TYPE multisampleType) {
  // The cast to an unsigned type lets one comparison cover both ends: 17 is past the table's 17
  // entries, and a negative value becomes a huge index.
  const auto index = static_cast<DWORD>(multisampleType);
  return index < std::size(kMultisampleTypes) ? kMultisampleTypes[index]
                                              : "Unknown Multisample Type";
}

const char* VertexProcessingName(VertexProcessingType vertexProcessing) {
  // A new VertexProcessingType value needs its row at the matching position; past the end it shows
  // the unknown text.
  const auto index = static_cast<DWORD>(vertexProcessing);
  return index < std::size(kVertexProcessingTypes) ? kVertexProcessingTypes[index]
                                                   : "Unknown VertexProcessingType";
}

const char* PresentIntervalName(UINT presentInterval) {
  return Lookup(kPresentIntervals, presentInterval, "Unknown PresentInterval");
}

const char* FormatName(D3DFORMAT format, bool withPrefix) {
  // Asks for nullptr on a miss so that the unknown text is returned before any prefix is skipped.
  const char* name = Lookup(kFormats, static_cast<DWORD>(format), nullptr);
  if (name == nullptr) return "Unknown format";
  // sizeof counts the terminating zero, hence the minus one: 8 - 1 = 7 characters are skipped and
  // "D3DFMT_D16" becomes "D16". The result points into the same literal. Skipping from the front
  // is right because each name in the table starts with the prefix.
  if (!withPrefix && std::strstr(name, kFormatPrefix) != nullptr)
    return name + (sizeof(kFormatPrefix) - 1);
  return name;
}
