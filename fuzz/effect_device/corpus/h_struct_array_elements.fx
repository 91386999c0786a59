struct S { float4 a[4096]; }; S s[4096];
technique T { pass P { } }
