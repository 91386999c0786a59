# Driving the real program under a private X server like a person would:
# the failure count, waiting for it to end, finding its windows by title,
# keys through xdotool, and its trace (RENDER_APP_TRACE lines on standard
# error, in $out/$scenario.stderr). Sourced by the end-to-end scenario
# scripts, which set $scenario and $out and start the program themselves
# into $program_pid.

failures=0
fail() { echo "FAIL [$scenario]: $*" >&2; failures=$((failures + 1)); }

program_pid=""
exit_status=""
wait_exit() {  # seconds: the exit status, or "timeout" (the program is killed)
  for _ in $(seq 1 $(($1 * 10))); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
      wait "$program_pid"
      exit_status=$?
      return
    fi
    sleep 0.1
  done
  kill -KILL "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
  exit_status=timeout
}

window=""
find_window() {  # title: the first visible window with exactly that title, in $window
  for _ in $(seq 1 100); do
    window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$window" ] && return 0
    kill -0 "$program_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

focus() { xdotool windowfocus --sync "$window" >/dev/null 2>&1; }
press() { focus; xdotool key --clearmodifiers "$@"; }
hold() {  # key seconds: held in the X server, which the program polls
  focus
  xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; sleep 0.3
}

trace_lines() { sed -n "s/^$1: //p" "$out/$scenario.stderr"; }  # prefix: the lines, prefix removed
trace_count() { trace_lines "$1" | wc -l; }
wait_trace() {  # prefix count seconds: until at least count lines
  for _ in $(seq 1 $(($3 * 10))); do
    [ "$(trace_count "$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  return 1
}
