// fxcheck: compiles an effect file as D3DXCreateEffectFromFile does and
// prints its parameters (type, semantic, initial value, annotations), its
// techniques and passes (states by name, shader profiles, the registers each
// shader gives its parameters), or the compiler's messages; checks that the
// techniques and parameters a program asks for are there; with --run draws
// every pass on the GL driver (the usage text below says it all).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <map>
#include <string>
#include <vector>

#include "fxcheck_report.h"
#include "fxcheck_require.h"
#include "fxcheck_run.h"
#include "fxcheck_usage.h"
#include "platform/d3dx9/effect/fx_compile.h"
#include "platform/d3dx9/files/file_bytes.h"

namespace {

int Usage() {
  std::fputs(fxcheck::kUsage, stderr);
  return 2;
}

// Why an effect file was not read, for the user.
const char* ReadError(HRESULT result) {
  if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND))
    return "no such file";
  if (result == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) return "not a regular file, or not readable";
  if (result == E_OUTOFMEMORY) return "larger than an effect file may be (16 MiB)";
  return "read error";
}

// Looks #include files up in the including file's folder, then in each -I.
// Effects name their includes with the platform's path rules ("base\inc.fxh",
// any letter case), so names are read through the platform's file functions.
// D3DX hands back the data of the including file; what this handler
// returned is remembered with its folder.
class SearchInclude final : public ID3DXInclude {
 public:
  SearchInclude(std::string base, std::vector<std::string> folders) : base_(std::move(base)), folders_(std::move(folders)) {}

  HRESULT WINAPI Open(D3DXINCLUDE_TYPE, LPCSTR requested, LPCVOID parent, LPCVOID* data, UINT* bytes) override {
    std::string name = requested;
    std::replace(name.begin(), name.end(), '\\', '/');
    const auto including = folderOf_.find(parent);
    std::vector<std::filesystem::path> candidates = {
        std::filesystem::path(including != folderOf_.end() ? including->second : base_) / name};
    for (const std::string& folder : folders_) candidates.push_back(std::filesystem::path(folder) / name);
    for (const std::filesystem::path& path : candidates) {
      std::vector<std::uint8_t> text;
      if (FAILED(platform::d3dx9::ReadWholeFile(path.string().c_str(), text, platform::d3dx9::kMaxEffectFileBytes)))
        continue;
      char* copy = new char[text.size() + 1];
      std::memcpy(copy, text.data(), text.size());
      copy[text.size()] = '\0';
      folderOf_[copy] = path.parent_path().string();
      *data = copy;
      *bytes = static_cast<UINT>(text.size());
      return S_OK;
    }
    return E_FAIL;
  }
  HRESULT WINAPI Close(LPCVOID data) override {
    folderOf_.erase(data);
    delete[] static_cast<const char*>(data);
    return S_OK;
  }

 private:
  std::string base_;
  std::vector<std::string> folders_;
  std::map<LPCVOID, std::string> folderOf_;
};

int Run(int argc, char** argv) {
  std::vector<std::string> names, values, folders;
  std::string file;
  fxcheck::ReportOptions options;
  fxcheck::RequiredNames required;
  fxcheck::RunOptions run;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](size_t prefix) -> std::string {
      if (arg.size() > prefix) return arg.substr(prefix);
      return i + 1 < argc ? argv[++i] : "";
    };
    if (arg.rfind("-D", 0) == 0) {
      const std::string definition = value(2);
      if (definition.empty()) return Usage();
      const size_t eq = definition.find('=');
      names.push_back(definition.substr(0, eq));
      values.push_back(eq == std::string::npos ? "1" : definition.substr(eq + 1));
    } else if (arg.rfind("-I", 0) == 0) {
      const std::string folder = value(2);
      if (folder.empty()) return Usage();
      folders.push_back(folder);
    } else if (arg == "--spirv") {
      options.spirv = true;
    } else if (arg == "--no-cache") {
      setenv("PLATFORM_SHADER_CACHE", "none", 1);
    } else if (arg == "--help") {
      std::fputs(fxcheck::kUsage, stdout);
      return 0;
    } else if (arg == "--run") {
      run.run = true;
    } else if (arg == "--image" || arg == "--technique" || arg == "--parameter") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return Usage();
      const std::string name = argv[++i];
      if (arg == "--image") run.imageFolder = name;
      if (arg == "--technique") required.techniques.push_back(name);
      if (arg == "--parameter") required.parameters.push_back(name);
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (file.empty()) {
      file = arg;
    } else {
      return Usage();
    }
  }
  if (file.empty()) return Usage();
  if (!run.imageFolder.empty()) run.run = true;  // a picture needs a run
  std::string text;
  const HRESULT read = platform::d3dx9::fx::ReadEffectFile(file, text);
  if (FAILED(read)) {
    std::fprintf(stderr, "fxcheck: cannot read '%s': %s\n", file.c_str(), ReadError(read));
    return 2;
  }
  std::vector<D3DXMACRO> macros;
  for (size_t i = 0; i < names.size(); ++i) macros.push_back({names[i].c_str(), values[i].c_str()});
  macros.push_back({nullptr, nullptr});
  SearchInclude include(std::filesystem::path(file).parent_path().string(), folders);

  platform::d3dx9::Messages messages;
  platform::d3dx9::fx::CompiledEffect effect;
  const bool ok = platform::d3dx9::fx::CompileEffect(text, file, macros.data(), &include, 0, effect, messages);
  std::fputs(messages.Text().c_str(), ok ? stdout : stderr);
  if (!ok) return 1;
  std::fputs(fxcheck::Report(effect, options).c_str(), stdout);
  int status = 0;
  const std::string missing = fxcheck::MissingNames(effect, required, file);
  if (!missing.empty()) {
    std::fflush(stdout);
    std::fputs(missing.c_str(), stderr);
    status = 1;
  }
  if (run.run) status = std::max(status, static_cast<int>(fxcheck::RunEffect(file, macros.data(), &include, run)));
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // An effect that needs more memory than there is ends with a line, not an
  // uncaught exception.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "fxcheck: out of memory\n");
    return 2;
  }
}
