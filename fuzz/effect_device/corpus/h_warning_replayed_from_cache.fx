// A small effect of the demo's shape: a transform, a colour, a light and a
// camera, three lookup tables.
float3x4 mWVP : WORLDVIEWPROJECTION;
float4 vCol = {1, 1, 1, 1};
float4 vLightPos;
float4 vCamPos;

texture tDiffuse;
texture tGp;
texture tGs;

sampler sDiffuse = sampler_state {
  Texture = <tDiffuse>;
  MinFilter = Linear; MagFilter = LINEAR;
  AddressU = Clamp; AddressV = clamp;
};
sampler sGp = sampler_state { Texture = (tGp); MinFilter = Point; };
sampler sGs = sampler_state { Texture = <tGs>; };

struct VsOut {
  float4 position : POSITION;
  float3 toLight : TEXCOORD0;
  float3 toEye : TEXCOORD1;
  float3 normal : TEXCOORD2;
};

VsOut VS(float4 position : POSITION, float3 normal : NORMAL, float3 binormal : BINORMAL, float3 tangent : TANGENT) {
  VsOut o;
  o.position = mul(position, mWVP);
  o.toLight = vLightPos.xyz - position.xyz;
  o.toEye = vCamPos.xyz - position.xyz;
  o.normal = normal + 0 * (binormal + tangent);
  return o;
}

float4 PS(VsOut i) : COLOR {
  float d = tex2D(sDiffuse, float2(dot(normalize(i.normal), normalize(i.toLight)), 0.5)).r;
  float p = tex2D(sGp, float2(0.5, 0.5)).r;
  float s = tex2D(sGs, float2(0.5, dot(normalize(i.normal), normalize(i.toEye)))).r;
  return vCol * (d + p * s);
}

technique TShader {
  pass P0 {
    VertexShader = compile vs_2_0 VS();
    PixelShader = compile ps_2_0 PS();
    CullMode = CCW;
    ZEnable = TRUE;
    AlphaBlendEnable = false;
  }
}
