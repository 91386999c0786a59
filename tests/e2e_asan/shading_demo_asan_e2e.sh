#!/usr/bin/env bash
# The real program built with AddressSanitizer + UBSan, driven through what a
# person does in one session under a window manager: the settings dialog
# with a device change, full screen and back, a resize, minimise and
# restore, then Esc. The sanitizers must report nothing; LeakSanitizer runs
# at exit with only the third-party suppressions of lsan.supp.
#
#   shading_demo_asan_e2e.sh PROGRAM SUPPRESSIONS OUTPUT_DIR
#
# Run inside scripts/xvfb-session --wm. The program's standard error stays
# in OUTPUT_DIR.
set -uo pipefail

program="$1"
suppressions="$2"
out="$3"
mkdir -p "$out"
log="$out/asan-session.stderr"

failures=0
fail() { echo "FAIL [asan session]: $*" >&2; failures=$((failures + 1)); }

# Mesa's software driver keeps a few blocks for the life of the process,
# reachable from its own globals; the GL library unloads the driver when the
# program closes its display, and LeakSanitizer, reporting after that, sees
# them unreachable in a module it can no longer name (no suppression can
# match it). Loaded from the start, the driver stays until the report, which
# still checks everything the program itself allocates.
keep_loaded=""
for driver in /usr/lib/*/dri/swrast_dri.so; do
  [ -f "$driver" ] && keep_loaded="$driver" && break
done

(cd "$(dirname "$program")" &&
  env PLATFORM_HOST=sdl SDL_VIDEODRIVER=x11 RENDER_APP_TRACE=1 ${keep_loaded:+LD_PRELOAD="$keep_loaded"} \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=86 \
    LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=1" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$program") 2>"$log" &
program_pid=$!

alive() { kill -0 "$program_pid" 2>/dev/null; }
trace_count() { grep -c "^$1: " "$log"; }
wait_trace() {  # prefix count seconds
  for _ in $(seq 1 $(($3 * 10))); do
    [ "$(trace_count "$1")" -ge "$2" ] && return 0
    alive || return 1
    sleep 0.1
  done
  return 1
}
window=""
find_window() {  # title
  for _ in $(seq 1 200); do
    window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$window" ] && return 0
    alive || return 1
    sleep 0.1
  done
  return 1
}
press() {  # keys...
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window" >/dev/null 2>&1
  xdotool key --clearmodifiers "$@"
}
hidden() {  # window: minimised, by the window manager's state
  xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN
}
shown() { ! hidden "$1"; }
. "$(dirname "${BASH_SOURCE[0]}")/../e2e_wait.sh"
drawn() {  # window: its picture is the same twice in a row (a dialog painted)
  local rect a b
  rect=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                                  /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}')
  a=$(import -window root -crop "$rect" +repage png:- 2>/dev/null | md5sum)
  b=$(import -window root -crop "$rect" +repage png:- 2>/dev/null | md5sum)
  [ "$a" = "$b" ]
}
covers_screen() {  # window
  local screen
  screen=$(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  xwininfo -id "$1" | awk -v s="$screen" '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                                          /Width:/ {w=$2} /Height:/ {h=$2} END {exit !(x == 0 && y == 0 && w "x" h == s)}'
}
# Waits for frames newer than the last step.
frames_go_on() {  # what
  local before
  before=$(trace_count "frame stats")
  wait_trace "frame stats" $((before + 1)) 10 || fail "no frame after $1"
}

session() {
  find_window main || { fail "no window titled \"main\""; return; }
  local main_window="$window"
  wait_trace "device opened" 1 20 || { fail "no device opened"; return; }
  frames_go_on "start-up"

  # The dialog: another vertex processing (the eighth tab stop), OK.
  press F2
  find_window "Direct3D Settings" || { fail "F2 opened no dialog"; return; }
  wait_until 20 drawn "$window" || fail "the dialog is not drawn"
  press Tab Tab Tab Tab Tab Tab Tab Down Return
  wait_trace "device opened" 2 20 || fail "OK in the dialog built no new device"
  window="$main_window"
  frames_go_on "the device change"

  # Full screen and back.
  local resets
  resets=$(trace_count "device reset")
  press alt+Return
  wait_trace "device reset" $((resets + 1)) 20 || fail "Alt+Enter reset no device"
  wait_until 20 covers_screen "$main_window" || fail "Alt+Enter: the window does not cover the screen"
  frames_go_on "full screen"
  press alt+Return
  wait_trace "device reset" $((resets + 2)) 20 || fail "Alt+Enter again reset no device"
  # The pointer over the window, as a person's would be. (Without it, on a
  # heavily loaded machine the program once drew nothing more until the next
  # input event; the host's own tests follow moves without input.)
  xdotool mousemove --window "$main_window" 40 40 >/dev/null 2>&1
  frames_go_on "the return from full screen"

  # A resize, by the window system rather than a mouse drag: the back
  # buffer follows with one reset.
  resets=$(trace_count "device reset")
  xdotool windowsize --sync "$main_window" 640 480 >/dev/null 2>&1 || fail "the window could not be resized"
  xdotool mousemove --window "$main_window" 50 50 >/dev/null 2>&1
  wait_trace "device reset" $((resets + 1)) 10 || fail "the resize reset no device"
  frames_go_on "the resize"

  # Minimise and restore, as the window manager sees them.
  xdotool windowminimize --sync "$main_window" >/dev/null 2>&1 || fail "the window could not be minimised"
  wait_until 20 hidden "$main_window" || fail "the window manager does not show the window minimised"
  xdotool windowactivate --sync "$main_window" >/dev/null 2>&1 || fail "the window could not be restored"
  wait_until 20 shown "$main_window" || fail "the window stayed minimised"
  frames_go_on "the restore"

  press Escape
}
session

status=timeout
for _ in $(seq 1 300); do
  if ! alive; then
    wait "$program_pid"
    status=$?
    break
  fi
  sleep 0.1
done
if [ "$status" = timeout ]; then
  kill "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
fi

[ "$status" = 0 ] || fail "exit status $status (86: a sanitizer report)"
if grep -q "ERROR: \(Address\|Leak\)Sanitizer\|runtime error:" "$log"; then
  fail "sanitizer report:"
  grep -A30 "ERROR: \(Address\|Leak\)Sanitizer\|runtime error:" "$log" | head -60 >&2
fi
exit $((failures > 0))
