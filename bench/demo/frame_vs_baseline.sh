#!/usr/bin/env bash
# The demo's frame, start-up and resident memory against the raw GL
# baseline, both under one private X server, one after the other.
#   bench/demo/frame_vs_baseline.sh [BIN_DIR]   (default build/default/bin)
# Start-up is measured cold (a fresh shader cache folder) and warm (the
# same folder again). Prints the figures and the ratios; asserts nothing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(cd "${1:-$here/../../build/default/bin}" && pwd)"
cache="$(mktemp -d)"
trap 'rm -rf "$cache"' EXIT

exec "$here/../../scripts/xvfb-session" -- bash -c '
  set -euo pipefail
  bin="$1"; cache="$2"
  cd "$bin"   # the demo opens hlsl.fx from its own folder
  run() { "$@" --benchmark_format=csv 2>/dev/null | grep "^\"BM_"; }
  export SDL_VIDEODRIVER=x11 PLATFORM_HOST=sdl PLATFORM_SHADER_CACHE="$cache"
  cold=$(run ./demo_frame_bench --benchmark_min_time=0.5s)
  demo=$(run ./demo_frame_bench)
  base=$(run ./demo_raw_gl_baseline)
  # csv: name,iterations,real_time,cpu_time,time_unit,...,rss_MB,startup_ms
  field() { echo "$1" | awk -F, -v n="$2" "{ print \$n }"; }
  echo "$cold" "$demo" "$base" | tr " " "\n" >&2
  awk -v d="$demo" -v b="$base" -v c="$cold" "BEGIN {
    split(d, D, \",\"); split(b, B, \",\"); split(c, C, \",\");
    n = length(D);
    printf \"frame: demo %.3f ms, baseline %.3f ms, ratio %.2f\n\", D[3], B[3], D[3] / B[3];
    printf \"start-up to the first frame: demo warm %.0f ms, cold %.0f ms; baseline %.0f ms; warm ratio %.2f, cold %.2f\n\", D[n], C[n], B[n], D[n] / B[n], C[n] / B[n];
    printf \"resident memory: demo %.1f MB, baseline %.1f MB, ratio %.2f\n\", D[n-1], B[n-1], D[n-1] / B[n-1];
  }"
' _ "$bin" "$cache"
