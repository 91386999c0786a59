#!/usr/bin/env bash
# The real program where it cannot show itself: each case ends promptly and
# says why on standard error; none runs unseen on another host or driver.
#
#   start_failures_e2e.sh PROGRAM OUTPUT_DIR
set -uo pipefail

program="$1"
out="$2"
mkdir -p "$out"

failures=0
fail() { echo "FAIL [$1]: $2" >&2; failures=$((failures + 1)); }

# An X display number with no server behind it.
free_display=90
while [ -e "/tmp/.X11-unix/X$free_display" ] || [ -e "/tmp/.X$free_display-lock" ]; do
  free_display=$((free_display + 1))
done

# name | environment | exit status | lines on stderr (- any) | what stderr says
cases=(
  "no-display||1|1|no display to show the windows on"
  "no-x-server|DISPLAY=:$free_display|1|1|cannot open the X display"
  "x11-named-no-server|DISPLAY=:$free_display SDL_VIDEODRIVER=x11|1|1|cannot open the X display"
  "unknown-host|PLATFORM_HOST=nowhere|1|1|no window host is called \"nowhere\""
  "headless-host-gl-driver|PLATFORM_HOST=headless|0|-|Could not initialize Direct3D"
  "offscreen-named-no-direct3d|SDL_VIDEODRIVER=offscreen PLATFORM_D3D_DRIVER=none|0|-|Could not initialize Direct3D"
)

for row in "${cases[@]}"; do
  IFS='|' read -r name environment want_status want_lines want_text <<<"$row"
  errors="$out/start-$name.stderr"
  # shellcheck disable=SC2086  # the environment is a list of words
  (cd "$(dirname "$program")" &&
    exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u PLATFORM_HOST -u PLATFORM_D3D_DRIVER \
      $environment timeout 10 "$program") 2>"$errors"
  status=$?
  [ "$status" = "$want_status" ] || fail "$name" "exit status $status, expected $want_status"
  lines=$(wc -l <"$errors")
  [ "$want_lines" = - ] || [ "$lines" = "$want_lines" ] ||
    fail "$name" "$lines lines on standard error, expected $want_lines: $(cat "$errors")"
  grep -qF "$want_text" "$errors" || fail "$name" "standard error does not say \"$want_text\": $(cat "$errors")"
done

exit $((failures > 0))
