#!/usr/bin/env bash
# Runs a command in a Wayland session of its own and returns its status: a
# private weston (its own XDG_RUNTIME_DIR, mode 0700, and socket), stopped
# afterwards.
#   wayland_session.sh [--headless] [--xwayland] LOG -- command args...
# By default weston runs on the X display it is started under (its X11
# backend: start it inside scripts/xvfb-session), the one kind of weston
# that has a seat without hardware: its keyboard and pointer are the X
# server's, so xdotool there types into the Wayland windows. --headless
# runs weston without any screen or seat. --xwayland also starts XWayland.
# The command gets WAYLAND_DISPLAY and XDG_RUNTIME_DIR; DISPLAY is
# XWayland's with --xwayland and unset otherwise; the X server under
# weston (if any) is in WESTON_HOST_DISPLAY and weston's process id in
# WESTON_PID. weston runs with --debug, so weston-screenshooter works.
set -euo pipefail
backend=x11-backend.so
xwayland=()
while [ $# -gt 0 ]; do
  case "$1" in
    --headless) backend=headless-backend.so; shift ;;
    --xwayland) xwayland=(--xwayland); shift ;;
    *) break ;;
  esac
done
log="$1"
shift
[ "${1:-}" = "--" ] && shift

command -v weston >/dev/null || { echo "wayland-session: weston is not installed" >&2; exit 77; }
[ ${#xwayland[@]} -eq 0 ] || command -v Xwayland >/dev/null || { echo "wayland-session: Xwayland is not installed" >&2; exit 77; }
if [ "$backend" = x11-backend.so ] && [ -z "${DISPLAY:-}" ]; then
  echo "wayland-session: weston's X11 backend needs an X display (run it in scripts/xvfb-session)" >&2
  exit 1
fi

runtime=$(mktemp -d)
socket="wayland-session-$$"
weston_pid=""
cleanup() {
  if [ -n "$weston_pid" ]; then kill "$weston_pid" 2>/dev/null || true; wait "$weston_pid" 2>/dev/null || true; fi
  rm -rf "$runtime"
}
trap cleanup EXIT
rm -f "$log"
XDG_RUNTIME_DIR="$runtime" weston --backend="$backend" --socket="$socket" --idle-time=0 --debug \
  --use-pixman --width=1024 --height=768 "${xwayland[@]}" --log="$log" >/dev/null 2>&1 &
weston_pid=$!
x_display() { sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$log" 2>/dev/null | head -n1; }
ready() {
  [ -S "$runtime/$socket" ] || return 1
  [ ${#xwayland[@]} -eq 0 ] || [ -n "$(x_display)" ]
}
for _ in $(seq 1 200); do
  ready && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.05
done
if ! ready; then echo "wayland-session: weston did not start: $(tail -n3 "$log" 2>/dev/null)" >&2; exit 1; fi

export WESTON_HOST_DISPLAY="${DISPLAY:-}" WESTON_PID="$weston_pid"
export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket"
if [ ${#xwayland[@]} -gt 0 ]; then export DISPLAY="$(x_display)"; else unset DISPLAY; fi
set +e
"$@"
status=$?
set -e
exit $status
