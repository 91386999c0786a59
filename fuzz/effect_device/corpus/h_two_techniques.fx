float4x4 mWorld : WORLD;
float4x4 mViewProj;
float4 vTint[3] = { {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1} };
float fScale = 2;
texture tTable;
sampler sTable = sampler_state { Texture = <tTable>; MinFilter = Point; MagFilter = Point; AddressU = Wrap; };
struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };
VsOut VS(float4 position : POSITION, float2 uv : TEXCOORD0) {
  VsOut o;
  o.position = mul(mul(position, mWorld), mViewProj);
  o.uv = uv * fScale;
  return o;
}
float4 PS(VsOut i, uniform int which) : COLOR { return vTint[which] * tex2D(sTable, i.uv); }
technique Plain {
  pass A { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(0); ZEnable = FALSE; }
  pass B { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(2); AlphaBlendEnable = TRUE;
           SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; CullMode = None; }
}
technique FixedFunction {
  pass { VertexShader = NULL; PixelShader = NULL; Texture[0] = <tTable>; ColorOp[0] = SelectArg1;
         ColorArg1[0] = Texture; Lighting = FALSE; }
}
