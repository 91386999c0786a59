ps_1_4
def c0, 0.5, 0, 0, 1
texld r0, t0
texcrd r1.rgb, t1_dz
phase
mul_x2 r0, r0_bx2, 1-r1
+mov r0.a, c0
cnd r0, r0.a, c0, r1
