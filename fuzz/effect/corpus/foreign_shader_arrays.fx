// Shader arrays as effects with several lighting paths write them: the
// pass picks an element by a literal index or by an int parameter.
int iIndex = 1;
float fLevel = 1;

struct VOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VOut VS(float3 p : POSITION, float2 uv : TEXCOORD0, uniform float scale) {
  VOut o;
  o.pos = float4(p * scale, 1);
  o.uv = uv;
  return o;
}
float4 PS(uniform float3 colour) : COLOR { return float4(colour * fLevel, 1); }

VertexShader VSArray[2] = { compile vs_2_0 VS(1.0), compile vs_2_0 VS(0.5) };
PixelShader PSArray[3] = {
  compile ps_2_0 PS(float3(1, 0, 0)),
  compile ps_2_0 PS(float3(0, 1, 0)),
  compile ps_2_0 PS(float3(0, 0, 1))
};

technique Literal {
  pass P { VertexShader = (VSArray[1]); PixelShader = <PSArray[2]>; CullMode = None; }
}
technique ByParameter {
  pass P { VertexShader = VSArray[0]; PixelShader = (PSArray[iIndex]); CullMode = None; }
}
