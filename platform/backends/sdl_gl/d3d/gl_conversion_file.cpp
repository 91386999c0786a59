/*
 * Flattens a converted shader into bytes and rebuilds it. The fields carry no tags, so the decoder
 * must read them in exactly the order the encoder writes them: stage, GLSL, alpha test flag,
 * inputs, outputs, samplers, each list led by its count. Decoding fills a local shader and moves
 * it to the caller only after the last check, so a rejected payload leaves the caller's object
 * unchanged.
 */
#include "platform/backends/sdl_gl/d3d/gl_conversion_file.h"

namespace platform::d3d9::gl {

namespace {

using cache_files::ByteReader;
using cache_files::ByteWriter;

// GL texture units: the pixel samplers, then the vertex ones (gl_shader_convert.h).
constexpr std::uint32_t kTextureUnits = kVertexSamplerUnitBase + 4;
constexpr std::uint32_t kMaxUsageIndex = 15;

void WriteInputs(ByteWriter& w, const std::vector<ShaderInput>& inputs) {
  w.U32(static_cast<std::uint32_t>(inputs.size()));
  for (const ShaderInput& input : inputs) {
    w.U32(input.usage);
    w.U32(input.usageIndex);
    w.Str(input.name);
  }
}

bool ReadInputs(ByteReader& r, std::vector<ShaderInput>* inputs) {
  std::uint32_t count = 0;
  // The count is bounded before the loop, so a damaged one cannot make it append more than 64
  // entries.
  if (!r.U32(count) || count > kMaxConvertedInputs) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t usage = 0, index = 0;
    ShaderInput input;
    if (!r.U32(usage) || usage > D3DDECLUSAGE_SAMPLE || !r.U32(index) || index > kMaxUsageIndex ||
        !r.Str(input.name, kMaxConvertedName) || input.name.empty())
      return false;
    // Both values were range-checked at 32 bits first; narrowed unchecked, a usage of 256 would
    // pass as 0.
    input.usage = static_cast<BYTE>(usage);
    input.usageIndex = static_cast<BYTE>(index);
    inputs->push_back(std::move(input));
  }
  return true;
}

}  // namespace

std::string EncodeConversionPayload(const ConvertedShader& shader) {
  ByteWriter w;
  w.U32(shader.stage == ShaderStage::Vertex ? 0 : 1);
  w.Str(shader.glsl);
  w.U32(shader.alphaTested ? 1 : 0);
  WriteInputs(w, shader.inputs);
  WriteInputs(w, shader.outputs);
  w.U32(static_cast<std::uint32_t>(shader.samplers.size()));
  for (const ShaderSampler& sampler : shader.samplers) {
    w.Str(sampler.name);
    w.U32(sampler.unit);
    w.U32(static_cast<std::uint32_t>(sampler.kind));
  }
  return std::move(w.bytes);
}

bool DecodeConversionPayload(std::string_view payload, ShaderStage stage, ConvertedShader* shader) {
  ByteReader r(payload);
  ConvertedShader read;
  std::uint32_t storedStage = 0, alphaTested = 0, samplers = 0;
  if (!r.U32(storedStage) || storedStage != (stage == ShaderStage::Vertex ? 0u : 1u) ||
      !r.Str(read.glsl, kMaxConvertedGlsl) || read.glsl.empty() || !r.U32(alphaTested) || alphaTested > 1 ||
      !ReadInputs(r, &read.inputs) || !ReadInputs(r, &read.outputs) || !r.U32(samplers) ||
      samplers > kMaxConvertedSamplers)
    return false;
  for (std::uint32_t i = 0; i < samplers; ++i) {
    ShaderSampler sampler;
    std::uint32_t unit = 0, kind = 0;
    // Cube is the highest kind accepted, and a larger number is refused before the cast below
    // turns it into a SamplerKind.
    if (!r.Str(sampler.name, kMaxConvertedName) || sampler.name.empty() || !r.U32(unit) || unit >= kTextureUnits ||
        !r.U32(kind) || kind > static_cast<std::uint32_t>(SamplerKind::Cube))
      return false;
    sampler.unit = unit;
    sampler.kind = static_cast<SamplerKind>(kind);
    read.samplers.push_back(std::move(sampler));
  }
  // Bytes left over mean the payload has another layout, even if each field read so far was in
  // range.
  if (r.Left() != 0) return false;
  read.stage = stage;
  read.alphaTested = alphaTested == 1;
  *shader = std::move(read);
  return true;
}

}  // namespace platform::d3d9::gl
