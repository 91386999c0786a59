// The shader profiles of Direct3D 9 and what each allows.
#pragma once

#include <d3d9.h>

#include <string_view>

namespace platform::d3dx9 {

// Limits of 0 are none (the software profiles, and counts a model does
// not limit on their own).
struct Profile {
  std::string_view name;
  bool vertex;
  DWORD version;       // the container's version token
  UINT floatRegisters; // c registers
  UINT samplers;
  UINT textureInstructions;     // texture reads
  UINT arithmeticInstructions;
  UINT instructionSlots;        // texture and arithmetic together
  UINT temporaries;             // r registers
};

// The Direct3D 9 profile called `name`, or null.
const Profile* FindProfile(std::string_view name);
// The profile whose shaders carry `version` as their version token (the
// 2_x models: vs_2_a, ps_2_a), or null.
const Profile* FindProfileByVersion(DWORD version);
// Whether `name` is a profile of a later Direct3D (vs_4_0, ps_5_0, fx_4_0 ...),
// which this compiler refuses.
bool IsLaterProfile(std::string_view name);

}  // namespace platform::d3dx9
