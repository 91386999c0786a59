vs_3_0
dcl_position v0
dcl_position o0
dcl_2d s0
defi i0, 3, 0, 1, 0
def c9, 1, 2, 3, 4
loop aL, i0
  add r0, r0, c[aL + 2]
  break_ge r0.x, c9.y
endloop
texldl r1, v0, s0
m4x4 o0, v0, c0
call l1
ret
label l1
ret
