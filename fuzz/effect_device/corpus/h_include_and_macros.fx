#include "common.fxh"
#define TWICE(x) ((x) * 2)
#if COMMON
float4 vBase = {0.25, 0.5, 0.75, 1};
#else
#error no common header
#endif
float4 PS() : COLOR { return Common(TWICE(vBase)); }
technique T { pass P { PixelShader = compile ps_2_0 PS(); } }
