// The read-only registry over a registry file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const char kSdkKey[] = "Software\\Microsoft\\DirectX SDK";
const char kSamplesValue[] = "DX9SDK Samples Path";

// Each test starts on sdk.reg, chosen through an environment variable, and TearDown removes the
// variable so that no later test in the process inherits it.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { UseFile("sdk.reg"); }
  void TearDown() override { unsetenv("PLATFORM_REGISTRY"); }
  // Overwrites an earlier choice, so a test can switch files halfway and the next open has to
  // follow.
  static void UseFile(const char* name) {
    setenv("PLATFORM_REGISTRY", (std::string(KERNEL_FIXTURES) + "/registry/" + name).c_str(), 1);
  }
  // Uses EXPECT because ASSERT macros only work in functions returning void. A failed open is
  // therefore recorded but does not stop the caller, which has to check the handle itself where it
  // matters.
  static HKEY Open(const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), ERROR_SUCCESS);
    return key;
  }
};

TEST_F(Registry, ReadsTextAndNumberValuesWhatEverTheCaseOfTheNames) {
  HKEY key = Open("SOFTWARE\\microsoft\\directx sdk");
  ASSERT_NE(key, nullptr);
  char text[MAX_PATH] = {};
  DWORD type = 0;
  // Goes in as the buffer's capacity and comes back as the stored length, so it is set again
  // before each further read.
  DWORD size = sizeof text;
  ASSERT_EQ(RegQueryValueExA(key, "dx9sdk samples path", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(text, "C:\\Samples");
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // "C:\Samples" has 10 characters, and the terminator makes 11.
  EXPECT_EQ(size, 11u);  // with the terminator

  // A line the reader does not understand is skipped; the values after it stay.
  size = sizeof text;
  ASSERT_EQ(RegQueryValueExA(key, "Quote", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "say \"hi\"");

  DWORD number = 0;
  size = sizeof number;
  ASSERT_EQ(RegQueryValueExA(key, "Build", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(number, 42u);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(Registry, ReportsSizesWithoutDataAndRefusesSmallBuffers) {
  HKEY key = Open(kSdkKey);
  DWORD size = 0;
  // Without a data pointer the call succeeds and only reports the size.
  EXPECT_EQ(RegQueryValueExA(key, kSamplesValue, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 11u);

  char small[4] = "abc";
  size = sizeof small;
  // Four bytes cannot hold the 11 that are stored. The call fails but still writes 11 to size,
  // which lets a caller allocate enough and try again.
  EXPECT_EQ(RegQueryValueExA(key, kSamplesValue, nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(RegQueryValueExA(key, "No Such Value", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A buffer without a size pointer has no known capacity, so it is refused.
  EXPECT_EQ(RegQueryValueExA(key, kSamplesValue, nullptr, nullptr, reinterpret_cast<BYTE*>(small), nullptr),
            ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(Registry, ParentsOfListedKeysExistAndSubkeysOpenFromThem) {
  HKEY example = Open("Software\\Example");
  ASSERT_NE(example, nullptr);
  HKEY deep = nullptr;
  // The path is relative to the handle passed in, not to the root.
  ASSERT_EQ(RegOpenKeyExA(example, "Deep\\Key", 0, KEY_READ, &deep), ERROR_SUCCESS);
  char text[16] = {};
  DWORD size = sizeof text;
  // A null value name selects the key's default value.
  EXPECT_EQ(RegQueryValueExA(deep, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "default");
  RegCloseKey(deep);
  RegCloseKey(example);
}

TEST_F(Registry, MissingKeysAndFilesFailToOpen) {
  // Non-null at first, so the null checked below must come from the failing open.
  HKEY key = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Nobody", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  // The same path exists under HKEY_LOCAL_MACHINE only; the two roots are kept apart.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSdkKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

  // Switches away from the file SetUp chose. A key that opened from sdk.reg must no longer be
  // found, so earlier contents may not be served once the variable changes.
  UseFile("no-such-file.reg");
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSdkKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
}

TEST_F(Registry, IsReadOnlyAndRefusesStaleHandles) {
  HKEY key = nullptr;
  // Asking for write access fails at the open, before any write could be tried.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSdkKey, 0, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSdkKey, 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);

  key = Open(kSdkKey);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  DWORD size = 0;
  // The variable still holds the old handle value after the close. Reading through it, closing it
  // again and opening a subkey from it must each report an invalid handle.
  EXPECT_EQ(RegQueryValueExA(key, kSamplesValue, nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExA(key, "Anything", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
}

}  // namespace
