#!/usr/bin/env bash
# What a person meets using the program under a window manager (openbox)
# and on a bare X server: the manager's own maximise, minimise, restore and
# leave-full-screen requests (sent as wmctrl sends them), and sizes below
# the program's minimum. No error box shows, frames go on, the device's
# back buffer has the size of what is shown, and Esc ends with status 0.
#
#   window_manager_e2e.sh SCENARIO PROGRAM OUTPUT_DIR
#     leave-full-screen-wm  Alt+Enter, then the manager is asked to take the window out of
#                   full screen: as on the platform, where nothing resizes a full-screen
#                   window, it stays full screen; Alt+Enter brings it back where it was
#     maximised-full-screen-wm  maximised by the manager, Alt+Enter and Alt+Enter again:
#                   full screen at the screen's size, then the maximised window again
#     maximised-minimised-wm  maximised, minimised and restored by the manager: it comes
#                   back maximised, its back buffer the client area's size, its menu strip on top
#     minimum-size / minimum-size-wm  the window sized to 1x1 from outside, twice: it keeps
#                   the program's 100x100 minimum each time; the manager is told it
#
# Run inside scripts/xvfb-session (with --wm for the -wm scenarios).
set -uo pipefail

scenario="$1"
program="$2"
out="$3"
mkdir -p "$out"
. "$(dirname "$0")/user_lib.sh"

field() {  # line name: the value of "name=value;"
  printf '%s\n' "$1" | tr ';' '\n' | sed -n "s/^ *$2=//p"
}
last_reset() { trace_lines "device reset" | tail -n1; }
screen_size() { xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
# The main window alone: every other shown window titled "main" is a box.
expect_no_box() {  # when
  local box
  for box in $(xdotool search --onlyvisible --name '^main$' 2>/dev/null); do
    [ "$box" = "$main" ] || { import -window root "$out/$scenario-box.png" 2>/dev/null; fail "a box is shown $1: see $out/$scenario-box.png"; }
  done
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended $1"
}
# Every device reset so far at one of the sizes shown: the screen's in full
# screen, a client area's in a window.
expect_resets_at() {  # full-screen-size windowed-sizes...
  local full="$1" line size
  shift
  while IFS= read -r line; do
    size=$(field "$line" size)
    if [ "$(field "$line" windowed)" = 0 ]; then
      [ "$size" = "$full" ] || fail "a full-screen device reset at $size: $line"
    else
      case " $* " in *" $size "*) ;; *) fail "a windowed device reset at $size: $line" ;; esac
    fi
  done < <(trace_lines "device reset")
}
resets_reach() {  # count: at least that many device resets traced
  [ "$(trace_count "device reset")" -ge "$1" ]
}
# The client area below the menu strip, as the program's last frame-rate line
# tells the back buffer's size: "(WxH)".
traced_buffer() { trace_lines "frame stats" | tail -n1 | sed -n 's/.*(\([0-9]*x[0-9]*\)).*/\1/p'; }
full_screen_reached() {  # the window covers the screen and the manager holds it full screen
  geometry_is "$main" "0,0 $screen" && wm_state_has "$main" FULLSCREEN
}

start_program
if ! find_window main; then
  fail "no window titled \"main\""
  exit 1
fi
main="$window"
wait_trace "frame stats" 1 10 || fail "no frames"
screen=$(screen_size)
windowed=$(window_geometry "$main")
read -r _ content_h < <(xwininfo -id "$main" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
menu_h=$((content_h - 512))

case "$scenario" in
  leave-full-screen-wm)
    press alt+Return
    wait_trace "device reset" 1 5 || fail "Alt+Enter reset no device"
    wait_until 5 full_screen_reached || fail "Alt+Enter: not full screen ($(window_geometry "$main"))"
    frames=$(trace_count "frame stats")
    wmctrl -i -r "$main" -b remove,fullscreen
    # The manager takes the window out of full screen, and the program asks
    # for it again: it is back once the manager holds it full screen again.
    wait_until 5 full_screen_reached || fail "out of full screen at $(window_geometry "$main")"
    wait_until 5 frames_since "$frames" 2 || fail "no frames after the manager's request"
    expect_no_box "after the manager's leave-full-screen request"
    import -window root "$out/$scenario-full.png" 2>/dev/null
    press alt+Return
    wait_trace "device reset" 2 5 || fail "Alt+Enter again reset no device"
    wait_until 5 geometry_is "$main" "$windowed" || fail "back at $(window_geometry "$main"), was $windowed"
    expect_resets_at "$screen" 512x512
    ;;
  maximised-full-screen-wm)
    wmctrl -i -r "$main" -b add,maximized_vert,maximized_horz
    wait_until 5 wm_state_has "$main" MAXIMIZED_VERT || fail "the manager did not maximise the window"
    wait_trace "device reset" 1 5 || fail "maximising reset no device"
    maximised=$(window_geometry "$main")
    read -r _ _ mw mh < <(window_geometry "$main" | tr ',x' '  ')
    client="${mw}x$((mh - menu_h))"
    press alt+Return
    wait_until 5 resets_reach 2 || fail "Alt+Enter reset no device"
    wait_until 5 full_screen_reached || fail "Alt+Enter: not full screen ($(window_geometry "$main"))"
    frames=$(trace_count "frame stats")
    wait_until 5 frames_since "$frames" 2 || fail "no frames in full screen"
    expect_no_box "in full screen"
    press alt+Return
    wait_until 5 resets_reach 3 || fail "Alt+Enter again reset no device"
    wait_until 5 geometry_is "$main" "$maximised" || fail "back at $(window_geometry "$main"), maximised at $maximised"
    wm_state_has "$main" MAXIMIZED_VERT || fail "the window is not maximised any more"
    [ "$(field "$(last_reset)" size)" = "$client" ] || fail "back buffer after full screen: $(last_reset)"
    frames=$(trace_count "frame stats")
    wait_until 5 frames_since "$frames" 2 || fail "no frames after full screen"
    expect_no_box "after full screen"
    expect_resets_at "$screen" "$client"
    ;;
  maximised-minimised-wm)
    wmctrl -i -r "$main" -b add,maximized_vert,maximized_horz
    wait_until 5 wm_state_has "$main" MAXIMIZED_VERT || fail "the manager did not maximise the window"
    wait_trace "device reset" 1 5 || fail "maximising reset no device"
    maximised=$(window_geometry "$main")
    read -r _ _ mw mh < <(window_geometry "$main" | tr ',x' '  ')
    client="${mw}x$((mh - menu_h))"
    read -r mx my _ < <(window_geometry "$main" | tr ',x' '  ')
    strip="${mw}x${menu_h}+${mx}+${my}"
    wait_until 5 region_still "$strip" "$out/$scenario-strip-before.png" || fail "the menu strip does not settle"
    xdotool windowminimize "$main"
    wait_until 5 iconic "$main" || fail "the manager did not minimise the window"
    wmctrl -i -a "$main"
    wait_until 5 viewable "$main" || fail "the window did not come back"
    frames=$(trace_count "frame stats")
    wait_until 5 frames_since "$frames" 2 || fail "no frames after the restore"
    [ "$(window_geometry "$main")" = "$maximised" ] || fail "back at $(window_geometry "$main"), maximised at $maximised"
    wm_state_has "$main" MAXIMIZED_VERT || fail "the window did not come back maximised"
    [ "$(traced_buffer)" = "$client" ] || fail "back buffer $(traced_buffer) in a $client client area"
    expect_resets_at "$screen" "$client"
    wait_until 5 region_still "$strip" "$out/$scenario-strip-after.png" || fail "the menu strip does not settle"
    changed=$(compare -metric AE -fuzz 5% "$out/$scenario-strip-before.png" "$out/$scenario-strip-after.png" null: 2>&1)
    [ "$changed" = 0 ] || fail "the menu strip is not on top as before ($changed pixels differ)"
    import -window root "$out/$scenario-back.png" 2>/dev/null
    expect_no_box "after the restore"
    ;;
  minimum-size | minimum-size-wm)
    minimum="100x100"
    if [ "$scenario" = minimum-size-wm ]; then
      xprop -id "$main" WM_NORMAL_HINTS | grep -q "minimum size: 100 by 100" ||
        fail "the window manager is not told the minimum: $(xprop -id "$main" WM_NORMAL_HINTS | tr '\n' ' ')"
    fi
    for attempt in 1 2; do
      xdotool windowsize "$main" 1 1  # without a manager nobody stops it: the program must put it back
      wait_until 5 geometry_is "$main" "${windowed%% *} $minimum" ||
        fail "sized to 1x1 (attempt $attempt): $(window_geometry "$main")"
      wait_trace "device reset" 1 5 || fail "the size change reset no device"
      frames=$(trace_count "frame stats")
      wait_until 5 frames_since "$frames" 1 || fail "no frames after the resize (attempt $attempt)"
      [ "$(window_geometry "$main")" = "${windowed%% *} $minimum" ] ||
        fail "not kept at the minimum (attempt $attempt): $(window_geometry "$main")"
    done
    expect_resets_at "$screen" "100x$((100 - menu_h))"
    ;;
  *) fail "unknown scenario" ;;
esac

window="$main"
press Escape
wait_exit 10
[ "$exit_status" = 0 ] || fail "exit status $exit_status"
exit $((failures > 0))
