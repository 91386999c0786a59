#!/usr/bin/env bash
# A full-screen program that loses the screen and gets it back, as a person
# does it under a window manager: the device is lost and reset, and the
# ball is drawn full screen again; no error box, Esc still ends it with 0.
#
#   full_screen_loss_e2e.sh SCENARIO PROGRAM OUTPUT_DIR
#     minimise    Alt+Enter, the window minimised and restored; back in the window,
#                 the manager's own full screen resizes the back buffer
#     other-window  Alt+Enter, another program's window takes the focus: as on the
#                 platform the full-screen window is minimised (not left over the desktop,
#                 paused and unpainted); then the program's window is activated again
#     other-window-nowm  the same without a window manager, where nothing could bring a
#                 minimised window back: the window stays with its whole last frame, and
#                 the focus given back to it (the pointer's focus of a bare X server)
#                 resets the device
#
# Run inside scripts/xvfb-session --wm (without --wm for -nowm).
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
read -r sw sh < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
full_screen() {
  geometry_is "$main" "0,0 ${sw}x${sh}" || return 1
  [ "$scenario" = other-window-nowm ] || wm_state_has "$main" FULLSCREEN
}
press alt+Return
wait_trace "device reset" 1 5 || fail "Alt+Enter reset no device"
wait_until 5 full_screen || fail "Alt+Enter: not full screen ($(window_geometry "$main"))"
frames=$(trace_count "frame stats")
wait_until 5 frames_since "$frames" 1 || fail "no frames in full screen"

other_pid=""
case "$scenario" in
  minimise)
    xdotool windowminimize "$main"
    wait_until 5 iconic "$main" || fail "the window manager did not minimise the window"
    ;;
  other-window | other-window-nowm)
    xmessage -geometry 200x80+50+50 "another program" 2>/dev/null &
    other_pid=$!
    other=""
    for _ in $(seq 1 50); do
      other=$(xdotool search --onlyvisible --class Xmessage 2>/dev/null | head -n1)
      [ -n "$other" ] && break
      sleep 0.1
    done
    [ -n "$other" ] || fail "the other window did not show"
    if [ "$scenario" = other-window-nowm ]; then
      import -window root "$out/$scenario-before.png" 2>/dev/null
      resets=$(trace_count "device reset")
      xdotool windowfocus "$other" >/dev/null 2>&1
      focused_other() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$other" ]; }
      wait_until 5 focused_other || fail "the other window did not get the focus"
      wait_trace "device lost" 1 5 || fail "the focus loss lost no device"
      # Nothing can minimise the window: it stays over the display with its
      # whole last frame (the background and the ball where they were), not
      # partly black from being resized on the way out and back. Compared
      # below the other window, which may not have drawn itself before.
      import -window root "$out/$scenario-away.png" 2>/dev/null
      frame="${sw}x$((sh - 150))+0+150"
      before=$(covered "$out/$scenario-before.png" "$frame")
      away=$(covered "$out/$scenario-away.png" "$frame")
      above "$away" "$(awk -v b="$before" 'BEGIN { print b + 0.01 }')" &&
        fail "the last frame is not shown whole after the focus loss ($before of the screen was not background, now $away): see $out/$scenario-away.png"
      above "$(covered "$out/$scenario-away.png" "100x100+$((sw / 2 - 50))+$((sh / 2 - 50))")" 0.97 ||
        fail "no ball at the centre of the screen after the focus loss: see $out/$scenario-away.png"
      viewable "$main" || fail "the window was unmapped where nothing can bring it back"
      xdotool windowfocus "$main" >/dev/null 2>&1
      wait_trace "device reset" $((resets + 1)) 5 || fail "no reset after the focus came back"
      wait_until 5 full_screen || fail "not full screen after the focus came back ($(window_geometry "$main"))"
      expect_frames "the focus came back"
      import -window root "$out/$scenario-back.png" 2>/dev/null
      kill "$other_pid" 2>/dev/null
      window="$main"
      press Escape
      wait_exit 10
      [ "$exit_status" = 0 ] || fail "exit status $exit_status"
      exit $((failures > 0))
    fi
    xdotool windowactivate "$other" >/dev/null 2>&1
    wait_until 5 iconic "$main" || fail "the full-screen window stays over the desktop after losing the focus"
    import -window root "$out/$scenario-away.png" 2>/dev/null
    # The bare desktop (black) shows where the ball was.
    above "$(convert "$out/$scenario-away.png" -crop "100x100+$((sw / 2 - 50))+$((sh / 2 - 50))" +repage \
               -colorspace gray -format "%[fx:mean]" info: 2>/dev/null)" 0.05 &&
      fail "the program still shows at the centre of the screen: see $out/$scenario-away.png"
    ;;
  *) fail "unknown scenario"; exit 1 ;;
esac
resets=$(trace_count "device reset")
xdotool windowactivate "$main" >/dev/null 2>&1
wait_trace "device reset" $((resets + 1)) 5 || fail "no reset after the window came back"
wait_until 5 full_screen || fail "not full screen after coming back ($(window_geometry "$main"))"
expect_frames "the window came back"
import -window root "$out/$scenario-back.png" 2>/dev/null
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
# Back in the window, the manager's own full screen makes the back buffer
# the screen's width: the loss left no stale echo of the full-screen size
# behind to swallow that resize.
resets=$(trace_count "device reset")
press alt+Return
wait_trace "device reset" $((resets + 1)) 5 || fail "Alt+Enter back to the window reset no device"
# As a person would, act once the window is back: framed again and no
# longer held full screen by the manager.
back_in_window() { framed "$main" && ! wm_state_has "$main" FULLSCREEN; }
wait_until 5 back_in_window || fail "not back in a framed window ($(window_geometry "$main"))"
wm_full_width() { trace_lines "device reset" | tail -n1 | grep -q "windowed=1; size=${sw}x"; }
wmctrl -i -r "$main" -b add,fullscreen
wait_until 5 wm_full_width ||
  fail "the manager's full screen after the loss left the back buffer at $(trace_lines "device reset" | tail -n1 | grep -o 'size=[0-9x]*')"
press Escape
wait_exit 10
[ "$exit_status" = 0 ] || fail "exit status $exit_status"
exit $((failures > 0))
