// What the GL driver has sent GL, for benchmarks: bytes of constant
// registers uploaded since the process started.
#pragma once

#include <cstdint>

namespace platform::d3d9::gl {

std::uint64_t ConstantBytesUploaded();

}  // namespace platform::d3d9::gl
