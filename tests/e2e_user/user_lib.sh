# Helpers for the new-user scenarios, on top of the driving helpers of
# e2e_driving.sh: start the real program from its own folder, frames going
# on, screenshots. Sourced by the scenario scripts; needs $out and $program.

. "$(dirname "${BASH_SOURCE[0]}")/../e2e_driving.sh"

folder=""  # where the program runs: its own folder unless a scenario sets one
start_program() {  # [env assignments...]
  (cd "${folder:-$(dirname "$program")}" && exec env PLATFORM_HOST=sdl SDL_VIDEODRIVER=x11 RENDER_APP_TRACE=1 "$@" "$program") \
    2>"$out/$scenario.stderr" &
  program_pid=$!
}

# Frames go on: two more frame-rate lines within a few seconds.
expect_frames() {  # what
  local before
  before=$(trace_count "frame stats")
  wait_trace "frame stats" $((before + 2)) 4 || fail "no frames after $1"
}

client_geometry() {  # "W H X Y" of the window's client area on the screen
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                                /Width:/ {w=$2} /Height:/ {h=$2} END {print w, h, x, y}'
}
# The client area's bottom `rows` rows (below the menu strip).
shoot() {  # name [rows]
  local w h x y rows
  read -r w h x y < <(client_geometry)
  rows=${2:-$h}
  import -window root -crop "${w}x${rows}+${x}+$((y + h - rows))" +repage "$out/$scenario-$1.png" 2>/dev/null
}
# Share (0..1) of pixels in the region that are not the 0x404080 background.
covered() {  # image WxH+X+Y
  convert "$1" -crop "$2" +repage -fuzz 3% -fill white -opaque "#404080" -fill black +opaque white \
    -format "%[fx:1-mean]" info: 2>/dev/null
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# Share (0..1) of dark pixels (text, a button's frame) in a window's client
# area right of its first `left` columns (where a box has its icon).
dark_share() {  # window-id [left]
  import -window "$1" "$out/$scenario-dark.png" 2>/dev/null &&
    convert "$out/$scenario-dark.png" -crop "+${2:-0}+0" +repage -colorspace Gray -threshold 50% \
      -format "%[fx:1-mean]" info: 2>/dev/null
}
