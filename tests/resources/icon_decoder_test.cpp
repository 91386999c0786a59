// Decoding icon images into 0xAARRGGBB pixels.
#include "platform/win32/kernel/rescomp/icon_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using platform::win32::rescomp::DecodedIcon;
using platform::win32::rescomp::DecodeIcon;

// A fixture that cannot be opened gives an empty string, so the mistake shows up as a failed
// decode in the test. Binary mode keeps the image bytes unchanged.
std::string ReadFixture(const char* name) {
  std::ifstream stream(std::string(RESCOMP_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << stream.rdbuf();
  return bytes.str();
}

// Appends the lowest count bytes of value, least significant first: 258 with count 2 gives the
// bytes 2 and 1.
void PutLittle(std::string& out, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An .ico directory around the given entries (side length, image bytes).
std::string IcoFile(const std::vector<std::pair<int, std::string>>& entries) {
  // The file starts with a 6-byte header: a zero, the type 1 for icons, and the number of entries.
  // One 16-byte record per entry follows, and then the images in the same order.
  std::string out;
  PutLittle(out, 0, 2);
  PutLittle(out, 1, 2);
  PutLittle(out, static_cast<std::uint32_t>(entries.size()), 2);
  // The first image starts after the header and all records: with three entries, at 6 + 48 = 54.
  // Each image then moves the offset on by its own size.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
  for (const auto& [side, image] : entries) {
    // Width and height are single bytes, so a side has to stay below 256 to be stored as it is.
    out += static_cast<char>(side);
    out += static_cast<char>(side);
    PutLittle(out, 0, 2);
    PutLittle(out, 1, 2);
    PutLittle(out, 32, 2);
    PutLittle(out, static_cast<std::uint32_t>(image.size()), 4);
    PutLittle(out, offset, 4);
    offset += static_cast<std::uint32_t>(image.size());
  }
  for (const auto& entry : entries) out += entry.second;
  return out;
}

// A 32-bit icon bitmap whose top row is `top` and every other row `rest`.
std::string BitmapEntry(int side, std::uint32_t top, std::uint32_t rest, int bitCount = 32) {
  // The header is 40 bytes: 16 written field by field, then six zero fields of 4 bytes, the first
  // of which marks the pixels as uncompressed. bitCount changes only the header; the pixels are
  // written with 4 bytes each whatever it says.
  std::string out;
  PutLittle(out, 40, 4);
  PutLittle(out, static_cast<std::uint32_t>(side), 4);
  // An icon's bitmap header counts the colour rows and the mask rows together, so a side of 32 is
  // stored as 64.
  PutLittle(out, static_cast<std::uint32_t>(side * 2), 4);
  PutLittle(out, 1, 2);
  PutLittle(out, static_cast<std::uint32_t>(bitCount), 2);
  for (int i = 0; i < 6; ++i) PutLittle(out, 0, 4);
  for (int row = side - 1; row >= 0; --row) {  // bottom-up
    for (int column = 0; column < side; ++column) PutLittle(out, row == 0 ? top : rest, 4);
  }
  // One bit per pixel, with each row padded to 4 bytes. A side of 48 takes 8 bytes per row and 384
  // in all.
  out.append(static_cast<std::size_t>(((side + 31) / 32) * 4 * side), '\0');  // AND mask
  return out;
}

// Row by row from the top left: opaque red, half-transparent green, fully transparent blue and
// opaque white. The blue pixel shows that colour is kept even where alpha is 0.
const std::vector<std::uint32_t> kTwoByTwo = {0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0xFFFFFFFFu};

TEST(IconDecoder, ReadsPngFilesAndPngEntriesWithTheirAlpha) {
  const std::string png = ReadFixture("two_by_two.png");
  for (const std::string& bytes : {png, IcoFile({{2, png}})}) {
    DecodedIcon icon;
    std::string reason;
    ASSERT_TRUE(DecodeIcon(bytes, icon, reason)) << reason;
    EXPECT_EQ(icon.width, 2);
    EXPECT_EQ(icon.height, 2);
    EXPECT_EQ(icon.pixels, kTwoByTwo);
  }
}

TEST(IconDecoder, PrefersThe32PixelBitmapEntryAndTurnsItsRowsTopDown) {
  // Each size has its own colours, so a wrong choice would show in the pixels as well as in the
  // width.
  const std::string ico = IcoFile({{48, BitmapEntry(48, 0xFF111111u, 0xFF222222u)},
                                   {32, BitmapEntry(32, 0x80FF0000u, 0xFF0000FFu)},
                                   {16, BitmapEntry(16, 0xFF333333u, 0xFF444444u)}});
  DecodedIcon icon;
  std::string reason;
  ASSERT_TRUE(DecodeIcon(ico, icon, reason)) << reason;
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  // The top row is stored last in the bitmap, so finding its colour first proves that the rows
  // were turned over.
  EXPECT_EQ(icon.pixels.front(), 0x80FF0000u);
  EXPECT_EQ(icon.pixels.back(), 0xFF0000FFu);

  // Without a 32-pixel entry the largest wins.
  const std::string noPreferred = IcoFile({{16, BitmapEntry(16, 1, 2)}, {48, BitmapEntry(48, 3, 4)}});
  // Decodes into the icon that still holds the 32-pixel result, so the old contents must be
  // replaced.
  ASSERT_TRUE(DecodeIcon(noPreferred, icon, reason)) << reason;
  EXPECT_EQ(icon.width, 48);
}

TEST(IconDecoder, RefusesWhatItCannotRead) {
  std::string truncatedEntry = IcoFile({{32, BitmapEntry(32, 0, 0)}});
  // The directory still states the full image size, so the entry now reaches 100 bytes past the
  // end of the file.
  truncatedEntry.resize(truncatedEntry.size() - 100);
  const struct {
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"", "not an .ico or .png file"},
      {"GIF89a....", "not an .ico or .png file"},
      {IcoFile({}), "icon directory is truncated"},
      {truncatedEntry, "icon entry lies outside the file"},
      {IcoFile({{32, BitmapEntry(32, 0, 0, 24)}}), "only 32-bit uncompressed bitmap icons are supported"},
      {IcoFile({{32, std::string("\x89PNG\r\n\x1a\nbroken", 14)}}), "PNG image not readable"},
  };
  for (const auto& c : cases) {
    DecodedIcon icon;
    std::string reason;
    EXPECT_FALSE(DecodeIcon(c.bytes, icon, reason));
    // Only the start of the reason is compared, so a message may go on with details.
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
  }
}

}  // namespace
