ps_1_1
texcoord t0
texbeml t1, t0
texm3x2pad t2, t0
texm3x2tex t3, t0
add_sat r0, t1, t3
