// The files every disk cache keeps: a file reads back only when it is
// exactly what was written for its kind, version and key; only plain files
// are read, never through a link; folders made are the user's own; the
// folder comes from the cache's setting or absolute XDG_CACHE_HOME / HOME.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/cache_files/cache_file.h"

namespace {

using namespace platform::cache_files;

// The format test changes one part of this identity at a time (the tag to TESX, the number to 4,
// or the key), so each refusal has a single cause.
constexpr FileKind kKind{{'T', 'E', 'S', 'T'}, 3};
constexpr Key kKey{0x0123456789abcdefull, 0xfedcba9876543210ull};

class CacheFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cache_files_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  std::filesystem::path root;
};

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  // The old value is copied before setenv runs, because setenv may overwrite or free what getenv
  // returned. The name is kept as a bare pointer and must outlive this object.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(CacheFileFormat, OnlyTheExactFileOfItsKindVersionAndKeyDecodes) {
  const std::string payload = "the payload";
  const std::string file = EncodeFile(kKind, kKey, payload);
  std::string_view read;
  ASSERT_TRUE(DecodeFile(file, kKind, kKey, 1024, read));
  EXPECT_EQ(read, payload);

  std::string flipped = file;
  // Same length, one payload bit changed: the third byte goes from 'e' (0x65) to 'E' (0x45). The
  // sizes and the key still agree, so the checksum has to catch it.
  flipped[kFileHeaderBytes + 2] ^= 0x20;
  const std::string grown = file + "x";
  // The header is written for 12 payload bytes, and dropping one leaves 11. With the old checksum
  // the file could be refused for the wrong reason, so the trailer is cut off and the sum
  // recomputed over what remains; the size check has to refuse it.
  std::string payloadSizeLies = EncodeFile(kKind, kKey, payload + "x");
  payloadSizeLies.erase(kFileHeaderBytes, 1);  // one byte short of what the header says (checksum fixed below)
  payloadSizeLies.resize(payloadSizeLies.size() - kFileTrailerBytes);
  ByteWriter checksum;
  checksum.U64(Checksum(payloadSizeLies));
  payloadSizeLies += checksum.bytes;
  struct Case {
    const char* what;
    std::string bytes;
    FileKind kind;
    Key key;
    // The last row sets 10 for an 11-byte payload, so an otherwise good file is refused by the
    // bound.
    std::size_t maxPayload;
  } cases[] = {
      {"a flipped byte", flipped, kKind, kKey, 1024},
      {"cut short", file.substr(0, file.size() - 1), kKind, kKey, 1024},
      {"only a header", file.substr(0, kFileHeaderBytes), kKind, kKey, 1024},
      {"empty", "", kKind, kKey, 1024},
      {"a byte more", grown, kKind, kKey, 1024},
      {"a payload size that is not the payload's", payloadSizeLies, kKind, kKey, 1024},
      {"another kind", file, FileKind{{'T', 'E', 'S', 'X'}, 3}, kKey, 1024},
      {"another version", file, FileKind{{'T', 'E', 'S', 'T'}, 4}, kKey, 1024},
      {"another key", file, kKind, Key{kKey.a, kKey.b + 1}, 1024},
      {"a payload above the bound", file, kKind, kKey, payload.size() - 1},
  };
  for (const Case& c : cases) {
    std::string_view out;
    EXPECT_FALSE(DecodeFile(c.bytes, c.kind, c.key, c.maxPayload, out)) << c.what;
  }
}

TEST_F(CacheFilesTest, WrittenFilesReadBackFromPrivateFoldersAndLeaveNoTemporaries) {
  // Neither a nor b exists yet, so the first write has to create both levels; the mode is checked
  // on each, not just on the innermost.
  const CacheFolder folder((root / "a" / "b").string(), ".test");
  ASSERT_TRUE(folder.Write(kKind, kKey, "first"));
  ASSERT_TRUE(folder.Write(kKind, kKey, "second"));  // replaces
  std::string payload;
  ASSERT_TRUE(folder.Read(kKind, kKey, 1024, payload));
  EXPECT_EQ(payload, "second");
  for (const auto& made : {root / "a", root / "a" / "b"}) {
    struct stat s {};
    ASSERT_EQ(::stat(made.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0700u) << made;
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root / "a" / "b"))
    names.push_back(entry.path().filename().string());
  // The whole listing is compared, so a temporary left by either write would show up as a second
  // name.
  EXPECT_EQ(names, std::vector<std::string>{kKey.Hex() + ".test"});
  // An empty folder name turns the cache off: Write reports false.
  EXPECT_FALSE(CacheFolder("", ".test").Write(kKind, kKey, "off"));
}

TEST_F(CacheFilesTest, OnlyPlainFilesAreReadNeverThroughALinkOrAPipe) {
  const CacheFolder folder(root.string(), ".test");
  const std::string real = (root / "real").string();
  // The link's target is a valid file for this very key, so a read that followed the link would
  // succeed; the failure expected below shows that the link itself was refused.
  ASSERT_TRUE(WriteFileAtomically(real, EncodeFile(kKind, kKey, "payload")));
  std::string bytes;
  EXPECT_TRUE(ReadPlainFile(real, 1 << 20, bytes));
  EXPECT_FALSE(ReadPlainFile(real, 8, bytes)) << "a file above the bound";

  std::filesystem::create_symlink(real, folder.PathOf(kKey));
  std::string payload;
  EXPECT_FALSE(folder.Read(kKind, kKey, 1024, payload)) << "read through a link";
  std::filesystem::remove(folder.PathOf(kKey));

  // Opening a pipe for reading normally blocks until a writer comes, so a reader that opened it
  // plainly would hang the test here.
  ASSERT_EQ(::mkfifo(folder.PathOf(kKey).c_str(), 0600), 0);
  EXPECT_FALSE(folder.Read(kKind, kKey, 1024, payload)) << "a pipe (must not wait on it)";
  std::filesystem::remove(folder.PathOf(kKey));

  std::filesystem::create_directory(folder.PathOf(kKey));
  EXPECT_FALSE(folder.Read(kKind, kKey, 1024, payload)) << "a folder";
}

TEST(CacheFolderSetting, TheCachesSettingThenAbsoluteXdgCacheHomeThenHome) {
  // nullopt leaves the variable unset. An empty result is the form that switches a cache off: the
  // setting none gives it, and so does having no absolute base left.
  struct Case {
    std::optional<std::string> setting, xdg, home;
    std::string folder;
  } cases[] = {
      {"/explicit", "/xdg", "/home/u", "/explicit"},
      {"none", "/xdg", "/home/u", ""},
      {std::nullopt, "/xdg", "/home/u", "/xdg/shading-demo/leaf"},
      {std::nullopt, "relative", "/home/u", "/home/u/.cache/shading-demo/leaf"},
      {std::nullopt, std::nullopt, "/home/u", "/home/u/.cache/shading-demo/leaf"},
      {std::nullopt, std::nullopt, "relative", ""},
      {std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    // Declared inside the loop body, so the three variables are restored before the next row sets
    // its own.
    ScopedEnv setting("CACHE_FILES_TEST_FOLDER", c.setting), xdg("XDG_CACHE_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(FolderFromEnvironment("CACHE_FILES_TEST_FOLDER", "leaf"), c.folder)
        << c.setting.value_or("-") << " " << c.xdg.value_or("-") << " " << c.home.value_or("-");
  }
}

}  // namespace
