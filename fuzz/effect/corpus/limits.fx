struct S { float4 a[4096]; };
S s[4096];
#line 2147483647
float f = -3e9;
