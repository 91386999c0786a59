# Driving the real program under a private X server like a person would:
# the failure count, waiting for it to end, finding its windows by title,
# keys through xdotool, and its trace (RENDER_APP_TRACE lines on standard
# error, in $out/$scenario.stderr). Sourced by the end-to-end scenario
# scripts, which set $scenario and $out and start the program themselves
# into $program_pid.

failures=0
fail() { echo "FAIL [$scenario]: $*" >&2; failures=$((failures + 1)); }

program_pid=""
exit_status=""
wait_exit() {  # seconds: the exit status, or "timeout" (the program is killed)
  for _ in $(seq 1 $(($1 * 10))); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
      wait "$program_pid"
      exit_status=$?
      return
    fi
    sleep 0.1
  done
  kill -KILL "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
  exit_status=timeout
}

window=""
find_window() {  # title: the first visible window with exactly that title, in $window
  for _ in $(seq 1 100); do
    window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$window" ] && return 0
    kill -0 "$program_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

focus() { xdotool windowfocus --sync "$window" >/dev/null 2>&1; }
press() { focus; xdotool key --clearmodifiers "$@"; }
hold() {  # key seconds: held in the X server, which the program polls
  focus
  xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"  # the sleep is how long the key is held
  # Drawn since the key came up: a frame-rate line is written by a frame.
  local frames
  frames=$(trace_count "frame stats")
  wait_trace "frame stats" $((frames + 1)) 3 || fail "no frame after $1 was released"
}

trace_lines() { sed -n "s/^$1: //p" "$out/$scenario.stderr"; }  # prefix: the lines, prefix removed
trace_count() { trace_lines "$1" | wc -l; }
wait_trace() {  # prefix count seconds: until at least count lines
  for _ in $(seq 1 $(($3 * 10))); do
    [ "$(trace_count "$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

. "$(dirname "${BASH_SOURCE[0]}")/e2e_wait.sh"
window_geometry() {  # window: "X,Y WxH" of its client area on the screen
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                                       /Width:/ {w=$2} /Height:/ {h=$2} END {print x "," y " " w "x" h}'
}
geometry_is() { [ "$(window_geometry "$1")" = "$2" ]; }  # window "X,Y WxH"
wm_state_has() {  # window STATE: _NET_WM_STATE holds _NET_WM_STATE_STATE (FULLSCREEN, MAXIMIZED_VERT, ...)
  xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q "_NET_WM_STATE_$2\b"
}
iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q "window state: Iconic"; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
framed() {  # window: the window manager has given it a title bar (_NET_FRAME_EXTENTS top > 0)
  local top
  top=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ' ' | cut -d, -f3)
  [ "${top:-0}" -gt 0 ]
}
# The program has drawn since: `count` frame-rate lines after the `since` first ones.
frames_since() { [ "$(trace_count "frame stats")" -ge $(($1 + ${2:-1})) ]; }  # since [count]
# What shows in a screen region stays as it is: two captures in a row are
# the same (for still things: a box, a menu, a dialog, a strip).
region_still() {  # WxH+X+Y [file]
  local a b same
  a=$(mktemp --suffix=.png)
  b=$(mktemp --suffix=.png)
  import -window root -crop "$1" +repage "$a" 2>/dev/null
  import -window root -crop "$1" +repage "$b" 2>/dev/null
  same=$(compare -metric AE "$a" "$b" null: 2>&1)
  [ -n "${2:-}" ] && cp "$b" "$2"
  rm -f "$a" "$b"
  [ "$same" = 0 ]
}
window_gone() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }  # title
