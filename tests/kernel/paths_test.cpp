// GetFullPathNameA: Windows path rules over the host's current directory.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Read anew on each call, so the expected paths follow whatever directory the tests are started
// from.
std::string Cwd() { return std::filesystem::current_path().string(); }

struct FullPathCase {
  const char* input;
  std::string expected;  // "@" stands for the current directory
  const char* filePart;  // null: no file part
};

// Replaces a leading "@" with the current directory; a pattern without one, such as "C:\\x", comes
// back unchanged. In the root directory the prefix is emptied, so "@/ball.x" gives "/ball.x" and
// not "//ball.x".
std::string Expand(const std::string& pattern) {
  if (pattern.rfind('@', 0) != 0) return pattern;
  std::string cwd = Cwd();
  if (cwd == "/") cwd.clear();
  return cwd + pattern.substr(1);
}

TEST(GetFullPathName, ResolvesLikeThePlatform) {
  // Inputs with a drive letter keep backslashes, and the others come out with the host's forward
  // slashes. A ".." at the root stays there, and a result that ends in a separator has no file
  // part.
  const FullPathCase cases[] = {
      {"ball.x", "@/ball.x", "ball.x"},
      {"sub\\ball.x", "@/sub/ball.x", "ball.x"},
      {"sub/ball.x", "@/sub/ball.x", "ball.x"},
      {"sub\\..\\ball.x", "@/ball.x", "ball.x"},
      {".\\a\\.\\\\b", "@/a/b", "b"},
      {"dir\\", "@/dir/", nullptr},
      {"/tmp\\x/y", "/tmp/x/y", "y"},
      {"/..", "/", nullptr},
      {"C:\\Samples\\Media\\ball.x", "C:\\Samples\\Media\\ball.x", "ball.x"},
      {"c:/Samples/../x", "C:\\x", "x"},
      {"C:\\..\\..", "C:\\", nullptr},
      {"D:Media\\", "D:\\Media\\", nullptr},
  };
  for (const FullPathCase& c : cases) {
    SCOPED_TRACE(c.input);
    char buffer[MAX_PATH];
    // Starts as a non-null junk pointer, so a null afterwards proves that the call stored it.
    char* filePart = reinterpret_cast<char*>(1);
    const DWORD length = GetFullPathNameA(c.input, MAX_PATH, buffer, &filePart);
    const std::string expected = Expand(c.expected);
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(length, expected.size());
    if (c.filePart == nullptr) {
      EXPECT_EQ(filePart, nullptr);
    } else {
      ASSERT_NE(filePart, nullptr);
      EXPECT_STREQ(filePart, c.filePart);
      // The file part must point into the caller's own buffer, not at a copy with the same text.
      EXPECT_GE(filePart, buffer);
      EXPECT_LT(filePart, buffer + length);
    }
  }
}

TEST(GetFullPathName, SmallBufferReportsTheLengthNeededAndWritesNothing) {
  const std::string full = "C:\\Samples\\ball.x";
  char buffer[32] = "untouched";
  char* filePart = nullptr;
  // The full path has 17 characters, so 18 bytes are needed. A size of 17 fails and returns 18,
  // while a size of 18 succeeds and returns 17.
  const auto needed = static_cast<DWORD>(full.size() + 1);
  EXPECT_EQ(GetFullPathNameA("C:/Samples/ball.x", needed - 1, buffer, &filePart), needed);
  EXPECT_STREQ(buffer, "untouched");
  // A null buffer is accepted together with size 0, which only asks for the length.
  EXPECT_EQ(GetFullPathNameA("C:/Samples/ball.x", 0, nullptr, nullptr), needed);
  // Exactly enough room: the terminator fits and the length excludes it.
  EXPECT_EQ(GetFullPathNameA("C:/Samples/ball.x", needed, buffer, nullptr), needed - 1);
  EXPECT_EQ(std::string(buffer), full);
}

TEST(GetFullPathName, BadArgumentsFailWithAnError) {
  char buffer[MAX_PATH];
  SetLastError(0);
  EXPECT_EQ(GetFullPathNameA(nullptr, MAX_PATH, buffer, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetFullPathNameA("", MAX_PATH, buffer, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  // With a non-zero size, a null buffer is an error, unlike in the size query above.
  EXPECT_EQ(GetFullPathNameA("ball.x", MAX_PATH, nullptr, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
