// The compiler's entry points: preprocess, parse, decode icons.
#include "platform/win32/kernel/rescomp/compile.h"

#include "platform/win32/kernel/rescomp/host_files.h"
#include "platform/win32/kernel/rescomp/icon_decoder.h"
#include "platform/win32/kernel/rescomp/parser.h"
#include "platform/win32/kernel/rescomp/token_stream.h"

namespace platform::win32::rescomp {

std::string CompileError::Text() const { return file + ":" + std::to_string(line) + ": " + message; }

// On failure `result` keeps what was gathered up to the error, including the dependencies read so
// far.
bool CompileScriptText(const std::string& name, std::string_view text, const CompileOptions& options,
                       CompileResult& result, CompileError& error) {
  const FileReader read = options.readFile ? options.readFile : FileReader(ReadHostFile);
  // The copy always has a reader, so the token stream and the icon loader read files the same way.
  CompileOptions effective = options;
  effective.readFile = read;
  result = CompileResult{};
  result.module.sourceFile = name;
  result.dependencies.push_back(name);

  const std::string folder = FolderOf(name);
  const IconLoader loadIcon = [&](const std::string& file, const SourcePosition& at, res::IconResource& icon) {
    // The main script's folder comes first, even for an icon named in an included script, then the
    // include directories in order.
    std::vector<std::string> candidates{folder + file};
    for (const std::string& directory : options.includeDirectories) candidates.push_back(directory + "/" + file);
    std::string bytes;
    for (const std::string& path : candidates) {
      if (!read(path, bytes)) continue;
      // Recorded before decoding, so a file that turns out to be malformed is listed too. The
      // first file that can be read decides; a decoding error does not move on to the next
      // candidate.
      result.dependencies.push_back(path);
      DecodedIcon decoded;
      std::string reason;
      if (!DecodeIcon(bytes, decoded, reason)) Fail(at, "icon \"" + file + "\": " + reason);
      icon.width = decoded.width;
      icon.height = decoded.height;
      icon.pixels = std::move(decoded.pixels);
      return;
    }
    Fail(at, "cannot open icon file \"" + file + "\"");
  };

  try {
    TokenStream tokens(effective, result.dependencies);
    tokens.Open(name, std::string(text));
    ParseScript(tokens, loadIcon, result.module);
  } catch (const CompileFailure& failure) {
    // The position's file name belongs to `tokens`, which is gone by now; Fail copied the name
    // into the error, so it stays valid.
    error = failure.error;
    return false;
  }
  return true;
}

bool CompileScriptFile(const std::string& path, const CompileOptions& options, CompileResult& result,
                       CompileError& error) {
  const FileReader read = options.readFile ? options.readFile : FileReader(ReadHostFile);
  std::string text;
  if (!read(path, text)) {
    error = CompileError{path, 0, "cannot open the resource script"};
    return false;
  }
  return CompileScriptText(path, text, options, result, error);
}

}  // namespace platform::win32::rescomp
