// One file for Direct3D 9, 10 and 11, as shipped samples carry it: the
// Direct3D 9 technique beside technique10/technique11 blocks, an fxgroup,
// and the state objects and textures only the later techniques use.
float4x4 mWorldViewProj;
float4 vColor = {0.25, 0.5, 0.75, 1};

Texture2D tDiffuse;
SamplerState sLinear {
  Filter = MIN_MAG_MIP_LINEAR;
  AddressU = Wrap;
};
RasterizerState rsNoCull { CullMode = None; };
BlendState bsOpaque { BlendEnable[0] = FALSE; };
DepthStencilState dsLess { DepthEnable = TRUE; DepthFunc = Less; };

float4 VS(float4 p : POSITION) : POSITION { return mul(p, mWorldViewProj); }
float4 PS() : COLOR { return vColor; }

struct VsOut10 { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
VsOut10 VS10(float4 p : POSITION, float2 uv : TEXCOORD0) {
  VsOut10 o;
  o.pos = mul(p, mWorldViewProj);
  o.uv = uv;
  return o;
}
float4 PS10(VsOut10 i) : SV_Target { return tDiffuse.Sample(sLinear, i.uv) * vColor; }
VertexShader vsLater = CompileShader(vs_4_0, VS10());

technique10 Render10 {
  pass P0 {
    SetVertexShader(vsLater);
    SetGeometryShader(NULL);
    SetPixelShader(CompileShader(ps_4_0, PS10()));
    SetRasterizerState(rsNoCull);
    SetBlendState(bsOpaque, float4(0, 0, 0, 0), 0xFFFFFFFF);
    SetDepthStencilState(dsLess, 0);
  }
}

fxgroup Later {
  technique11 Render11 {
    pass P0 {
      SetVertexShader(CompileShader(vs_5_0, VS10()));
      SetPixelShader(CompileShader(ps_5_0, PS10()));
    }
  }
}

technique Render9 {
  pass P0 {
    VertexShader = compile vs_2_0 VS();
    PixelShader = compile ps_2_0 PS();
  }
}

technique11 Render11b {
  pass P0 { SetPixelShader(CompileShader(ps_5_0, PS10())); }
}
