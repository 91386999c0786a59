#!/usr/bin/env bash
# The demo beside the raw GL baseline that draws the same picture
# (demo_frame_bench, demo_raw_gl_baseline): every figure printed next to
# raw GL's, with the ratio, as medians of alternating rounds (a busy
# machine then disturbs both alike).
#   bench/demo/against_raw_gl.sh [BIN_DIR] [ROUNDS]     (build/default/bin, 5)
# Prints, in one run:
#   - the frame at 256x256, 512x512, 1024x768 and 1280x1024 back buffers,
#     windowed (under the 20-row menu strip), and full screen at 640x480,
#     1024x768 and 1280x1024 (an X server of that size: the demo takes the
#     desktop's mode, and its catalogue offers none below 640x480), and at 512x512 with
#     a ball of about 10x, 50x and 100x the triangles (make-ball --times;
#     the demo cannot draw the 100x ball: more than 65535 vertices, and its
#     CloneMesh(0, ...) asks for 16-bit indices, so raw GL's figure stands
#     alone there);
#   - the processor time per frame of each program's own thread, over a
#     few thousand frames at 512x512;
#   - the GL calls per frame by function, demo beside raw
#     (demo_raw_gl_baseline_counted), and whether the driver still makes
#     the GLSL the baseline runs;
#   - start-up to the first frame showing the ball, warm and cold (cold: a
#     new shader cache and GL cache folders and a new MESA_SHADER_CACHE_DIR
#     for both);
#     the resident memory;
#   - small indexed draws per second, the device against raw GL;
#   - how many pixels of the two pictures differ (the strip's "File" and
#     the overlay's glyphs, rasterised by different libraries, left out).
# Run it as it is and under taskset (taskset -c 0,1 bench/demo/...): both
# programs inherit the affinity. LP_NUM_THREADS (llvmpipe's rasteriser
# threads) is the same for both: as set, else the processors this script
# may use. Nothing is asserted.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

# --- Inside an X server: one group of runs, appended to the results file ---------
if [ "${1:-}" = "--inside" ]; then
  shift
  group="$1"
  # shellcheck disable=SC2154  # set by the outer run
  results="$AGAINST_RESULTS"
  bin="$AGAINST_BIN"
  work="$AGAINST_WORK"
  rounds="$AGAINST_ROUNDS"
  export SDL_VIDEODRIVER=x11 PLATFORM_HOST=sdl

  # Column of a named counter in the csv output (header "name,iterations,...").
  csv_value() {  # csv-text column-name
    printf '%s\n' "$1" | awk -F, -v want="$2" '
      /^name,/ { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); if ($i == want) column = i }; next }
      /^"BM_/ && column { print $column; exit }'
  }

  # A program that fails to start may wait in a message box: none waits
  # longer than this.
  bounded() { timeout -k 5 180 "$@"; }

  # One frame run: prints "frame_ms cpu_ms rss_MB".
  frame_run() {  # program media client full-screen min-time
    local out
    out=$(cd "$work/$2" && BENCH_CLIENT="$3" BENCH_FULLSCREEN="$4" \
      bounded "$bin/$1" --benchmark_min_time="$5" --benchmark_format=csv 2>/dev/null) || true
    echo "$(csv_value "$out" real_time) $(csv_value "$out" thread_cpu_ms) $(csv_value "$out" rss_MB)"
  }

  record_frames() {  # case media client full-screen min-time [programs]
    local r program
    for r in $(seq 1 "$rounds"); do
      for program in ${6:-demo raw}; do
        case "$program" in
          demo) echo "$1 demo $(frame_run demo_frame_bench "$2" "$3" "$4" "$5")" >> "$results" ;;
          raw) echo "$1 raw $(frame_run demo_raw_gl_baseline "$2" "$3" "$4" "$5")" >> "$results" ;;
        esac
      done
    done
  }

  startup_run() {  # program cache-folder
    local out
    out=$(cd "$work/media1" && PLATFORM_SHADER_CACHE="$2/shaders" PLATFORM_GL_CACHE="$2/gl" MESA_SHADER_CACHE_DIR="$2/mesa" \
      BENCH_LAUNCH_NS=$(date +%s%N) bounded "$bin/$1" --benchmark_filter='^$' 2>/dev/null) || true
    printf '%s\n' "$out" | awk '/^startup_ms / { print $2; exit }'
  }

  case "$group" in
    windowed)
      record_frames "frame_512x512_cpu" media1 512x512 0 3
      for size in 256x256 1024x768 1280x1024; do record_frames "frame_${size}" media1 "$size" 0 0.5; done
      record_frames "mesh_10x" media10 512x512 0 0.5
      record_frames "mesh_50x" media50 512x512 0 0.5
      record_frames "mesh_100x" media100 512x512 0 0.5 raw
      for r in $(seq 1 "$rounds"); do
        cold="$work/cold$r"
        mkdir -p "$cold/demo" "$cold/raw"
        echo "startup_cold demo $(startup_run demo_frame_bench "$cold/demo")" >> "$results"
        echo "startup_cold raw $(startup_run demo_raw_gl_baseline "$cold/raw")" >> "$results"
        echo "startup_warm demo $(startup_run demo_frame_bench "$cold/demo")" >> "$results"
        echo "startup_warm raw $(startup_run demo_raw_gl_baseline "$cold/raw")" >> "$results"
      done
      # GL calls, the pictures and the driver's GLSL, once each.
      # No GL cache for this run: a cached program is never compiled, and the
      # log would hold no GLSL to compare.
      (cd "$work/media1" && BENCH_FRAME_PNG="$work/demo.png" GL_CALLS_TRACE="$work/demo.trace" PLATFORM_GL_CACHE=none \
        bounded "$bin/demo_frame_bench" --benchmark_min_time=0.2 > "$work/demo_calls.txt" 2>/dev/null) || true
      (cd "$work/media1" && BENCH_FRAME_PNG="$work/raw.png" \
        bounded "$bin/demo_raw_gl_baseline_counted" --benchmark_min_time=0.2 > "$work/raw_calls.txt" 2>/dev/null) || true
      # Small indexed draws.
      for r in $(seq 1 "$rounds"); do
        for program in d3d9_gl_draw_bench_timed d3d9_gl_raw_draw_bench; do
          out=$(bounded "$bin/$program" --benchmark_format=csv 2>/dev/null) || true
          echo "draws $program $(csv_value "$out" draws_per_s)" >> "$results"
        done
      done
      ;;
    fullscreen-*)
      size="${group#fullscreen-}"
      record_frames "full_${size}" media1 "$size" 1 0.5
      ;;
  esac
  exit 0
fi

# --- The outer run -------------------------------------------------------------------
bin="$(cd "${1:-$here/../../build/default/bin}" && pwd)"
rounds="${2:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LP_NUM_THREADS="${LP_NUM_THREADS:-$(nproc)}"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export PLATFORM_SHADER_CACHE="$work/warm/shaders" PLATFORM_GL_CACHE="$work/warm/gl" MESA_SHADER_CACHE_DIR="$work/warm/mesa"
export AGAINST_RESULTS="$work/results" AGAINST_BIN="$bin" AGAINST_WORK="$work" AGAINST_ROUNDS="$rounds"
mkdir -p "$work/config" "$work/cache" "$work/warm"
: > "$work/results"

for missing in demo_frame_bench demo_raw_gl_baseline demo_raw_gl_baseline_counted make-ball \
               d3d9_gl_draw_bench_timed d3d9_gl_raw_draw_bench; do
  [ -x "$bin/$missing" ] || { echo "against_raw_gl: no $bin/$missing (build the default or ci preset)" >&2; exit 1; }
done
for times in 1 10 50 100; do
  mkdir -p "$work/media$times"
  cp "$bin/hlsl.fx" "$work/media$times/"
  if [ "$times" = 1 ]; then cp "$bin/ball.x" "$work/media1/"; else "$bin/make-ball" --times "$times" "$work/media$times/ball.x"; fi
done

echo "against_raw_gl: $(date -u +%FT%TZ), $rounds rounds, LP_NUM_THREADS=$LP_NUM_THREADS," \
     "processors $(taskset -pc $$ 2>/dev/null | sed 's/.*: //') of $(getconf _NPROCESSORS_ONLN)"
echo "load before: $(uptime | sed 's/.*load average: //')"
"$here/../../scripts/xvfb-session" --size 1600x1200 -- "$0" --inside windowed
echo "  (windowed runs, start-up, GL calls and draws: ${SECONDS} s)"
for size in 640x480 1024x768 1280x1024; do
  "$here/../../scripts/xvfb-session" --size "$size" -- "$0" --inside "fullscreen-$size"
done
echo "  (all runs: ${SECONDS} s)"
echo "load after:  $(uptime | sed 's/.*load average: //')"
echo

# --- The figures ----------------------------------------------------------------------
# median of field f of the lines "case program v1 v2 ..." for one case and program
median() {  # case program field
  awk -v c="$1" -v p="$2" -v f="$3" '$1 == c && $2 == p && $(f + 2) != "" { print $(f + 2) }' "$work/results" |
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
row() {  # label demo raw unit [digits]
  awk -v l="$1" -v d="$2" -v r="$3" -v u="$4" -v n="${5:-3}" 'BEGIN {
    fmt = "%-40s demo %9." n "f %-3s raw %9." n "f %-3s ratio %s\n";
    ratio = (d + 0 > 0 && r + 0 > 0) ? sprintf("%.2f", d / r) : "-";
    printf fmt, l, d, u, r, u, ratio }'
}

echo "Frame time (median of $rounds rounds each):"
faces() { awk '/^  [0-9]+;$/ { n++; if (n == 2) { print $1 + 0; exit } }' "$work/media$1/ball.x"; }
for c in frame_256x256 frame_512x512_cpu frame_1024x768 frame_1280x1024 full_640x480 full_1024x768 \
         full_1280x1024 mesh_10x mesh_50x mesh_100x; do
  label="$c"
  case "$c" in
    frame_512x512_cpu) label="windowed 512x512 (window 512x532)" ;;
    frame_*) label="windowed ${c#frame_}" ;;
    full_*) label="full screen ${c#full_}" ;;
    mesh_*)
      n=$(faces "$(echo "$c" | tr -dc 0-9)")
      label="512x512, ball of $n faces ($(awk -v a="$n" -v b="$(faces 1)" 'BEGIN { printf "%.1f", a / b }')x)" ;;
  esac
  row "$label" "$(median "$c" demo 1)" "$(median "$c" raw 1)" ms
done
echo
echo "Processor time per frame of the program's own thread (512x512 windowed, 3 s of frames a run):"
row "thread CPU" "$(median frame_512x512_cpu demo 2)" "$(median frame_512x512_cpu raw 2)" ms
echo
echo "Start-up to the first frame showing the ball (from the launch):"
row "warm" "$(median startup_warm demo 1)" "$(median startup_warm raw 1)" ms 1
row "cold (new shader caches)" "$(median startup_cold demo 1)" "$(median startup_cold raw 1)" ms 1
row "resident memory at 512x512" "$(median frame_512x512_cpu demo 3)" "$(median frame_512x512_cpu raw 3)" MB 1
echo
echo "Small indexed draws (1000 a frame, one constant changed before each):"
row "draws per second" "$(median draws d3d9_gl_draw_bench_timed 1)" "$(median draws d3d9_gl_raw_draw_bench 1)" "/s" 0
echo "  (a ratio of draw rates: above 1 is faster than raw GL)"
echo

echo "GL calls per frame by function (512x512 windowed):"
awk '
  FNR == 1 { file++ }
  /^BM_.*, per frame: / { total[file] = $(NF - 2); next }
  /^  gl[A-Za-z0-9]+ +[0-9.]+$/ { n[$1, file] = $2; names[$1] = 1 }
  END {
    printf "  %-28s %8s %8s\n", "function", "demo", "raw";
    for (name in names) printf "  %-28s %8.2f %8.2f\n", name, n[name, 1], n[name, 2] | "sort -k2,2nr -k1,1";
    close("sort -k2,2nr -k1,1");
    ratio = total[2] > 0 ? total[1] / total[2] : 0;
    printf "  %-28s %8.2f %8.2f   ratio %.2f\n", "total", total[1], total[2], ratio;
  }' "$work/demo_calls.txt" "$work/raw_calls.txt"
echo

# The GLSL the driver linked, against the baseline's copy of it.
glsl_blocks() {  # file start-pattern end-pattern
  awk -v start="$2" -v end="$3" -v dir="$4" '
    index($0, end) == 1 && inside { inside = 0; close(out); next }
    inside { print > out }
    index($0, start) { inside = 1; out = dir "/" (++n); rest = substr($0, index($0, start) + length(start)); if (rest != "") print rest > out }' "$1"
}
mkdir -p "$work/glsl_driver" "$work/glsl_raw"
if [ -s "$work/demo.trace" ]; then
  glsl_blocks "$work/demo.trace" "--- source" "--- end of source" "$work/glsl_driver"
  awk '/R"glsl\(/ { sub(/.*R"glsl\(/, ""); inside = 1 } inside && /\)glsl";/ { sub(/\)glsl";.*/, ""); print > (d "/" (++n)); inside = 0; next }
       inside { print > (d "/" (n + 1)) }' d="$work/glsl_raw" "$here/raw_gl/driver_glsl.h"
  stage_sums() {  # folder: one checksum per distinct stage, blank lines left out
    (cd "$1" && for f in *; do sed -e '$a\' "$f" | grep -v '^$' | md5sum; done | sort -u)
  }
  if [ -z "$(ls -A "$work/glsl_driver")" ]; then
    echo "GLSL: the call log holds no shader sources (were the programs cached?): nothing compared."
  else
    driver_sums=$(stage_sums "$work/glsl_driver")
    raw_sums=$(stage_sums "$work/glsl_raw")
    missing=$(comm -13 <(printf '%s\n' "$driver_sums") <(printf '%s\n' "$raw_sums") | wc -l)
    if [ "$missing" -eq 0 ]; then
      echo "GLSL: the baseline runs the shaders the driver links ($(printf '%s\n' "$raw_sums" | wc -l) stages)."
    else
      echo "GLSL: $missing of the baseline's shader stages are no longer what the driver links:" \
           "update bench/demo/raw_gl/driver_glsl.h from a GL_CALLS_TRACE log of demo_frame_bench."
    fi
  fi
fi

# The two pictures: every pixel, and the client area above the overlay lines.
if [ -s "$work/demo.png" ] && [ -s "$work/raw.png" ] && command -v compare > /dev/null; then
  all=$(compare -metric AE -fuzz 3% "$work/demo.png" "$work/raw.png" null: 2>&1 || true)
  convert "$work/demo.png" -crop 512x470+0+20 +repage "$work/demo_above.png"
  convert "$work/raw.png" -crop 512x470+0+20 +repage "$work/raw_above.png"
  above=$(compare -metric AE -fuzz 3% "$work/demo_above.png" "$work/raw_above.png" null: 2>&1 || true)
  echo "Pictures (512x532, 3% fuzz): $all pixels differ in all, $above in the 512x470 rows between the strip" \
       "and the overlay lines (ball, background, previews' tops)."
fi
