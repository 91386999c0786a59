// What an input of fuzz_device_resources is, shared by the harness and the
// seeds: pairs of bytes, an operation (kOps, modulo their number) and its
// argument. Arguments name a slot of the harness's table of objects (the
// low bits), a stage, a pool; a slot number past the table means NULL.
#pragma once

#include <cstdint>

namespace fuzz::device {

enum Op : std::uint8_t {
  kCreateTexture,       // arg bit 0: managed (else a default-pool render target)
  kCreateVertexBuffer,  // arg bit 0: managed (else default pool)
  kCreateIndexBuffer,   // arg bit 0: managed (else default pool)
  kAddRef,              // arg: slot
  kRelease,             // arg: slot (its latest reference)
  kGetSurfaceLevel,     // arg: slot (a texture): a reference through level 0
  kSetTexture,          // arg: stage (bits 0-1), slot (bits 2-5)
  kGetTexture,          // arg: stage (bits 0-1)
  kSetStreamSource,     // arg: slot (bits 2-5)
  kGetStreamSource,
  kSetIndices,          // arg: slot (bits 2-5)
  kGetIndices,
  kReset,
  kOpCount,
};

constexpr unsigned kSlots = 8;
constexpr std::uint8_t kNullSlotArg = 0x3C;  // bits 2-5 all set: slot 15, past the table

}  // namespace fuzz::device
