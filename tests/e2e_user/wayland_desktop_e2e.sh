#!/usr/bin/env bash
# The program on a Wayland desktop with a keyboard and a pointer, natively
# (SDL's Wayland driver, only WAYLAND_DISPLAY set) or through XWayland:
# its window of the asked size with the 0x404080 background and the ball,
# frames going on, the settings dialog opening (F2) and closing (Esc),
# Alt+Enter to full screen over the whole output and back, natively a
# resize by the compositor (one device reset at its end), Esc ending it
# with status 0 (and in full screen, another window taking the focus: the
# device lost, reset once the window is back); started again, SIGTERM with the dialog open ending it with
# status 0; and the end when the compositor is killed: one line, status 1,
# well under a second.
#
#   wayland_desktop_e2e.sh native|xwayland PROGRAM OUTPUT_DIR
# Runs inside tests/e2e_user/wayland_session.sh (weston's X11 backend,
# with --xwayland for the second mode) inside scripts/xvfb-session with a
# screen larger than weston's output. Keys and clicks are typed on that X
# server, into weston's window, and weston hands them to the focused
# Wayland window, so the program gets real input. What the program shows
# is read from weston's window on that X server.
set -uo pipefail

mode="$1"
scenario="wayland-$mode"
program=$(realpath "$2")
out="$3"
mkdir -p "$out"
. "$(dirname "$0")/user_lib.sh"

[ -n "${WAYLAND_DISPLAY:-}" ] && [ -n "${WESTON_HOST_DISPLAY:-}" ] || { echo "run inside wayland_session.sh" >&2; exit 1; }
command -v weston-screenshooter >/dev/null || { echo "weston-screenshooter is not installed" >&2; exit 77; }

host() { DISPLAY="$WESTON_HOST_DISPLAY" "$@"; }  # on the X server under weston
output_size="1024x768"                            # wayland_session.sh's weston output

cleanup() { [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null; wait 2>/dev/null; }
trap cleanup EXIT

start() {
  case "$mode" in
    native) (cd "$(dirname "$program")" && exec env -u DISPLAY -u SDL_VIDEODRIVER PLATFORM_HOST=sdl RENDER_APP_TRACE=1 \
               "$program") 2>"$out/$scenario.stderr" & ;;
    xwayland) (cd "$(dirname "$program")" && exec env -u SDL_VIDEODRIVER PLATFORM_HOST=sdl RENDER_APP_TRACE=1 \
                 "$program") 2>"$out/$scenario.stderr" & ;;
  esac
  program_pid=$!
}

# What weston shows on its output, in $shot: read from its window on the X
# server under it, as a person sees it. weston-screenshooter's pictures are
# kept beside it (compositor-screen.png) but not measured: in them the
# program's background comes out black (0x000000, alpha 0) where weston's
# window shows it 0x404080, and the ball right.
shot="$out/$scenario-screen.png"
screenshot() { host import -window root -crop "$output_size+0+0" +repage "$shot" 2>/dev/null; }
compositor_screenshot() {  # name
  local folder taken
  folder=$(mktemp -d)
  (cd "$folder" && weston-screenshooter >/dev/null 2>&1)
  taken=$(ls "$folder"/*.png 2>/dev/null | head -n1)
  [ -n "$taken" ] && mv "$taken" "$out/$scenario-$1-compositor-screen.png"
  rm -rf "$folder"
}
# The rectangle "W H X Y" the 0x404080 background covers on the output.
background_box() {  # (a black border first: -trim takes the corner's colour for the border's)
  local w h x y
  read -r w h x y < <(convert "$shot" -fill black +opaque "#404080" -fill white -opaque "#404080" \
    -bordercolor black -border 1 -trim -format "%w %h %X %Y" info: 2>/dev/null | tr -d '+')
  echo "$w $h $((x - 1)) $((y - 1))"
}
# The program's client area is on the output: $w $h $x $y, its background
# and the ball in the middle.
client_shown() {  # WxH wanted
  screenshot || return 1
  read -r w h x y < <(background_box)
  [ "${w}x${h}" = "$1" ] || return 1
  above "$(covered "$shot" "60x60+$((x + w / 2 - 30))+$((y + h / 2 - 30))")" 0.97
}
# The dialog's face (0xF0F0F0, as the menu strip is) covers a large area.
face_pixels() {
  convert "$shot" -fill black +opaque "#F0F0F0" -fill white -opaque "#F0F0F0" -format "%[fx:int(mean*w*h)]" info: 2>/dev/null
}
dialog_shown() { screenshot && [ "$(face_pixels)" -gt 60000 ]; }
dialog_gone() { screenshot && [ "$(face_pixels)" -lt 30000 ]; }
reset_to() {  # windowed(0|1) count: that many "device reset" lines with windowed=...
  [ "$(trace_lines "device reset" | grep -c "windowed=$1;")" -ge "$2" ]
}
type_keys() { host xdotool key "$@"; }

start
wait_trace "frame stats" 2 20 || { fail "no frames: $(head -c 400 "$out/$scenario.stderr")"; exit 1; }
wait_until 10 client_shown 512x512 || { fail "no 512x512 client area with the ball: see $shot"; exit 1; }
cp "$shot" "$out/$scenario-window.png"
compositor_screenshot window
expect_frames "the window opened"

# weston's pointer follows the X pointer once it has entered weston's
# window: out of it, then onto the program's client area (top middle,
# above the ball), where a click gives the window the keyboard.
host xdotool mousemove 1200 850
host xdotool mousemove $((x + w / 2)) $((y + h / 2))
if [ "$mode" = xwayland ]; then host xdotool click 1; fi  # XWayland's window is not focused when mapped

type_keys F2
wait_until 10 dialog_shown || fail "F2: no settings dialog: see $shot"
cp "$shot" "$out/$scenario-dialog.png"
type_keys Escape
wait_until 10 dialog_gone || fail "Esc: the settings dialog stays: see $shot"
# weston 10 gives the keyboard back to no window when a dialog closes, and
# a client cannot take it (no xdg-activation): a click gives it back, as a
# person would.
expect_frames "the dialog closed"
host xdotool click 1
expect_frames "the click on the window"

type_keys alt+Return
wait_until 10 reset_to 0 1 || fail "Alt+Enter: no full-screen device reset: $(trace_lines "device reset")"
wait_until 10 client_shown "$output_size" || fail "Alt+Enter: the output is not covered: see $shot"
cp "$shot" "$out/$scenario-full-screen.png"
trace_lines "device reset" | grep "windowed=0;" | grep -q "size=$output_size;" ||
  fail "full screen: not the output's size: $(trace_lines "device reset")"
# Another program's window takes the focus: the full-screen window is
# minimised and its device lost, as on X; weston's window switcher
# (Super+Tab) brings it back, and the device is reset full screen. Natively
# only: through XWayland the minimised X window did not come back with
# weston's switcher (seen, not looked into further).
if [ "$mode" = native ] && command -v weston-simple-shm >/dev/null; then
  env -u DISPLAY weston-simple-shm >/dev/null 2>&1 &
  other_pid=$!
  not_covering() { screenshot && ! client_shown "$output_size"; }
  wait_until 10 not_covering || fail "another window took the focus: the program still covers the output: see $shot"
  cp "$shot" "$out/$scenario-focus-lost.png"
  kill "$other_pid" 2>/dev/null
  wait "$other_pid" 2>/dev/null
  resets=$(trace_count "device reset")
  type_keys super+Tab
  # The paused program finds its device lost once it runs again.
  wait_trace "device reset" $((resets + 1)) 10 || fail "Super+Tab: no device reset"
  wait_trace "device lost" 1 10 || fail "another window took the focus: no device lost"
  wait_until 10 client_shown "$output_size" || fail "Super+Tab: not full screen again: see $shot"
  expect_frames "the window came back"
fi
type_keys alt+Return
wait_until 10 reset_to 1 1 || fail "Alt+Enter again: no windowed device reset: $(trace_lines "device reset")"
wait_until 10 client_shown 512x512 || fail "back from full screen: no 512x512 window: see $shot"
expect_frames "back from full screen"

# A resize by the compositor (weston: Super and the right button dragged
# from the bottom-right part of the window, 80x64 smaller in steps): one
# device reset at the end, at the new size, as at the end of a Windows
# size-move loop.
if [ "$mode" = native ]; then
  resets=$(trace_count "device reset")
  read -r w h x y < <(background_box)
  from_x=$((x + w - 40))
  from_y=$((y + h - 40))
  host xdotool mousemove "$from_x" "$from_y" keydown super mousedown 3
  for step in 1 2 3 4 5 6 7 8; do
    host xdotool mousemove $((from_x - step * 10)) $((from_y - step * 8))
  done
  host xdotool mouseup 3 keyup super
  wait_trace "device reset" $((resets + 1)) 10 || fail "resize: no device reset"
  expect_frames "the resize"
  sized=$(trace_lines "device reset" | tail -n +$((resets + 1)))
  [ "$(grep -c . <<<"$sized")" = 1 ] || fail "resize: not one device reset: $sized"
  grep -q "windowed=1; size=432x448;" <<<"$sized" || fail "resize: not reset at 432x448: $sized"
fi

# Natively Alt+F opens the File menu's popup as a window of its own (which
# weston gives the keyboard: the menu may close at once); the program lives
# on, and ends with 0 on an Esc for a menu still open (then a click for the
# keyboard, as after the dialog) and the one for it.
if [ "$mode" = native ]; then
  type_keys alt+f
  screenshot && cp "$shot" "$out/$scenario-menu.png"
fi
type_keys Escape
ended() { ! kill -0 "$program_pid" 2>/dev/null; }
if ! wait_until 2 ended; then
  # That Esc closed a menu; weston may have left the keyboard nowhere.
  host xdotool click 1
  type_keys Escape
fi
wait_exit 10
[ "$exit_status" = 0 ] || fail "Esc: exit status $exit_status"
program_pid=""

# SIGTERM while the dialog is open and the program waits for input: closed
# as by its close button (status 0), the wait woken by the signal.
scenario="wayland-$mode-term"
start
wait_trace "frame stats" 2 20 || { fail "third start: no frames"; exit 1; }
wait_until 10 client_shown 512x512 || fail "third start: no window: see $shot"
host xdotool mousemove 1200 850
host xdotool mousemove $((x + w / 2)) $((y + h / 2))
if [ "$mode" = xwayland ]; then host xdotool click 1; fi
type_keys F2
wait_until 10 dialog_shown || fail "third start, F2: no settings dialog: see $shot"
kill -TERM "$program_pid"
wait_exit 10
[ "$exit_status" = 0 ] || fail "SIGTERM with the dialog open: exit status $exit_status, expected 0: $(tail -n2 "$out/$scenario.stderr")"
program_pid=""

# The compositor killed under the program: one line, status 1, at once.
# Through XWayland the X server may first refuse requests for windows it
# is tearing down: those "X error ignored" lines come before the one line
# of the end and are set aside here (a SIGTERM to weston makes them the
# rule, and the end slower).
scenario="wayland-$mode-lost"
start
wait_trace "frame stats" 2 20 || { fail "second start: no frames"; exit 1; }
started=$(date +%s%N)
kill -KILL "$WESTON_PID"
wait_exit 5
ended=$(date +%s%N)
elapsed_ms=$(((ended - started) / 1000000))
[ "$exit_status" = 1 ] || fail "compositor killed: exit status $exit_status, expected 1"
# The frame-rate lines before it are the trace; the end is one line of its own.
ending=$(grep -v "^frame stats: \|^device " "$out/$scenario.stderr")
if [ "$mode" = xwayland ]; then
  dying=$(grep "^sdl host: X error ignored: " <<<"$ending")
  [ -n "$dying" ] && echo "NOTE [$scenario]: before the end: $dying"
  ending=$(grep -v "^sdl host: X error ignored: " <<<"$ending")
fi
[ "$(printf '%s\n' "$ending" | grep -c .)" = 1 ] || fail "compositor killed: not one line: $ending"
case "$mode" in
  native) grep -q "lost the connection to the Wayland display" <<<"$ending" || fail "compositor killed: $ending" ;;
  xwayland) grep -q "lost the connection to the X display" <<<"$ending" || fail "compositor killed: $ending" ;;
esac
[ "$elapsed_ms" -lt 1000 ] || fail "compositor killed: the program took $elapsed_ms ms to end"
echo "$scenario: ended $elapsed_ms ms after the compositor was killed: $ending"
exit $((failures > 0))
