#!/usr/bin/env bash
# Drives the real platform sample on the SDL host inside an X server, as a
# person would: looks at its window, resizes, minimises and restores it,
# presses Esc, and checks what shows on screen and what the program saw.
#
#   platform_sample_e2e.sh SCENARIO PROGRAM OUTPUT_DIR
#     window    title, icon, a 512x512 client area showing the sample's picture, Esc ends with 0
#     resize    a resize by the window manager arrives as one size-move bracket
#     minimize  minimise and restore arrive as WM_SIZE kinds, the window repaints
#
# Run inside scripts/xvfb-session (resize and minimize need its --wm).
# The sample prints one trace line per size-move message on stderr when
# PLATFORM_SAMPLE_TRACE=1; screenshots and the trace stay in OUTPUT_DIR.
set -uo pipefail

scenario="$1"
program="$2"
out="$3"
mkdir -p "$out"
trace="$out/$scenario.trace"
title="Platform Sample"
client_size=512
white="srgb(255,255,255)"
band_colour="srgb(40,110,210)"

failures=0
fail() { echo "FAIL [$scenario]: $*" >&2; failures=$((failures + 1)); }
note() { echo "[$scenario] $*" >&2; }

# --- the program -------------------------------------------------------------

program_pid=""
start_program() {
  PLATFORM_HOST=sdl SDL_VIDEODRIVER=x11 PLATFORM_SAMPLE_TRACE=1 "$program" 2>"$trace" &
  program_pid=$!
}

# Waits until the program ends (at most $1 s); sets exit_status to its
# exit code, or "timeout" (and kills it).
exit_status=""
wait_exit() {
  local limit=$(($1 * 10))
  for _ in $(seq 1 "$limit"); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
      wait "$program_pid"
      exit_status=$?
      return
    fi
    sleep 0.1
  done
  kill "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
  exit_status=timeout
}

# Gives the window the keyboard focus: through the window manager when there
# is one, directly on a bare X server. Keys then go in through XTEST, as a
# keyboard's would (events sent to a window are marked synthetic).
focus_window() {
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    timeout 3 xdotool windowactivate --sync "$window" >/dev/null 2>&1
  else
    timeout 3 xdotool windowfocus --sync "$window" >/dev/null 2>&1
  fi
}

window=""
find_window() {
  for _ in $(seq 1 100); do
    window=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n1)
    [ -n "$window" ] && return 0
    kill -0 "$program_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# --- geometry and pixels --------------------------------------------------------
# The sample erases its client area with the white class brush and paints a
# band 32 px in from the left and right and 32 px tall around the middle row,
# through GetDC, at every WM_PAINT.

# Content area of the window (menu strip + client area) in screen pixels.
read_geometry() {
  local info
  info=$(xwininfo -id "$window")
  win_x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  win_y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  win_w=$(awk '/Width:/ {print $2}' <<<"$info")
  win_h=$(awk '/Height:/ {print $2}' <<<"$info")
}

shot=""
screenshot() {
  shot="$out/$scenario-$1.png"
  import -window root "$shot"
}

pixel() { convert "$shot" -format "%[pixel:p{$1,$2}]" info: 2>/dev/null; }

# First and last screen row of the window's column $1 in the band colour.
band_rows() {
  convert "$shot" -crop "1x${win_h}+$1+${win_y}" +repage txt:- 2>/dev/null |
    awk -v colour="$band_colour" -v top="$win_y" '
      NR > 1 && index($0, colour) { split($1, at, /[,:]/); row = at[2] + top; if (first == "") first = row; last = row }
      END { print first, last }'
}

# Finds the band 40 px in from the left and from it the menu strip above
# the client area: the band sits centred in the client area, so its centre
# is half-way between the strip's bottom and the window's bottom.
find_band() {
  read -r band_top band_bottom <<<"$(band_rows $((win_x + 40)))"
  if [ -z "$band_top" ]; then
    strip=""
    return 1
  fi
  strip=$((band_top + band_bottom + 1 - 2 * win_y - win_h))
}

# Takes screenshots until the band shows (the program may still be
# painting, more so on a loaded machine), at most 5 s. False if it never does.
# The geometry is read before and after each screenshot: a window manager
# animating a restore moves the window while it is taken.
await_band() {
  for _ in $(seq 1 25); do
    read_geometry
    local before="$win_x $win_y $win_w $win_h"
    screenshot "$1"
    read_geometry
    if [ "$before" = "$win_x $win_y $win_w $win_h" ] && find_band && [ "$strip" -ge 0 ]; then
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# Takes screenshots until pixel ($1,$2) has colour $3, at most 5 s.
await_colour() {
  for _ in $(seq 1 25); do
    screenshot "$4"
    [ "$(pixel "$1" "$2")" = "$3" ] && return 0
    sleep 0.2
  done
  return 1
}

expect_colour() {  # x y expected what
  local colour
  colour=$(pixel "$1" "$2")
  [ "$colour" = "$3" ] || fail "$4: pixel ($1,$2) is $colour, not $3"
}

# The picture a person sees: white corners, the band edges exactly 32 px in.
check_picture() {
  local left=$win_x top=$((win_y + strip)) right=$((win_x + win_w - 1)) bottom=$((win_y + win_h - 1))
  local middle=$(((band_top + band_bottom) / 2))
  expect_colour "$left" "$top" "$white" "$1, client top-left"
  expect_colour "$right" "$top" "$white" "$1, client top-right"
  expect_colour "$left" "$bottom" "$white" "$1, client bottom-left"
  expect_colour "$right" "$bottom" "$white" "$1, client bottom-right"
  expect_colour $((left + 31)) "$middle" "$white" "$1, left of the band"
  expect_colour $((left + 32)) "$middle" "$band_colour" "$1, band's first column"
  [ $((band_bottom - band_top + 1)) = 32 ] || fail "$1: band is $((band_bottom - band_top + 1)) rows tall, not 32"
}

# --- trace ------------------------------------------------------------------------

# Line numbers of trace lines matching an extended regular expression.
trace_lines() { grep -n -E "$1" "$trace" | cut -d: -f1; }

# Waits (at most 5 s) for a trace line matching $1 below line $2 (default 0).
wm_state_is() {  # Iconic | Normal: the window manager's WM_STATE of the window, within five seconds
  for _ in $(seq 1 50); do
    xprop -id "$window" WM_STATE 2>/dev/null | grep -q "window state: $1" && return 0
    sleep 0.1
  done
  return 1
}

wait_for_trace() {
  local after="${2:-0}"
  for _ in $(seq 1 50); do
    tail -n +"$((after + 1))" "$trace" | grep -q -E "$1" && return 0
    sleep 0.1
  done
  return 1
}

# --- scenarios ----------------------------------------------------------------------

scenario_window() {
  [ "$(xdotool getwindowname "$window")" = "$title" ] || fail "title is '$(xdotool getwindowname "$window")'"
  xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (' || fail "no icon (_NET_WM_ICON)"
  if ! await_band shown; then
    fail "the sample's band shows nowhere in the window"
    return
  fi
  note "content area ${win_w}x${win_h} at $win_x,$win_y, menu strip $strip rows"
  [ "$win_w" = "$client_size" ] || fail "client width $win_w, not $client_size"
  [ $((win_h - strip)) = "$client_size" ] || fail "client height $((win_h - strip)), not $client_size"
  check_picture "as shown"
  expect_colour $((win_x + 479)) $(((band_top + band_bottom) / 2)) "$band_colour" "band's last column"
  expect_colour $((win_x + 480)) $(((band_top + band_bottom) / 2)) "$white" "right of the band"
}

scenario_resize() {
  await_band start || { fail "the sample's band shows nowhere in the window"; return; }
  local width=640 height=420
  local client_height=$((height - strip))
  xdotool windowsize "$window" "$width" "$height"
  # The front closes the bracket once the burst has settled.
  wait_for_trace 'WM_EXITSIZEMOVE' || fail "no WM_EXITSIZEMOVE after the resize"
  local enter size exit
  enter=$(trace_lines 'WM_ENTERSIZEMOVE' | head -n1)
  size=$(trace_lines "WM_SIZE SIZE_RESTORED ${width}x${client_height}\$" | tail -n1)
  exit=$(trace_lines 'WM_EXITSIZEMOVE' | tail -n1)
  if [ -z "$enter" ] || [ -z "$size" ] || [ -z "$exit" ] || [ "$enter" -gt "$size" ] || [ "$size" -gt "$exit" ]; then
    fail "expected WM_ENTERSIZEMOVE, WM_SIZE SIZE_RESTORED ${width}x${client_height}, WM_EXITSIZEMOVE in order (lines: ${enter:-none} ${size:-none} ${exit:-none})"
  fi
  [ "$(trace_lines 'WM_ENTERSIZEMOVE' | wc -l)" = 1 ] || fail "more than one size-move bracket for one resize"
  read_geometry
  [ "$win_w" = "$width" ] && [ "$win_h" = "$height" ] || fail "window is ${win_w}x${win_h} after the resize"
  # The repaint at the new size puts a band around the new middle row,
  # reaching further right than the old one could.
  await_colour $((win_x + width - 40)) $((win_y + strip + client_height / 2)) "$band_colour" resized ||
    fail "no band repainted at the new size"
  expect_colour $((win_x + width - 1)) $((win_y + height - 1)) "$white" "new client bottom-right"
}

scenario_minimize() {
  await_band start || { fail "the sample's band shows nowhere in the window"; return; }
  xdotool windowminimize "$window"
  wait_for_trace 'WM_SIZE SIZE_MINIMIZED' || fail "no WM_SIZE SIZE_MINIMIZED after minimising"
  # The program hears of the minimise when its window is unmapped, which may
  # come before the window manager writes the iconic state.
  wm_state_is Iconic || fail "the window manager did not iconify the window"
  local minimized
  minimized=$(trace_lines 'WM_SIZE SIZE_MINIMIZED' | head -n1)
  xdotool windowactivate "$window"
  wait_for_trace "WM_SIZE SIZE_RESTORED ${win_w}x$((win_h - strip))" "${minimized:-0}" ||
    fail "no WM_SIZE SIZE_RESTORED ${win_w}x$((win_h - strip)) after restoring"
  wm_state_is Normal || fail "the window is not shown again"
  await_band restored || { fail "the band is gone after restoring"; return; }
  check_picture "after restoring"
}

# --- main ---------------------------------------------------------------------------

start_program
if ! find_window; then
  fail "no visible window titled '$title' appeared"
  kill "$program_pid" 2>/dev/null
  sed 's/^/  trace: /' "$trace" >&2
  exit 1
fi

"scenario_$scenario"

focus_window
xdotool key Escape
wait_exit 5
[ "$exit_status" = 0 ] || fail "Esc ended the program with '$exit_status', not exit code 0"

if [ "$failures" -gt 0 ]; then
  echo "[$scenario] trace of the sample:" >&2
  sed 's/^/  /' "$trace" >&2
  exit 1
fi
echo "[$scenario] passed"
