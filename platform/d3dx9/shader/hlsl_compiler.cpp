#include "platform/d3dx9/shader/hlsl_compiler.h"

#define ENABLE_HLSL 1
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <csetjmp>
#include <csignal>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define HLSL_COMPILER_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HLSL_COMPILER_LEAK_CHECKED 1
#endif
#endif
#ifdef HLSL_COMPILER_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace platform::d3dx9 {

namespace {

// glslang keeps process-wide tables; compiles are serialised.
std::mutex& CompilerMutex() {
  static std::mutex mutex;
  return mutex;
}

void EnsureInitialized() {
  static std::once_flag once;
  // The first compile initialises glslang and registers its counterpart for process exit;
  // call_once keeps later compiles from repeating either.
  std::call_once(once, [] {
    glslang::InitializeProcess();
    std::atexit([] { glslang::FinalizeProcess(); });
  });
}

constexpr EShMessages kMessages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl |
                                                            EShMsgHlslDX9Compatible | EShMsgEnhanced);

// glslang writes "ERROR: file:12: 'x' : unknown variable" and, for the first
// error, "file(12): error at column 7, HLSL parsing failed.".
// Byte offset of (line, column) of `text`, both from 1; past the line's end
// stays at its end.
size_t OffsetOf(std::string_view text, int line, int column) {
  size_t start = 0;
  for (int l = 1; l < line; ++l) {
    const size_t newline = text.find('\n', start);
    if (newline == std::string_view::npos) return text.size();
    start = newline + 1;
  }
  size_t end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  return std::min(start + static_cast<size_t>(column > 0 ? column - 1 : 0), end);
}

// glslang gives the column of the first error where its parser stands: on
// the token after a swizzle it refuses, which may be on a later line. The
// selector is at the offset before that token when the text there reads
// `.selector`; npos when it does not (a comment between, say), and the
// message keeps the position glslang gave.
size_t SelectorBefore(std::string_view text, size_t next, std::string_view selector) {
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  size_t end = std::min(next, text.size());
  while (end > 0 && blank(text[end - 1])) --end;
  if (selector.empty() || end < selector.size() || text.substr(end - selector.size(), selector.size()) != selector)
    return std::string_view::npos;
  const size_t start = end - selector.size();
  size_t dot = start;
  while (dot > 0 && blank(text[dot - 1])) --dot;
  return dot > 0 && text[dot - 1] == '.' ? start : std::string_view::npos;
}

// The selector a swizzle message names: "'xw': vector swizzle ...".
std::string_view SwizzleSelector(std::string_view text) {
  if (text.find("': vector swizzle ") == std::string_view::npos || text.empty() || text[0] != '\'') return {};
  return text.substr(1, text.find('\'', 1) - 1);
}

void TranslateLog(const std::string& log, const HlslJob& job, Messages& messages) {
  const std::string& fallbackFile = job.fileName;
  std::istringstream lines(log);
  std::string line;
  std::vector<Message> found;
  int column = 0, columnLine = 0;
  std::string columnFile;
  while (std::getline(lines, line)) {
    const bool error = line.rfind("ERROR: ", 0) == 0;
    const bool warning = line.rfind("WARNING: ", 0) == 0;
    if (!error && !warning) {
      const size_t at = line.find("): error at column ");
      const size_t open = line.rfind('(', at);
      if (at != std::string::npos && open != std::string::npos) {
        columnFile = line.substr(0, open);
        columnLine = std::atoi(line.c_str() + open + 1);
        column = std::atoi(line.c_str() + at + 19);
      }
      continue;
    }
    std::string rest = line.substr(error ? 7 : 9);
    Message m;
    m.error = error;
    m.at.file = fallbackFile;
    // "file:line: text"; the file name may itself hold colons.
    size_t split = std::string::npos;
    for (size_t i = rest.find(':'); i != std::string::npos; i = rest.find(':', i + 1)) {
      size_t j = i + 1;
      while (j < rest.size() && std::isdigit(static_cast<unsigned char>(rest[j]))) ++j;
      if (j > i + 1 && j < rest.size() && rest[j] == ':') {
        split = i;
        m.at.file = rest.substr(0, i);
        m.at.line = std::atoi(rest.c_str() + i + 1);
        rest = rest.substr(j + 1);
        break;
      }
    }
    if (split == std::string::npos) {
      if (rest.find("compilation errors") != std::string::npos || rest.find("No code generated") != std::string::npos)
        continue;
      if (rest.rfind("Linking", 0) == 0) {
        m.code = MessageCode::EntryPointNotFound;
      }
    }
    while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    // "'token' : text" -> the compiler's wording.
    std::string token, text = rest;
    if (rest.size() > 1 && rest[0] == '\'') {
      const size_t close = rest.find("' : ");
      if (close != std::string::npos) {
        token = rest.substr(1, close - 1);
        text = rest.substr(close + 4);
      }
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    if (text == "unknown variable") {
      m.code = MessageCode::UndeclaredIdentifier;
      m.text = "undeclared identifier '" + token + "'";
    } else if (text == "Expected" || text.rfind("Expected ", 0) == 0) {
      m.code = MessageCode::Syntax;
      m.text = "syntax error: expected " + (token.empty() ? std::string("something else") : token);
    } else {
      if (m.code != MessageCode::EntryPointNotFound) m.code = MessageCode::HlslCompiler;
      m.text = token.empty() ? text : "'" + token + "': " + text;
    }
    found.push_back(std::move(m));
  }
  for (Message& m : found) {
    if (column > 0 && m.at.line == columnLine && m.at.file == columnFile) {
      m.at.column = column;
      // glslang stands after an unknown name; the message points at it.
      const size_t quote = m.text.find('\'');
      const size_t name = quote == std::string::npos ? 0 : m.text.find('\'', quote + 1) - quote - 1;
      if (m.code == MessageCode::UndeclaredIdentifier && static_cast<int>(name) < column)
        m.at.column = column - static_cast<int>(name);
    }
    if (job.map && m.at.file == fallbackFile) {
      size_t offset = OffsetOf(*job.text, m.at.line, m.at.column);
      const std::string_view selector = SwizzleSelector(m.text);
      if (column > 0 && !selector.empty() && columnFile == m.at.file && columnLine >= m.at.line) {
        const size_t at = SelectorBefore(*job.text, OffsetOf(*job.text, columnLine, column), selector);
        if (at != std::string_view::npos) offset = at;
      }
      m.at = job.map->Locate(*job.text, offset);
    }
    if (m.error) messages.Error(m.at, m.code, m.text);
    else messages.Warning(m.at, m.code, m.text);
  }
}

// glslang 12's HLSL front end follows a null node for some malformed
// sources (a conditional whose branch is an undeclared name, returned or
// passed to a function: "return c ? v : missing;"), and its parse ends in
// SIGSEGV. An effect file is outside input, so a fault inside the parse
// becomes a compile error instead of the end of the program. The fault is a
// read of address zero in the parser's own data; nothing of the caller is
// touched, and the objects of that parse are abandoned (kept, never
// destroyed, since the parser stopped half way through them).
enum class ParseResult { Parsed, Failed, Faulted };

thread_local sigjmp_buf* parseFaultJump = nullptr;

void OnParseFault(int signal) {
  if (parseFaultJump != nullptr) siglongjmp(*parseFaultJump, 1);
  // Not ours: end as the fault would have without this handler.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

ParseResult GuardedParse(glslang::TShader& shader, EShMessages messages) {
  struct sigaction guard {};
  guard.sa_handler = OnParseFault;
  sigemptyset(&guard.sa_mask);
  struct sigaction oldSegv {}, oldBus {};
  sigaction(SIGSEGV, &guard, &oldSegv);
  sigaction(SIGBUS, &guard, &oldBus);
  sigjmp_buf jump;
  ParseResult result = ParseResult::Faulted;
#ifdef HLSL_COMPILER_LEAK_CHECKED
  // What an abandoned parse allocated is left unreachable on purpose; the
  // sanitizer builds' leak check is told so. A parse that ends normally
  // frees its objects as always.
  __lsan_disable();
#endif
  if (sigsetjmp(jump, 1) == 0) {
    parseFaultJump = &jump;
    result = shader.parse(GetDefaultResources(), 100, false, messages) ? ParseResult::Parsed : ParseResult::Failed;
  }
  parseFaultJump = nullptr;
#ifdef HLSL_COMPILER_LEAK_CHECKED
  __lsan_enable();
#endif
  sigaction(SIGSEGV, &oldSegv, nullptr);
  sigaction(SIGBUS, &oldBus, nullptr);
  return result;
}

struct Compilation;

// Compilations whose parse faulted: kept reachable for the process's life.
void Abandon(std::unique_ptr<Compilation> compilation) {
  static std::vector<std::unique_ptr<Compilation>>* abandoned = new std::vector<std::unique_ptr<Compilation>>;
  abandoned->push_back(std::move(compilation));
}

struct Compilation {
  explicit Compilation(const HlslJob& job)
      : shader(job.vertex ? EShLangVertex : EShLangFragment), stage(job.vertex ? EShLangVertex : EShLangFragment) {
    // glslang keeps these pointers until parse(): they live in the object.
    source = job.text->c_str();
    length = static_cast<int>(job.text->size());
    name = job.fileName.c_str();
    // glslang is given addresses of members and of the job's strings, so the job must outlive this
    // object, and job.text must not be null.
    shader.setStringsWithLengthsAndNames(&source, &length, &name, 1);
    shader.setEntryPoint(job.entry.c_str());
    shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Makes the SPIR-V carry the HLSL semantics as HlslSemanticGOOGLE decorations.
    shader.setEnvTargetHlslFunctionality1();
    shader.setAutoMapBindings(true);
    shader.setAutoMapLocations(true);
  }

  bool Run(const HlslJob& job, Messages& messages) {
    const ParseResult parsed = GuardedParse(shader, kMessages);
    if (parsed == ParseResult::Faulted) {
      faulted = true;
      // What the front end reported before it stopped names the cause.
      TranslateLog(shader.getInfoLog(), job, messages);
      if (!messages.HasErrors())
        messages.Error({job.fileName, 1, 1}, MessageCode::HlslCompiler,
                       "the HLSL front end failed on this source (a malformed expression it cannot recover from)");
      return false;
    }
    if (parsed == ParseResult::Failed) {
      TranslateLog(shader.getInfoLog(), job, messages);
      if (!messages.HasErrors()) messages.Error({job.fileName, 1, 1}, MessageCode::HlslCompiler, "compilation failed");
      return false;
    }
    TranslateLog(shader.getInfoLog(), job, messages);
    program.addShader(&shader);
    const bool linked = program.link(kMessages);
    if (std::string(program.getInfoLog()).find("Entry point not found") != std::string::npos) {
      messages.Error({job.fileName, 1, 1}, MessageCode::EntryPointNotFound, "'" + job.entry + "': entrypoint not found");
      return false;
    }
    if (!linked || !program.mapIO()) {
      TranslateLog(program.getInfoLog(), job, messages);
      if (!messages.HasErrors()) messages.Error({job.fileName, 1, 1}, MessageCode::HlslCompiler, "link failed");
      return false;
    }
    return true;
  }

  const char* source = nullptr;
  int length = 0;
  const char* name = nullptr;
  glslang::TShader shader;
  EShLanguage stage;
  glslang::TProgram program;
  bool faulted = false;
};

// Runs a new compilation of `job`; null when it failed (the messages say
// why).
std::unique_ptr<Compilation> Compile(const HlslJob& job, Messages& messages) {
  auto compilation = std::make_unique<Compilation>(job);
  if (compilation->Run(job, messages)) return compilation;
  if (compilation->faulted) Abandon(std::move(compilation));
  return nullptr;
}

}  // namespace

bool FindLiveUniforms(const HlslJob& job, std::set<std::string>& live, Messages& messages) {
  std::lock_guard<std::mutex> lock(CompilerMutex());
  EnsureInitialized();
  const std::unique_ptr<Compilation> compilation = Compile(job, messages);
  if (!compilation) return false;
  compilation->program.buildReflection(EShReflectionDefault);
  for (int i = 0; i < compilation->program.getNumUniformVariables(); ++i) {
    const std::string& name = compilation->program.getUniform(i).name;
    live.insert(name.substr(0, name.find_first_of(".[")));
  }
  return true;
}

bool CompileToSpirv(const HlslJob& job, std::vector<std::uint32_t>& spirv, Messages& messages) {
  std::lock_guard<std::mutex> lock(CompilerMutex());
  EnsureInitialized();
  const std::unique_ptr<Compilation> compilation = Compile(job, messages);
  if (!compilation) return false;
  glslang::SpvOptions options;
  options.disableOptimizer = true;
  options.validate = false;
  spirv.clear();
  glslang::GlslangToSpv(*compilation->program.getIntermediate(compilation->stage), spirv, &options);
  return !spirv.empty();
}

}  // namespace platform::d3dx9
