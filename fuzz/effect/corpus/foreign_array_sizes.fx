// Blur weights sized the ways filter effects size them.
#define RADIUS 7
static const int TAPS = RADIUS * 2 + 1;
static const uint HALF = (uint)(TAPS / 2);

float wLiteral[7*2+1];
float wMacro[(RADIUS*2+1)];
float wStatic[TAPS];
float4 vMixed[HALF + (TAPS % 4 == 3 ? 1 : 0) - (1 << 2) + (~0 & 1) + !0];
struct Tap { float2 offset[RADIUS > 4 ? 2 : 1]; };
Tap tTaps;

float4 PS(float2 uv : TEXCOORD0) : COLOR {
  float s = 0;
  for (int i = 0; i < TAPS; ++i) s += wLiteral[i] + wMacro[i] + wStatic[i];
  return s + vMixed[0] + tTaps.offset[1].x;
}

technique T { pass P { PixelShader = compile ps_2_0 PS(); } }
