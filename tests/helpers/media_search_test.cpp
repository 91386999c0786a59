// Media search: the current directory, the bare file name, then the
// registry's samples folder (drive C mapped to a test folder).
#include "helpers/media_search.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class MediaSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("media_search_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "cwd");
    fs::create_directories(root_ / "drive_c" / "Samples" / "Media");
    previous_ = fs::current_path();
    fs::current_path(root_ / "cwd");
    setenv("PLATFORM_DRIVE_C", (root_ / "drive_c").c_str(), 1);
    setenv("PLATFORM_REGISTRY", (root_ / "registry.reg").c_str(), 1);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(root_);
    unsetenv("PLATFORM_DRIVE_C");
    unsetenv("PLATFORM_REGISTRY");
  }

  void CreateFile(const fs::path& path) { std::ofstream(path) << "xof 0303txt 0032\n"; }
  // The registry holds the samples folder as the SDK installer writes it.
  void SetSamplesPath(const std::string& folder) {
    std::string escaped;
    for (char c : folder) {
      if (c == '\\') escaped += '\\';
      escaped += c;
    }
    std::ofstream(root_ / "registry.reg") << "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX SDK]\n"
                                          << "\"DX9SDK Samples Path\"=\"" << escaped << "\"\n";
  }

  fs::path root_;
  fs::path previous_;
};

TEST_F(MediaSearch, FindsTheNameInTheCurrentDirectoryAsAFullPath) {
  CreateFile("ball.x");
  char path[MAX_PATH];
  EXPECT_EQ(FindMediaFile(path, MAX_PATH, "ball.x"), S_OK);
  EXPECT_EQ(fs::path(path), fs::current_path() / "ball.x");
  EXPECT_EQ(FindMediaFileCb(path, MAX_PATH, "ball.x"), S_OK);
}

TEST_F(MediaSearch, FallsBackToTheBareFileName) {
  CreateFile("ball.x");
  char path[MAX_PATH];
  EXPECT_EQ(FindMediaFile(path, MAX_PATH, "sub\\ball.x"), S_OK);
  EXPECT_STREQ(path, "ball.x");
}

TEST_F(MediaSearch, FindsTheFileInTheRegistrysMediaFolder) {
  CreateFile(root_ / "drive_c" / "Samples" / "Media" / "ball.x");
  SetSamplesPath("C:\\Samples");
  char path[MAX_PATH];
  EXPECT_EQ(FindMediaFile(path, MAX_PATH, "ball.x"), S_OK);
  EXPECT_STREQ(path, "C:\\Samples\\Media\\ball.x");

  // A folder that ends in a backslash keeps it: the separator doubles.
  SetSamplesPath("C:\\Samples\\");
  EXPECT_EQ(FindMediaFile(path, MAX_PATH, "ball.x"), S_OK);
  EXPECT_STREQ(path, "C:\\Samples\\\\Media\\ball.x");
}

TEST_F(MediaSearch, FailuresFollowTheTableOfResults) {
  SetSamplesPath("C:\\Samples");
  char path[MAX_PATH];
  EXPECT_EQ(FindMediaFile(path, MAX_PATH, "sub\\ball.x"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindMediaFile(path, MAX_PATH, "sub\\ball.x"), static_cast<HRESULT>(0x80070002));
  EXPECT_STREQ(path, "sub\\ball.x");

  // The full path never fits one character.
  char tiny[1] = {'z'};
  EXPECT_EQ(FindMediaFile(tiny, 1, "ball.x"), E_FAIL);

  // Media folder plus file name too long: the folder stays in destPath.
  const std::string longFolder = "C:\\" + std::string(247, 'f');  // 250 characters
  SetSamplesPath(longFolder);
  EXPECT_EQ(FindMediaFile(path, MAX_PATH, "ball.x"), E_INVALIDARG);
  EXPECT_EQ(std::string(path), longFolder + "\\Media\\");

  char untouched[8] = "keep";
  EXPECT_EQ(FindMediaFile(untouched, 8, nullptr), E_INVALIDARG);
  EXPECT_EQ(FindMediaFile(nullptr, 8, "ball.x"), E_INVALIDARG);
  EXPECT_EQ(FindMediaFile(untouched, 0, "ball.x"), E_INVALIDARG);
  EXPECT_STREQ(untouched, "keep");
}

// A buffer of exactly `length` characters with a guard character after it:
// a copy one character too long shows in the guard.
struct GuardedBuffer {
  explicit GuardedBuffer(int length) : length(length), bytes(static_cast<std::size_t>(length) + 1, '#') {}
  char* data() { return bytes.data(); }
  bool GuardIntact() const { return bytes.back() == '#'; }
  std::string Text() const { return std::string(bytes.data()); }
  int length;
  std::vector<char> bytes;
};

TEST_F(MediaSearch, APathThatFitsExactlyIsKeptAndOneCharacterMoreIsRefused) {
  CreateFile("ball.x");
  const std::string full = (fs::current_path() / "ball.x").string();
  const int fullLength = static_cast<int>(full.size());
  CreateFile(root_ / "drive_c" / "Samples" / "Media" / "ball.x");
  SetSamplesPath("C:\\Samples");
  const std::string media = "C:\\Samples\\Media\\ball.x";
  const int mediaLength = static_cast<int>(media.size());
  struct Case {
    const char* what;
    const char* fileName;
    int length;
    HRESULT expected;
    std::string path;  // checked on success
  };
  const Case cases[] = {
      {"the full path and its terminator", "ball.x", fullLength + 1, S_OK, full},
      {"the full path without room for its terminator", "ball.x", fullLength, E_FAIL, ""},
      // Found in the media folder, by the file part of a short absolute name.
      {"the media folder, the file part and the terminator", "C:\\ball.x", mediaLength + 1, S_OK, media},
      {"the media folder and the file part without the terminator", "C:\\ball.x", mediaLength, E_INVALIDARG, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The media folder is only searched when the current directory has no ball.x.
    if (c.path == media || c.expected == E_INVALIDARG) fs::remove("ball.x");
    GuardedBuffer path(c.length);
    EXPECT_EQ(FindMediaFile(path.data(), path.length, c.fileName), c.expected);
    EXPECT_TRUE(path.GuardIntact());
    if (c.expected == S_OK) {
      EXPECT_EQ(path.Text(), c.path);
    }
  }
}

TEST_F(MediaSearch, WithoutTheRegistryKeyTheThirdPlaceFailsWithAnEmptyPath) {
  char path[MAX_PATH];
  EXPECT_EQ(FindMediaFile(path, MAX_PATH, "ball.x"), E_FAIL);  // no registry file
  EXPECT_STREQ(path, "");

  std::ofstream(root_ / "registry.reg") << "[HKEY_LOCAL_MACHINE\\Software\\Someone Else]\n";
  EXPECT_EQ(FindMediaFile(path, MAX_PATH, "ball.x"), E_FAIL);
  EXPECT_STREQ(path, "");
}

TEST(MediaFolderFromRegistry, RejectsBadArgumentsAndFoldersThatDoNotFit) {
  char folder[16];
  EXPECT_EQ(MediaFolderFromRegistry(nullptr, 16), E_INVALIDARG);
  EXPECT_EQ(MediaFolderFromRegistry(folder, 0), E_INVALIDARG);
  const std::string file = ::testing::TempDir() + "/media_folder_" + std::to_string(getpid()) + ".reg";
  std::ofstream(file) << "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX SDK]\n"
                         "\"DX9SDK Samples Path\"=\"C:\\\\Samples\"\n";
  setenv("PLATFORM_REGISTRY", file.c_str(), 1);
  // "C:\Samples" fits 16 characters, "\Media\" after it does not.
  EXPECT_EQ(MediaFolderFromRegistry(folder, 16), E_INVALIDARG);
  EXPECT_STREQ(folder, "C:\\Samples");
  char enough[32];
  EXPECT_EQ(MediaFolderFromRegistry(enough, 32), S_OK);
  EXPECT_STREQ(enough, "C:\\Samples\\Media\\");
  // 17 characters and the terminator fit 18 exactly, not 17.
  EXPECT_EQ(MediaFolderFromRegistry(enough, 18), S_OK);
  EXPECT_STREQ(enough, "C:\\Samples\\Media\\");
  EXPECT_EQ(MediaFolderFromRegistry(enough, 17), E_INVALIDARG);
  // The value does not fit at all: the query fails.
  EXPECT_EQ(MediaFolderFromRegistry(folder, 4), E_FAIL);
  std::remove(file.c_str());
  unsetenv("PLATFORM_REGISTRY");
}

TEST(BoundedCopy, TruncatesPadsAndTerminates) {
  char dest[8];
  std::memset(dest, 'x', sizeof dest);
  EXPECT_EQ(BoundedCopy(dest, "abcdef", 4), S_OK);
  EXPECT_STREQ(dest, "abc");
  EXPECT_EQ(dest[4], 'x');  // nothing written past destLength

  std::memset(dest, 'x', sizeof dest);
  EXPECT_EQ(BoundedCopyCb(dest, "ab", 6), S_OK);
  EXPECT_EQ(std::string(dest, 6), std::string("ab\0\0\0\0", 6));
  EXPECT_EQ(dest[6], 'x');

  EXPECT_EQ(BoundedCopy(nullptr, "a", 4), E_INVALIDARG);
  EXPECT_EQ(BoundedCopy(dest, nullptr, 4), E_INVALIDARG);
  EXPECT_EQ(BoundedCopy(dest, "a", 0), E_INVALIDARG);
}

}  // namespace
