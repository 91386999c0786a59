sampler DiffuseTable = sampler_state {
};
sampler FresnelTable = sampler_state {
};
float3 SafeNormalize(float3 v) {
  float lengthSquared = dot(v, v);
  return lengthSquared > 1e-12 ? v * rsqrt(lengthSquared) : flo€at3(0.0, 0.0, 0.0);
}
float SpecularTerm(float nh, float hk, float nl, float nv, float3 H, float3 T, float3 B) {
}
struct VS_INPUT {
  float3 Position : POSITION;
};
struct VS_OUTPUT {
  float3 ModelPosition : TEXCOORD3;
};
VS_OUTPUT VS(VS_INPUT In) {
}
float4 PS(VS_OUTPUT In) : COLOR {
  if (nl > 0.0) {
  }
}
technique TShader {
  pass P0 {
    PixelShader = compile ps_2_0 PS();
  }
}