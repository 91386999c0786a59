#!/usr/bin/env bash
# Drives the platform sample's menus, message box and dialog on the SDL host
# inside an X server and checks what a person would see and what the
# program was told (its trace on stderr, PLATFORM_SAMPLE_TRACE=1).
#
#   ui_e2e.sh SCENARIO PROGRAM OUTPUT_DIR
#     menu         a click on "File" opens the popup with both items and their
#                  shortcuts; a click on "Exit" ends the program with 0
#     message_box  F2 shows the box; Enter closes it; Esc ends the program
#     dialog       F3 opens the settings dialog; a click drops a combo box's
#                  list, a click on an item selects it; OK closes; Esc ends.
#                  Under a window manager: an open menu keeps the main window
#                  active; the dialog is a modal dialog to it, keeps the
#                  activation while its list is open and when its owner is
#                  clicked, and a minimise of it is given back
#     placement    with the main window near the bottom right of the screen,
#                  F3 opens the dialog wholly on screen, frame included
#
# Screenshots and the trace stay in OUTPUT_DIR.
set -uo pipefail

scenario="$1"
program="$2"
out="$3"
mkdir -p "$out"
trace="$out/$scenario.trace"

failures=0
fail() { echo "FAIL [$scenario]: $*" >&2; failures=$((failures + 1)); }

program_pid=""
PLATFORM_HOST=sdl SDL_VIDEODRIVER=x11 PLATFORM_SAMPLE_TRACE=1 "$program" 2>"$trace" &
program_pid=$!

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
  kill -9 "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
  exit_status=timeout
}

# The visible window titled exactly $1 (at most 5 s).
find_window() {
  for _ in $(seq 1 50); do
    found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}

# Content area (what the program draws) of window $1: x y w h.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                           /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# The window manager's active window, as a decimal id like xdotool's.
active_window() {
  local id
  id=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | awk '{print $NF}')
  printf '%d\n' "${id:-0}" 2>/dev/null
}

focus() {
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    xdotool windowactivate --sync "$1" >/dev/null 2>&1
  else
    xdotool windowfocus --sync "$1" >/dev/null 2>&1
  fi
}

shot=""
screenshot() {
  shot="$out/$scenario-$1.png"
  import -window root "$shot"
}

# Pixels darker than mid-grey in the screen rectangle x y w h of the last shot.
dark_pixels() {
  convert "$shot" -crop "$3x$4+$1+$2" +repage -colorspace gray -threshold 50% -negate \
    -format "%[fx:round(mean*w*h)]" info: 2>/dev/null
}

. "$(dirname "${BASH_SOURCE[0]}")/../e2e_wait.sh"
# A still window (a box, a dialog) has been drawn: it shows the same twice.
drawn() {  # window
  local x y w h a b
  read -r x y w h <<<"$(geometry "$1")"
  a=$(import -window root -crop "${w}x${h}+${x}+${y}" +repage png:- 2>/dev/null | md5sum)
  b=$(import -window root -crop "${w}x${h}+${x}+${y}" +repage png:- 2>/dev/null | md5sum)
  [ "$a" = "$b" ]
}
gone() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }  # title
is_active() { [ "$(active_window)" = "$1" ]; }
# Whether something does not happen can only be watched for a while: these
# checks look for that long after the step (a bound, not a wait).
watch_for() { sleep 0.5; }

wait_for_trace() {
  for _ in $(seq 1 50); do
    grep -q -E "$1" "$trace" && return 0
    sleep 0.1
  done
  return 1
}

main_window=$(find_window "Platform Sample") || { fail "no main window"; kill -9 "$program_pid"; exit 1; }
read -r mx my mw mh <<<"$(geometry "$main_window")"
focus "$main_window"
wait_until 5 drawn "$main_window" || fail "the main window is not drawn"

scenario_menu() {
  xdotool mousemove $((mx + 12)) $((my + 10)) click 1
  wait_for_trace 'WM_ENTERMENULOOP' || fail "no WM_ENTERMENULOOP after a click on File"
  # The popup hangs below "File": item text on the left, shortcuts on the right.
  popup_drawn() { screenshot open; [ "$(dark_pixels $((mx + 20)) $((my + 22)) 100 60)" -gt 80 ]; }
  wait_until 5 popup_drawn || true  # judged below
  local labels shortcuts
  labels=$(dark_pixels $((mx + 20)) $((my + 22)) 100 60)
  shortcuts=$(dark_pixels $((mx + 130)) $((my + 22)) 60 60)
  [ "${labels:-0}" -gt 80 ] || fail "no item text in the popup ($labels dark pixels)"
  [ "${shortcuts:-0}" -gt 30 ] || fail "no shortcut text in the popup ($shortcuts dark pixels)"
  # "Exit" is the item below the separator: 2 + 22 + 9 px down, 22 tall.
  xdotool mousemove $((mx + 40)) $((my + 20 + 2 + 22 + 9 + 11)) click 1
  wait_for_trace 'WM_COMMAND 40006' || fail "no WM_COMMAND 40006 after a click on Exit"
  grep -q 'WM_EXITMENULOOP' "$trace" || fail "no WM_EXITMENULOOP"
  wait_exit 5
}

scenario_message_box() {
  xdotool key F2
  local box
  box=$(find_window "Platform Sample Notice") || { fail "F2 showed no message box"; return; }
  wait_until 5 drawn "$box" || fail "the box is not drawn"
  screenshot box
  read -r bx by bw bh <<<"$(geometry "$box")"
  local text
  text=$(dark_pixels $((bx + 60)) $((by + 10)) $((bw - 70)) $((bh - 60)))
  [ "${text:-0}" -gt 150 ] || fail "the box shows no text ($text dark pixels)"
  focus "$box"
  xdotool key Return
  wait_for_trace 'message box answered 1' || fail "Enter did not close the box with IDOK"
  wait_until 5 gone "Platform Sample Notice" || fail "the box is still shown"
  focus "$main_window"
  xdotool key Escape
  wait_exit 5
}

scenario_dialog() {
  # An open menu leaves the main window the active one.
  local main_active
  main_active=$(active_window)
  xdotool mousemove $((mx + 12)) $((my + 10)) click 1
  wait_for_trace 'WM_ENTERMENULOOP' || fail "no WM_ENTERMENULOOP after a click on File"
  menu_drawn() { screenshot menu; [ "$(dark_pixels $((mx + 20)) $((my + 22)) 100 60)" -gt 80 ]; }
  wait_until 5 menu_drawn || fail "the menu's popup is not drawn"
  watch_for
  [ "$(active_window)" = "$main_active" ] || fail "the open menu took the activation"
  xdotool key Escape Escape
  wait_for_trace 'WM_EXITMENULOOP' || fail "Esc did not close the menu"
  xdotool key F3
  local dialog
  dialog=$(find_window "Direct3D Settings") || { fail "F3 opened no dialog"; return; }
  wait_until 5 is_active "$dialog" || true  # judged below
  wait_until 5 drawn "$dialog" || fail "the dialog is not drawn"
  screenshot dialog

  read -r dx dy dw dh <<<"$(geometry "$dialog")"
  if [ "$(active_window)" != "$dialog" ]; then fail "the shown dialog is not the active window"; fi
  xprop -id "$dialog" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG ||
    fail "the dialog is not a dialog to the window manager"
  xprop -id "$dialog" _NET_WM_ALLOWED_ACTIONS | grep -q -E 'MAXIMIZE|RESIZE' &&
    fail "the window manager offers to maximise or resize the dialog"
  # Motif hints: the functions (second word) leave out minimise (8) and maximise (16).
  local functions
  functions=$(xprop -id "$dialog" _MOTIF_WM_HINTS | sed -n 's/.* = //p' | cut -d, -f2 | tr -d ' ')
  [ -n "$functions" ] && [ $((functions & 0x18)) = 0 ] || fail "the dialog asks for minimise or maximise ($functions)"
  # Dialog units to pixels: the dialog is 289 x 302 units.
  px() { echo $(($1 * dw / 289)); }
  py() { echo $(($1 * dh / 302)); }
  # The resolution combo box (124, 118; 149 units wide): its field's middle.
  xdotool mousemove $((dx + $(px 180))) $((dy + $(py 118) + 8)) click 1
  # Rows of the list are the font height + 2; the field is 6 taller than a row.
  local row=$(($(py 8) + 2))
  local list_top=$((dy + $(py 118) + row + 6))
  list_dropped() { screenshot dropped; [ "$(dark_pixels $((dx + $(px 124))) "$list_top" $(px 100) $((3 * row)))" -gt 60 ]; }
  wait_until 5 list_dropped || true  # judged below
  local listed
  listed=$(dark_pixels $((dx + $(px 124))) "$list_top" $(px 100) $((3 * row)))
  [ "${listed:-0}" -gt 60 ] || fail "no dropped list below the combo box ($listed dark pixels)"
  [ "$(active_window)" = "$dialog" ] || fail "the dialog lost the activation to its dropped list"
  xdotool mousemove $((dx + $(px 150))) $((list_top + 1 + 2 * row + row / 2)) click 1
  wait_for_trace 'CBN_SELCHANGE 1004 2' || fail "a click on the third item did not select it"
  wait_until 5 drawn "$dialog" || fail "the dialog does not settle after the selection"
  screenshot selected
  # A click on the disabled owner: the dialog stays the active window.
  xdotool mousemove $((mx + mw / 2)) $((my + 5)) click 1
  watch_for
  wait_until 5 is_active "$dialog" || fail "a click on the disabled owner took the activation"
  # A minimise of the dialog (openbox offers one) takes neither it nor its owner away.
  xdotool windowminimize "$dialog"
  watch_for
  not_iconic() { ! xprop -id "$1" WM_STATE | grep -q Iconic; }
  wait_until 5 not_iconic "$dialog" && wait_until 5 not_iconic "$main_window"
  xprop -id "$dialog" WM_STATE | grep -q Iconic && fail "the dialog stayed minimised"
  xprop -id "$main_window" WM_STATE | grep -q Iconic && fail "the owner stayed minimised with its dialog"
  focus "$dialog"
  xdotool key Return
  wait_for_trace 'dialog result 1' || fail "Enter did not end the dialog with IDOK"
  wait_until 5 gone "Direct3D Settings" || fail "the dialog is still shown"
  focus "$main_window"
  xdotool key Escape
  wait_exit 5
}

scenario_placement() {
  xdotool windowmove --sync "$main_window" 1200 950
  moved() { [ "$(geometry "$main_window" | cut -d' ' -f1)" != "$mx" ]; }
  wait_until 5 moved || fail "the window did not move"
  focus "$main_window"
  xdotool key F3
  local dialog
  dialog=$(find_window "Direct3D Settings") || { fail "F3 opened no dialog"; return; }
  framed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= '; }
  wait_until 5 framed "$dialog" || fail "the window manager did not frame the dialog"
  wait_until 5 drawn "$dialog" || fail "the dialog is not drawn"
  screenshot dialog
  read -r dx dy dw dh <<<"$(geometry "$dialog")"
  local left right top bottom
  read -r left right top bottom <<<"$(xprop -id "$dialog" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
  read -r sw sh <<<"$(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')"
  [ $((dx - ${left:-0})) -ge 0 ] && [ $((dy - ${top:-0})) -ge 0 ] &&
    [ $((dx + dw + ${right:-0})) -le "$sw" ] && [ $((dy + dh + ${bottom:-0})) -le "$sh" ] ||
    fail "the dialog's frame leaves the ${sw}x${sh} screen (content $dx,$dy ${dw}x${dh}, frame $left $right $top $bottom)"
  # OK and Cancel show in its bottom strip (dialog units 286..300 of 302).
  local buttons
  buttons=$(dark_pixels "$dx" $((dy + dh * 286 / 302)) "$dw" $((dh * 14 / 302)))
  [ "${buttons:-0}" -gt 30 ] || fail "no OK and Cancel at the bottom of the dialog ($buttons dark pixels)"
  focus "$dialog"
  xdotool key Escape
  wait_for_trace 'dialog result 2' || fail "Esc did not cancel the dialog"
  wait_until 5 gone "Direct3D Settings" || fail "the dialog is still shown"
  focus "$main_window"
  xdotool key Escape
  wait_exit 5
}

"scenario_$scenario"
[ -n "$exit_status" ] || wait_exit 5
[ "$exit_status" = 0 ] || fail "the program ended with '$exit_status', not exit code 0"
if [ "$failures" -gt 0 ]; then
  sed 's/^/  trace: /' "$trace" >&2
  exit 1
fi
echo "[$scenario] ok" >&2
