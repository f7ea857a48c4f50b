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

# The window a window's WM_TRANSIENT_FOR names, in decimal.
transient_of() {
  local id
  id=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # *\(0x[0-9a-f]*\).*/\1/p')
  [ -n "$id" ] && echo $((id))
}

# Ctrl+M in the second map, or the window manager's minimize: it goes down
# and stays down, and the palette stays up beside the first one. With
# "waiting", the third map, the palette's, goes down first, and the
# minimize of the second waits in a window manager that is busy (stopped)
# until the program has handed the palette on from the third.
minimize_two() {
  if [ "${2:-}" = manager ]; then
    xdotool windowminimize "$two"
  elif [ "${2:-}" = waiting ]; then
    xdotool windowminimize "$three"
    # Stopped at once: the program hands the palette on a moment after.
    local until=$((${EPOCHREALTIME/./} / 1000 + 10000))
    until [ "$(state_of "$three")" = Iconic ] || [ $((${EPOCHREALTIME/./} / 1000)) -ge "$until" ]; do
      sleep 0.01
    done
    kill -STOP "$wm_pid"
    # Stopped in the midst of something that holds the display (a server
    # grab), it would hold every client: it goes on after 10 s whatever
    # happens.
    (sleep 10; kill -CONT "$wm_pid") >/dev/null 2>&1 &
    local watchdog=$!
    xdotool windowminimize "$two"
    for _ in $(seq 100); do
      [ "$(transient_of "$palette")" != "$three" ] && break
      sleep 0.1
    done
    kill -CONT "$wm_pid"
    kill "$watchdog" 2>/dev/null
    expect_state "$1: the third map" "$three" Iconic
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

# The third map, in front, goes down, and a minimize of the second reaches
# the window manager while it is busy, before the program brings the second
# forward in its place: the window manager, which would take that for a
# restore, gets the minimize first; the second stays down.
xdotool windowactivate "$three"
for _ in $(seq 100); do
  [ "$(transient_of "$palette")" = "$three" ] && break
  sleep 0.1
done
[ "$(transient_of "$palette")" = "$three" ] || { echo "FAIL: the palette did not go to the third map"; exit 1; }
minimize_two "a minimize waiting in a busy window manager" waiting
smoke_keys "$one" ctrl+3
expect_state "Ctrl+3 after a minimize waiting" "$three" Normal
smoke_keys "$one" ctrl+2
expect_state "Ctrl+2 after a minimize waiting" "$two" Normal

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
