// The texts the settings dialog lists and the statistics line shows.
#include <gtest/gtest.h>

#include <string>

#include "settings/value_names.h"

namespace {

// Checks the functions that turn Direct3D 9 and settings values into text, by comparing what each
// one returns with a literal written out here. The format table drives a loop that asks for both
// the full name and the name without its prefix, while the smaller sets are spelled out value by
// value. Each group also passes at least one number that has no name and expects that group's own
// fallback text, whose wording differs from group to group. The tests share no state, so they can
// run in any order.
struct FormatCase {
  DWORD value;
  const char* name;
};

// Every format the table knows, with its published value.
constexpr FormatCase kKnownFormats[] = {
    {0, "D3DFMT_UNKNOWN"},        {20, "D3DFMT_R8G8B8"},          {21, "D3DFMT_A8R8G8B8"},
    {22, "D3DFMT_X8R8G8B8"},      {23, "D3DFMT_R5G6B5"},          {24, "D3DFMT_X1R5G5B5"},
    {25, "D3DFMT_A1R5G5B5"},      {26, "D3DFMT_A4R4G4B4"},        {27, "D3DFMT_R3G3B2"},
    {28, "D3DFMT_A8"},            {29, "D3DFMT_A8R3G3B2"},        {30, "D3DFMT_X4R4G4B4"},
    {31, "D3DFMT_A2B10G10R10"},   {32, "D3DFMT_A8B8G8R8"},        {33, "D3DFMT_X8B8G8R8"},
    {34, "D3DFMT_G16R16"},        {35, "D3DFMT_A2R10G10B10"},     {36, "D3DFMT_A16B16G16R16"},
    {40, "D3DFMT_A8P8"},          {41, "D3DFMT_P8"},              {50, "D3DFMT_L8"},
    {51, "D3DFMT_A8L8"},          {52, "D3DFMT_A4L4"},            {60, "D3DFMT_V8U8"},
    {61, "D3DFMT_L6V5U5"},        {62, "D3DFMT_X8L8V8U8"},        {63, "D3DFMT_Q8W8V8U8"},
    {64, "D3DFMT_V16U16"},        {67, "D3DFMT_A2W10V10U10"},     {70, "D3DFMT_D16_LOCKABLE"},
    {71, "D3DFMT_D32"},           {73, "D3DFMT_D15S1"},           {75, "D3DFMT_D24S8"},
    {77, "D3DFMT_D24X8"},         {79, "D3DFMT_D24X4S4"},         {80, "D3DFMT_D16"},
    {81, "D3DFMT_L16"},           {100, "D3DFMT_VERTEXDATA"},     {101, "D3DFMT_INDEX16"},
    {102, "D3DFMT_INDEX32"},      {110, "D3DFMT_Q16W16V16U16"},   {111, "D3DFMT_R16F"},
    {112, "D3DFMT_G16R16F"},      {113, "D3DFMT_A16B16G16R16F"},  {114, "D3DFMT_R32F"},
    {115, "D3DFMT_G32R32F"},      {116, "D3DFMT_A32B32G32R32F"},  {117, "D3DFMT_CxV8U8"},
    {0x3154454D, "D3DFMT_MULTI2_ARGB8"}, {0x31545844, "D3DFMT_DXT1"}, {0x32545844, "D3DFMT_DXT2"},
    {0x32595559, "D3DFMT_YUY2"},  {0x33545844, "D3DFMT_DXT3"},    {0x34545844, "D3DFMT_DXT4"},
    {0x35545844, "D3DFMT_DXT5"},  {0x59565955, "D3DFMT_UYVY"},
};

TEST(FormatName, NamesEveryKnownFormatWithAndWithoutPrefix) {
  // Pins the number of rows, so a row lost or added while editing the table stops the build
  // instead of quietly changing what the loop covers.
  static_assert(std::size(kKnownFormats) == 56);
  for (const FormatCase& known : kKnownFormats) {
    const auto format = static_cast<D3DFORMAT>(known.value);
    EXPECT_STREQ(FormatName(format, true), known.name) << known.value;
    // The prefix "D3DFMT_" is seven characters long, so substr(7) turns "D3DFMT_R8G8B8" into
    // "R8G8B8". Wrapping both sides in std::string compares the characters; two plain pointers
    // would compare addresses.
    EXPECT_EQ(std::string(FormatName(format, false)), std::string(known.name).substr(7))
        << known.value;
  }
}

TEST(FormatName, UnknownValuesStayWholeWhateverThePrefixFlag) {
  // 37 lies in a gap of the table; the others are formats the list leaves out.
  // The largest is the largest a D3DFORMAT holds (its enumerators end at
  // 0x7fffffff): a larger one would be undefined before the call.
  for (DWORD value : {37u, 1u, 82u, 83u, 0x47424752u /* R8G8_B8G8 */, 0x7FFFFFFEu}) {
    const auto format = static_cast<D3DFORMAT>(value);
    EXPECT_STREQ(FormatName(format, true), "Unknown format") << value;
    // The flag may only shorten real names. Skipping seven characters of the fallback as well
    // would cut off "Unknown" and leave " format".
    EXPECT_STREQ(FormatName(format, false), "Unknown format") << value;
  }
}

TEST(ValueNames, DeviceTypes) {
  EXPECT_STREQ(DeviceTypeName(D3DDEVTYPE_HAL), "D3DDEVTYPE_HAL");
  EXPECT_STREQ(DeviceTypeName(D3DDEVTYPE_REF), "D3DDEVTYPE_REF");
  EXPECT_STREQ(DeviceTypeName(D3DDEVTYPE_SW), "D3DDEVTYPE_SW");
  // HAL, REF and SW are 1, 2 and 3, so 0 and 4 probe both sides of the named run. Direct3D 9 does
  // define 4, as D3DDEVTYPE_NULLREF, but it is expected to get the fallback here.
  EXPECT_STREQ(DeviceTypeName(static_cast<D3DDEVTYPE>(0)), "Unknown devType");
  EXPECT_STREQ(DeviceTypeName(static_cast<D3DDEVTYPE>(4)), "Unknown devType");
}

TEST(ValueNames, MultisampleTypes) {
  EXPECT_STREQ(MultisampleTypeName(D3DMULTISAMPLE_NONE), "D3DMULTISAMPLE_NONE");
  EXPECT_STREQ(MultisampleTypeName(D3DMULTISAMPLE_NONMASKABLE), "D3DMULTISAMPLE_NONMASKABLE");
  // From 2 to 16 the enumerator's value is its sample count, so the expected text can be built
  // from the number: 4 gives "D3DMULTISAMPLE_4_SAMPLES". 0 and 1 are NONE and NONMASKABLE and need
  // their own checks above.
  for (int samples = 2; samples <= 16; ++samples) {
    const std::string expected = "D3DMULTISAMPLE_" + std::to_string(samples) + "_SAMPLES";
    EXPECT_EQ(MultisampleTypeName(static_cast<D3DMULTISAMPLE_TYPE>(samples)), expected);
  }
  // The first value past the sixteen-sample entry, which catches a bound that is off by one.
  EXPECT_STREQ(MultisampleTypeName(static_cast<D3DMULTISAMPLE_TYPE>(17)), "Unknown Multisample Type");
  // Far past the table, but inside the type's range (0 to 0x7fffffff).
  EXPECT_STREQ(MultisampleTypeName(static_cast<D3DMULTISAMPLE_TYPE>(0x7FFFFFFE)), "Unknown Multisample Type");
}

TEST(ValueNames, VertexProcessingTypes) {
  EXPECT_STREQ(VertexProcessingName(VertexProcessingType::SOFTWARE_VP), "SOFTWARE_VP");
  EXPECT_STREQ(VertexProcessingName(VertexProcessingType::MIXED_VP), "MIXED_VP");
  EXPECT_STREQ(VertexProcessingName(VertexProcessingType::HARDWARE_VP), "HARDWARE_VP");
  EXPECT_STREQ(VertexProcessingName(VertexProcessingType::PURE_HARDWARE_VP), "PURE_HARDWARE_VP");
  EXPECT_STREQ(VertexProcessingName(static_cast<VertexProcessingType>(4)),
               "Unknown VertexProcessingType");
}

TEST(ValueNames, PresentIntervalsAreBitsNotIndices) {
  EXPECT_STREQ(PresentIntervalName(D3DPRESENT_INTERVAL_DEFAULT), "D3DPRESENT_INTERVAL_DEFAULT");
  EXPECT_STREQ(PresentIntervalName(D3DPRESENT_INTERVAL_ONE), "D3DPRESENT_INTERVAL_ONE");
  EXPECT_STREQ(PresentIntervalName(D3DPRESENT_INTERVAL_TWO), "D3DPRESENT_INTERVAL_TWO");
  // Three and four intervals are the bits 4 and 8. A lookup that used the value as a position
  // would go wrong from here on.
  EXPECT_STREQ(PresentIntervalName(4), "D3DPRESENT_INTERVAL_THREE");
  EXPECT_STREQ(PresentIntervalName(8), "D3DPRESENT_INTERVAL_FOUR");
  EXPECT_STREQ(PresentIntervalName(0x80000000u), "D3DPRESENT_INTERVAL_IMMEDIATE");
  // 3 is ONE and TWO set together. A combination has no name, and it must not be taken for THREE,
  // whose value is 4.
  EXPECT_STREQ(PresentIntervalName(3), "Unknown PresentInterval");
}

}  // namespace
