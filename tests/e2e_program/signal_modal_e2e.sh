#!/usr/bin/env bash
# SIGTERM or SIGINT while a modal loop runs (the settings dialog, a message
# box, a menu) closes the program as promptly as without one: the loop ends,
# the program closes as usual (status 0) and no deadline ends it ("did not
# close after a signal" is never printed).
#
#   signal_modal_e2e.sh SCENARIO PROGRAM OUTPUT_DIR
#     SCENARIO is WHAT-term or WHAT-int (the signal), WHAT one of:
#       demo-dialog  shading-demo, F2: the "Direct3D Settings" dialog over the main window
#       demo-fatal   shading-demo without Direct3D: its fatal message box (no owner)
#       sample-box   platform-sample, F2: its notice box over the main window
#       sample-menu  platform-sample, Alt+F: its File menu open
# Run inside scripts/xvfb-session.
set -uo pipefail

scenario="$1"
program=$(realpath "$2")
out="$3"
mkdir -p "$out"
. "$(dirname "$0")/../e2e_driving.sh"

what="${scenario%-*}"
case "${scenario##*-}" in
  term) signal=TERM ;;
  int) signal=INT ;;
  *) echo "unknown signal in $scenario" >&2; exit 2 ;;
esac

driver=gl
[ "$what" = demo-fatal ] && driver=none
(cd "$(dirname "$program")" && exec env PLATFORM_HOST=sdl SDL_VIDEODRIVER=x11 PLATFORM_D3D_DRIVER=$driver \
   PLATFORM_SAMPLE_TRACE=1 PLATFORM_SHADER_CACHE=none "$program") 2>"$out/$scenario.stderr" &
program_pid=$!
trap '[ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null' EXIT

# The program's end, waited for as such; a hang is bounded by a watchdog
# that kills it (status 137).
wait_end() {
  (
    sleep 20 &
    trap 'kill $!; exit' TERM
    wait $!
    kill -KILL "$program_pid" 2>/dev/null
  ) &
  local watchdog=$!
  wait "$program_pid"
  exit_status=$?
  program_pid=""
  kill "$watchdog" 2>/dev/null
  wait "$watchdog" 2>/dev/null
}

wait_stderr() {  # pattern: until the program has written such a line
  for _ in $(seq 1 100); do
    grep -q "$1" "$out/$scenario.stderr" && return 0
    kill -0 "$program_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

case "$what" in
  demo-dialog)
    find_window main || { fail "no window titled \"main\""; exit 1; }
    press F2
    find_window "Direct3D Settings" || { fail "F2 opened no settings dialog"; exit 1; }
    ;;
  demo-fatal)
    # The box has the main window's title; the main window is not shown yet.
    find_window main || { fail "no fatal message box"; exit 1; }
    ;;
  sample-box)
    find_window "Platform Sample" || { fail "no window titled \"Platform Sample\""; exit 1; }
    press F2
    find_window "Platform Sample Notice" || { fail "F2 opened no message box"; exit 1; }
    ;;
  sample-menu)
    find_window "Platform Sample" || { fail "no window titled \"Platform Sample\""; exit 1; }
    press alt+f
    wait_stderr WM_ENTERMENULOOP || { fail "Alt+F opened no menu"; exit 1; }
    ;;
  *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac

kill -"$signal" "$program_pid"
wait_end
[ "$exit_status" = 0 ] || fail "exit status $exit_status after SIG$signal, expected 0 (closed as usual)"
if grep -q "did not close after a signal" "$out/$scenario.stderr"; then
  fail "the modal loop kept the program open until the deadline"
fi
[ "$failures" = 0 ] || sed 's/^/  stderr: /' "$out/$scenario.stderr" >&2
exit $((failures > 0))
