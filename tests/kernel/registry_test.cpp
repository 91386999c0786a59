// The read-only registry over a registry file.
#include <windows.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// Checks registry reads that are served from a text file chosen by environment variables. Most
// tests use a fixture that points PLATFORM_REGISTRY at a prepared file, open a key under
// HKEY_LOCAL_MACHINE and then query values, sizes or errors through the handle. The last test
// leaves that variable unset and builds its own folder tree to see which default file is picked.
// The environment and the working directory belong to the whole process, so each test has to put
// back what it changes.
const char kSdkKey[] = "Software\\Microsoft\\DirectX SDK";
const char kSamplesValue[] = "DX9SDK Samples Path";

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { UseFile("sdk.reg"); }
  void TearDown() override { unsetenv("PLATFORM_REGISTRY"); }
  static void UseFile(const char* name) {
    setenv("PLATFORM_REGISTRY", (std::string(KERNEL_FIXTURES) + "/registry/" + name).c_str(), 1);
  }
  // A failed open is recorded but does not end the test, so callers that go on to use the key
  // check it for null themselves.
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
  // The size goes in as the buffer's capacity and comes out as the bytes of the value, so it is
  // set again before each query.
  DWORD size = sizeof text;
  ASSERT_EQ(RegQueryValueExA(key, "dx9sdk samples path", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(text, "C:\\Samples");
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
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
  EXPECT_EQ(RegQueryValueExA(key, kSamplesValue, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 11u);

  char small[4] = "abc";
  // Four bytes cannot hold the eleven the value needs; the call has to fail and still report the
  // full size, so that a caller can allocate and retry.
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(key, kSamplesValue, nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(RegQueryValueExA(key, "No Such Value", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A data buffer without a size pointer is refused, since its capacity is unknown.
  EXPECT_EQ(RegQueryValueExA(key, kSamplesValue, nullptr, nullptr, reinterpret_cast<BYTE*>(small), nullptr),
            ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(Registry, ParentsOfListedKeysExistAndSubkeysOpenFromThem) {
  HKEY example = Open("Software\\Example");
  ASSERT_NE(example, nullptr);
  HKEY deep = nullptr;
  ASSERT_EQ(RegOpenKeyExA(example, "Deep\\Key", 0, KEY_READ, &deep), ERROR_SUCCESS);
  char text[16] = {};
  DWORD size = sizeof text;
  // A null value name asks for the key's default value.
  EXPECT_EQ(RegQueryValueExA(deep, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "default");
  RegCloseKey(deep);
  RegCloseKey(example);
}

TEST_F(Registry, MissingKeysAndFilesFailToOpen) {
  // Starts as a non-null dummy, so the null check below proves that a failed open clears the
  // result.
  HKEY key = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Nobody", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  // The same path opened under HKEY_LOCAL_MACHINE in other tests: the root key takes part in the
  // lookup.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSdkKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

  UseFile("no-such-file.reg");
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSdkKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
}

TEST_F(Registry, IsReadOnlyAndRefusesStaleHandles) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSdkKey, 0, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSdkKey, 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);

  key = Open(kSdkKey);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // From here on the key holds a closed handle, which querying, closing and opening a subkey must
  // each reject.
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, kSamplesValue, nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExA(key, "Anything", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
}

// Without PLATFORM_REGISTRY the file is found under XDG_CONFIG_HOME, or
// under HOME when that is unset, empty or relative (the base-directory rules
// ignore a relative value: it would name a folder under whatever the working
// directory happens to be).
TEST(RegistryDefaultFile, FollowsTheBaseDirectoryRules) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run side by side out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("registry-default-" + std::to_string(::getpid()));
  fs::remove_all(root);
  // Writes a registry file with a single key, named after its folder, so the key that opens tells
  // which file was read.
  auto place = [&](const fs::path& folder, const char* key) {
    fs::create_directories(folder / "shading-demo");
    std::ofstream(folder / "shading-demo" / "registry.reg") << "[HKEY_LOCAL_MACHINE\\Software\\" << key << "]\n";
  };
  place(root / "xdg", "FromXdg");
  place(root / "home" / ".config", "FromHome");
  place(root / "work" / "relative", "FromWorkingFolder");

  const char* names[] = {"PLATFORM_REGISTRY", "XDG_CONFIG_HOME", "HOME"};
  // An optional keeps a variable that was unset apart from one that was set to an empty string, so
  // both can be restored exactly.
  std::optional<std::string> saved[3];
  for (int i = 0; i < 3; ++i)
    if (const char* v = std::getenv(names[i])) saved[i] = v;
  const fs::path workingFolder = fs::current_path();
  // From this folder the value "relative" leads to a real registry file,
  // work/relative/shading-demo/registry.reg. Without the move, a reader that wrongly accepted
  // relative values would find nothing and go unnoticed.
  fs::current_path(root / "work");
  unsetenv("PLATFORM_REGISTRY");
  setenv("HOME", (root / "home").c_str(), 1);

  struct Case {
    const char* xdg;  // null: unset
    const char* opens;
  };
  const std::string xdg = (root / "xdg").string();
  const Case cases[] = {{xdg.c_str(), "FromXdg"}, {"relative", "FromHome"}, {"", "FromHome"}, {nullptr, "FromHome"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "unset");
    c.xdg ? setenv("XDG_CONFIG_HOME", c.xdg, 1) : unsetenv("XDG_CONFIG_HOME");
    // Each case tries all three keys and expects exactly one to open: for "relative", FromHome
    // succeeds while FromXdg and FromWorkingFolder are not found.
    for (const char* key : {"FromXdg", "FromHome", "FromWorkingFolder"}) {
      HKEY handle = nullptr;
      const LSTATUS status =
          RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string("Software\\") + key).c_str(), 0, KEY_READ, &handle);
      EXPECT_EQ(status, std::string(key) == c.opens ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND) << key;
      if (handle) RegCloseKey(handle);
    }
  }
  // No HOME and a relative XDG_CONFIG_HOME: no registry file at all.
  unsetenv("HOME");
  setenv("XDG_CONFIG_HOME", "relative", 1);
  HKEY handle = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\FromWorkingFolder", 0, KEY_READ, &handle),
            ERROR_FILE_NOT_FOUND);

  // Leaves the tree before it is deleted, because the current folder lies inside it.
  fs::current_path(workingFolder);
  for (int i = 0; i < 3; ++i) saved[i] ? setenv(names[i], saved[i]->c_str(), 1) : unsetenv(names[i]);
  fs::remove_all(root);
}

}  // namespace
