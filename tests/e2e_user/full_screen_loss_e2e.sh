#!/usr/bin/env bash
# A full-screen program that loses the screen and gets it back, as a person
# does it under a window manager: the device is lost and reset, and the
# ball is drawn full screen again; no error box, Esc still ends it with 0.
#
#   full_screen_loss_e2e.sh SCENARIO PROGRAM OUTPUT_DIR
#     minimise    Alt+Enter, the window minimised and restored
#     other-window  Alt+Enter, another program's window takes the focus, then the
#                 program's window is activated again
#
# Run inside scripts/xvfb-session --wm.
set -uo pipefail

scenario="$1"
program="$2"
out="$3"
mkdir -p "$out"
. "$(dirname "$0")/user_lib.sh"

start_program
if ! find_window main; then
  fail "no window titled \"main\""
  exit 1
fi
main="$window"
wait_trace "frame stats" 1 10 || fail "no frames"
press alt+Return
wait_trace "device reset" 1 5 || fail "Alt+Enter reset no device"
sleep 1

other_pid=""
case "$scenario" in
  minimise)
    xdotool windowminimize "$main"
    sleep 1.5
    ;;
  other-window)
    xmessage -geometry 200x80+50+50 "another program" 2>/dev/null &
    other_pid=$!
    sleep 1
    other=""
    for _ in $(seq 1 50); do
      other=$(xdotool search --onlyvisible --class Xmessage 2>/dev/null | head -n1)
      [ -n "$other" ] && break
      sleep 0.1
    done
    [ -n "$other" ] || fail "the other window did not show"
    xdotool windowactivate "$other" >/dev/null 2>&1
    sleep 1.5
    ;;
  *) fail "unknown scenario"; exit 1 ;;
esac
xdotool windowactivate "$main" >/dev/null 2>&1
resets=$(trace_count "device reset")
wait_trace "device reset" $((resets + 1)) 5 || fail "no reset after the window came back"
expect_frames "the window came back"
sleep 0.5
import -window root "$out/$scenario-back.png" 2>/dev/null
read -r sw sh < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
above "$(covered "$out/$scenario-back.png" "100x100+$((sw / 2 - 50))+$((sh / 2 - 50))")" 0.97 ||
  fail "no ball at the centre of the screen"
last=$(trace_lines "device reset" | tail -n1)
case "$last" in
  *"windowed=0; size=${sw}x${sh};"*) ;;
  *) fail "the device after coming back is not the full-screen one: $last" ;;
esac
for box in $(xdotool search --onlyvisible --name '^main$' 2>/dev/null); do
  [ "$box" = "$main" ] || fail "a box is shown: see $out/$scenario-back.png"
done
[ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null
window="$main"
press Escape
wait_exit 10
[ "$exit_status" = 0 ] || fail "exit status $exit_status"
exit $((failures > 0))
