// Structs of several lines, blocks taken and skipped, #line.
struct VS_INPUT {
  float4 pos : POSITION;
  float3 normal : NORMAL;
};
struct Light {
  float3 dir;
  float4 colour;
};
Light light;
#ifdef NOT_DEFINED
float4 unused;
#else
float4 used;
#endif
#line 100 "other.fx"
float4 VS(VS_INPUT i) : POSITION { return i.pos * light.colour; }
float4 PS() : COLOR { return used; }
technique T {
  pass P0 {
    CullMode = 1 | 2;
    VertexShader = compile vs_2_0 VS();
    PixelShader = compile ps_2_0 PS();
  }
}
