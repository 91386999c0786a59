#!/usr/bin/env bash
# The program in a Wayland session, on a compositor without a screen
# (weston's headless backend, with XWayland):
#   - with DISPLAY (XWayland) and WAYLAND_DISPLAY both set, as a desktop
#     session sets them, it comes up through XWayland and draws its frame
#     (the 0x404080 background and the ball); SIGTERM ends it with 0;
#   - with only WAYLAND_DISPLAY set, or SDL's Wayland driver named, it would
#     run on SDL's Wayland driver, but the headless compositor offers no seat
#     (no keyboard, no pointer), on which that driver crashes: it ends with
#     status 1 and one line saying so, never a crash; the same on a Wayland
#     display that nobody serves.
#
#   wayland_e2e.sh PROGRAM OUTPUT_DIR
# Starts its own weston; exits 77 (skipped) where weston is not installed.
set -uo pipefail

scenario=wayland
program=$(realpath "$1")
out="$2"
mkdir -p "$out"
. "$(dirname "$0")/user_lib.sh"

command -v weston >/dev/null && command -v Xwayland >/dev/null || { echo "weston or Xwayland is not installed" >&2; exit 77; }

runtime=$(mktemp -d)  # mode 0700, as the compositor wants it
socket="wayland-e2e-$$"
weston_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT
rm -f "$out/weston.log"  # its display line is read from the start
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" --xwayland \
  --log="$out/weston.log" >/dev/null 2>&1 &
weston_pid=$!
x_display() { sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$out/weston.log" 2>/dev/null | head -n1; }
has_x_display() { [ -n "$(x_display)" ]; }
wait_until 10 has_x_display || { fail "weston did not start XWayland: $(tail -n3 "$out/weston.log")"; exit 1; }
export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" DISPLAY="$(x_display)"

# Only the Wayland display, or SDL's Wayland driver named: a clear end on a
# compositor without a seat, not SDL's Wayland driver crashing; and on a
# Wayland display nobody serves.
for case in "only-wayland-display|-u DISPLAY -u SDL_VIDEODRIVER|no seat" \
            "wayland-driver-named|SDL_VIDEODRIVER=wayland|no seat" \
            "no-compositor|-u DISPLAY -u SDL_VIDEODRIVER WAYLAND_DISPLAY=$socket-nobody|cannot connect"; do
  IFS='|' read -r name environment says <<<"$case"
  errors="$out/wayland-$name.stderr"
  # shellcheck disable=SC2086  # the environment is a list of words
  (cd "$(dirname "$program")" && exec env $environment PLATFORM_HOST=sdl timeout 10 "$program") 2>"$errors"
  status=$?
  [ "$status" = 1 ] || fail "$name: exit status $status, expected 1 ($(head -c 300 "$errors"))"
  [ "$(wc -l <"$errors")" = 1 ] || fail "$name: not one line on standard error: $(cat "$errors")"
  grep -q "$says" "$errors" || fail "$name: standard error does not say \"$says\": $(cat "$errors")"
done

# Both, as a desktop session has them: through XWayland, drawn. The root
# window of XWayland cannot be read; the program's own window can.
(cd "$(dirname "$program")" && exec env -u SDL_VIDEODRIVER PLATFORM_HOST=sdl RENDER_APP_TRACE=1 "$program") \
  2>"$out/$scenario.stderr" &
program_pid=$!
find_window main || { fail "no window titled \"main\" on XWayland"; exit 1; }
wait_trace "frame stats" 2 10 || fail "no frames through XWayland"
read -r w h _ _ < <(client_geometry)
drawn() {
  import -window "$window" "$out/wayland-xwayland.png" 2>/dev/null &&
    above "$(covered "$out/wayland-xwayland.png" "$((w / 4))x$((h / 8))+0+$((h / 8))")" 0.02 && return 1
  above "$(covered "$out/wayland-xwayland.png" "60x60+$((w / 2 - 30))+$((h / 2 - 30))")" 0.97
}
wait_until 5 drawn || fail "no frame (background and ball) through XWayland: see $out/wayland-xwayland.png"
kill -TERM "$program_pid"
wait_exit 10
[ "$exit_status" = 0 ] || fail "SIGTERM through XWayland: exit status $exit_status"
exit $((failures > 0))
