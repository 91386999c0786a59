/*
 * Picks a cache's folder from the environment, creates it, and moves whole files in and out
 * through POSIX calls. The functions share no state and report failure by their return value.
 * WriteFileAtomically does not create folders, so MakePrivateFolders has to come first.
 */
#include "platform/cache_files/cache_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform::cache_files {

namespace {

const char* AbsoluteFolderSetting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : nullptr;
}

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string FolderFromEnvironment(const char* setting, std::string_view leaf) {
  // A setting that is present but empty also gives an empty folder, without falling back to the
  // places below.
  if (const char* explicitFolder = std::getenv(setting)) {
    const std::string folder = explicitFolder;
    return folder == "none" ? std::string() : folder;
  }
  if (const char* xdg = AbsoluteFolderSetting("XDG_CACHE_HOME"))
    return std::string(xdg) + "/shading-demo/" + std::string(leaf);
  if (const char* home = AbsoluteFolderSetting("HOME"))
    return std::string(home) + "/.cache/shading-demo/" + std::string(leaf);
  return {};
}

bool MakePrivateFolders(const std::string& folder) {
  if (folder.empty()) return false;
  // Starting at 1 skips the root slash: "/a/b" makes "/a", then "/a/b" once find returns npos.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // mkdir also gives EEXIST for a plain file of that name, so the type is checked here.
  struct stat s {};
  return ::stat(folder.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

bool ReadPlainFile(const std::string& path, std::size_t maxBytes, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat s {};
  // Asked of the open descriptor, so the answer is about the file being read even if the name is
  // replaced meanwhile.
  bool ok = ::fstat(fd, &s) == 0 && S_ISREG(s.st_mode) && static_cast<std::size_t>(s.st_size) <= maxBytes;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(s.st_size));
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A read of 0 means the file shrank after fstat; the unread tail would be zero bytes, so
      // this fails.
      ok = n > 0;
      if (ok) done += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  return ok;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes);
  // close can report a delayed write error, so it must succeed before the rename.
  const bool closed = ::close(fd) == 0;
  if (written && closed && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

}  // namespace platform::cache_files
