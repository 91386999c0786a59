#!/usr/bin/env bash
# Runs the real program inside an X server and checks what a person sees.
#
#   shading_demo_e2e.sh SCENARIO PROGRAM OUTPUT_DIR
#     escape        a window "main" with a 512x512 client area; Esc ends the program with 0
#     alt-x         Alt+X ends the program with 0
#     no-direct3d   without Direct3D a box captioned "main" tells so; OK ends the program with 0
#     settings      F2 opens "Direct3D Settings"; Esc cancels it, Esc again ends the program with 0
#     settings-ok   OK at once rebuilds the device with the settings in force; frames go on
#     settings-change  another vertex processing chosen with the keyboard; OK rebuilds the
#                   device with it, everything else unchanged
#     settings-interval  the same with another present interval
#     settings-cancel  the same change, then Cancel: no new device
#     settings-ref  the Render Device list offers D3DDEVTYPE_REF after HAL; choosing it and OK
#                   rebuilds the device on the reference rasterizer; frames go on
#     alt-enter     Alt+Enter covers the whole screen; Alt+Enter again restores the window's place,
#                   size and frame; a resize after the round trip still resizes the back buffer
#     alt-enter-wm  the same under a window manager (xvfb-session --wm), which places the window
#                   itself when it first shows: it comes back where the manager put it, framed
#     alt-enter-busy-wm  the same with a window manager that is busy while the window
#                   leaves full screen (stopped for four seconds, longer than any fixed
#                   patience): it frames the window only after the program has put it
#                   back, and the window still comes back where it was
#     settings-from-full-wm  F2 in full screen brings the window back, framed, with the dialog
#                   over it; Esc leaves it windowed and framed
#     move-resize-wm  a move and a resize that are no mouse drag (as a keyboard move by the
#                   window manager): the resize resets the device once, frames go on after each
#
# The desktop's backdrop is a colour of its own, so that screenshots tell
# what covers what: the dialog, the full-screen window, the window's frame.
#
# The program runs with RENDER_APP_TRACE set: each device made or reset and
# each frame-rate update is a line on its standard error, which is how the
# scenarios read the device choice the dialog produced.
#
# Run inside scripts/xvfb-session. Screenshots and stderr stay in OUTPUT_DIR.
set -uo pipefail

scenario="$1"
program="$2"
out="$3"
mkdir -p "$out"

. "$(dirname "$0")/../e2e_driving.sh"

# The desktop shows this colour wherever no window covers it.
backdrop='#20a040'
set_backdrop() {
  convert -size 8x8 "xc:$backdrop" "$out/backdrop-$scenario.png" && display -window root "$out/backdrop-$scenario.png"
}

start_program() {
  set_backdrop
  (cd "$(dirname "$program")" && env PLATFORM_HOST=sdl SDL_VIDEODRIVER=x11 RENDER_APP_TRACE=1 "$@" "$program") \
    2>"$out/$scenario.stderr" &
  program_pid=$!
}

field() {  # line name: the value of "name=value;"
  printf '%s\n' "$1" | tr ';' '\n' | sed -n "s/^ *$2=//p"
}
without() {  # line name: the line with that field removed
  printf '%s\n' "$1" | tr ';' '\n' | grep -v "^ *$2=" | tr '\n' ';'
}

# Frames are presented again: a frame-rate line newer than the last device change.
expect_frames_after_change() {
  local before
  before=$(trace_count "frame stats")
  wait_trace "frame stats" $((before + 1)) 3 || fail "no frame after the device change"
}

# --- Screenshots -------------------------------------------------------------
shot=""
screenshot() {  # name
  shot="$out/$scenario-$1.png"
  import -window root "$shot" 2>/dev/null
}
backdrop_pixels() {  # x y w h: how many pixels of that screen rectangle show the backdrop
  convert "$shot" -crop "$3x$4+$1+$2" +repage -fill black +opaque "$backdrop" -fill white -opaque "$backdrop" \
    -format "%[fx:round(mean*w*h)]" info: 2>/dev/null
}
brightness() {  # x y w h: mean grey level (0..100) of that rectangle
  convert "$shot" -crop "$3x$4+$1+$2" +repage -colorspace gray -format "%[fx:round(mean*100)]" info: 2>/dev/null
}
screen_size() {
  xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}
has_window_manager() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# The window's frame as the window manager and the server are told it.
# _MOTIF_WM_HINTS: flags, functions, decorations (flag 2: decorations given).
expect_framed() {  # window
  local hints
  hints=$(xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ' ')
  if [ -n "$hints" ]; then
    local flags decorations
    flags=$(printf '%s' "$hints" | cut -d, -f1)
    decorations=$(printf '%s' "$hints" | cut -d, -f3)
    [ $((flags & 2)) = 0 ] || [ $((decorations)) != 0 ] || fail "the window asks for no frame (_MOTIF_WM_HINTS $hints)"
  fi
  has_window_manager || return 0
  local extents top
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ' ')
  top=$(printf '%s' "$extents" | cut -d, -f3)
  [ "${top:-0}" -gt 0 ] || fail "the window manager gives the window no title bar (_NET_FRAME_EXTENTS $extents)"
}

# The settings dialog as a person sees it: on the screen as a whole, over
# the main window, drawn (its light face, not the scene or the desktop).
dialog_rect=""
expect_dialog_shown() {  # dialog window, main window
  local screen dx dy dw dh mx my mw mh
  screen=$(screen_size)
  read -r dx dy dw dh < <(geometry "$1" | tr ',x' '  ')
  read -r mx my mw mh < <(geometry "$2" | tr ',x' '  ')
  dialog_rect="$dx $dy $dw $dh"
  [ "$dx" -ge 0 ] && [ "$dy" -ge 0 ] && [ $((dx + dw)) -le "${screen%x*}" ] && [ $((dy + dh)) -le "${screen#*x}" ] ||
    fail "the dialog at $dx,$dy ${dw}x$dh is not all on the $screen screen"
  local cx=$((dx + dw / 2)) cy=$((dy + dh / 2))
  [ "$cx" -ge "$mx" ] && [ "$cx" -lt $((mx + mw)) ] && [ "$cy" -ge "$my" ] && [ "$cy" -lt $((my + mh)) ] ||
    fail "the dialog's centre $cx,$cy is not over the main window at $mx,$my ${mw}x$mh"
  screenshot dialog
  # shellcheck disable=SC2086  # the rectangle is four words
  [ "$(backdrop_pixels $dialog_rect)" = 0 ] || fail "the desktop shows where the dialog should be"
  # shellcheck disable=SC2086
  [ "$(brightness $dialog_rect)" -ge 60 ] || fail "the dialog's place is dark (grey level $(brightness $dialog_rect)): not drawn"
}
dialog_gone() {  # screenshot name: the dialog closed and the scene drawn where it was
  ! xdotool search --onlyvisible --name "^Direct3D Settings\$" >/dev/null 2>&1 || return 1
  screenshot "$1"
  # shellcheck disable=SC2086
  [ -z "$dialog_rect" ] || [ "$(brightness $dialog_rect)" -lt 50 ]
}
expect_dialog_gone() {  # screenshot name
  wait_until 5 dialog_gone "$1" && return 0
  xdotool search --onlyvisible --name "^Direct3D Settings\$" >/dev/null 2>&1 && fail "the dialog is still open"
  # shellcheck disable=SC2086
  [ -z "$dialog_rect" ] || fail "the dialog's face still shows where it was (grey level $(brightness $dialog_rect))"
}
# A window's rectangle on the screen, as ImageMagick crops: "WxH+X+Y".
rect_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                           /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}'
}
# A still window (a dialog, a box) has been drawn: it shows the same twice.
window_drawn() { region_still "$(rect_of "$1")"; }
full_screen_shown() { [ "$(geometry "$window")" = "0,0 $(screen_size)" ]; }

geometry() {  # window: "X,Y WxH" of its client area on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                           /Width:/ {w=$2} /Height:/ {h=$2} END {print x "," y " " w "x" h}'
}

# Opens the dialog over the main window and checks the device the program
# started with; leaves `window` on the dialog and `first_device` set.
first_device=""
open_dialog() {
  if ! find_window main; then
    fail "no window titled \"main\""
    return 1
  fi
  main_window="$window"
  wait_trace "device opened" 1 5 || { fail "no device opened"; return 1; }
  first_device=$(trace_lines "device opened" | head -n1)
  [ "$(field "$first_device" type)" = D3DDEVTYPE_HAL ] || fail "first device: $first_device"
  [ "$(field "$first_device" windowed)" = 1 ] || fail "first device not windowed: $first_device"
  [ "$(field "$first_device" size)" = 512x512 ] || fail "first back buffer: $first_device"
  [ -n "$(field "$first_device" adapter)" ] || fail "the adapter has no description"
  press F2
  if ! find_window "Direct3D Settings"; then
    fail "F2 opened no \"Direct3D Settings\" dialog"
    return 1
  fi
  wait_until 5 window_drawn "$window" || fail "the dialog is not drawn"
}

# From the first control (the adapter list): the tab stops are the adapter
# and device lists, the display-kind radio group, then (the mode lists being
# disabled while windowed) back buffer, depth, multisample type and quality,
# vertex processing.
to_vertex_processing() {
  press Tab Tab Tab Tab Tab Tab Tab
}
to_present_interval() {
  press Tab Tab Tab Tab Tab Tab Tab Tab
}

case "$scenario" in
  escape | alt-x)
    start_program
    if ! find_window main; then
      fail "no window titled \"main\""
    else
      wait_trace "frame stats" 1 10 || fail "no frames"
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
      wait_trace "frame stats" 1 10 || fail "no frames"
      press F2
      if ! find_window "Direct3D Settings"; then
        fail "F2 opened no \"Direct3D Settings\" dialog"
      else
        wait_until 5 window_drawn "$window" || fail "the dialog is not drawn"
        expect_dialog_shown "$window" "$main_window"
        press Escape
        expect_dialog_gone closed
        expect_frames_after_change  # the program's own loop runs again
      fi
      window="$main_window"
      press Escape
    fi
    wait_exit 10
    [ "$exit_status" = 0 ] || fail "exit status $exit_status"
    ;;
  settings-ok)
    start_program
    if open_dialog; then
      expect_dialog_shown "$window" "$main_window"
      press Return
      wait_trace "device opened" 2 5 || fail "OK built no new device"
      expect_dialog_gone after-ok
      second=$(trace_lines "device opened" | sed -n 2p)
      [ "$second" = "$first_device" ] || fail "OK at once changed the device: $second"
      expect_frames_after_change
      window="$main_window"
      find_window main || fail "the main window is gone after OK"
      import -window root "$out/$scenario.png" 2>/dev/null
      press Escape
    fi
    wait_exit 10
    [ "$exit_status" = 0 ] || fail "exit status $exit_status"
    ;;
  settings-change | settings-interval | settings-cancel)
    start_program
    if open_dialog; then
      changed=vertexProcessing
      if [ "$scenario" = settings-interval ]; then
        changed=interval
        to_present_interval
      else
        to_vertex_processing
      fi
      press Down
      wait_until 5 window_drawn "$window" || fail "the dialog does not settle"
      import -window root "$out/$scenario-dialog.png" 2>/dev/null
      if [ "$scenario" != settings-cancel ]; then
        press Return
        wait_trace "device opened" 2 5 || fail "OK built no new device"
        second=$(trace_lines "device opened" | sed -n 2p)
        before=$(field "$first_device" "$changed")
        after=$(field "$second" "$changed")
        [ -n "$after" ] && [ "$after" != "$before" ] || fail "$changed $before stayed $after"
        [ "$(without "$second" "$changed")" = "$(without "$first_device" "$changed")" ] ||
          fail "more than the $changed changed: $second"
      else
        press Escape
        wait_until 5 window_gone "Direct3D Settings" || fail "Esc left the dialog open"
      fi
      expect_frames_after_change
      [ "$scenario" = settings-cancel ] && [ "$(trace_count "device opened")" != 1 ] && fail "Cancel built a device"
      [ "$(trace_count "device reset")" = 0 ] || fail "the device was reset"
      window="$main_window"
      press Escape
    fi
    wait_exit 10
    [ "$exit_status" = 0 ] || fail "exit status $exit_status"
    ;;
  settings-ref)
    start_program
    if open_dialog; then
      press Tab Down
      wait_until 5 window_drawn "$window" || fail "the dialog does not settle"
      import -window root "$out/$scenario-dialog.png" 2>/dev/null
      press Return
      wait_trace "device opened" 2 5 || fail "OK built no new device"
      second=$(trace_lines "device opened" | sed -n 2p)
      [ "$(field "$second" type)" = D3DDEVTYPE_REF ] || fail "the device after HAL is not REF: $second"
      expect_frames_after_change
      window="$main_window"
      import -window root "$out/$scenario.png" 2>/dev/null
      press Escape
    fi
    wait_exit 10
    [ "$exit_status" = 0 ] || fail "exit status $exit_status"
    ;;
  alt-enter | alt-enter-wm | alt-enter-busy-wm)
    start_program
    if ! find_window main; then
      fail "no window titled \"main\""
    else
      wait_trace "device opened" 1 5 || fail "no device opened"
      screen=$(screen_size)
      screen_w=${screen%x*}
      screen_h=${screen#*x}
      windowed=$(geometry "$window")
      read -r _ content_h < <(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
      menu_h=$((content_h - 512))
      press alt+Return
      wait_trace "device reset" 1 5 || fail "Alt+Enter reset no device"
      wait_until 5 full_screen_shown || true  # checked below
      full=$(trace_lines "device reset" | sed -n 1p)
      [ "$(field "$full" windowed)" = 0 ] && [ "$(field "$full" size)" = "$screen" ] ||
        fail "full-screen device: $full"
      [ "$(geometry "$window")" = "0,0 $screen" ] || fail "full screen at $(geometry "$window"), screen $screen"
      screenshot full
      [ "$(backdrop_pixels 0 0 "$screen_w" "$screen_h")" = 0 ] || fail "the desktop shows beside the full-screen window"
      if [ "$scenario" = alt-enter-busy-wm ]; then
        kill -STOP "$XVFB_SESSION_WM_PID"
        xdotool key --clearmodifiers alt+Return
        # The program puts the window back while the manager cannot frame it.
        wait_trace "device reset" 2 5 || fail "Alt+Enter again reset no device"
        sleep 4  # how long the manager stays busy: part of the scenario, not a wait
        kill -CONT "$XVFB_SESSION_WM_PID"
      else
        press alt+Return
      fi
      wait_trace "device reset" 2 5 || fail "Alt+Enter again reset no device"
      back=$(trace_lines "device reset" | sed -n 2p)
      [ "$(field "$back" windowed)" = 1 ] && [ "$(field "$back" size)" = 512x512 ] || fail "windowed device: $back"
      # Framed again by the manager (if any), and where it was.
      if has_window_manager; then wait_until 10 framed "$window" || fail "the window manager did not frame the window"; fi
      wait_until 5 geometry_is "$window" "$windowed" || fail "back at $(geometry "$window"), was $windowed"
      expect_frames_after_change
      [ "$(geometry "$window")" = "$windowed" ] || fail "moved off after the frames went on: $(geometry "$window"), was $windowed"

      # The window is a window again: framed, the desktop around it.
      expect_framed "$window"
      screenshot windowed
      read -r x y w h < <(geometry "$window" | tr ',x' '  ')
      [ "$(backdrop_pixels 0 0 "$screen_w" "$screen_h")" -gt 0 ] || fail "the desktop does not show around the window"
      [ "$(backdrop_pixels "$x" "$y" "$w" "$h")" = 0 ] || fail "the desktop shows through the window"
      if has_window_manager; then
        top=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ' | cut -d, -f3)
        if [ "${top:-0}" -gt 0 ] && [ "$y" -ge "$top" ]; then
          [ "$(backdrop_pixels "$x" $((y - top)) "$w" "$top")" = 0 ] || fail "no title bar drawn above the window"
        fi
      fi

      # And it still resizes its back buffer.
      xdotool windowsize "$window" 600 $((menu_h + 400))
      wait_trace "device reset" 3 5 || fail "a resize after the round trip reset no device"
      resized=$(trace_lines "device reset" | sed -n 3p)
      [ "$(field "$resized" windowed)" = 1 ] && [ "$(field "$resized" size)" = 600x400 ] ||
        fail "device after the resize: $resized"
      expect_frames_after_change
      expect_frames_after_change  # a second reset would have come by now
      [ "$(trace_count "device reset")" = 3 ] || fail "one resize reset the device $(( $(trace_count "device reset") - 2 )) times"
      press Escape
    fi
    wait_exit 10
    [ "$exit_status" = 0 ] || fail "exit status $exit_status"
    ;;
  settings-from-full-wm)
    start_program
    if ! find_window main; then
      fail "no window titled \"main\""
    else
      main_window="$window"
      wait_trace "device opened" 1 5 || fail "no device opened"
      press alt+Return
      wait_trace "device reset" 1 5 || fail "Alt+Enter reset no device"
      wait_until 5 full_screen_shown || fail "Alt+Enter: not full screen ($(geometry "$window"))"
      press F2
      if ! find_window "Direct3D Settings"; then
        fail "F2 in full screen opened no dialog"
      else
        wait_trace "device reset" 2 5 || fail "the dialog opened over a full-screen device"
        wait_until 5 window_drawn "$window" || fail "the dialog is not drawn"
        wait_until 10 framed "$main_window" || true  # checked below
        back=$(trace_lines "device reset" | sed -n 2p)
        [ "$(field "$back" windowed)" = 1 ] || fail "the dialog opened over a full-screen device: $back"
        expect_framed "$main_window"
        expect_dialog_shown "$window" "$main_window"
        press Escape
        expect_dialog_gone closed
        expect_framed "$main_window"
        expect_frames_after_change  # the program's own loop runs again
      fi
      window="$main_window"
      press Escape
    fi
    wait_exit 10
    [ "$exit_status" = 0 ] || fail "exit status $exit_status"
    ;;
  move-resize-wm)
    start_program
    if ! find_window main; then
      fail "no window titled \"main\""
    else
      wait_trace "device opened" 1 5 || fail "no device opened"
      wait_until 10 framed "$window" || fail "the window manager did not frame the window"
      wait_trace "frame stats" 1 10 || fail "no frames"
      read -r _ content_h < <(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
      menu_h=$((content_h - 512))
      xdotool windowmove "$window" 60 50
      expect_frames_after_change
      [ "$(trace_count "device reset")" = 0 ] || fail "a move reset the device"
      xdotool windowsize "$window" 640 $((menu_h + 360))
      wait_trace "device reset" 1 5 || fail "the resize reset no device"
      resized=$(trace_lines "device reset" | sed -n 1p)
      [ "$(field "$resized" size)" = 640x360 ] || fail "device after the resize: $resized"
      expect_frames_after_change
      before=$(trace_count "frame stats")
      wait_trace "frame stats" $((before + 2)) 4 || fail "the frame-rate trace stopped after the resize"
      [ "$(trace_count "device reset")" = 1 ] || fail "one resize reset the device $(trace_count "device reset") times"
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
      wait_until 5 window_drawn "$window" || fail "the box is not drawn"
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
