#!/usr/bin/env bash
# Runs the real program inside an X server and checks what a person sees.
#
#   shading_demo_e2e.sh SCENARIO PROGRAM OUTPUT_DIR
#     escape        a window "main" with a 512x512 client area; Esc ends the program with 0
#     alt-x         Alt+X ends the program with 0
#     no-direct3d   without Direct3D a box captioned "main" tells so; OK ends the program with 0
#     settings      F2 opens "Direct3D Settings"; Esc cancels it, Esc again ends the program with 0
#
# Run inside scripts/xvfb-session. Screenshots stay in OUTPUT_DIR.
set -uo pipefail

scenario="$1"
program="$2"
out="$3"
mkdir -p "$out"

failures=0
fail() { echo "FAIL [$scenario]: $*" >&2; failures=$((failures + 1)); }

program_pid=""
start_program() {
  (cd "$(dirname "$program")" && env PLATFORM_HOST=sdl SDL_VIDEODRIVER=x11 "$@" "$program") 2>"$out/$scenario.stderr" &
  program_pid=$!
}

exit_status=""
wait_exit() {
  for _ in $(seq 1 $(($1 * 10))); do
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

window=""
find_window() {  # title
  for _ in $(seq 1 100); do
    window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$window" ] && return 0
    kill -0 "$program_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

press() {  # keys...
  xdotool windowfocus --sync "$window" >/dev/null 2>&1
  xdotool key --clearmodifiers "$@"
}

case "$scenario" in
  escape | alt-x)
    start_program
    if ! find_window main; then
      fail "no window titled \"main\""
    else
      sleep 1
      import -window root "$out/$scenario.png" 2>/dev/null
      width=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1/p')
      height=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\2/p')
      [ "$width" = 512 ] || fail "window width $width, expected a 512 px client area"
      [ "${height:-0}" -ge 512 ] || fail "window height $height, expected 512 px of client area below the menu"
      if [ "$scenario" = escape ]; then press Escape; else press alt+x; fi
    fi
    wait_exit 10
    [ "$exit_status" = 0 ] || fail "exit status $exit_status"
    ;;
  settings)
    start_program
    if ! find_window main; then
      fail "no window titled \"main\""
    else
      main_window="$window"
      sleep 0.5
      press F2
      if ! find_window "Direct3D Settings"; then
        fail "F2 opened no \"Direct3D Settings\" dialog"
      else
        sleep 0.5
        import -window root "$out/$scenario.png" 2>/dev/null
        press Escape
        sleep 0.5
        xdotool search --onlyvisible --name "^Direct3D Settings\$" >/dev/null 2>&1 && fail "Esc left the dialog open"
      fi
      window="$main_window"
      press Escape
    fi
    wait_exit 10
    [ "$exit_status" = 0 ] || fail "exit status $exit_status"
    ;;
  no-direct3d)
    start_program PLATFORM_D3D_DRIVER=none
    if ! find_window main; then
      fail "no message box captioned \"main\""
    else
      sleep 0.5
      import -window root "$out/$scenario.png" 2>/dev/null
      press Return
    fi
    wait_exit 10
    [ "$exit_status" = 0 ] || fail "exit status $exit_status"
    ;;
  *)
    fail "unknown scenario"
    ;;
esac

exit $((failures > 0))
