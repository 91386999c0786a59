// CreateFileA and friends on the host file system, with Windows paths.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Checks the Win32 file calls against fixture files on the host: opening, sizing, reading and
// closing, the error each refused open leaves behind, and drive letters mapped through environment
// variables. The tests share one fixture folder and only read from it, so they can run in any
// order. Most opens go through a backslash form of the host path, while the failure table passes
// host paths with forward slashes, so both separators are exercised.
const std::string kFiles = std::string(KERNEL_FIXTURES) + "/files";

std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

HANDLE OpenForReading(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST(CreateFile, OpensReadsAndClosesAnExistingFile) {
  HANDLE file = OpenForReading(Backslashed(kFiles + "/readable.txt"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(file, nullptr), 5u);
  // Zero-filled, so the five bytes read are already terminated for the string comparison below.
  char text[16] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(file, text, sizeof text, &read, nullptr));
  EXPECT_EQ(read, 5u);
  EXPECT_STREQ(text, "hello");
  EXPECT_TRUE(CloseHandle(file));
  // The handle is gone: a second close and reads through it are refused.
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ReadFile(file, text, sizeof text, &read, nullptr));
}

TEST(CreateFile, FailuresGiveThePlatformsErrors) {
  struct Case {
    std::string path;
    DWORD access;
    DWORD error;
  };
  const Case cases[] = {
      {kFiles + "/missing.txt", GENERIC_READ, ERROR_FILE_NOT_FOUND},
      {kFiles, GENERIC_READ, ERROR_ACCESS_DENIED},  // a directory
      {"/dev/zero", GENERIC_READ, ERROR_ACCESS_DENIED},  // a device: no file of the platform
      {kFiles + "/readable.txt", GENERIC_WRITE, ERROR_ACCESS_DENIED},
      {"R:\\unmapped\\drive.txt", GENERIC_READ, ERROR_PATH_NOT_FOUND},
      {"", GENERIC_READ, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Cleared on every pass, so an error left by the previous case cannot satisfy this one.
    SetLastError(0);
    EXPECT_EQ(CreateFileA(c.path.c_str(), c.access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST(CreateFile, DriveLettersMapThroughTheSetting) {
  ASSERT_EQ(setenv("PLATFORM_DRIVE_Q", kFiles.c_str(), 1), 0);
  // With Q mapped to the fixture folder this names the same file as kFiles + "/readable.txt". The
  // setting is removed at the end so that later tests do not inherit it.
  HANDLE file = OpenForReading("Q:\\readable.txt");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  // Drive C defaults to the host root.
  file = OpenForReading("C:" + Backslashed(kFiles + "/readable.txt"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  unsetenv("PLATFORM_DRIVE_Q");
}

TEST(CreateFile, NamesMatchRegardlessOfCase) {
  HANDLE file = OpenForReading(Backslashed(kFiles + "/sub/ball.x"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(file, nullptr), 1u);
  CloseHandle(file);
}

}  // namespace
