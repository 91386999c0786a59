// Decoding icon files.
#include "platform/win32/kernel/rescomp/icon_decoder.h"

#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
// stb_image copies zero bytes from a null buffer for a PNG whose image data
// chunk is empty (memcpy(NULL, src, 0)): harmless, but undefined by the
// letter of the standard, and the sanitizers would stop on it. Exempt stb's
// own functions from that one check; our code keeps it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("nonnull-attribute"))), apply_to = function)
#endif
#include <stb_image.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

namespace platform::win32::rescomp {
namespace {

constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kIconDirectorySize = 6;
constexpr std::size_t kIconEntrySize = 16;
constexpr std::size_t kBitmapInfoHeaderSize = 40;
// DecodeIco takes an entry of this width whenever the file has one.
constexpr int kPreferredSize = 32;
// Limits PNG and bitmap images alike, which caps the pixels at 1024 * 1024 * 4 bytes, or 4 MiB.
constexpr int kMaxSide = 1024;

// Combines up to four bytes, last one first: 28 00 00 00 gives 0x28, or 40. There is no bounds
// check, so callers must have checked the size beforehand.
std::uint32_t ReadLittle(std::string_view bytes, std::size_t offset, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

bool IsPng(std::string_view bytes) {
  return bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0;
}

std::uint32_t ReadBig(std::string_view bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

// Every chunk must lie inside the file: the decoder sizes its buffers from
// the chunk lengths, so a forged length would make it allocate gigabytes.
bool PngChunksFit(std::string_view bytes) {
  std::size_t offset = sizeof kPngSignature;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so 12 bytes besides
  // the data. This condition also keeps the subtraction below from wrapping.
  while (offset + 12 <= bytes.size()) {
    const std::uint32_t length = ReadBig(bytes, offset);
    if (length > bytes.size() - offset - 12) return false;
    // Whatever follows the end chunk is ignored; a file without one is rejected.
    if (bytes.substr(offset + 4, 4) == "IEND") return true;
    // A 13-byte header chunk moves the offset from 8 to 33.
    offset += 12 + length;
  }
  return false;
}

bool DecodePng(std::string_view bytes, DecodedIcon& icon, std::string& reason) {
  if (!PngChunksFit(bytes)) {
    reason = "PNG image not readable: truncated or malformed chunks";
    return false;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  // The header first: a forged size must not make the decoder allocate.
  if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
    reason = std::string("PNG image not readable: ") + stbi_failure_reason();
    return false;
  }
  if (width > kMaxSide || height > kMaxSide) {
    reason = "icon image larger than 1024 x 1024";
    return false;
  }
  // The final 4 asks for RGBA whatever the file holds; `channels` still receives the file's own
  // count.
  stbi_uc* rgba = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
  if (rgba == nullptr) {
    reason = std::string("PNG image not readable: ") + stbi_failure_reason();
    return false;
  }
  icon.width = width;
  icon.height = height;
  icon.pixels.resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < icon.pixels.size(); ++i) {
    const stbi_uc* p = rgba + i * 4;
    // Packs the bytes as 0xAARRGGBB: red 11, green 22, blue 33 and alpha ff (hexadecimal) become
    // 0xff112233. DecodeBitmapEntry produces the same layout.
    icon.pixels[i] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
  // The buffer was allocated by stb_image and has to be released through it.
  stbi_image_free(rgba);
  return true;
}

// A 32-bit DIB as icons store it: BITMAPINFOHEADER with doubled height
// (colour rows, then the AND mask), rows bottom-up, bytes B, G, R, A.
bool DecodeBitmapEntry(std::string_view bytes, DecodedIcon& icon, std::string& reason) {
  // The length test must come first, as ReadLittle would otherwise read past the end. It covers
  // the other header fields read below as well.
  if (bytes.size() < kBitmapInfoHeaderSize || ReadLittle(bytes, 0, 4) < kBitmapInfoHeaderSize) {
    reason = "icon entry is neither PNG nor a bitmap";
    return false;
  }
  const auto width = static_cast<std::int32_t>(ReadLittle(bytes, 4, 4));
  // Signed, so that a negative height, which marks a top-down bitmap, fails the size check below.
  const auto doubledHeight = static_cast<std::int32_t>(ReadLittle(bytes, 8, 4));
  const std::uint32_t bitCount = ReadLittle(bytes, 14, 2);
  const std::uint32_t compression = ReadLittle(bytes, 16, 4);
  const std::uint32_t headerSize = ReadLittle(bytes, 0, 4);
  if (bitCount != 32 || compression != 0) {
    reason = "only 32-bit uncompressed bitmap icons are supported";
    return false;
  }
  // A 32 x 32 icon stores 64 here.
  const int height = doubledHeight / 2;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    reason = "bitmap icon has an invalid size";
    return false;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  // The first test keeps the subtraction from wrapping. Only the colour rows have to be present:
  // the AND mask is neither required nor read, and transparency comes from the alpha bytes alone.
  if (headerSize > bytes.size() || bytes.size() - headerSize < rowBytes * height) {
    reason = "bitmap icon data is truncated";
    return false;
  }
  icon.width = width;
  icon.height = height;
  icon.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    // Turns the image upright: with a height of 32, output row 0 comes from stored row 31.
    const std::size_t source = headerSize + rowBytes * static_cast<std::size_t>(height - 1 - row);
    for (int column = 0; column < width; ++column) {
      // B, G, R, A read with the low byte first is already 0xAARRGGBB.
      icon.pixels[static_cast<std::size_t>(row) * width + column] = ReadLittle(bytes, source + column * 4, 4);
    }
  }
  return true;
}

// Picks one image from the directory and decodes only that. DecodeIcon has already made sure that
// the six directory bytes are there.
bool DecodeIco(std::string_view bytes, DecodedIcon& icon, std::string& reason) {
  const std::uint32_t count = ReadLittle(bytes, 4, 2);
  // Once this passes, the entry reads below stay inside the file.
  if (count == 0 || bytes.size() < kIconDirectorySize + count * kIconEntrySize) {
    reason = "icon directory is truncated";
    return false;
  }
  // Entry sizes are bytes, where 0 stands for 256.
  int best = -1;
  int bestSide = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = kIconDirectorySize + i * kIconEntrySize;
    int side = static_cast<unsigned char>(bytes[entry]);
    if (side == 0) side = 256;
    // Widths 16, 48, 32, 256 select 32: 48 replaces 16, 32 replaces 48, and 256 can no longer win.
    // Without a 32 the widest entry is taken. Among several of width 32 the last wins; among
    // equally wide others, the first.
    const bool better = best < 0 || side == kPreferredSize || (bestSide != kPreferredSize && side > bestSide);
    if (better) {
      best = static_cast<int>(i);
      bestSide = side;
    }
  }
  const std::size_t entry = kIconDirectorySize + best * kIconEntrySize;
  const std::uint32_t size = ReadLittle(bytes, entry + 8, 4);
  const std::uint32_t offset = ReadLittle(bytes, entry + 12, 4);
  // Compared by subtraction, because offset + size could wrap in 32 bits.
  if (offset > bytes.size() || size > bytes.size() - offset) {
    reason = "icon entry lies outside the file";
    return false;
  }
  const std::string_view image = bytes.substr(offset, size);
  // An entry holds either a complete PNG file or a bare bitmap header with its pixels.
  return IsPng(image) ? DecodePng(image, icon, reason) : DecodeBitmapEntry(image, icon, reason);
}

}  // namespace

bool DecodeIcon(std::string_view bytes, DecodedIcon& icon, std::string& reason) {
  if (IsPng(bytes)) return DecodePng(bytes, icon, reason);
  // An .ico file starts with a zero word and then type 1; a cursor file has type 2 and is refused.
  if (bytes.size() >= kIconDirectorySize && ReadLittle(bytes, 0, 2) == 0 && ReadLittle(bytes, 2, 2) == 1) {
    return DecodeIco(bytes, icon, reason);
  }
  reason = "not an .ico or .png file";
  return false;
}

}  // namespace platform::win32::rescomp
