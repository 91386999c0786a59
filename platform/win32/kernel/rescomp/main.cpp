// rescomp: compiles a resource script into C++.
//
//   rescomp [-I dir]... [-d depfile] -o output.cpp script.rc
//
// Errors go to standard error as "file:line: message" and fail the build.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32/kernel/rescomp/compile.h"
#include "platform/win32/kernel/rescomp/emit.h"

namespace {

// Returns the exit code for a bad command line, 2, so that a build can tell it from the 1 that a
// failed compile or write gives.
int Usage() {
  std::fprintf(stderr, "usage: rescomp [-I dir]... [-d depfile] -o output.cpp script.rc\n");
  return 2;
}

// Make-style escaping for the dependency file.
std::string DepfileEscape(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

bool WriteFile(const std::string& path, const std::string& text) {
  // Binary mode keeps the line ends exactly as they were generated.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace platform::win32::rescomp;
  CompileOptions options;
  std::string output;
  std::string depfile;
  std::string script;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // An option given last with no value fails this test and the two below it, so it ends in the
    // usage text; so does a second script name.
    if ((argument == "-I" || argument == "-o" || argument == "-d") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (argument == "-I") options.includeDirectories.push_back(value);
      if (argument == "-o") output = value;
      if (argument == "-d") depfile = value;
    } else if (argument.rfind("-I", 0) == 0 && argument.size() > 2) {
      options.includeDirectories.push_back(argument.substr(2));
    } else if (!argument.empty() && argument[0] != '-' && script.empty()) {
      script = argument;
    } else {
      return Usage();
    }
  }
  if (script.empty() || output.empty()) return Usage();

  CompileResult result;
  CompileError error;
  if (!CompileScriptFile(script, options, result, error)) {
    std::fprintf(stderr, "%s\n", error.Text().c_str());
    return 1;
  }
  // The module is turned into text in memory and the output is opened only now, so a script that
  // fails to compile leaves an earlier output file as it was.
  std::ostringstream code;
  EmitModule(result.module, code);
  if (!WriteFile(output, code.str())) {
    std::fprintf(stderr, "rescomp: cannot write %s\n", output.c_str());
    return 1;
  }
  if (!depfile.empty()) {
    std::ofstream deps(depfile, std::ios::trunc);
    deps << DepfileEscape(output) << ":";
    for (const std::string& dependency : result.dependencies) deps << " \\\n  " << DepfileEscape(dependency);
    deps << "\n";
    if (!deps) {
      std::fprintf(stderr, "rescomp: cannot write %s\n", depfile.c_str());
      return 1;
    }
  }
  return 0;
}
