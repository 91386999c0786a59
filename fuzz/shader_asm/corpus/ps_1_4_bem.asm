ps_1_4
def c0, 0.3, 0.3, 0, 0
texcrd r2.rgb, t0
bem r1.rg, c0, r2
phase
texld r1, r1
mov r5, c0
texdepth r5
mov r0, r1
