#!/usr/bin/env bash
# Start-up to the first frame that shows the ball: the demo (startup_timeline)
# beside the raw GL baseline (demo_raw_gl_baseline), cold and warm, in
# alternating rounds under one private X server; medians are printed, so a
# busy machine disturbs both alike.
#   bench/startup/startup_vs_raw.sh [BIN_DIR] [ROUNDS]   (build/default/bin, 5)
# Cold: every cache empty, as on the first run after installing: each cold
# round gets new PLATFORM_SHADER_CACHE, PLATFORM_GL_CACHE and
# MESA_SHADER_CACHE_DIR folders (the raw program a new Mesa folder). Warm:
# folders an earlier run filled. The raw program's figure is its own
# startup_ms counter (main() to its first swap). Also printed: the load, and
# the demo's timeline of its last warm and cold rounds (where the time goes).
# Prints; asserts nothing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(cd "${1:-$here/../../build/default/bin}" && pwd)"
rounds="${2:-5}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
uptime

exec "$here/../../scripts/xvfb-session" -- bash -c '
  set -euo pipefail
  bin="$1"; scratch="$2"; rounds="$3"
  cd "$bin"   # the demo opens hlsl.fx from its own folder
  export SDL_VIDEODRIVER=x11 PLATFORM_HOST=sdl XDG_CONFIG_HOME="$scratch/config"
  demo() {  # cache folder -> start-up ms; the timeline is kept beside it
    mkdir -p "$1"
    PLATFORM_SHADER_CACHE="$1/shaders" PLATFORM_GL_CACHE="$1/gl" MESA_SHADER_CACHE_DIR="$1/mesa" \
      ./startup_timeline > "$1/timeline.txt"
    sed -n "s/^startup_ms //p" "$1/timeline.txt"
  }
  raw() {  # Mesa cache folder -> start-up ms
    MESA_SHADER_CACHE_DIR="$1" ./demo_raw_gl_baseline --benchmark_format=csv 2>/dev/null |
      awk -F, "/^name,/ { for (i = 1; i <= NF; ++i) { n = \$i; gsub(/\"/, \"\", n); if (n == \"startup_ms\") c = i } }
               /^\"BM_/ && c { print \$c }"
  }
  demo "$scratch/warm" > /dev/null; raw "$scratch/raw-warm" > /dev/null   # fill the warm folders
  dw=""; dc=""; rw=""; rc=""
  for round in $(seq 1 "$rounds"); do
    dc="$dc $(demo "$scratch/cold$round")"
    rc="$rc $(raw "$scratch/raw-cold$round")"
    dw="$dw $(demo "$scratch/warm")"
    rw="$rw $(raw "$scratch/raw-warm")"
  done
  [ -n "${rw// /}" ] || { echo "the raw baseline printed no startup_ms counter" >&2; exit 1; }
  echo "rounds, start-up ms: demo warm$dw; raw warm$rw; demo cold$dc; raw cold$rc"
  median() { echo "$1" | tr " " "\n" | grep . | sort -g |
             awk "{ v[NR] = \$1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }"; }
  awk -v dw="$(median "$dw")" -v rw="$(median "$rw")" -v dc="$(median "$dc")" -v rc="$(median "$rc")" "BEGIN {
    printf \"start-up to the first frame, medians of %d rounds:\\n\", $rounds;
    printf \"  warm: demo %.1f ms, raw GL %.1f ms, ratio %.2f\\n\", dw, rw, dw / rw;
    printf \"  cold: demo %.1f ms, raw GL %.1f ms, ratio %.2f\\n\", dc, rc, dc / rc;
  }"
  echo "the demo, last warm round (begin, end, duration, what):"; cat "$scratch/warm/timeline.txt"
  echo "the demo, last cold round:"; cat "$scratch/cold$rounds/timeline.txt"
' _ "$bin" "$scratch" "$rounds"
