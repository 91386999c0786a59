// Feeds arbitrary text to the effect front end: the preprocessor (with an
// include file and macros), the effect parser and the HLSL text each
// compile would hand glslang. glslang itself is not part of the target.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3dx9/effect/fx_shader_build.h"
#include "platform/d3dx9/effect/fx_syntax.h"
#include "platform/d3dx9/shader/preprocessor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::d3dx9;
  PreprocessOptions options;
  options.macros = {{"PROFILE", "vs_2_0"}, {"SCALE(x)", "((x) * 2)"}};
  options.maxOutputBytes = 4u << 20;
  options.include = [](const IncludeRequest& request, std::string& text, std::string& file) {
    if (request.name != "common.fxh") return false;
    text = "#define COMMON 1\nfloat4 vCommon : COMMON;\n";
    file = "common.fxh";
    return true;
  };
  Messages messages;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Preprocessed preprocessed = Preprocess(text, "fuzz.fx", options, messages);
  if (messages.HasErrors()) return 0;
  const fx::Syntax syntax = fx::ParseEffect(preprocessed, messages);
  if (messages.HasErrors()) return 0;
  // The text of every compile, probe and final form.
  for (const fx::Technique& t : syntax.techniques)
    for (const fx::Pass& p : t.passes)
      for (const fx::StateAssignment& s : p.states) {
        if (s.value.kind != fx::StateValue::Kind::Compile || !s.value.compile.assembly.empty()) continue;
        std::string entry;
        fx::HlslText(syntax, s.value.compile, nullptr, false, entry);
        std::vector<fx::RegisterBinding> bindings;
        for (size_t i = 0; i < syntax.parameters.size(); i += 2)
          bindings.push_back({static_cast<int>(i), fx::IsSampler(syntax.parameters[i].type) ? D3DXRS_SAMPLER : D3DXRS_FLOAT4,
                              static_cast<UINT>(i), fx::RegisterCount(syntax, syntax.parameters[i].type,
                                                                      syntax.parameters[i].elements, true)});
        fx::HlslText(syntax, s.value.compile, &bindings, true, entry);
      }
  return 0;
}
