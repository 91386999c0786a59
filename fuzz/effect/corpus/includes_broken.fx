// The error is in the included file, on its own line numbers.
#include "broken_include.fxh"
float4 VS(float4 p : POSITION) : POSITION { return p * k; }
technique T { pass { VertexShader = compile vs_2_0 VS(); } }
