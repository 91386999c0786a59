#!/usr/bin/env bash
# Alt+Space under a window manager opens the manager's window menu, not the
# program's menu bar: after the menu is closed with Esc, frames go on, the
# menu strip looks as before, and Esc ends the program with status 0.
#
#   window_menu_e2e.sh PROGRAM OUTPUT_DIR
#
# Run inside scripts/xvfb-session --wm.
set -uo pipefail

scenario=window-menu
program="$1"
out="$2"
mkdir -p "$out"
. "$(dirname "$0")/user_lib.sh"

start_program
if ! find_window main; then
  fail "no window titled \"main\""
  exit 1
fi
wait_trace "frame stats" 1 10 || fail "no frames"
wait_until 10 framed "$window" || fail "the window manager did not frame the window"
strip_rect() {  # the menu strip, the client area's top 20 rows
  local w h x y
  read -r w h x y < <(client_geometry)
  echo "${w}x20+${x}+${y}"
}
strip() {  # name: the strip once it shows the same twice
  wait_until 5 region_still "$(strip_rect)" "$out/$scenario-$1.png" || fail "the menu strip does not settle ($1)"
}
strip_changed() {  # pixels of the strip that differ from the "before" picture
  import -window root -crop "$(strip_rect)" +repage "$out/$scenario-now.png" 2>/dev/null
  compare -metric AE "$out/$scenario-before.png" "$out/$scenario-now.png" null: 2>&1
}
menu_over_strip() { [ "$(strip_changed)" != 0 ]; }  # openbox's menu opens over the strip's left end
strip_as_before() { [ "$(strip_changed)" = 0 ]; }
strip before
press alt+space
wait_until 5 menu_over_strip || fail "no window menu opened over the strip"
import -window root "$out/$scenario-menu.png" 2>/dev/null
xdotool key Escape  # closes the window manager's menu
wait_until 5 strip_as_before || true  # judged below
expect_frames "the window menu was closed"
strip after
changed=$(compare -metric AE "$out/$scenario-before.png" "$out/$scenario-after.png" null: 2>&1)
[ "$changed" = 0 ] || fail "the menu strip changed ($changed pixels): the menu bar is active? see $out/$scenario-after.png"
press Escape
wait_exit 10
[ "$exit_status" = 0 ] || fail "exit status $exit_status"
exit $((failures > 0))
