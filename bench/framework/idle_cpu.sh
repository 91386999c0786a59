#!/usr/bin/env bash
# Processor time the real program uses over 5 s in each state: running
# (for comparison), with the settings dialog open, minimised, and restored
# again (which shows that the minimised figure was the pause, not a hang).
# The dialog and minimised figures must stay near zero: the loop blocks in
# the message queue while the application is paused.
#
#   bench/framework/idle_cpu.sh [PROGRAM]     (default: build/default/bin/shading-demo)
#
# Starts its own Xvfb with a window manager (needed to minimise).
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
program="$(realpath "${1:-$root/build/default/bin/shading-demo}")"
if [ -z "${IDLE_CPU_INSIDE:-}" ]; then
  IDLE_CPU_INSIDE=1 exec "$root/scripts/xvfb-session" --wm -- "$0" "$program"
fi

seconds=5
ticks_per_second=$(getconf CLK_TCK)

(cd "$(dirname "$program")" && exec env PLATFORM_HOST=sdl SDL_VIDEODRIVER=x11 "$program") 2>/dev/null &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT

find_window() {  # title
  for _ in $(seq 1 100); do
    found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}

cpu_ticks() {  # user + system time of the program, in clock ticks
  sed 's/^.*) //' "/proc/$pid/stat" | awk '{print $12 + $13}'
}

measure() {  # label
  local before after
  before=$(cpu_ticks)
  sleep "$seconds"
  after=$(cpu_ticks)
  awk -v label="$1" -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$seconds" \
    'BEGIN {printf "%-16s %6.2f s CPU in %d s (%5.1f %%)\n", label, t / hz, s, 100 * t / hz / s}'
}

main=$(find_window main) || { echo "idle_cpu: no window \"main\"" >&2; exit 1; }
sleep 1
measure running

xdotool windowfocus --sync "$main" key --clearmodifiers F2
dialog=$(find_window "Direct3D Settings") || { echo "idle_cpu: F2 opened no dialog" >&2; exit 1; }
sleep 0.5
measure "settings dialog"
xdotool windowfocus --sync "$dialog" key --clearmodifiers Escape
sleep 0.5

xdotool windowminimize --sync "$main"
sleep 0.5
measure minimised
xdotool windowactivate --sync "$main" >/dev/null 2>&1
sleep 0.5
measure restored
xdotool windowfocus --sync "$main" key --clearmodifiers Escape
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
