#!/usr/bin/env bash
# What a person sees of the shading demo, under an X server, driven with
# xdotool and read from screenshots (ImageMagick).
#
#   demo_picture_e2e.sh SCENARIO PROGRAM OUTPUT_DIR
#     picture     the ball, the three table previews along the bottom right, three yellow
#                 lines at the bottom left; Esc ends the program with 0
#     arrows      holding Left for a second turns the ball, Right brings it back (within a
#                 frame's turn); the same for Up and Down
#     zoom        holding Z makes the ball smaller, X larger
#     settings    F2, another present interval, OK: a new device, and the ball is still drawn
#     fullscreen  Alt+Enter: the ball at the centre of the screen and the previews along its
#                 bottom edge; Alt+Enter again: the window with the ball as before
#     resize-wm   the window resized to a 640x400 client area (under a window manager): the
#                 ball at the new centre, the previews in the new lower right corner, the
#                 hint line at the new bottom
#
# The program runs from its own folder (where the build copies ball.x and
# hlsl.fx), as ./run starts it. Screenshots (client area crops) and stderr
# stay in OUTPUT_DIR. Run inside scripts/xvfb-session.
set -uo pipefail

scenario="$1"
program="$2"
out="$3"
mkdir -p "$out"

. "$(dirname "$0")/../e2e_driving.sh"

start_program() {
  (cd "$(dirname "$program")" && env PLATFORM_HOST=sdl SDL_VIDEODRIVER=x11 RENDER_APP_TRACE=1 "$program") \
    2>"$out/$scenario.stderr" &
  program_pid=$!
}

# --- Pictures ---------------------------------------------------------------
client_geometry() {  # "WxH+X+Y" of the window's client area on the screen
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                                /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}'
}
# The client area below the menu strip: the window's bottom `height` rows.
shoot() {  # name [height]: saves $out/$scenario-name.png, the client area
  local geometry w h x y rows
  geometry=$(client_geometry)
  w=${geometry%%x*}; rest=${geometry#*x}; h=${rest%%+*}; rest=${rest#*+}; x=${rest%%+*}; y=${rest#*+}
  rows=${2:-$h}
  import -window root -crop "${w}x${rows}+${x}+$((y + h - rows))" +repage "$out/$scenario-$1.png" 2>/dev/null
}
# Share (0..1) of pixels in the region that are not the 0x404080 background.
covered() {  # image WxH+X+Y
  convert "$1" -crop "$2" +repage -fuzz 3% -fill white -opaque "#404080" -fill black +opaque white \
    -format "%[fx:1-mean]" info: 2>/dev/null
}
# Share of pixels in the region that are yellow text.
yellow() {  # image WxH+X+Y
  convert "$1" -crop "$2" +repage -fuzz 25% -fill white -opaque "#FFFF00" -fill black +opaque white \
    -format "%[fx:mean]" info: 2>/dev/null
}
# Share of pixels that differ (by more than 8%) between two images' regions.
differing() {  # a b WxH+X+Y
  local a b
  a=$(mktemp --suffix=.png); b=$(mktemp --suffix=.png)
  convert "$1" -crop "$3" +repage "$a"; convert "$2" -crop "$3" +repage "$b"
  local count size
  count=$(compare -metric AE -fuzz 8% "$a" "$b" null: 2>&1 | cut -d' ' -f1)
  size=$(identify -format "%w*%h" "$a")
  rm -f "$a" "$b"
  awk -v c="$count" -v s="$((size))" 'BEGIN { printf "%.4f", c / s }'
}
pixel() {  # image x y: "r,g,b"
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# The ball is a disc of about 126 pixels' radius about the client centre;
# the central square holds nothing else.
BALL="170x170+171+171"

# The ball drawn in the client area's `rows` bottom rows, of `width` pixels,
# about their centre.
ball_shown() {  # [rows] [width]
  local rows=${1:-512} width=${2:-512}
  shoot probe "$rows"
  above "$(covered "$out/$scenario-probe.png" "100x100+$((width / 2 - 50))+$((rows / 2 - 50))")" 0.97
}
screen_ball_shown() {  # the ball at the screen's centre, over the whole screen
  local screen sw sh
  screen=$(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  sw=${screen%x*}; sh=${screen#*x}
  [ "$(client_geometry)" = "${screen}+0+0" ] || return 1
  import -window root "$out/$scenario-probe.png" 2>/dev/null
  above "$(covered "$out/$scenario-probe.png" "100x100+$((sw / 2 - 50))+$((sh / 2 - 50))")" 0.97
}
client_is() { [ "$(client_geometry | cut -d+ -f1)" = "$1" ]; }  # WxH of the content area

start_and_wait() {
  start_program
  if ! find_window main; then
    fail "no window titled \"main\""
    return 1
  fi
  wait_trace "frame stats" 1 10 || fail "no frames"
  wait_until 5 ball_shown || true  # each scenario judges the picture itself
  return 0
}

finish() {
  press Escape
  wait_exit 10
  [ "$exit_status" = 0 ] || fail "exit status $exit_status"
}

case "$scenario" in
  picture)
    if start_and_wait; then
      shoot shown 512
      img="$out/$scenario-shown.png"
      above "$(covered "$img" "$BALL")" 0.97 || fail "no ball at the centre: $(covered "$img" "$BALL") covered"
      [ "$(pixel "$img" 20 20)" = "64,64,128" ] || fail "background $(pixel "$img" 20 20) at 20,20"
      # Previews: tDiffuse (cyan to white), tGp, tGs; R16F reads (r, 1, 1).
      for x in 448 320 192; do
        p=$(pixel "$img" "$x" 420)
        case "$p" in *,255,255) ;; *) fail "no table preview at $x,420: $p" ;; esac
      done
      [ "$(pixel "$img" 100 400)" = "64,64,128" ] || fail "something left of the previews: $(pixel "$img" 100 400)"
      for top in 492 472 452; do
        above "$(yellow "$img" "120x20+0+$top")" 0.05 || fail "no yellow line at y $top"
      done
      # Where the ball is widest, it is 250 pixels across.
      left=$(covered "$img" "4x4+134+254"); right=$(covered "$img" "4x4+374+254")
      above "$left" 0.5 && above "$right" 0.5 || fail "ball narrower than its projection ($left, $right)"
      above 0.5 "$(covered "$img" "4x4+120+254")" || fail "ball wider than its projection"
    fi
    finish
    ;;
  arrows)
    if start_and_wait; then
      shoot start 512
      for pair in "Left Right" "Up Down"; do
        set -- $pair
        hold "$1" 1
        shoot "$1" 512
        hold "$2" 1
        shoot "$2" 512
        turned=$(differing "$out/$scenario-start.png" "$out/$scenario-$1.png" "$BALL")
        back=$(differing "$out/$scenario-start.png" "$out/$scenario-$2.png" "$BALL")
        echo "$1: $turned of the ball changed; after $2: $back" >&2
        above "$turned" 0.05 || fail "holding $1 changed only $turned of the ball"
        above "$(awk -v t="$turned" 'BEGIN { print t / 2 }')" "$back" || fail "$2 did not bring the ball back: $back"
      done
    fi
    finish
    ;;
  zoom)
    if start_and_wait; then
      shoot start 512
      whole="512x380+0+0"
      start=$(covered "$out/$scenario-start.png" "$whole")
      hold z 1
      shoot away 512
      away=$(covered "$out/$scenario-away.png" "$whole")
      hold x 2
      shoot closer 512
      closer=$(covered "$out/$scenario-closer.png" "$whole")
      echo "ball cover: start $start, after Z $away, after X $closer" >&2
      above "$start" "$away" || fail "Z did not make the ball smaller ($start -> $away)"
      above "$closer" "$start" || fail "X did not make the ball larger ($start -> $closer)"
    fi
    finish
    ;;
  settings)
    if start_and_wait; then
      main_window="$window"
      press F2
      if ! find_window "Direct3D Settings"; then
        fail "F2 opened no \"Direct3D Settings\" dialog"
      else
        dialog="$window"
        wait_until 5 region_still "$(client_geometry)" || fail "the dialog is not drawn"
        # To the present interval list (see the program's dialog e2e), one down.
        press Tab Tab Tab Tab Tab Tab Tab Tab Down
        wait_until 5 region_still "$(client_geometry)" || fail "the dialog does not settle"
        press Return
        wait_trace "device opened" 2 5 || fail "OK built no new device"
        window="$main_window"
        frames=$(trace_count "frame stats")
        wait_trace "frame stats" $((frames + 1)) 5 || fail "no frames after OK"
        wait_until 5 window_gone "Direct3D Settings" || fail "the dialog stays open"
        wait_until 5 ball_shown || true  # judged below
        shoot after 512
        above "$(covered "$out/$scenario-after.png" "$BALL")" 0.97 || fail "no ball after the device change"
        case "$(pixel "$out/$scenario-after.png" 448 420)" in *,255,255) ;; *) fail "no previews after OK" ;; esac
      fi
    fi
    finish
    ;;
  fullscreen)
    if start_and_wait; then
      read -r _ content_h < <(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
      menu_h=$((content_h - 512))
      shoot windowed 512
      press alt+Return
      wait_trace "device reset" 1 5 || fail "Alt+Enter reset no device"
      wait_until 5 screen_ball_shown || true  # judged below
      screen=$(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
      sw=${screen%x*}; sh=${screen#*x}
      import -window root "$out/$scenario-full.png" 2>/dev/null
      img="$out/$scenario-full.png"
      # The ball at the screen's centre, the previews along its bottom edge.
      above "$(covered "$img" "100x100+$((sw / 2 - 50))+$((sh / 2 - 50))")" 0.97 || fail "no ball in full screen"
      for j in 0 1 2; do
        p=$(pixel "$img" $((sw - 128 * j - 64)) $((sh - 100)))
        case "$p" in *,255,255) ;; *) fail "no preview $j at the bottom of the screen: $p" ;; esac
      done
      above "$(yellow "$img" "120x20+0+$((sh - 20))")" 0.05 || fail "no hint line at the bottom of the screen"
      press alt+Return
      wait_trace "device reset" 2 5 || fail "Alt+Enter again reset no device"
      wait_until 5 client_is 512x$((512 + menu_h)) || fail "the window is not back at its size: $(client_geometry)"
      wait_until 5 ball_shown || true  # judged below
      shoot back 512
      back=$(differing "$out/$scenario-windowed.png" "$out/$scenario-back.png" "$BALL")
      above 0.05 "$back" || fail "the window's ball differs after full screen: $back"
    fi
    finish
    ;;
  resize-wm)
    if start_and_wait; then
      read -r _ content_h < <(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
      menu_h=$((content_h - 512))
      xdotool windowsize "$window" 640 $((menu_h + 400))
      wait_trace "device reset" 1 5 || fail "the resize reset no device"
      frames=$(trace_count "frame stats")
      wait_trace "frame stats" $((frames + 1)) 5 || fail "no frames after the resize"
      wait_until 5 client_is "640x$((menu_h + 400))" || fail "not resized: $(client_geometry)"
      wait_until 5 ball_shown 400 640 || true  # judged below
      shoot resized 400
      img="$out/$scenario-resized.png"
      [ "$(identify -format "%wx%h" "$img")" = 640x400 ] || fail "client area $(identify -format "%wx%h" "$img")"
      above "$(covered "$img" "60x60+290+170")" 0.97 || fail "no ball at the new centre"
      for j in 0 1 2; do
        p=$(pixel "$img" $((640 - 128 * j - 64)) 300)
        case "$p" in *,255,255) ;; *) fail "no preview $j in the new lower right corner: $p" ;; esac
      done
      [ "$(pixel "$img" $((640 - 3 * 128 - 10)) 300)" = "64,64,128" ] || fail "something left of the previews"
      above "$(yellow "$img" "120x20+0+380")" 0.05 || fail "no hint line at the new bottom"
    fi
    finish
    ;;
  *)
    fail "unknown scenario"
    ;;
esac

exit $((failures > 0))
