#!/usr/bin/env bash
# The demo's effect file compiles with glslang's HLSL front end in the
# Direct3D 9 mode the platform's effect compiler uses: the vertex shader VS
# and the pixel shader PS, after the effect-only parts (texture
# declarations, sampler_state blocks, the technique) are blanked out with
# their newlines kept, as the effect front end does before compiling.
#   hlsl_fx_compiles.sh EFFECT_FILE WORK_DIR
set -euo pipefail
effect="$1"; work="$2"
mkdir -p "$work"
plain="$work/hlsl.plain.hlsl"
awk '
  skip_technique { if ($0 ~ /^}/) skip_technique = 0; print ""; next }
  skip_sampler { if ($0 ~ /^};/) skip_sampler = 0; print ""; next }
  /^texture / { print ""; next }
  /^sampler [A-Za-z_]+ = sampler_state/ { sub(/ = sampler_state.*/, ";"); print; skip_sampler = 1; next }
  /^technique / { skip_technique = 1; print ""; next }
  { print }
' "$effect" > "$plain"
status=0
for stage in "vert VS" "frag PS"; do
  set -- $stage
  if ! glslangValidator -D --hlsl-dx9-compatible -V -S "$1" -e "$2" -o "$work/hlsl.$1.spv" "$plain"; then
    echo "hlsl.fx: $2 does not compile" >&2
    status=1
  fi
done
exit $status
