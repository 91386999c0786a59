#!/usr/bin/env bash
# The demo's frame, start-up and resident memory against the raw GL
# baseline, both under one private X server, in alternating rounds (the
# medians are printed, so a busy machine disturbs both alike).
#   bench/demo/frame_vs_baseline.sh [BIN_DIR] [ROUNDS]   (build/default/bin, 3)
# Start-up is measured cold (a fresh shader cache folder, first round) and
# warm (the same folder again). LP_NUM_THREADS, when set, fixes llvmpipe's
# threads for both. Prints the figures and the ratios; asserts nothing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(cd "${1:-$here/../../build/default/bin}" && pwd)"
rounds="${2:-3}"
cache="$(mktemp -d)"
trap 'rm -rf "$cache"' EXIT

exec "$here/../../scripts/xvfb-session" -- bash -c '
  set -euo pipefail
  bin="$1"; cache="$2"; rounds="$3"
  cd "$bin"   # the demo opens hlsl.fx from its own folder
  export SDL_VIDEODRIVER=x11 PLATFORM_HOST=sdl PLATFORM_SHADER_CACHE="$cache"
  # csv: name,iterations,real_time,cpu_time,time_unit,...,rss_MB,startup_ms
  run() { "$@" --benchmark_format=csv 2>/dev/null | grep "^\"BM_" | awk -F, "{ print \$3, \$(NF-1), \$NF }"; }
  cold=$(run ./demo_frame_bench | cut -d" " -f3)
  demo=""; base=""
  for _ in $(seq 1 "$rounds"); do
    demo="$demo$(run ./demo_frame_bench);"
    base="$base$(run ./demo_raw_gl_baseline);"
  done
  echo "demo rounds (frame ms, MB, start-up ms): $demo" >&2
  echo "baseline rounds: $base" >&2
  median() {  # "a b c;..." field
    echo "$1" | tr ";" "\n" | grep . | awk -v f="$2" "{ print \$f }" | sort -g |
      awk "{ v[NR] = \$1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }"
  }
  df=$(median "$demo" 1); bf=$(median "$base" 1)
  dm=$(median "$demo" 2); bm=$(median "$base" 2)
  ds=$(median "$demo" 3); bs=$(median "$base" 3)
  awk -v df="$df" -v bf="$bf" -v dm="$dm" -v bm="$bm" -v ds="$ds" -v bs="$bs" -v cs="$cold" "BEGIN {
    printf \"frame: demo %.3f ms, baseline %.3f ms, ratio %.2f\n\", df, bf, df / bf;
    printf \"start-up to the first frame: demo warm %.0f ms, cold %.0f ms; baseline %.0f ms; warm ratio %.2f, cold %.2f\n\", ds, cs, bs, ds / bs, cs / bs;
    printf \"resident memory: demo %.1f MB, baseline %.1f MB, ratio %.2f\n\", dm, bm, dm / bm;
  }"
' _ "$bin" "$cache" "$rounds"
