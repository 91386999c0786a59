vs_1_1
dcl_position v0
dcl_normal v1
mov a0.x, v1.x
m4x4 oPos, v0, c[a0.x + 4]
lit r0, v1
expp r1, v1.x
logp r1.y, v1.y
mov oD0, r0
mov oT3.xy, r1
mov oFog, r1.x
