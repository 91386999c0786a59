//-----------------------------------------------------------------------------
// hlsl.fx: the shading demo's effect.
//
// An anisotropic, physically based reflectance model: an anisotropic Phong
// lobe with a non-Lambertian diffuse term, evaluated per pixel in the
// model's tangent frame. The expensive closed-form parts are not computed
// here: the program fills three 256 x 256 single-channel float tables on
// the CPU and binds them as tDiffuse, tGp and tGs. Each term below has its
// own function, and each says what its table holds and how it is read.
//
// What the program supplies:
//   mWVP       world x view x projection, row vectors (mul(v, M))
//   vCol       the diffuse colour (r, g, b, a) of the subset being drawn
//   vLightPos  the light in model space; w = 0: a direction towards the
//              light (the demo's case), w = 1: a position
//   vCamPos    the camera position in model space (w = 1)
//   tDiffuse, tGp, tGs   the tables, bound by name at every device restore
// The vertices carry position, normal, binormal and tangent (the binormal
// is normal x tangent, the tangent is normal x up: horizontal on the ball).
//-----------------------------------------------------------------------------

//-----------------------------------------------------------------------------
// Constants of the material and the light. Change these to restyle the ball.
//-----------------------------------------------------------------------------
// Anisotropic exponents of the highlight: NU along the tangent (around the
// ball), NV along the binormal (from pole to pole). A higher exponent makes
// the highlight narrower in that direction, so NU > NV stretches it
// vertically, across the horizontal tangents.
static const float NU = 100.0;
static const float NV = 10.0;

// Reflectances: RD scales the diffuse colour vCol, RS is the specular
// reflectance (the share of light reflected at the surface; the diffuse
// term keeps the rest, 1 - RS).
static const float RD = 1.0;
static const float RS = 0.2;

// Light colour (an irradiance scale: values above 1 let the diffuse term,
// which peaks near 0.33 x RD, reach full brightness) and the ambient term,
// chosen so the ball reads well on the program's 0x404080 background.
static const float3 LIGHT_COLOUR = float3(3.0, 3.0, 3.0);
static const float3 AMBIENT = float3(0.15, 0.15, 0.15);

// How the lobe table tGs is read (see SpecularLobe). The table's exponent
// is 25 (v - 1/2)^2 / (1 - u^2); reading it at v = 1/2 + s (h.t) gives an
// exponent factor e = 25 s^2. s must keep v inside [0, 1] for |h.t| <= 1,
// so s <= 1/2. The product of the two reads is raised to LOBE_POWER, so the
// exponents become LOBE_POWER x 25 s^2 = NU and NV:
//   LOBE_POWER = NU / (25 S_T^2) = 100 / 6.25 = 16,  S_B = sqrt(NV / (25 LOBE_POWER)).
static const float S_T = 0.5;
static const float LOBE_POWER = NU / (25.0 * S_T * S_T);
static const float S_B = sqrt(NV / (25.0 * LOBE_POWER));

static const float PI = 3.14159265;

// Table coordinates are kept between the centres of the first and last
// texels (0.5/256 and 255.5/256), where the tables hold exact values, so
// the result does not depend on the sampler's address mode.
static const float TEXEL_LOW = 0.5 / 256.0;
static const float TEXEL_HIGH = 255.5 / 256.0;

//-----------------------------------------------------------------------------
// Parameters
//-----------------------------------------------------------------------------
float4x4 mWVP;
float4 vCol = float4(1.0, 1.0, 1.0, 1.0);
float4 vLightPos;
float4 vCamPos;

// tDiffuse(u, v) = (1 - (1 - u/2)^5) (1 - (1 - v/2)^5), read at (n.l, n.v).
texture tDiffuse;
// tGp(u, v) = F(u) / (u v + 1/256), F(u) = 1 - u^5 / 2, read at (h.k, max(n.l, n.v)).
texture tGp;
// tGs(u, v) = u ^ (25 (v - 1/2)^2 / (1 - u^2)), read at (n.h, 1/2 + s (h.t)).
texture tGs;

sampler DiffuseTable = sampler_state {
  Texture = <tDiffuse>;
  MinFilter = Linear;
  MagFilter = Linear;
  MipFilter = None;
  AddressU = Clamp;
  AddressV = Clamp;
};

sampler FresnelTable = sampler_state {
  Texture = <tGp>;
  MinFilter = Linear;
  MagFilter = Linear;
  MipFilter = None;
  AddressU = Clamp;
  AddressV = Clamp;
};

sampler LobeTable = sampler_state {
  Texture = <tGs>;
  MinFilter = Linear;
  MagFilter = Linear;
  MipFilter = None;
  AddressU = Clamp;
  AddressV = Clamp;
};

//-----------------------------------------------------------------------------
// Helpers
//-----------------------------------------------------------------------------
// A unit vector, or zero for a vector too short to have a direction (the
// tangent of the ball's pole vertices is zero; normalize would give NaN).
float3 SafeNormalize(float3 v) {
  float lengthSquared = dot(v, v);
  return lengthSquared > 1e-12 ? v * rsqrt(lengthSquared) : float3(0.0, 0.0, 0.0);
}

float Table(sampler table, float u, float v) {
  return tex2D(table, clamp(float2(u, v), TEXEL_LOW, TEXEL_HIGH)).r;
}

//-----------------------------------------------------------------------------
// The terms of the model
//-----------------------------------------------------------------------------
// Non-Lambertian diffuse: (28 RD / 23 pi) (1 - RS) tDiffuse(n.l, n.v).
float DiffuseTerm(float nl, float nv) {
  return (28.0 * RD / (23.0 * PI)) * (1.0 - RS) * Table(DiffuseTable, nl, nv);
}

// The anisotropic lobe (n.h)^((NU (h.t)^2 + NV (h.b)^2) / (1 - (n.h)^2)),
// from two reads of tGs: one with the tangent component of h, one with the
// binormal component; their product carries the exponent factors 25 S_T^2
// and 25 S_B^2, and the power scales both to NU and NV.
// Where the frame has no tangent (exactly at a pole), h.t and h.b share
// 1 - (n.h)^2 evenly: the isotropic lobe of the mean exponent.
float SpecularLobe(float nh, float3 H, float3 T, float3 B) {
  float ht, hb;
  if (dot(T, T) > 0.0 && dot(B, B) > 0.0) {
    ht = dot(H, T);
    hb = dot(H, B);
  } else {
    ht = sqrt(max(0.0, 1.0 - nh * nh) * 0.5);
    hb = ht;
  }
  float alongTangent = Table(LobeTable, nh, 0.5 + S_T * ht);
  float alongBinormal = Table(LobeTable, nh, 0.5 + S_B * hb);
  return pow(alongTangent * alongBinormal, LOBE_POWER);
}

// Fresnel over the denominator of the specular term: tGp(h.k, max(n.l, n.v)),
// with k = l.
float FresnelOverDenominator(float hk, float nl, float nv) {
  return Table(FresnelTable, hk, max(nl, nv));
}

// Specular: RS sqrt((NU + 1)(NV + 1)) / (8 pi) x lobe x tGp.
float SpecularTerm(float nh, float hk, float nl, float nv, float3 H, float3 T, float3 B) {
  return RS * sqrt((NU + 1.0) * (NV + 1.0)) / (8.0 * PI) * SpecularLobe(nh, H, T, B) *
         FresnelOverDenominator(hk, nl, nv);
}

//-----------------------------------------------------------------------------
// Shaders
//-----------------------------------------------------------------------------
struct VS_INPUT {
  float3 Position : POSITION;
  float3 Normal : NORMAL;
  float3 Binormal : BINORMAL;
  float3 Tangent : TANGENT;
};

struct VS_OUTPUT {
  float4 Position : POSITION;
  float3 Normal : TEXCOORD0;
  float3 Tangent : TEXCOORD1;
  float3 Binormal : TEXCOORD2;
  float3 ModelPosition : TEXCOORD3;
};

// The frame and the position stay in model space, where the program gives
// the light and the camera.
VS_OUTPUT VS(VS_INPUT In) {
  VS_OUTPUT Out;
  Out.Position = mul(float4(In.Position, 1.0), mWVP);
  Out.Normal = In.Normal;
  Out.Tangent = In.Tangent;
  Out.Binormal = In.Binormal;
  Out.ModelPosition = In.Position;
  return Out;
}

float4 PS(VS_OUTPUT In) : COLOR {
  float3 N = SafeNormalize(In.Normal);
  float3 T = SafeNormalize(In.Tangent);
  float3 B = SafeNormalize(In.Binormal);
  float3 L = SafeNormalize(vLightPos.xyz - In.ModelPosition * vLightPos.w);
  float3 V = SafeNormalize(vCamPos.xyz - In.ModelPosition * vCamPos.w);
  float3 H = SafeNormalize(L + V);

  float nl = dot(N, L);
  float nv = dot(N, V);
  float nh = dot(N, H);
  float hk = dot(H, L);

  float3 colour = AMBIENT * vCol.rgb;
  if (nl > 0.0) {
    float3 reflected = vCol.rgb * DiffuseTerm(nl, nv) + SpecularTerm(nh, hk, nl, nv, H, T, B);
    colour += LIGHT_COLOUR * nl * reflected;
  }
  return float4(colour, vCol.a);
}

//-----------------------------------------------------------------------------
// Technique: the program draws pass 0.
//-----------------------------------------------------------------------------
technique TShader {
  pass P0 {
    VertexShader = compile vs_1_1 VS();
    PixelShader = compile ps_2_0 PS();
  }
}
