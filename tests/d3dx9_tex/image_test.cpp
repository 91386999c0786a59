// Image files: BMP, PNG, JPEG, TGA and DDS into textures (sizes, levels,
// formats, filters, colour key), textures out to BMP, PNG and DDS, and
// broken or unsupported files with their codes.
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "device_test.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace d3dx9_test {
namespace {

void WINAPI Stripes(D3DXVECTOR4* out, const D3DXVECTOR2* uv, const D3DXVECTOR2*, void*) {
  // Distinct 8-bit colours per texel of a 4 x 2 level.
  *out = D3DXVECTOR4(uv->x, uv->y, 1.0f - uv->x, uv->x > 0.5f ? 1.0f : 0.2f);
}

// The stb writers may call this several times for one image, so it adds to the vector behind
// context and never clears it. Each output vector must therefore start empty.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

// PNG stores its integers with the highest byte first: 4096 goes out as 00 00 10 00.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutPngChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
  PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, because the chunk's CRC covers the type and the data but
  // not the length.
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBigEndian(png, static_cast<std::uint32_t>(crc32(0, &png[start], static_cast<uInt>(png.size() - start))));
}

// A black 1-bit grey PNG, deflated as tightly as zlib can, with its first
// and last texels white.
std::vector<std::uint8_t> OneBitPng(std::uint32_t width, std::uint32_t height) {
  // Rows are padded to whole bytes: 4096 texels take 512 bytes, 9 texels would take 2.
  const std::size_t rowBytes = (width + 7) / 8;
  std::vector<std::uint8_t> rows(height * (1 + rowBytes), 0);  // filter 0, then the row
  // rows[0] is the first row's filter byte, so the texels start at rows[1]; the highest bit is the
  // leftmost texel.
  rows[1] = 0x80;
  // Picks the last used bit of the last byte: width 4096 gives a shift of 7 and the bit 0x01. The
  // OR keeps the first texel when both fall into the same byte.
  rows.back() |= static_cast<std::uint8_t>(0x80 >> ((width - 1) % 8));
  // compress2 reads this as the room available and overwrites it with the bytes used, which is why
  // the vector is cut down afterwards.
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packedSize);
  // EXPECT and not ASSERT, since a gtest ASSERT returns without a value and cannot stand in a
  // function that returns one.
  EXPECT_EQ(compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9), Z_OK);
  packed.resize(packedSize);
  std::vector<std::uint8_t> header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  header.insert(header.end(), {1, 0, 0, 0, 0});  // 1 bit, grey, deflate, adaptive filters, not interlaced
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutPngChunk(png, "IHDR", header);
  PutPngChunk(png, "IDAT", packed);
  PutPngChunk(png, "IEND", {});
  return png;
}

// Gives an empty vector when the file cannot be opened, so the caller notices only through what it
// does with the bytes.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    // An int, so that the byte 0xFF stays distinct from EOF; in a char the two could be confused
    // and cut a binary file short.
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}

class ImageTest : public DeviceTest {
 protected:
  std::string Temp(const char* name) { return ::testing::TempDir() + "d3dx9_image_" + name; }

  // Loads a file from memory with `size` as both width and height. Without a result pointer the
  // load must succeed; a test that expects a failure passes one and checks the code itself. The
  // texture starts as null, so null comes back unless the call stores one, and the caller releases
  // what it gets.
  IDirect3DTexture9* Load(const std::vector<std::uint8_t>& file, UINT size, UINT levels, D3DFORMAT format,
                          HRESULT* result = nullptr, DWORD filter = D3DX_FILTER_POINT, D3DCOLOR key = 0,
                          D3DXIMAGE_INFO* info = nullptr) {
    IDirect3DTexture9* texture = nullptr;
    const HRESULT r = D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), size,
                                                          size, levels, 0, format, D3DPOOL_MANAGED, filter,
                                                          D3DX_DEFAULT, key, info, nullptr, &texture);
    if (result) *result = r;
    else EXPECT_EQ(r, D3D_OK);
    return texture;
  }
};

TEST_F(ImageTest, BmpAndPngRoundTripExactly) {
  IDirect3DTexture9* source = MakeTexture(4, 2, 1, D3DFMT_A8R8G8B8);
  ASSERT_EQ(D3DXFillTexture(source, Stripes, nullptr), D3D_OK);
  // Taken before any file is written, as the one reference that both formats are compared with.
  const std::vector<BYTE> texels = LevelBytes(source, 0, 4);
  struct Case {
    const char* name;
    D3DXIMAGE_FILEFORMAT format;
  } cases[] = {{"out.png", D3DXIFF_PNG}, {"out.bmp", D3DXIFF_BMP}};
  for (const Case& c : cases) {
    const std::string path = Temp(c.name);
    ASSERT_EQ(D3DXSaveTextureToFileA(path.c_str(), c.format, source, nullptr), D3D_OK) << c.name;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &info), D3D_OK) << c.name;
    EXPECT_EQ(info.Width, 4u);
    EXPECT_EQ(info.Height, 2u);
    EXPECT_EQ(info.ImageFileFormat, c.format);
    // Both formats must report an alpha channel, the BMP included; otherwise the 0.2 alpha of the
    // left half could not survive the trip.
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    IDirect3DTexture9* loaded = nullptr;
    // Size from the file, one level and no filter: nothing is resampled, so the texels can be
    // compared for equality and not within a tolerance.
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device, path.c_str(), D3DX_FROM_FILE, D3DX_FROM_FILE, 1, 0,
                                           D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0,
                                           nullptr, nullptr, &loaded),
              D3D_OK)
        << c.name;
    EXPECT_EQ(LevelBytes(loaded, 0, 4), texels) << c.name;
    loaded->Release();
    std::remove(path.c_str());
  }
  source->Release();
}

TEST_F(ImageTest, DefaultsGiveTheWholeBoxFilteredChain) {
  // 4 x 4 RGB: left half white, right half black.
  std::vector<std::uint8_t> pixels(4 * 4 * 3, 0), png;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) std::memset(&pixels[(y * 4 + x) * 3], 0xFF, 3);
  ASSERT_NE(stbi_write_png_to_func(Append, &png, 4, 4, 3, pixels.data(), 12), 0);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileInMemory(device, png.data(), static_cast<UINT>(png.size()), &texture), D3D_OK);
  // 4 x 4, 2 x 2 and 1 x 1.
  EXPECT_EQ(texture->GetLevelCount(), 3u);
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8) << "no alpha in the file";
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  // Each texel here averages a 2 x 2 square lying wholly in one half, so white and black stay
  // pure. The unused X byte is expected as 0xFF.
  EXPECT_EQ(LevelBytes(texture, 1, 4), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF,  //
                                                          0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF}));
  // Half white and half black is 127.5, which rounds up to 0x80.
  EXPECT_EQ(LevelBytes(texture, 2, 4), (std::vector<BYTE>{0x80, 0x80, 0x80, 0xFF})) << "the average of all";
  texture->Release();

  // A device that needs powers of two gets 3 x 5 rounded up to 4 x 8.
  std::vector<std::uint8_t> odd;
  // Reuses the first 45 of the 48 bytes in pixels; only the size of this image matters, not its
  // colours.
  ASSERT_NE(stbi_write_png_to_func(Append, &odd, 3, 5, 3, pixels.data(), 9), 0);
  // Set before Create, so that the new device is made with the restriction. The texture of the old
  // device has been released by then.
  script->adapters[0].caps[D3DDEVTYPE_HAL].TextureCaps |= D3DPTEXTURECAPS_POW2;
  device->Release();
  device = Create();
  ASSERT_EQ(D3DXCreateTextureFromFileInMemory(device, odd.data(), static_cast<UINT>(odd.size()), &texture), D3D_OK);
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 4u);
  EXPECT_EQ(desc.Height, 8u);
  // 4 x 8, 2 x 4, 1 x 2 and 1 x 1.
  EXPECT_EQ(texture->GetLevelCount(), 4u);
  texture->Release();
}

TEST_F(ImageTest, JpegTgaAndGreyFilesDecode) {
  // One value for all channels and texels, so neither channel order nor row order can affect the
  // result, and JPEG has no edges to blur.
  std::vector<std::uint8_t> rgb(8 * 8 * 3, 0x40), jpeg, tga, grey;
  ASSERT_NE(stbi_write_jpg_to_func(Append, &jpeg, 8, 8, 3, rgb.data(), 100), 0);
  ASSERT_NE(stbi_write_tga_to_func(Append, &tga, 8, 8, 3, rgb.data()), 0);
  std::vector<std::uint8_t> luminance(8 * 8, 0x99);
  ASSERT_NE(stbi_write_png_to_func(Append, &grey, 8, 8, 1, luminance.data(), 8), 0);
  struct Case {
    const char* what;
    // A reference, so the vectors above must be filled before the table is used and must outlive
    // it.
    const std::vector<std::uint8_t>& file;
    D3DXIMAGE_FILEFORMAT fileFormat;
    D3DFORMAT format;
    BYTE value;
  } cases[] = {{"jpeg", jpeg, D3DXIFF_JPG, D3DFMT_X8R8G8B8, 0x40},
               {"tga", tga, D3DXIFF_TGA, D3DFMT_X8R8G8B8, 0x40},
               {"grey png", grey, D3DXIFF_PNG, D3DFMT_L8, 0x99}};
  for (const Case& c : cases) {
    D3DXIMAGE_INFO info{};
    IDirect3DTexture9* texture = Load(c.file, D3DX_DEFAULT, 1, D3DFMT_UNKNOWN, nullptr, D3DX_FILTER_POINT, 0, &info);
    ASSERT_NE(texture, nullptr) << c.what;
    EXPECT_EQ(info.ImageFileFormat, c.fileFormat) << c.what;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, c.format) << c.what;
    const std::vector<BYTE> bytes = LevelBytes(texture, 0, c.format == D3DFMT_L8 ? 1 : 4);
    // The margin of 2 is for JPEG, which is lossy even at quality 100; the first byte is enough
    // because the image is uniform.
    EXPECT_NEAR(bytes[0], c.value, 2) << c.what;
    texture->Release();
  }
}

TEST_F(ImageTest, DdsKeepsFormatAndLevels) {
  // Zero levels asks for the whole chain: 8 x 4, 4 x 2, 2 x 1 and 1 x 1, the four levels expected
  // below.
  IDirect3DTexture9* source = MakeTexture(8, 4, 0, D3DFMT_R16F);
  ASSERT_EQ(D3DXFillTexture(source, Stripes, nullptr), D3D_OK);
  const std::string path = Temp("levels.dds");
  ASSERT_EQ(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_DDS, source, nullptr), D3D_OK);
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &info), D3D_OK);
  EXPECT_EQ(info.Format, D3DFMT_R16F);
  EXPECT_EQ(info.MipLevels, 4u);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
  IDirect3DTexture9* loaded = Load(ReadFile(path), D3DX_FROM_FILE, D3DX_FROM_FILE, D3DFMT_UNKNOWN);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetLevelCount(), 4u);
  // Two bytes per texel, compared as raw half floats: with format and size unchanged, nothing may
  // be converted or filtered again.
  for (UINT level = 0; level < 4; ++level) EXPECT_EQ(LevelBytes(loaded, level, 2), LevelBytes(source, level, 2));
  loaded->Release();
  source->Release();
  std::remove(path.c_str());

  // A DXT1 file: one 4 x 4 block, red (0xF800) and blue (0x001F) ends, every
  // texel index 1 (blue) but the first (red).
  std::vector<std::uint8_t> dds(128, 0);
  // Offsets count from the start of the file, so they include the 4 bytes before the 124-byte
  // header. memcpy writes in the machine's byte order, little-endian here as DDS needs.
  auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(&dds[at], &v, 4); };
  put(0, 0x20534444);
  put(4, 124);
  put(8, 0x1007);
  put(12, 4);
  put(16, 4);
  put(76, 32);
  put(80, 0x4);
  put(84, 0x31545844);  // "DXT1"
  // The ends are stored low byte first, then 2 bits per texel from the lowest bits up: 0x54 is 01
  // 01 01 00, so the first texel has index 0 and the next three index 1; 0x55 is index 1 four
  // times.
  const std::uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x54, 0x55, 0x55, 0x55};
  dds.insert(dds.end(), block, block + 8);
  IDirect3DTexture9* compressed = Load(dds, D3DX_FROM_FILE, D3DX_FROM_FILE, D3DFMT_UNKNOWN);
  ASSERT_NE(compressed, nullptr);
  D3DSURFACE_DESC desc{};
  compressed->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_DXT1);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(compressed->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(std::memcmp(locked.pBits, block, 8), 0) << "the block as the file has it";
  compressed->UnlockRect(0);
  compressed->Release();
  IDirect3DTexture9* decoded = Load(dds, D3DX_FROM_FILE, 1, D3DFMT_A8R8G8B8);
  ASSERT_NE(decoded, nullptr);
  const std::vector<BYTE> texels = LevelBytes(decoded, 0, 4);
  // A8R8G8B8 lies in memory as blue, green, red, alpha, so red is 0, 0, FF, FF.
  EXPECT_EQ(std::vector<BYTE>(texels.begin(), texels.begin() + 8), (std::vector<BYTE>{0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF}))
      << "red, then blue";
  decoded->Release();
}

TEST_F(ImageTest, ColourKeyBecomesTransparentBlack) {
  std::vector<std::uint8_t> pixels = {0xFF, 0x00, 0xFF, 0x10, 0x20, 0x30}, png;  // magenta, then a grey-blue
  ASSERT_NE(stbi_write_png_to_func(Append, &png, 2, 1, 3, pixels.data(), 6), 0);
  // The key is ARGB and its alpha counts too: the file has no alpha, so its texels read as opaque
  // and match a key with alpha FF. No filter, so the key colour is not blended with its neighbour.
  IDirect3DTexture9* texture = Load(png, D3DX_FROM_FILE, 1, D3DFMT_A8R8G8B8, nullptr, D3DX_FILTER_NONE, 0xFFFF00FF);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(LevelBytes(texture, 0, 4), (std::vector<BYTE>{0, 0, 0, 0, 0x30, 0x20, 0x10, 0xFF}));
  texture->Release();
}

// Deflate packs up to about a thousand bytes into one, so a 1-bit image of
// 16 million texels fits in two kilobytes and is valid; past the stated
// cap on decoded texels a valid image is still described but not decoded.
TEST_F(ImageTest, DenselyPackedImagesDecodeUpToTheTexelCap) {
  const std::vector<std::uint8_t> small = OneBitPng(4096, 4096);
  // The rows are 4096 x 513 = 2,101,248 bytes before packing; at roughly 1030 to 1 that leaves a
  // little over 2000.
  EXPECT_LT(small.size(), 2200u);
  D3DXIMAGE_INFO info{};
  IDirect3DTexture9* texture = Load(small, D3DX_FROM_FILE, 1, D3DFMT_UNKNOWN, nullptr, D3DX_FILTER_NONE, 0, &info);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(info.Width, 4096u);
  EXPECT_EQ(info.Height, 4096u);
  EXPECT_EQ(info.Format, D3DFMT_L8);
  const std::vector<BYTE> texels = LevelBytes(texture, 0, 1);
  ASSERT_EQ(texels.size(), 4096u * 4096u);
  EXPECT_EQ(texels.front(), 0xFF);
  EXPECT_EQ(texels[1], 0x00);
  // The middle of the image, row 2048 and column 2048, far from the two white texels.
  EXPECT_EQ(texels[4096 * 2048 + 2048], 0x00);
  EXPECT_EQ(texels.back(), 0xFF);
  texture->Release();

  // 134,217,728 texels, eight times the image above, yet still a valid file of some 16 kilobytes.
  // The refusal must therefore come from the cap and not from the check of size against file
  // length.
  const std::vector<std::uint8_t> overCap = OneBitPng(16384, 8192);
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(overCap.data(), static_cast<UINT>(overCap.size()), &info), D3D_OK);
  EXPECT_EQ(info.Width, 16384u);
  HRESULT result = S_OK;
  EXPECT_EQ(Load(overCap, D3DX_DEFAULT, 1, D3DFMT_UNKNOWN, &result), nullptr);
  EXPECT_EQ(result, E_OUTOFMEMORY) << "more texels than the decoder's cap";
}

TEST_F(ImageTest, BrokenAndUnsupportedFilesFail) {
  std::vector<std::uint8_t> rgb(4 * 4 * 3, 0x40), png;
  ASSERT_NE(stbi_write_png_to_func(Append, &png, 4, 4, 3, rgb.data(), 12), 0);
  std::vector<std::uint8_t> truncatedPng(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  // The IHDR of a 4 x 4 PNG rewritten to 16384 x 16384: a file of a hundred
  // bytes cannot hold a quarter of a billion texels.
  // A chunk claiming a gigabyte in a file of a hundred bytes.
  std::vector<std::uint8_t> overlongChunk = png;
  // The signature takes 8 bytes and IHDR 25 (length 4, type 4, data 13, CRC 4), so byte 33 is the
  // highest byte of the next length.
  overlongChunk[33] = 0x40;  // the length of the chunk after IHDR
  // The same claim in a chunk header at the very end, its CRC cut off: stb
  // needs only the length and type to make the buffer.
  std::vector<std::uint8_t> overlongLastChunk(png.begin(), png.begin() + 33);  // signature and IHDR
  PutBigEndian(overlongLastChunk, 0x40000000);
  overlongLastChunk.insert(overlongLastChunk.end(), {'I', 'D', 'A', 'T', 0, 0});
  std::vector<std::uint8_t> hugePng = png;
  // Width and height are the first two fields of the IHDR data, which begins at 8 + 4 + 4 = 16.
  // Big-endian 00 00 40 00 is 16384.
  for (int i : {16, 20}) {
    hugePng[i] = 0, hugePng[i + 1] = 0, hugePng[i + 2] = 0x40, hugePng[i + 3] = 0;
  }
  // A BMP and a JPEG rewritten to 4096 x 4096: uncompressed texels cannot
  // fit, nor one Huffman bit per 8 x 8 block.
  std::vector<std::uint8_t> hugeBmp, hugeJpeg;
  ASSERT_NE(stbi_write_bmp_to_func(Append, &hugeBmp, 4, 4, 3, rgb.data()), 0);
  ASSERT_NE(stbi_write_jpg_to_func(Append, &hugeJpeg, 4, 4, 3, rgb.data(), 90), 0);
  // Width and height follow the 14-byte file header and a 4-byte size. They are little-endian, so
  // 00 10 in the low bytes makes 4096; the upper bytes are already zero.
  for (int i : {18, 22}) hugeBmp[i] = 0, hugeBmp[i + 1] = 0x10;
  // Finds the baseline frame header, FF C0. After the marker come a 2-byte length and 1 byte of
  // precision, so height is at +5 and width at +7, big-endian. 4096 x 4096 is 262,144 blocks, at
  // least 32 kilobytes at one bit each. The loop bound keeps the last write, at +8, inside the
  // file.
  for (std::size_t at = 0; at + 9 < hugeJpeg.size(); ++at)
    if (hugeJpeg[at] == 0xFF && hugeJpeg[at + 1] == 0xC0) {
      for (std::size_t i : {at + 5, at + 7}) hugeJpeg[i] = 0x10, hugeJpeg[i + 1] = 0;
      break;
    }
  std::vector<std::uint8_t> ddsHeader(128, 0);
  // Builds a 4-row header on a fresh copy for each call, so that one case's fields do not leak
  // into the next.
  auto header = [&](std::uint32_t caps2, std::uint32_t width, std::uint32_t fourCC) {
    std::vector<std::uint8_t> d = ddsHeader;
    auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(&d[at], &v, 4); };
    put(0, 0x20534444);
    put(4, 124);
    put(8, 0x1007);
    put(12, 4);
    put(16, width);
    put(76, 32);
    put(80, 0x4);
    put(84, fourCC);
    put(112, caps2);
    return d;
  };
  // Whole only as a header: 128 bytes with no block after them. Its first 60 bytes make the case
  // that is cut short.
  const std::vector<std::uint8_t> wholeDds = header(0, 4, 0x31545844);
  const std::vector<std::uint8_t> shortDds(wholeDds.begin(), wholeDds.begin() + 60);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    HRESULT expected;
  } cases[] = {
      {"not an image", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, D3DXERR_INVALIDDATA},
      {"truncated png", truncatedPng, D3DXERR_INVALIDDATA},
      {"png larger than its file could hold", hugePng, D3DXERR_INVALIDDATA},
      {"png chunk longer than the file", overlongChunk, D3DXERR_INVALIDDATA},
      {"png chunk header at the end longer than the file", overlongLastChunk, D3DXERR_INVALIDDATA},
      {"bmp larger than its file could hold", hugeBmp, D3DXERR_INVALIDDATA},
      {"jpeg larger than its file could hold", hugeJpeg, D3DXERR_INVALIDDATA},
      {"dds cube map", header(0x200, 4, 0x31545844), E_NOTIMPL},
      {"dds volume", header(0x200000, 4, 0x31545844), E_NOTIMPL},
      {"dds without its texels", header(0, 4, 0x31545844), D3DXERR_INVALIDDATA},
      {"dds of zero width", header(0, 0, 0x31545844), D3DXERR_INVALIDDATA},
      {"dds of unknown format", header(0, 4, 0x30315844), D3DXERR_INVALIDDATA},
      {"dds header cut short", shortDds, D3DXERR_INVALIDDATA},
  };
  for (const Case& c : cases) {
    HRESULT result = S_OK;
    IDirect3DTexture9* texture = Load(c.file, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN, &result);
    EXPECT_EQ(result, c.expected) << c.what;
    EXPECT_EQ(texture, nullptr) << c.what;
    // The header of the truncated PNG is whole: its information is there.
    D3DXIMAGE_INFO info{};
    const HRESULT described = D3DXGetImageInfoFromFileInMemory(c.file.data(), static_cast<UINT>(c.file.size()), &info);
    // Asking for information must refuse the same files with the same codes as loading, even the
    // DDS that lacks only its texels. The truncated PNG is the one exception, recognised by
    // comparing its bytes.
    EXPECT_EQ(described, c.file == truncatedPng ? D3D_OK : c.expected) << c.what;
  }
  // A JPEG whose Huffman table claims 17 x 16 codes: refused before the
  // decoder would write past its table.
  std::vector<std::uint8_t> jpeg;
  ASSERT_NE(stbi_write_jpg_to_func(Append, &jpeg, 4, 4, 3, rgb.data(), 90), 0);
  for (std::size_t at = 0; at + 1 < jpeg.size(); ++at)
    if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC4) {
      // The 16 counts, one per code length, follow the marker (2 bytes), the length (2) and the
      // table's class and number (1). 17 in each makes 272 codes, more than the 256 that a table
      // can have.
      for (int i = 0; i < 16; ++i) jpeg[at + 5 + i] = 17;
      break;
    }
  HRESULT result = S_OK;
  EXPECT_EQ(Load(jpeg, D3DX_DEFAULT, 1, D3DFMT_UNKNOWN, &result), nullptr);
  EXPECT_EQ(result, D3DXERR_INVALIDDATA) << "JPEG with too many Huffman codes";

  // A pointer that is not null and is never followed, so that the check below proves the failed
  // call itself set it to null.
  IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
  EXPECT_EQ(D3DXCreateTextureFromFileA(device, "no such image.png", &texture), D3DXERR_INVALIDDATA);
  EXPECT_EQ(texture, nullptr);
  // The missing device must be reported as an invalid call, not with the code that a missing file
  // gives.
  EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, "x.png", &texture), D3DERR_INVALIDCALL);
  IDirect3DTexture9* rt = MakeTexture(4, 4, 1, D3DFMT_A8R8G8B8);
  // The folder is writable, so the refusal is about JPEG as an output format; the next call has a
  // supported format and fails on its path instead, with a different code.
  EXPECT_EQ(D3DXSaveTextureToFileA(Temp("x.jpg").c_str(), D3DXIFF_JPG, rt, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXSaveTextureToFileA("/no/such/folder/x.png", D3DXIFF_PNG, rt, nullptr), E_FAIL);
  rt->Release();
}

}  // namespace
}  // namespace d3dx9_test
