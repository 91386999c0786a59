#!/usr/bin/env bash
# How the real program ends when its display goes or a signal comes, each
# case on an X server of its own that the case may kill.
#
#   process_end_e2e.sh SCENARIO PROGRAM OUTPUT_DIR
#     display-lost         the X server ends under the running program: it ends (at once,
#                          the time is printed), with status 1 and one line on standard error
#     display-lost-dialog  the same while the settings dialog is open
#     sigterm | sigint     the signal closes the program as the session would: status 0
#                          (with a modal loop running: signal_modal_e2e.sh)
#     signal-twice         SIGINT and SIGTERM both arrive before the program can act on
#                          the first (it is stopped meanwhile): the second ends it at
#                          once, saying so, with 128 + its number
#     sigterm-box          SIGTERM while the fatal message box (no Direct3D) waits: it ends
#                          within the grace period, closed (0) or ended (143)
# Each case fails only on a hang (ten seconds); how long the end took is
# printed, since a loaded machine may take longer than an idle one.
set -uo pipefail

scenario="$1"
program="$2"
out="$3"
mkdir -p "$out"
errors="$out/end-$scenario.stderr"

failures=0
fail() { echo "FAIL [$scenario]: $*" >&2; failures=$((failures + 1)); }

fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fdfile" 2>/dev/null &
xvfb_pid=$!
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill -9 "$program_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -f "$fdfile"
}
trap cleanup EXIT
for _ in $(seq 1 100); do [ -s "$fdfile" ] && break; sleep 0.05; done
[ -s "$fdfile" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$fdfile")"

driver=gl
[ "$scenario" = sigterm-box ] && driver=none
(cd "$(dirname "$program")" && exec env PLATFORM_HOST=sdl SDL_VIDEODRIVER=x11 PLATFORM_D3D_DRIVER=$driver "$program") \
  2>"$errors" &
program_pid=$!

window=""
find_window() {  # title
  for _ in $(seq 1 100); do
    window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$window" ] && return 0
    sleep 0.1
  done
  return 1
}

. "$(dirname "${BASH_SOURCE[0]}")/../e2e_wait.sh"
rect_of() {  # window: "WxH+X+Y" on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                           /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}'
}
still() {  # window: shows the same twice (a box, a dialog: drawn)
  local a b
  a=$(import -window root -crop "$(rect_of "$1")" +repage png:- 2>/dev/null | md5sum)
  b=$(import -window root -crop "$(rect_of "$1")" +repage png:- 2>/dev/null | md5sum)
  [ "$a" = "$b" ]
}
scene_drawn() {  # window: a frame shows, its 0x404080 background below the menu strip
  local rect
  rect=$(rect_of "$1")
  import -window root -crop "8x8+$(( $(echo "$rect" | cut -d+ -f2) + 4 ))+$(( $(echo "$rect" | cut -d+ -f3) + 30 ))" \
    +repage -format "%[fx:int(255*p{0,0}.r)],%[fx:int(255*p{0,0}.g)],%[fx:int(255*p{0,0}.b)]" info: 2>/dev/null |
    grep -qx "64,64,128"
}

# Waits at most $1 tenths of a second for the end; sets status and tenths.
status=""
tenths=0
wait_end() {
  tenths=0
  while [ "$tenths" -lt "$1" ]; do
    if ! kill -0 "$program_pid" 2>/dev/null; then
      wait "$program_pid"
      status=$?
      program_pid=""
      return 0
    fi
    sleep 0.1
    tenths=$((tenths + 1))
  done
  status=running
  return 1
}

find_window main || { fail "no window titled \"main\""; exit 1; }
if [ "$driver" = none ]; then
  wait_until 10 still "$window" || fail "the box is not drawn"
else
  wait_until 10 scene_drawn "$window" || fail "the program draws no frame"
fi
if [[ "$scenario" == *-dialog ]]; then
  xdotool windowfocus --sync "$window" >/dev/null 2>&1
  xdotool key F2
  find_window "Direct3D Settings" || fail "F2 opened no dialog"
  wait_until 10 still "$window" || fail "the dialog is not drawn"
fi

case "$scenario" in
  display-lost | display-lost-dialog)
    : >"$errors.before"
    kill "$xvfb_pid"
    wait_end 100 || fail "still running ten seconds after its X server ended"
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    lines=$(wc -l <"$errors")
    [ "$lines" = 1 ] || fail "$lines lines on standard error, expected one: $(cat "$errors")"
    grep -q "lost the connection to the X display" "$errors" || fail "no word of the lost display: $(cat "$errors")"
    ;;
  sigterm | sigint)
    kill -"${scenario#sig}" "$program_pid"
    wait_end 100 || fail "still running ten seconds after SIG${scenario#sig}"
    [ "$status" = 0 ] || fail "exit status $status, expected 0 (closed as usual)"
    ;;
  signal-twice)
    # Both are pending when the program goes on, so the second is handled
    # before it could close; which of the two comes first is the kernel's.
    kill -STOP "$program_pid"
    kill -INT "$program_pid"
    kill -TERM "$program_pid"
    kill -CONT "$program_pid"
    wait_end 100 || fail "still running ten seconds after two signals"
    [ "$status" = 130 ] || [ "$status" = 143 ] || fail "exit status $status, expected 130 or 143"
    grep -q "a second signal: ending now" "$errors" || fail "no word of the second signal: $(cat "$errors")"
    ;;
  sigterm-box)
    kill -TERM "$program_pid"
    wait_end 100 || fail "still running ten seconds after SIGTERM"
    [ "$status" = 0 ] || [ "$status" = 143 ] || fail "exit status $status, expected 0 or 143"
    ;;
  *) fail "unknown scenario" ;;
esac
# How long the end took is a figure, not a verdict: a loaded machine is slow,
# a hang is caught by the bounds above.
echo "[$scenario] ended after ${tenths}/10 s with status $status"

exit $((failures > 0))
