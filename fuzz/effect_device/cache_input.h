// What an input of fuzz_effect_device is, shared by the harness and the
// seed generator.
//
//   0x01 <entry> <body>   the cache entry number <entry> of kCachedEffect
//                         gets <body> between its own header (magic,
//                         version, key) and a checksum that matches: the
//                         reader's checks of form pass, what it trusts in
//                         a well-formed entry is fuzzed
//   0x02 <entry> <file>   that entry's whole file is <file>
//   anything else         the input is an effect's source text
//
// Both cache forms then create kCachedEffect, which reads the entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz::effect_device {

constexpr std::uint8_t kCacheBody = 0x01;
constexpr std::uint8_t kCacheFile = 0x02;

// Magic, format version, two 64-bit key halves.
constexpr std::size_t kEntryHeaderBytes = 24;
constexpr std::size_t kEntryChecksumBytes = 8;

// The reader's checksum of everything before it (64-bit FNV-1a).
inline std::uint64_t EntryChecksum(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// An entry with `body` in the place of `pristine`'s, checksum recomputed.
inline std::string EntryWithBody(const std::string& pristine, std::string_view body) {
  std::string entry = pristine.substr(0, kEntryHeaderBytes);
  entry += body;
  const std::uint64_t sum = EntryChecksum(entry);
  entry.append(reinterpret_cast<const char*>(&sum), sizeof sum);
  return entry;
}

// A vertex and a pixel shader, parameters of every register kind, three
// samplers: its two cache entries hold bindings, messages and code.
inline const char* const kCachedEffect = R"(
float4x4 mWVP : WORLDVIEWPROJECTION;
float4 vCol = {1, 1, 1, 1};
float4 vLight[2];
bool bOn = true;
int iCount = 2;
texture tDiffuse;
texture tGs;
sampler sDiffuse = sampler_state { Texture = <tDiffuse>; MinFilter = Linear; AddressU = Clamp; };
sampler sGs = sampler_state { Texture = <tGs>; };
struct VsOut { float4 position : POSITION; float3 normal : TEXCOORD0; float3 toLight : TEXCOORD1; };
VsOut VS(float4 position : POSITION, float3 normal : NORMAL) {
  VsOut o;
  o.position = mul(position, mWVP);
  o.normal = normal;
  o.toLight = vLight[0].xyz - position.xyz + vLight[1].xyz * iCount;
  return o;
}
float4 PS(VsOut i) : COLOR {
  float d = tex2D(sDiffuse, float2(dot(normalize(i.normal), normalize(i.toLight)), 0.5)).r;
  float s = tex2D(sGs, float2(0.5, d)).r;
  return bOn ? vCol * (d + s) : vCol;
}
technique TShader {
  pass P0 {
    VertexShader = compile vs_2_0 VS();
    PixelShader = compile ps_2_0 PS();
    CullMode = CCW;
    ZEnable = TRUE;
  }
}
)";

}  // namespace fuzz::effect_device
