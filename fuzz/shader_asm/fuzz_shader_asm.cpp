// Feeds arbitrary text to the shader assembler and what it writes to the GL
// driver's token reader and GLSL writer; the same bytes, taken as words,
// go to the reader and writer directly, as a program's own tokens would.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backends/sdl_gl/d3d/gl_asm_translate.h"
#include "platform/d3dx9/shader/asm_assembler.h"
#include "platform/d3dx9/shader/asm_lexer.h"

namespace {

void Translate(const std::vector<DWORD>& tokens) {
  if (tokens.empty()) return;
  const bool vertex = (tokens[0] & 0xFFFF0000u) == 0xFFFE0000u;
  platform::d3d9::gl::ConvertedShader converted;
  std::string error;
  platform::d3d9::gl::TranslateShaderTokens(vertex ? platform::d3d9::ShaderStage::Vertex
                                                   : platform::d3d9::ShaderStage::Pixel,
                                            tokens.data(), tokens.size(), &converted, &error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::d3dx9;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Messages messages;
  Translate(assembly::Assemble(assembly::BlankSemicolonComments(text), "fuzz.asm", messages));
  std::vector<DWORD> words(size / 4);
  if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
  Translate(words);
  return 0;
}
