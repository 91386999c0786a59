// Converting shader containers to GLSL, from a cache where one can be had.
//
// SPIRV-Cross takes most of a warm shader creation (about a millisecond per
// stage on this machine), and the same container always converts to the
// same GLSL with the same converter. So ConvertShader's results are kept in
// memory for the process and on disk in the GL cache folder
// (gl_cache_folder.h), keyed by the container, the SPIRV-Cross version and
// the converter's own build (its ELF build ID: any rebuild of the driver
// starts afresh; without a build ID only the memory cache is used). Files
// are validated before use (gl_conversion_file.h): a damaged or unusable
// one is converted again and replaced. Containers that do not convert are
// not cached: their error is reported each time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backends/sdl_gl/d3d/gl_shader_convert.h"

namespace platform::d3d9::gl {

bool ConvertShaderCached(ShaderStage stage, const std::vector<DWORD>& words, ConvertedShader* out,
                         std::string* error);

struct ConversionCacheCounts {
  std::uint64_t converted = 0;  // by ConvertShader
  std::uint64_t fromMemory = 0;
  std::uint64_t fromDisk = 0;
  std::uint64_t filesWritten = 0;
};
ConversionCacheCounts ConversionCacheCountsSoFar();

// As a new process would start: tests and benchmarks of the disk cache.
void ForgetConversionsInMemory();

}  // namespace platform::d3d9::gl
