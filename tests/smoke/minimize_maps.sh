#!/usr/bin/env bash
# Minimize Window under a window manager, with the attributes palette shown,
# and the window manager's own minimize (as its title-bar button or a task
# bar does it), also of two maps in a quick burst: each map goes down and
# stays down while the palette goes over to the map left in front; the
# program brings it back by its Ctrl+digit of Window > Maps and by Window >
# Bring All to Front. With every map minimized, a changed map closed through
# the window manager leaves the palette off the screen.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

smoke_begin checkforupdate=false
smoke_start_three_maps "$binary"

# A window's WM_STATE: Normal or Iconic.
state_of() {
  xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: *//p'
}

# Waits until a window's state is the one given; fails after 10 s.
expect_state() {
  local what=$1 win=$2 want=$3
  for _ in $(seq 100); do
    [ "$(state_of "$win")" = "$want" ] && return 0
    sleep 0.1
  done
  echo "FAIL: $what: the state is $(state_of "$win"), not $want"; cat "$tmp/out.txt"; exit 1
}

# Ctrl+M in the second map, or the window manager's minimize: it goes down
# and stays down, and the palette stays up beside the first one.
minimize_two() {
  if [ "${2:-}" = manager ]; then
    xdotool windowminimize "$two"
  else
    smoke_keys "$two" ctrl+m
  fi
  expect_state "$1: Minimize Window" "$two" Iconic
  sleep 2
  expect_state "$1: a moment after Minimize Window" "$two" Iconic
  expect_state "$1: the palette after Minimize Window" "$palette" Normal
  local frame px ox ow
  frame=$(smoke_wait_frame "$palette") || { echo "FAIL: the palette does not come to rest"; exit 1; }
  read -r px _ <<<"$frame"
  read -r ox _ ow _ <<<"$(smoke_frame "$one")"
  [ "$px" -ge $((ox + ow)) ] || { echo "FAIL: $1: the palette $frame is not beside the first map"; exit 1; }
}

# The window manager minimizes the two maps in front, the third and then the
# second, in a quick burst: both stay down, with the palette beside the first.
xdotool windowminimize "$three"
sleep 0.05
minimize_two "a burst of the window manager's minimizes" manager
expect_state "a burst of the window manager's minimizes, the third map" "$three" Iconic
smoke_keys "$one" ctrl+2
expect_state "Ctrl+2 after a burst" "$two" Normal

minimize_two "the first time"
# Ctrl+2 is the second map's entry in Window > Maps.
smoke_keys "$one" ctrl+2
expect_state "Ctrl+2" "$two" Normal

minimize_two "the window manager's minimize" manager
smoke_keys "$one" ctrl+2
expect_state "Ctrl+2 after the window manager's minimize" "$two" Normal

minimize_two "the second time"
# F10 opens the File menu.
smoke_keys "$one" F10
smoke_bring_all_to_front
expect_state "Bring All to Front" "$two" Normal
expect_state "Bring All to Front, the first map" "$one" Normal
expect_state "Bring All to Front, the third map" "$three" Normal

# The third map renamed in the palette, then every map minimized, the
# renamed one second and the palette's own last: closed through the window
# manager and answered Don't Save, the renamed map goes and the palette
# stays off the screen, bound to a map that is down; what is typed reaches
# no map.
smoke_keys "$three" Tab
sleep 0.5
xdotool type --delay 50 renamed
xdotool key Return
for _ in $(seq 50); do
  xdotool getwindowname "$three" | grep -q '^renamed' && break
  sleep 0.1
done
xdotool getwindowname "$three" | grep -q '^renamed' || { echo "FAIL: the third map was not renamed in the palette"; exit 1; }
for map in "$one" "$three" "$two"; do
  xdotool windowminimize "$map"
  expect_state "every map minimized" "$map" Iconic
done
wmctrl -i -c "$three"
question=$(smoke_wait_window '^Close$' 50) || { echo "FAIL: closing the renamed map did not ask about the changes"; exit 1; }
smoke_keys "$question" ctrl+d
for _ in $(seq 50); do
  xdotool search --name . 2>/dev/null | grep -qx "$three" || break
  sleep 0.1
done
if xdotool search --name . 2>/dev/null | grep -qx "$three"; then echo "FAIL: Don't Save did not close the map"; exit 1; fi
xdotool type --delay 50 typed
xdotool key Return
for _ in $(seq 10); do
  if [ "$(state_of "$palette")" = Normal ] && smoke_viewable "$palette"; then
    echo "FAIL: the palette came back while every map is minimized"; exit 1
  fi
  sleep 0.1
done
for map in "$one" "$two"; do
  expect_state "the maps left after the close" "$map" Iconic
  if xdotool getwindowname "$map" | grep -q typed; then echo "FAIL: a minimized map took the keys"; exit 1; fi
done

# SIGTERM quits as Quit does.
kill "$pid"
smoke_wait_exit "$pid" 20 || { echo "FAIL: the program did not quit"; exit 1; }
pid=""
echo "1 passed, 0 failed"
