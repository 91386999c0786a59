/*
 * Parses HLSL for one shader stage with glslang, links it as a program of its own, and puts the
 * resulting SPIR-V behind a three-word header. A parse or link failure returns an empty vector and
 * hands over the log if the caller passed a string.
 */
#include "hlsl_container.h"

#define ENABLE_HLSL 1
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

namespace gl_test {

std::vector<DWORD> CompileHlsl(const char* source, bool vertex, std::string* log) {
  // A local static, so glslang is set up once per process, on the first call.
  static const bool initialised = glslang::InitializeProcess();
  (void)initialised;
  const EShLanguage stage = vertex ? EShLangVertex : EShLangFragment;
  glslang::TShader shader(stage);
  shader.setStringsWithLengths(&source, nullptr, 1);
  shader.setEntryPoint("main");
  shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientVulkan, 100);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  shader.setEnvTargetHlslFunctionality1();
  shader.setAutoMapBindings(true);
  shader.setAutoMapLocations(true);
  const auto messages =
      static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslDX9Compatible);
  // Declared after the shader and so destroyed before it, as the program keeps a pointer to it.
  glslang::TProgram program;
  if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
    if (log != nullptr) *log = shader.getInfoLog();
    return {};
  }
  program.addShader(&shader);
  if (!program.link(messages) || !program.mapIO()) {
    if (log != nullptr) *log = program.getInfoLog();
    return {};
  }
  std::vector<unsigned> spirv;
  glslang::GlslangToSpv(*program.getIntermediate(stage), spirv);
  // Version, tag and the SPIR-V length in words; a vertex shader starts with 0xFFFE0300, a pixel
  // shader with 0xFFFF0300.
  std::vector<DWORD> container{vertex ? D3DVS_VERSION(3, 0) : D3DPS_VERSION(3, 0),
                               platform::d3d9::kShaderContainerTag, static_cast<DWORD>(spirv.size())};
  container.insert(container.end(), spirv.begin(), spirv.end());
  return container;
}

}  // namespace gl_test
