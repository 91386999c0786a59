// The GLSL that the project's GL driver and SDL host link for the demo's
// frame, word for word, so that the raw baseline runs the same shaders:
//   kBallVertex, kBallPixel       hlsl.fx's VS and PS after SPIR-V -> GLSL
//                                 (register blocks, the target fix-up, the
//                                 clip distances only with DX_CLIPPING,
//                                 which a draw without clip planes leaves
//                                 undefined; the alpha-test tail)
//   kPreviewVertex, kPreviewPixel the fixed-function program of the table
//                                 previews (XYZRHW | TEX1, SELECTARG1 texture)
//   kTextVertex, kTextPixel       the font's (XYZRHW | DIFFUSE | TEX1,
//                                 MODULATE, alpha test GREATEREQUAL)
//   kStripVertex, kStripPixel     the host's compositor (the menu strip quad)
// Taken from a call log of demo_frame_bench (GL_CALLS_TRACE=<file>, the
// "--- source" blocks); bench/demo/against_raw_gl.sh takes a new log and
// says when the driver's GLSL no longer matches these.
#pragma once

namespace raw_gl {

inline constexpr const char* kBallVertex = R"glsl(#version 330

struct VS_INPUT
{
    vec3 Position;
    vec3 Normal;
    vec3 Binormal;
    vec3 Tangent;
};

struct VS_OUTPUT
{
    vec4 Position;
    vec3 Normal;
    vec3 Tangent;
    vec3 Binormal;
    vec3 ModelPosition;
};

layout(std140) uniform dx_VsConstants
{
    layout(row_major) mat4 mWVP;
} dx_vs;

in vec3 dx_in_POSITION0;
in vec3 dx_in_NORMAL0;
in vec3 dx_in_BINORMAL0;
in vec3 dx_in_TANGENT0;
vec3 dx_s_TEXCOORD0;
out vec4 dx_v_TEXCOORD0;
vec3 dx_s_TEXCOORD1;
out vec4 dx_v_TEXCOORD1;
vec3 dx_s_TEXCOORD2;
out vec4 dx_v_TEXCOORD2;
vec3 dx_s_TEXCOORD3;
out vec4 dx_v_TEXCOORD3;
vec4 vCol;
vec4 vLightPos;
vec4 vCamPos;

mat4 spvWorkaroundRowMajor(mat4 wrap) { return wrap; }

VS_OUTPUT _VS(VS_INPUT In)
{
    VS_OUTPUT Out;
    Out.Position = spvWorkaroundRowMajor(dx_vs.mWVP) * vec4(In.Position, 1.0);
    Out.Normal = In.Normal;
    Out.Tangent = In.Tangent;
    Out.Binormal = In.Binormal;
    Out.ModelPosition = In.Position;
    return Out;
}

void dx_shader_main()
{
    VS_INPUT In;
    In.Position = dx_in_POSITION0;
    In.Normal = dx_in_NORMAL0;
    In.Binormal = dx_in_BINORMAL0;
    In.Tangent = dx_in_TANGENT0;
    VS_INPUT param = In;
    VS_OUTPUT flattenTemp = _VS(param);
    gl_Position = flattenTemp.Position;
    dx_s_TEXCOORD0 = flattenTemp.Normal;
    dx_s_TEXCOORD1 = flattenTemp.Tangent;
    dx_s_TEXCOORD2 = flattenTemp.Binormal;
    dx_s_TEXCOORD3 = flattenTemp.ModelPosition;
}

layout(std140) uniform dx_Target {
  vec4 dx_fixup;
  vec4 dx_viewport;
};
vec4 dx_ToTarget(vec4 p) {
  return vec4(p.x + p.w * dx_fixup.x, dx_fixup.z * (p.y - p.w * dx_fixup.y),
              p.z + dx_fixup.w * (p.z - p.w), p.w);
}
#ifdef DX_CLIPPING
layout(std140) uniform dx_Clip {
  vec4 dx_clipPlanes[6];
};
void dx_WriteClipDistances(vec4 p) {
  gl_ClipDistance[0] = dot(p, dx_clipPlanes[0]);
  gl_ClipDistance[1] = dot(p, dx_clipPlanes[1]);
  gl_ClipDistance[2] = dot(p, dx_clipPlanes[2]);
  gl_ClipDistance[3] = dot(p, dx_clipPlanes[3]);
  gl_ClipDistance[4] = dot(p, dx_clipPlanes[4]);
  gl_ClipDistance[5] = dot(p, dx_clipPlanes[5]);
}
#endif
void main() {
  dx_shader_main();
  dx_v_TEXCOORD0 = vec4(dx_s_TEXCOORD0, 1.0);
  dx_v_TEXCOORD1 = vec4(dx_s_TEXCOORD1, 1.0);
  dx_v_TEXCOORD2 = vec4(dx_s_TEXCOORD2, 1.0);
  dx_v_TEXCOORD3 = vec4(dx_s_TEXCOORD3, 1.0);
#ifdef DX_CLIPPING
  dx_WriteClipDistances(gl_Position);
#endif
  gl_Position = dx_ToTarget(gl_Position);
}

)glsl";

// Light and camera have to be given in model space, like the position. Each is used as xyz -
// position * w, so w = 1 makes it a point and w = 0 a direction. Table keeps coordinates within
// 1/512 and 511/512, the centres of the outer texels of a 256-texel table. Without a tangent or
// binormal, SpecularLobe splits 1 - nh * nh evenly: nh = 0.6 gives ht = hb = sqrt(0.32), about
// 0.57. Surfaces facing away keep only the 0.15 ambient part. The alpha test compares vCol.w with
// dx_alphaTest.y; codes outside 1 to 7 let every pixel pass.
inline constexpr const char* kBallPixel = R"glsl(#version 330

struct VS_OUTPUT
{
    vec4 Position;
    vec3 Normal;
    vec3 Tangent;
    vec3 Binormal;
    vec3 ModelPosition;
};

layout(std140) uniform dx_PsConstants
{
    vec4 vCol;
    vec4 vLightPos;
    vec4 vCamPos;
} dx_ps;

uniform sampler2D dx_sampler0;
uniform sampler2D dx_sampler2;
uniform sampler2D dx_sampler1;

vec4 dx_s_POSITION0;
in vec4 dx_v_POSITION0;
vec3 dx_s_TEXCOORD0;
in vec4 dx_v_TEXCOORD0;
vec3 dx_s_TEXCOORD1;
in vec4 dx_v_TEXCOORD1;
vec3 dx_s_TEXCOORD2;
in vec4 dx_v_TEXCOORD2;
vec3 dx_s_TEXCOORD3;
in vec4 dx_v_TEXCOORD3;
layout(location = 0) out vec4 dx_ps_colour;
mat4 mWVP;

vec3 SafeNormalize(vec3 v)
{
    float lengthSquared = dot(v, v);
    vec3 _69 = v * inversesqrt(lengthSquared);
    bvec3 _73 = bvec3(lengthSquared > 9.9999999600419720025001879548654e-13);
    return vec3(_73.x ? _69.x : vec3(0.0).x, _73.y ? _69.y : vec3(0.0).y, _73.z ? _69.z : vec3(0.0).z);
}

float Table(sampler2D table, float u, float v)
{
    return texture(table, clamp(vec2(u, v), vec2(0.001953125), vec2(0.998046875))).x;
}

float DiffuseTerm(float nl, float nv)
{
    float param = nl;
    float param_1 = nv;
    return 0.31000614166259765625 * Table(dx_sampler0, param, param_1);
}

float SpecularLobe(float nh, vec3 H, vec3 T, vec3 B)
{
    float ht;
    float hb;
    if ((dot(T, T) > 0.0) && (dot(B, B) > 0.0))
    {
        ht = dot(H, T);
        hb = dot(H, B);
    }
    else
    {
        ht = sqrt(max(0.0, 1.0 - (nh * nh)) * 0.5);
        hb = ht;
    }
    float param = nh;
    float param_1 = 0.5 + (0.5 * ht);
    float alongTangent = Table(dx_sampler2, param, param_1);
    float param_2 = nh;
    float param_3 = 0.5 + (0.15811388194561004638671875 * hb);
    float alongBinormal = Table(dx_sampler2, param_2, param_3);
    return pow(alongTangent * alongBinormal, 16.0);
}

float FresnelOverDenominator(float hk, float nl, float nv)
{
    float param = hk;
    float param_1 = max(nl, nv);
    return Table(dx_sampler1, param, param_1);
}

float SpecularTerm(float nh, float hk, float nl, float nv, vec3 H, vec3 T, vec3 B)
{
    float param = nh;
    vec3 param_1 = H;
    vec3 param_2 = T;
    vec3 param_3 = B;
    float param_4 = hk;
    float param_5 = nl;
    float param_6 = nv;
    return (0.265244960784912109375 * SpecularLobe(param, param_1, param_2, param_3)) * FresnelOverDenominator(param_4, param_5, param_6);
}

vec4 _PS(VS_OUTPUT In)
{
    vec3 param = In.Normal;
    vec3 N = SafeNormalize(param);
    vec3 param_1 = In.Tangent;
    vec3 T = SafeNormalize(param_1);
    vec3 param_2 = In.Binormal;
    vec3 B = SafeNormalize(param_2);
    vec3 param_3 = dx_ps.vLightPos.xyz - (In.ModelPosition * dx_ps.vLightPos.w);
    vec3 L = SafeNormalize(param_3);
    vec3 param_4 = dx_ps.vCamPos.xyz - (In.ModelPosition * dx_ps.vCamPos.w);
    vec3 V = SafeNormalize(param_4);
    vec3 param_5 = L + V;
    vec3 H = SafeNormalize(param_5);
    float nl = dot(N, L);
    float nv = dot(N, V);
    float nh = dot(N, H);
    float hk = dot(H, L);
    vec3 colour = vec3(0.1500000059604644775390625) * dx_ps.vCol.xyz;
    if (nl > 0.0)
    {
        float param_6 = nl;
        float param_7 = nv;
        float param_8 = nh;
        float param_9 = hk;
        float param_10 = nl;
        float param_11 = nv;
        vec3 param_12 = H;
        vec3 param_13 = T;
        vec3 param_14 = B;
        vec3 reflected = (dx_ps.vCol.xyz * DiffuseTerm(param_6, param_7)) + vec3(SpecularTerm(param_8, param_9, param_10, param_11, param_12, param_13, param_14));
        colour += ((vec3(3.0) * nl) * reflected);
    }
    return vec4(colour, dx_ps.vCol.w);
}

void dx_shader_main()
{
    VS_OUTPUT In;
    In.Position = dx_s_POSITION0;
    In.Normal = dx_s_TEXCOORD0;
    In.Tangent = dx_s_TEXCOORD1;
    In.Binormal = dx_s_TEXCOORD2;
    In.ModelPosition = dx_s_TEXCOORD3;
    VS_OUTPUT param = In;
    dx_ps_colour = _PS(param);
}

uniform vec2 dx_alphaTest;
void main() {
  dx_s_POSITION0 = dx_v_POSITION0;
  dx_s_TEXCOORD0 = dx_v_TEXCOORD0.xyz;
  dx_s_TEXCOORD1 = dx_v_TEXCOORD1.xyz;
  dx_s_TEXCOORD2 = dx_v_TEXCOORD2.xyz;
  dx_s_TEXCOORD3 = dx_v_TEXCOORD3.xyz;
  dx_shader_main();
  int f = int(dx_alphaTest.x);
  float a = dx_ps_colour.a, r = dx_alphaTest.y;
  bool pass = f == 1 ? false : f == 2 ? a < r : f == 3 ? a == r : f == 4 ? a <= r : f == 5 ? a > r
            : f == 6 ? a != r : f == 7 ? a >= r : true;
  if (!pass) discard;
}
)glsl";

// Takes positions already in pixels and undoes the viewport, so no matrix is applied. In a
// viewport at 0, 0 of 640 x 480, the pixel (160, 120) becomes (-0.5, 0.5); y changes sign because
// pixel rows count downwards. The fourth component is 1/w: its reciprocal multiplies x, y and z,
// so the hardware's divide gives the same point back while texture coordinates are still
// interpolated in perspective. A zero there is taken as w = 1 rather than divided by. dx_viewport
// must have a width and height above zero. The colour is set to white because these vertices bring
// none.
inline constexpr const char* kPreviewVertex = R"glsl(#version 330 core
layout(std140) uniform dx_Target {
  vec4 dx_fixup;
  vec4 dx_viewport;
};
vec4 dx_ToTarget(vec4 p) {
  return vec4(p.x + p.w * dx_fixup.x, dx_fixup.z * (p.y - p.w * dx_fixup.y),
              p.z + dx_fixup.w * (p.z - p.w), p.w);
}
in vec4 dx_in_POSITIONT0;
out vec4 dx_v_COLOR0;
in vec4 dx_in_TEXCOORD0;
out vec4 dx_v_TEXCOORD0;
uniform mat4 worldViewProjection;
uniform mat4 worldView;
uniform vec3 fogParams;
vec2 dx_SphereMap(vec3 P, vec3 N) {
  vec3 R = reflect(length(P) > 0.0 ? normalize(P) : vec3(0.0, 0.0, 1.0), N);
  float m = 2.0 * sqrt(R.x * R.x + R.y * R.y + (1.0 - R.z) * (1.0 - R.z));
  return m > 0.0 ? vec2(R.x / m + 0.5, 0.5 - R.y / m) : vec2(0.5);
}
float dx_FogFactor(float d, int mode) {
  if (mode == 3) return clamp((fogParams.y - d) / max(fogParams.y - fogParams.x, 1e-6), 0.0, 1.0);
  if (mode == 1) return clamp(exp(-fogParams.z * d), 0.0, 1.0);
  return clamp(exp(-(fogParams.z * d) * (fogParams.z * d)), 0.0, 1.0);
}
void main() {
  dx_v_COLOR0 = vec4(1.0);
  dx_v_TEXCOORD0 = dx_in_TEXCOORD0;
  vec4 p = dx_in_POSITIONT0;
  float w = p.w != 0.0 ? 1.0 / p.w : 1.0;
  vec2 ndc = vec2((p.x - dx_viewport.x) / dx_viewport.z * 2.0 - 1.0,
                  1.0 - (p.y - dx_viewport.y) / dx_viewport.w * 2.0);
  gl_Position = dx_ToTarget(vec4(ndc * w, p.z * w, w));
}
)glsl";

// Colour comes from the texture and alpha from the interpolated vertex colour. kPreviewVertex
// writes that colour as white, so the result has alpha 1 whatever alpha the texture holds. There
// is no alpha test here, so unlike kTextPixel this shader discards nothing. Only stage0 is
// sampled, so the preview's texture has to be on the unit that this sampler is set to.
inline constexpr const char* kPreviewPixel = R"glsl(#version 330 core
in vec4 dx_v_COLOR0;
in vec4 dx_v_TEXCOORD0;
uniform sampler2D stage0;
uniform sampler2D stage1;
uniform sampler2D stage2;
uniform sampler2D stage3;
uniform sampler2D stage4;
uniform sampler2D stage5;
uniform sampler2D stage6;
uniform sampler2D stage7;
uniform vec4 textureFactor;
uniform vec4 stageConstant[8];
uniform float alphaReference;
uniform vec4 fogColor;
uniform vec3 fogParams;
float dx_FogFactor(float d, int mode) {
  if (mode == 3) return clamp((fogParams.y - d) / max(fogParams.y - fogParams.x, 1e-6), 0.0, 1.0);
  if (mode == 1) return clamp(exp(-fogParams.z * d), 0.0, 1.0);
  return clamp(exp(-(fogParams.z * d) * (fogParams.z * d)), 0.0, 1.0);
}
out vec4 color;
void main() {
  vec4 diffuse = dx_v_COLOR0;
  vec4 specular = vec4(0.0);
  vec4 current = diffuse;
  vec4 temp = vec4(0.0);
  vec4 texel = vec4(0.0, 0.0, 0.0, 1.0);
  texel = texture(stage0, dx_v_TEXCOORD0.xy);
  current = clamp(vec4(((texel)).rgb, ((diffuse)).a), 0.0, 1.0);
  color = current;
}
)glsl";

// Does the same pixel-to-clip mapping as kPreviewVertex, but passes on a colour from the vertex.
// It fits the 28-byte vertices of AppendTextQuads: four floats of position, one packed 32-bit
// colour and two floats of texture coordinates. The colour has to be bound as four normalised
// bytes, with red arriving first in the shader; read as a float it would be meaningless. GL fills
// the two missing texture components with 0 and 1. Those vertices have z = 0.9 and a fourth
// component of 1, so w is 1 and depth reaches dx_ToTarget as 0.9.
inline constexpr const char* kTextVertex = R"glsl(#version 330 core
layout(std140) uniform dx_Target {
  vec4 dx_fixup;
  vec4 dx_viewport;
};
vec4 dx_ToTarget(vec4 p) {
  return vec4(p.x + p.w * dx_fixup.x, dx_fixup.z * (p.y - p.w * dx_fixup.y),
              p.z + dx_fixup.w * (p.z - p.w), p.w);
}
in vec4 dx_in_POSITIONT0;
in vec4 dx_in_COLOR0;
out vec4 dx_v_COLOR0;
in vec4 dx_in_TEXCOORD0;
out vec4 dx_v_TEXCOORD0;
uniform mat4 worldViewProjection;
uniform mat4 worldView;
uniform vec3 fogParams;
vec2 dx_SphereMap(vec3 P, vec3 N) {
  vec3 R = reflect(length(P) > 0.0 ? normalize(P) : vec3(0.0, 0.0, 1.0), N);
  float m = 2.0 * sqrt(R.x * R.x + R.y * R.y + (1.0 - R.z) * (1.0 - R.z));
  return m > 0.0 ? vec2(R.x / m + 0.5, 0.5 - R.y / m) : vec2(0.5);
}
float dx_FogFactor(float d, int mode) {
  if (mode == 3) return clamp((fogParams.y - d) / max(fogParams.y - fogParams.x, 1e-6), 0.0, 1.0);
  if (mode == 1) return clamp(exp(-fogParams.z * d), 0.0, 1.0);
  return clamp(exp(-(fogParams.z * d) * (fogParams.z * d)), 0.0, 1.0);
}
void main() {
  dx_v_COLOR0 = dx_in_COLOR0;
  dx_v_TEXCOORD0 = dx_in_TEXCOORD0;
  vec4 p = dx_in_POSITIONT0;
  float w = p.w != 0.0 ? 1.0 / p.w : 1.0;
  vec2 ndc = vec2((p.x - dx_viewport.x) / dx_viewport.z * 2.0 - 1.0,
                  1.0 - (p.y - dx_viewport.y) / dx_viewport.w * 2.0);
  gl_Position = dx_ToTarget(vec4(ndc * w, p.z * w, w));
}
)glsl";

// Multiplies texture and vertex colour in all four channels. The glyph atlas is white where
// covered, so the text takes the vertex's rgb and its alpha is scaled by coverage. The alpha test
// runs on that product, on a scale of 0 to 1: with an opaque vertex colour and a reference of 0.5,
// a coverage of 8 out of 15 (0.53) is kept and 7 out of 15 (0.47) is discarded. A discarded pixel
// writes neither colour nor depth.
inline constexpr const char* kTextPixel = R"glsl(#version 330 core
in vec4 dx_v_COLOR0;
in vec4 dx_v_TEXCOORD0;
uniform sampler2D stage0;
uniform sampler2D stage1;
uniform sampler2D stage2;
uniform sampler2D stage3;
uniform sampler2D stage4;
uniform sampler2D stage5;
uniform sampler2D stage6;
uniform sampler2D stage7;
uniform vec4 textureFactor;
uniform vec4 stageConstant[8];
uniform float alphaReference;
uniform vec4 fogColor;
uniform vec3 fogParams;
float dx_FogFactor(float d, int mode) {
  if (mode == 3) return clamp((fogParams.y - d) / max(fogParams.y - fogParams.x, 1e-6), 0.0, 1.0);
  if (mode == 1) return clamp(exp(-fogParams.z * d), 0.0, 1.0);
  return clamp(exp(-(fogParams.z * d) * (fogParams.z * d)), 0.0, 1.0);
}
out vec4 color;
void main() {
  vec4 diffuse = dx_v_COLOR0;
  vec4 specular = vec4(0.0);
  vec4 current = diffuse;
  vec4 temp = vec4(0.0);
  vec4 texel = vec4(0.0, 0.0, 0.0, 1.0);
  texel = texture(stage0, dx_v_TEXCOORD0.xy);
  current = clamp(vec4(((texel) * (diffuse)).rgb, ((texel) * (diffuse)).a), 0.0, 1.0);
  if (!(current.a >= alphaReference)) discard;
  color = current;
}
)glsl";

// Needs no vertex attributes: the corner comes from the bits of gl_VertexID. IDs 0 to 3 give
// (0,0), (1,0), (0,1) and (1,1), so ID 2 lands on left, bottom. That order fills the rectangle
// when drawn as a triangle strip of four vertices starting at 0; an ID of 4 would fall outside it.
// The same corner picks the texture coordinate, so the image is turned over by swapping two values
// of texRect. No dx_Target correction is applied, so screenRect must already suit the target's y
// direction.
inline constexpr const char* kStripVertex = R"glsl(#version 330 core
uniform vec4 screenRect;  // left, top, right, bottom in clip space
uniform vec4 texRect;     // u, v of the top-left and bottom-right corners
out vec2 texCoord;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  gl_Position = vec4(mix(screenRect.xy, screenRect.zw, corner), 0.0, 1.0);
  texCoord = mix(texRect.xy, texRect.zw, corner);
}
)glsl";

// Sets alpha to 1 whatever the image holds, so a transparent part of the image still shows its
// rgb, and blending by source alpha would replace what lies below. texCoord is matched by name
// with the output of kStripVertex.
inline constexpr const char* kStripPixel = R"glsl(#version 330 core
uniform sampler2D image;
in vec2 texCoord;
out vec4 color;
void main() { color = vec4(texture(image, texCoord).rgb, 1.0); }
)glsl";

}  // namespace raw_gl
