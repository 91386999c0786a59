// The driver's abilities file: a start on the same GL takes its answers
// from the file instead of probing; a missing, damaged or foreign file (of
// another renderer or driver version, or another layout) is never believed,
// and the start that found it probes and writes it over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "gl_device_fixture.h"
#include "platform/backends/sdl_gl/d3d/gl_abilities_file.h"

namespace gl_test {
namespace {

using platform::d3d9::gl::AbilitiesFilePath;
using platform::d3d9::gl::DriverAbilities;
using platform::d3d9::gl::FormatAbilities;
using platform::d3d9::gl::GlAbilities;
using platform::d3d9::gl::GlFormatsBegin;
using platform::d3d9::gl::GlFormatsEnd;
using platform::d3d9::gl::GlIdentity;
using platform::d3d9::gl::ReadAbilitiesFile;
using platform::d3d9::gl::WriteAbilitiesFile;

// Exercises the abilities cache at two levels. The first two tests call ReadAbilitiesFile and
// WriteAbilitiesFile directly with a made-up identity and made-up abilities, while the fixture
// tests go through Direct3DCreate9 and compare device caps with what the file holds. Tests share
// the disk only through a TempFolder, one per test, and ReadAll and WriteAll reach behind the API
// to spoil the bytes. The fixture must set PLATFORM_GL_CACHE before Direct3D is created, since
// that creation already reads or writes the file.
const GlIdentity kMesa{"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Core Profile) Mesa 22.3.6"};

// Builds one entry per row of the driver's format table, with the fields varied by the kind of
// format, so that a reader mixing up two flags or two entries shows up in ExpectSame.
GlAbilities SampleAbilities(UINT maxTextureSize) {
  GlAbilities gl;
  gl.renderer = "a renderer";
  gl.maxTextureSize = maxTextureSize;
  // Half the texture size, so the two limits never match within one sample: 8192 gives 4096, and
  // 4096 gives 2048.
  gl.maxRenderbufferSize = maxTextureSize / 2;
  gl.maxAnisotropy = 16.0f;
  gl.clipControl = true;
  for (const auto* format = GlFormatsBegin(); format != GlFormatsEnd(); ++format) {
    FormatAbilities entry;
    entry.format = format;
    entry.texture = true;
    entry.renderTarget = !format->depth && !format->compressed;
    entry.depthStencil = format->depth;
    // Compressed colour formats get no counts here, so the round trip covers entries with and
    // without a filled list.
    if (entry.renderTarget || entry.depthStencil) entry.sampleCounts = {2, 4};
    // A compressed format without S3TC is decoded by the driver.
    if (format->compressed) entry.format = platform::d3d9::gl::FindDecodedGlFormat(format->d3d);
    gl.formats.push_back(entry);
  }
  return gl;
}

// The two halves differ in their sizes, 8192 against 4096, so reading ref where hal belongs would
// fail the comparison.
DriverAbilities Sample() {
  DriverAbilities abilities;
  abilities.hal = SampleAbilities(8192);
  abilities.refOffered = true;
  abilities.ref = SampleAbilities(4096);
  return abilities;
}

void ExpectSame(const GlAbilities& read, const GlAbilities& written) {
  EXPECT_EQ(read.renderer, written.renderer);
  EXPECT_EQ(read.maxTextureSize, written.maxTextureSize);
  EXPECT_EQ(read.maxRenderbufferSize, written.maxRenderbufferSize);
  EXPECT_EQ(read.maxAnisotropy, written.maxAnisotropy);
  EXPECT_EQ(read.s3tc, written.s3tc);
  EXPECT_EQ(read.clipControl, written.clipControl);
  // Fatal because the loop below indexes both lists by the same i. It leaves only this helper; the
  // calling test goes on.
  ASSERT_EQ(read.formats.size(), written.formats.size());
  for (std::size_t i = 0; i < read.formats.size(); ++i) {
    // Compares addresses, not contents: the reader has to hand back the driver's own format
    // entries, including the decoded ones of compressed formats.
    EXPECT_EQ(read.formats[i].format, written.formats[i].format) << "format " << i;
    EXPECT_EQ(read.formats[i].texture, written.formats[i].texture) << "format " << i;
    EXPECT_EQ(read.formats[i].renderTarget, written.formats[i].renderTarget) << "format " << i;
    EXPECT_EQ(read.formats[i].depthStencil, written.formats[i].depthStencil) << "format " << i;
    EXPECT_EQ(read.formats[i].sampleCounts, written.formats[i].sampleCounts) << "format " << i;
  }
}

// Owns a fresh directory for as long as it lives. An empty path means that creation failed, so
// tests check it before use.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the six X's in place, so this must be a writable array and not a pointer to
    // a literal.
    char pattern[] = "/tmp/gl_abilities_test.XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path = pattern;
  }
  ~TempFolder() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  std::string path;
};

// A file that can't be opened comes back as an empty string, the same as an empty file; callers
// that need content must check for it.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are flushed before the
  // next read of the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

TEST(GlAbilitiesFile, ReadsBackExactlyWhatWasWrittenForTheSameGl) {
  TempFolder folder;
  ASSERT_FALSE(folder.path.empty());
  DriverAbilities read;
  EXPECT_FALSE(ReadAbilitiesFile(folder.path, kMesa, read)) << "no file yet";
  const DriverAbilities written = Sample();
  ASSERT_TRUE(WriteAbilitiesFile(folder.path, kMesa, written));
  ASSERT_TRUE(ReadAbilitiesFile(folder.path, kMesa, read));
  ExpectSame(read.hal, written.hal);
  EXPECT_TRUE(read.refOffered);
  ExpectSame(read.ref, written.ref);

  DriverAbilities withoutRef = Sample();
  withoutRef.refOffered = false;
  ASSERT_TRUE(WriteAbilitiesFile(folder.path, kMesa, withoutRef));
  // Reads into the object that still holds refOffered = true from the read above, so the false
  // expected next must come from the file.
  ASSERT_TRUE(ReadAbilitiesFile(folder.path, kMesa, read));
  EXPECT_FALSE(read.refOffered);

  EXPECT_FALSE(ReadAbilitiesFile("", kMesa, read)) << "no folder: no cache";
  EXPECT_FALSE(WriteAbilitiesFile("", kMesa, written));
}

TEST(GlAbilitiesFile, AFileOfAnotherGlOrDamagedIsNotBelieved) {
  TempFolder folder;
  ASSERT_FALSE(folder.path.empty());
  ASSERT_TRUE(WriteAbilitiesFile(folder.path, kMesa, Sample()));
  const std::string path = AbilitiesFilePath(folder.path);
  const std::string good = ReadAll(path);
  ASSERT_FALSE(good.empty());

  // Each case spoils one side only: a foreign identity reads intact bytes, or the right identity
  // reads altered bytes.
  struct Case {
    const char* what;
    std::function<GlIdentity()> reader;       // the GL reading the file
    std::function<std::string()> fileBytes;  // what the file holds
  };
  auto same = [] { return kMesa; };
  auto goodBytes = [&] { return good; };
  const Case cases[] = {
      {"another renderer", [] { return GlIdentity{kMesa.vendor, "another renderer", kMesa.version}; }, goodBytes},
      {"another driver version", [] { return GlIdentity{kMesa.vendor, kMesa.renderer, "4.5 Mesa 23.0"}; }, goodBytes},
      {"another vendor", [] { return GlIdentity{"Someone", kMesa.renderer, kMesa.version}; }, goodBytes},
      {"cut short", same, [&] { return good.substr(0, good.size() / 2); }},
      {"one byte short", same, [&] { return good.substr(0, good.size() - 1); }},
      {"a byte flipped", same, [&] { std::string bytes = good; bytes[bytes.size() / 2] ^= 0x20; return bytes; }},
      {"a byte more", same, [&] { return good + "x"; }},
      {"empty", same, [] { return std::string(); }},
      {"not a cache file", same, [] { return std::string("maxTextureSize=8192\n"); }},
  };
  for (const Case& c : cases) {
    // Rewrites the whole file from the intact copy, so no damage carries over from the case
    // before.
    WriteAll(path, c.fileBytes());
    DriverAbilities read;
    EXPECT_FALSE(ReadAbilitiesFile(folder.path, c.reader(), read)) << c.what;
  }
}

// Through the driver: the file describes the GL that made it, and a bad one
// is replaced by the start that finds it.
class GlAbilitiesFileDriverTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    if (folder_.path.empty()) GTEST_FAIL() << "no temporary folder";
    ::setenv("PLATFORM_GL_CACHE", folder_.path.c_str(), 1);
    GlDeviceTest::SetUp();  // its Direct3DCreate9 probes and writes the file
  }
  void TearDown() override {
    // The base class shuts down first, while the folder still exists. The variable is then pointed
    // away from it, because folder_ deletes the directory when the fixture is destroyed.
    GlDeviceTest::TearDown();
    ::setenv("PLATFORM_GL_CACHE", "none", 1);
  }

  GlIdentity Identity() {
    // GL answers identity queries only for a current context, so one is made current before
    // asking.
    EXPECT_TRUE(platform::host::sdl::CurrentSdlHost()->MakeContextCurrent(platform::host::kNoWindow));
    return platform::d3d9::gl::CurrentGlIdentity();
  }
  // Stands for one more start of the driver while the fixture's own direct3d_ stays alive. On
  // failure the caps stay zero, so the caller's size comparison fails too.
  D3DCAPS9 HalCapsOfANewDirect3D() {
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DCAPS9 caps{};
    // ASSERT_NE can't be used in a function that returns a value, hence the separate null check.
    EXPECT_NE(direct3d, nullptr);
    if (direct3d == nullptr) return caps;
    EXPECT_EQ(direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    direct3d->Release();
    return caps;
  }

  TempFolder folder_;
};

TEST_F(GlAbilitiesFileDriverTest, ASecondStartTakesTheAnswersOfTheFile) {
  DriverAbilities probed;
  ASSERT_TRUE(ReadAbilitiesFile(folder_.path, Identity(), probed)) << "the first start wrote its probe";
  D3DCAPS9 caps{};
  ASSERT_EQ(direct3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.MaxTextureWidth, probed.hal.maxTextureSize);

  // A file that says otherwise, for this very GL, is what the next start
  // answers from: nothing was probed again.
  DriverAbilities altered = probed;
  // Differs from the probed limit, so caps showing 1234 can only have come from the file.
  altered.hal.maxTextureSize = 1234;
  ASSERT_TRUE(WriteAbilitiesFile(folder_.path, Identity(), altered));
  EXPECT_EQ(HalCapsOfANewDirect3D().MaxTextureWidth, 1234u);
}

TEST_F(GlAbilitiesFileDriverTest, AMissingDamagedOrForeignFileIsProbedAgainAndReplaced) {
  const GlIdentity identity = Identity();
  DriverAbilities probed;
  ASSERT_TRUE(ReadAbilitiesFile(folder_.path, identity, probed));
  const std::string path = AbilitiesFilePath(folder_.path);
  DriverAbilities foreign = probed;
  foreign.hal.maxTextureSize = 1234;  // what must not be believed

  // Ways to spoil a good file: remove it, cut it to 40 bytes, flip one bit, or replace it with a
  // well-formed file under another version or renderer. The last two carry 1234, which would show
  // in the caps if the identity were ignored.
  const std::function<void()> spoil[] = {
      [&] { std::filesystem::remove(path); },
      [&] { WriteAll(path, ReadAll(path).substr(0, 40)); },
      [&] {
        std::string bytes = ReadAll(path);
        bytes[bytes.size() / 3] ^= 0x01;
        WriteAll(path, bytes);
      },
      [&] { WriteAbilitiesFile(folder_.path, GlIdentity{identity.vendor, identity.renderer, "1.0 Old"}, foreign); },
      [&] { WriteAbilitiesFile(folder_.path, GlIdentity{identity.vendor, "another GPU", identity.version}, foreign); },
  };
  for (std::size_t i = 0; i < std::size(spoil); ++i) {
    // Puts a good file back first, so each case starts from the same state and tests only its own
    // damage.
    ASSERT_TRUE(WriteAbilitiesFile(folder_.path, identity, probed));
    spoil[i]();
    EXPECT_EQ(HalCapsOfANewDirect3D().MaxTextureWidth, probed.hal.maxTextureSize) << "case " << i;
    DriverAbilities replaced;
    // The spoiled file can't be read under this identity, so success here means that the start
    // just made wrote a new one.
    ASSERT_TRUE(ReadAbilitiesFile(folder_.path, identity, replaced)) << "case " << i << ": written again";
    EXPECT_EQ(replaced.hal.maxTextureSize, probed.hal.maxTextureSize) << "case " << i;
    EXPECT_EQ(replaced.refOffered, probed.refOffered) << "case " << i;
  }
}

}  // namespace gl_test
