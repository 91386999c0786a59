// One parameter of each register layout, all read by the vertex shader.
float4x4 mColumns;                 // default: one register per column
row_major float4x4 mRows;          // one register per row
float4x3 mTall;                    // 4 rows, 3 columns: 3 registers
float3 aOffsets[3];                // one register per element
struct Light { float3 color; float power; float2 range; };
Light lights[2];                   // each member on a register of its own
float fScale = 2.5;
float4 vUnused;                    // never read: no register

float4 VS(float4 p : POSITION) : POSITION {
  float4 r = mul(p, mColumns) + mul(p, mRows) + float4(mul(p, mTall), 0);
  r.xyz += aOffsets[0] + aOffsets[1] + aOffsets[2];
  r.xyz += lights[0].color * lights[0].power + lights[1].color * lights[1].range.y;
  return r * fScale;
}

technique Layouts { pass { VertexShader = compile vs_3_0 VS(); } }
