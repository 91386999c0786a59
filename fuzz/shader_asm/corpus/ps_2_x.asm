ps_2_x
dcl t0.xy
dcl_cube s1
setp_ge p0, t0, c0
(!p0.y) texldp r0, t0, s1
if_lt r0.x, c1.y
  rep i2
    dsx r1, r0
    break
  endrep
else
  texkill r0
endif
mov_sat_pp oC0, -r0_abs
mov oDepth, r0.x
