// Parsing the registry file.
#include "platform/win32/kernel/registry_file.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::win32::kernel {
namespace {

// Turns the text of a registry file into a list of keys with typed values, and answers lookups on
// that list. LoadRegistryFile picks a path, reads the whole file and hands it to
// ParseRegistryFile, which goes line by line: a bracketed line opens a key, and the value lines
// after it are decoded by ParseData and added to that key. HasKey and ValuesOf scan the list in
// file order. Key paths match only when both sides have the form JoinRegistryPath gives.
constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                      "HKEY_CURRENT_CONFIG"};

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Reads a quoted string at the start of `text`; leaves `text` after it.
bool ReadQuoted(std::string_view& text, std::string& out) {
  if (text.empty() || text.front() != '"') return false;
  out.clear();
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      text.remove_prefix(i + 1);
      return true;
    }
    // A backslash makes the next character literal, whatever it is, so an escaped quote does not
    // end the string.
    if (c == '\\') {
      if (i + 1 >= text.size()) return false;
      out += text[++i];
    } else {
      out += c;
    }
  }
  return false;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameRegistryName(text.substr(0, prefix.size()), prefix);
}

bool ParseHexDigits(std::string_view digits, unsigned long& value) {
  // Eight digits are at most 32 bits, so the sum below cannot overflow. "1f" gives 1 * 16 + 15 =
  // 31.
  if (digits.empty() || digits.size() > 8) return false;
  value = 0;
  for (char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    value = value * 16 + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(c))
                                                        ? c - '0'
                                                        : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
  }
  return true;
}

bool ParseData(std::string_view text, RegistryValue& value) {
  std::string textValue;
  // Reads from a copy, so `text` is still whole for the prefix tests below when it is not a quoted
  // string.
  if (std::string_view rest = text; ReadQuoted(rest, textValue)) {
    if (!Trim(rest).empty()) return false;
    value.type = REG_SZ;
    value.data.assign(textValue.begin(), textValue.end());
    // The terminator counts towards the size that RegQueryValueExA reports: C:\Samples has 10
    // characters and takes 11 bytes.
    value.data.push_back(0);
    return true;
  }
  if (StartsWith(text, "dword:")) {
    unsigned long number = 0;
    if (!ParseHexDigits(text.substr(6), number)) return false;
    value.type = REG_DWORD;
    const auto dword = static_cast<DWORD>(number);
    // Lowest byte first, whatever the host's byte order: dword:0000001f is stored as 1f 00 00 00.
    value.data = {static_cast<BYTE>(dword), static_cast<BYTE>(dword >> 8), static_cast<BYTE>(dword >> 16),
                  static_cast<BYTE>(dword >> 24)};
    return true;
  }
  if (StartsWith(text, "hex:")) {
    value.type = REG_BINARY;
    value.data.clear();
    std::string_view bytes = text.substr(4);
    // An empty list gives a value with no bytes, and one trailing comma is accepted because
    // nothing is left to read after it. An empty item between commas fails in ParseHexDigits.
    while (!bytes.empty()) {
      const std::size_t comma = bytes.find(',');
      unsigned long number = 0;
      const std::string_view digits = Trim(bytes.substr(0, comma));
      if (digits.size() > 2 || !ParseHexDigits(digits, number)) return false;
      value.data.push_back(static_cast<BYTE>(number));
      if (comma == std::string_view::npos) break;
      bytes.remove_prefix(comma + 1);
    }
    return true;
  }
  return false;
}

// A base folder from the environment, or null. Only absolute values count:
// the XDG base-directory rules ignore relative ones, which would name a
// folder under whatever the working directory happens to be.
const char* AbsoluteFolderSetting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : nullptr;
}

std::string DefaultRegistryPath() {
  if (const char* config = AbsoluteFolderSetting("XDG_CONFIG_HOME")) {
    return std::string(config) + "/shading-demo/registry.reg";
  }
  if (const char* home = AbsoluteFolderSetting("HOME")) {
    return std::string(home) + "/.config/shading-demo/registry.reg";
  }
  // LoadRegistryFile takes an empty path to mean that there is no registry.
  return {};
}

}  // namespace

bool SameRegistryName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string JoinRegistryPath(std::string_view parent, std::string_view child) {
  std::string joined;
  // Drops a separator at the start or after another one, then ends the part with one so that the
  // next part can follow directly. "HKEY_USERS\" and "\A\\B" join to "HKEY_USERS\A\B"; an empty
  // child adds nothing.
  auto append = [&joined](std::string_view part) {
    for (char c : part) {
      if (c == '\\' && (joined.empty() || joined.back() == '\\')) continue;
      joined += c;
    }
    if (!joined.empty() && joined.back() != '\\') joined += '\\';
  };
  append(parent);
  append(child);
  while (!joined.empty() && joined.back() == '\\') joined.pop_back();
  return joined;
}

bool RegistryFile::HasKey(std::string_view path) const {
  for (const char* root : kRootNames) {
    if (SameRegistryName(path, root)) return true;
  }
  for (const RegistryKey& key : keys) {
    if (key.path.size() < path.size()) continue;
    const std::string_view head = std::string_view(key.path).substr(0, path.size());
    // The prefix must end at a separator: "A\B" is found as the parent of "A\B\C" but not of
    // "A\BC".
    if (SameRegistryName(head, path) && (key.path.size() == path.size() || key.path[path.size()] == '\\')) {
      return true;
    }
  }
  return false;
}

std::vector<RegistryValue> RegistryFile::ValuesOf(std::string_view path) const {
  std::vector<RegistryValue> values;
  for (const RegistryKey& key : keys) {
    if (!SameRegistryName(key.path, path)) continue;
    for (const RegistryValue& value : key.values) {
      bool replaced = false;
      // A repeated name overwrites the earlier value in place, so names stay unique and keep the
      // order in which they first appeared.
      for (RegistryValue& existing : values) {
        if (SameRegistryName(existing.name, value.name)) {
          existing = value;
          replaced = true;
        }
      }
      if (!replaced) values.push_back(value);
    }
  }
  return values;
}

RegistryFile ParseRegistryFile(std::string_view text, std::string_view fileName) {
  RegistryFile file;
  RegistryKey* current = nullptr;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Trimming also removes the carriage return of files with CRLF line ends.
    const std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    if (line.empty() || line.front() == ';' || line == "REGEDIT4" || StartsWith(line, "Windows Registry Editor")) {
      continue;
    }
    bool understood = false;
    if (line.front() == '[' && line.back() == ']') {
      const std::string path = JoinRegistryPath(line.substr(1, line.size() - 2), "");
      // "[-key]" deletes a key in an import; for a read-only registry it
      // simply lists nothing.
      if (!path.empty() && path.front() != '-') {
        file.keys.push_back({path, {}});
        // Points into the vector, whose growth may move its elements, so it is set again after
        // every push_back.
        current = &file.keys.back();
      } else {
        // Without a current key, the value lines that follow are reported and skipped instead of
        // landing in the previous key.
        current = nullptr;
      }
      understood = !path.empty();
    } else if (current != nullptr) {
      RegistryValue value;
      std::string_view rest = line;
      bool named = false;
      if (rest.front() == '@') {
        rest.remove_prefix(1);
        named = true;
      } else {
        named = ReadQuoted(rest, value.name);
      }
      rest = Trim(rest);
      // The value is stored only once name, equals sign and data have all parsed, so a bad line
      // leaves nothing half-filled in the key.
      if (named && !rest.empty() && rest.front() == '=' && ParseData(Trim(rest.substr(1)), value)) {
        current->values.push_back(std::move(value));
        understood = true;
      }
    }
    if (!understood) {
      std::fprintf(stderr, "%.*s:%d: registry line not understood, skipped\n", static_cast<int>(fileName.size()),
                   fileName.data(), lineNumber);
    }
  }
  return file;
}

std::optional<RegistryFile> LoadRegistryFile() {
  std::string path;
  // A setting that is present but empty does not fall back to the default path; it leaves the
  // program without a registry.
  if (const char* setting = std::getenv("PLATFORM_REGISTRY"); setting != nullptr) {
    path = setting;
  } else {
    path = DefaultRegistryPath();
  }
  if (path.empty()) return std::nullopt;
  std::ifstream stream(path, std::ios::binary);
  // A file that cannot be opened gives no registry at all, so RegOpenKeyExA fails even for a root.
  // An empty file that opens gives a registry in which the roots exist.
  if (!stream) return std::nullopt;
  std::ostringstream contents;
  contents << stream.rdbuf();
  return ParseRegistryFile(contents.str(), path);
}

}  // namespace platform::win32::kernel
