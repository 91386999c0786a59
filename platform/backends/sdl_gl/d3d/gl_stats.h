// What the GL driver has sent GL, for benchmarks and tests: bytes of
// constant registers uploaded since the process started, and the sampler
// objects its caches hold now.
#pragma once

#include <cstdint>

namespace platform::d3d9::gl {

std::uint64_t ConstantBytesUploaded();
std::uint64_t SamplerObjectsLive();

}  // namespace platform::d3d9::gl
