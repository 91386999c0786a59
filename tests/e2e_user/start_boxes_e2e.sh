#!/usr/bin/env bash
# The boxes a person meets when the program's media are missing or broken,
# on the real host: each box shows its text and its OK button, Enter closes
# it, and the program then goes on to the next box or ends with 0.
#
#   start_boxes_e2e.sh SCENARIO PROGRAM OUTPUT_DIR
#     broken-fx   hlsl.fx does not compile: the "ERROR" box with the compiler's text, the
#                 framework's error box with the reference fall-back, the same two on the
#                 reference device, the fatal box; status 0
#     missing-fx  no hlsl.fx: the fatal "Could not load required media." box; status 0
#     missing-ball  no ball.x: the framework's error box, again on the reference device; status 0
#
# The boxes are shown while the main window is up and enabled (they have no
# owner). The program runs in a folder of its own with a copy of the media.
# Run inside scripts/xvfb-session.
set -uo pipefail

scenario="$1"
program=$(realpath "$2")
out="$3"
mkdir -p "$out"
. "$(dirname "$0")/user_lib.sh"

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$(dirname "$program")/hlsl.fx" "$(dirname "$program")/ball.x" "$folder/"

# A shown window of that title other than the main window (the boxes of
# the framework are captioned with the window's title) and the boxes
# already closed (a window manager may still list one for a moment).
not_boxes="$folder/not-boxes"
find_box() {  # title
  for _ in $(seq 1 100); do
    window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vxFf "$not_boxes" | head -n1)
    [ -n "$window" ] && return 0
    kill -0 "$program_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Each expected box in turn, read from its picture: right of the icon, its
# text and button are dark pixels on the light box.
expect_box() {  # title what
  if ! find_box "$1"; then
    fail "no \"$1\" box ($2)"
    return 1
  fi
  echo "$window" >>"$not_boxes"
  local share=""
  box_drawn() { region_still "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                                 /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}')"; }
  wait_until 5 box_drawn || fail "the \"$1\" box ($2) is not drawn"
  # A capture of a busy server can come back empty: the text must show in
  # one, taken again until it does or five seconds have passed.
  text_shown() { share=$(dark_share "$window" 64) && above "$share" 0.01; }
  wait_until 5 text_shown
  cp "$out/$scenario-dark.png" "$out/$scenario-box$((++boxes)).png" 2>/dev/null
  above "$share" 0.01 || fail "the \"$1\" box ($2) shows no text: $share of it dark"
  press Return
  for _ in $(seq 1 30); do
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -qx "$window" || return 0
    sleep 0.1
  done
  fail "Enter did not close the \"$1\" box ($2)"
  return 1
}

boxes=0
start() {
  start_program
  find_window main && echo "$window" >"$not_boxes"
}
case "$scenario" in
  broken-fx)
    printf '\nfloat4 unfinished = \n' >>"$folder/hlsl.fx"
    start
    expect_box ERROR "compiler text" &&
      expect_box main "error, reference fall-back" &&
      expect_box ERROR "compiler text on the reference device" &&
      expect_box main "fatal"
    ;;
  missing-fx)
    rm "$folder/hlsl.fx"
    start
    expect_box main "fatal"
    ;;
  missing-ball)
    rm "$folder/ball.x"
    start
    expect_box main "error, reference fall-back" && expect_box main "fatal"
    ;;
  *) fail "unknown scenario" ;;
esac
wait_exit 10
[ "$exit_status" = 0 ] || fail "exit status $exit_status"
exit $((failures > 0))
