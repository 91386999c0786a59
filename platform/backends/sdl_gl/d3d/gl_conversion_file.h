// The GL driver's cache of converted shaders, without GL or SPIRV-Cross:
// what names a conversion file and what is inside one.
//
// A conversion file ("<key>.glconv", kind "GLCV") holds what ConvertShader
// made of one shader container: the GLSL, the vertex inputs, the varyings
// written, the samplers and whether the alpha test reads the colour. Its
// key is a hash of the container's words, the stage, the SPIRV-Cross
// version and the build of the converter itself (gl_conversion_cache.cpp),
// so a rebuilt converter never reads what an older one wrote.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/backends/sdl_gl/d3d/gl_shader_convert.h"
#include "platform/cache_files/cache_file.h"

namespace platform::d3d9::gl {

inline constexpr cache_files::FileKind kConversionFileKind{{'G', 'L', 'C', 'V'}, 1};
inline constexpr char kConversionFileSuffix[] = ".glconv";

// Bounds far above anything the converter writes.
inline constexpr std::size_t kMaxConvertedGlsl = std::size_t{1} << 24;
inline constexpr std::size_t kMaxConvertedName = 256;
inline constexpr std::uint32_t kMaxConvertedInputs = 64;
inline constexpr std::uint32_t kMaxConvertedSamplers = 32;
inline constexpr std::size_t kMaxConversionPayload = (std::size_t{1} << 25);

std::string EncodeConversionPayload(const ConvertedShader& shader);
// True only for a payload of `stage` whose every field is one the converter
// could have written: usages and indices a declaration can name, GL texture
// units of the device, sampler kinds it knows, no field left over.
bool DecodeConversionPayload(std::string_view payload, ShaderStage stage, ConvertedShader* shader);

}  // namespace platform::d3d9::gl
