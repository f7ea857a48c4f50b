#!/usr/bin/env bash
# The attributes palette floats above the maps under a window manager: with
# three maps open, after a click on each of them in turn the palette is
# above every map in the stacking order. It does not float above other
# programs: a window of another program that comes above its map lies above
# it. It goes over from map to map without being taken off the screen (but
# under IceWM, which follows a new bond only so). Window > Bring All to
# Front ends with the map that has the palette on top, and the palette goes
# with its map to another workspace. The window manager is $ZENTAR_WM
# (lib.sh).
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

smoke_begin checkforupdate=false
smoke_start_three_maps "$binary"

# The window a window lies in: the frame the window manager made for it.
# A window taken off the screen and put back gets a new frame (and may be
# lost: a window manager still letting go of it when it comes back leaves
# it off the screen).
parent_of() {
  xwininfo -children -id "$1" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p'
}
frame=$(parent_of "$palette")

# Where on a window's canvas, above its scroll bar and below its tool bar,
# no window above it covers it: "X Y".
visible_point() {
  local target=$1 w
  for w in $(smoke_stacking); do echo "$w $(smoke_frame "$w" 2>/dev/null)"; done \
    | awk -v target="$target" -v own="$(smoke_geometry "$target")" '
        $1 == target { seen = 1; next }
        seen && NF == 5 { n++; fx[n] = $2; fy[n] = $3; fw[n] = $4; fh[n] = $5 }
        END {
          split(own, g, " ")
          for (py = g[2] + g[4] - 20; py > g[2] + g[4] / 3; py -= 4)
            for (px = g[1] + 5; px < g[1] + g[3] - 25; px += 4) {
              covered = 0
              for (i = 1; i <= n; i++)
                if (px >= fx[i] && px < fx[i] + fw[i] && py >= fy[i] && py < fy[i] + fh[i]) { covered = 1; break }
              if (!covered) { print px, py; exit 0 }
            }
          exit 1
        }'
}

# Clicks a window where it shows, and waits until it is the active window,
# or the palette is: xfwm4 and IceWM give the focus to a transient raised
# or put on the screen above the window they activate, and the palette
# hands the keys typed into it on to its map.
click_on() {
  local target=$1 point active
  point=$(visible_point "$target") || { echo "FAIL: no part of window $target shows"; exit 1; }
  xdotool mousemove $point
  sleep 0.2
  xdotool click 1
  for _ in $(seq 50); do
    active=$(smoke_active_window)
    [ "$active" = "$target" ] && return 0
    [ "$active" = "$palette" ] && [ "$(smoke_stacking | grep -x -e "${maps[0]}" -e "${maps[1]}" -e "${maps[2]}" | tail -n 1)" = "$target" ] \
      && return 0
    sleep 0.1
  done
  echo "FAIL: the click at $point did not activate window $target: $(smoke_active_window) is active"
  xprop -root _NET_CLIENT_LIST_STACKING; for w in $(smoke_stacking); do echo "$w $(xdotool getwindowname $w) $(smoke_frame $w)"; done; exit 1
}

# The position of a window in the stacking order, bottom first.
level_of() {
  smoke_stacking | grep -nx "$1" | cut -d: -f1
}

# The position of window $2 in the stacking order $1 (smoke_stacking's
# listing), bottom first; read without starting a program.
level_in() {
  local n=0 w
  while read -r w; do
    n=$((n + 1))
    [ "$w" = "$2" ] && { echo "$n"; return 0; }
  done <<<"$1"
}

# Whether the palette lies above every map, in the stacking order given or
# the one now.
palette_on_top() {
  local stack=${1:-$(smoke_stacking)} top w level
  top=$(level_in "$stack" "$palette")
  [ -n "$top" ] || return 1
  for w in "${maps[@]}"; do
    level=$(level_in "$stack" "$w")
    [ -n "$level" ] && [ "$level" -lt "$top" ] || return 1
  done
}

# Waits until the palette lies above every map; fails after 5 s.
expect_palette_on_top() {
  local what=$1
  for _ in $(seq 50); do
    if palette_on_top; then return 0; fi
    sleep 0.1
  done
  echo "FAIL: $what: the palette is not above every map:"
  xprop -root _NET_CLIENT_LIST_STACKING; echo "palette $palette, maps ${maps[*]}"; exit 1
}

for i in 0 1 2 0; do
  click_on "${maps[$i]}"
  expect_palette_on_top "after a click on map $((i + 1))"
  # It went over to that map without leaving the screen (but under IceWM,
  # which follows a new bond only so).
  if [ "${ZENTAR_WM:-openbox}" != icewm ] && [ "$(parent_of "$palette")" != "$frame" ]; then
    echo "FAIL: after a click on map $((i + 1)) the palette was taken off the screen and framed anew"; exit 1
  fi
done

# Window > Bring All to Front, chosen from the keyboard in the second map
# after the window manager activated it from outside (as a task bar or
# wmctrl -a does): that map ends on top of the maps, with the palette above
# it and the keys in one of them, and stays so while the window manager
# works through the raises (xfwm4 takes each for an activation).
timeout 5 xdotool windowactivate --sync "${maps[1]}" 2>/dev/null || true
for _ in $(seq 50); do
  active=$(smoke_active_window)
  { [ "$active" = "${maps[1]}" ] || [ "$active" = "$palette" ]; } && break
  sleep 0.1
done
expect_palette_on_top "after the second map was activated"
# F10 opens the File menu.
xdotool key F10
smoke_bring_all_to_front
# Held for 4 s of the clock (read without starting a program), however
# long each look takes on a busy machine; 100 looks before that at most.
held="" looks=0
while [ "$looks" -lt 100 ]; do
  active=$(smoke_active_window)
  stack=$(smoke_stacking)
  top=$(grep -x -e "${maps[0]}" -e "${maps[1]}" -e "${maps[2]}" <<<"$stack" | tail -n 1)
  now=${EPOCHREALTIME/./}
  now=$((now / 1000))
  if [ "$top" = "${maps[1]}" ] && palette_on_top "$stack" && { [ "$active" = "${maps[1]}" ] || [ "$active" = "$palette" ]; }; then
    held=${held:-$now}
    [ $((now - held)) -ge 4000 ] && break
  else
    held=""
    looks=$((looks + 1))
  fi
  sleep 0.1
done
if [ "$looks" -ge 100 ]; then
  echo "FAIL: after Bring All to Front map ${maps[1]} is not on top with the palette and the keys: top $top, active $active"
  for w in $(smoke_stacking); do echo "$w $(xdotool getwindowname $w)"; done; exit 1
fi

# No always-on-top state: another program's window that comes above its
# map comes above it too.
if xprop -id "$palette" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; then
  echo "FAIL: the palette is kept above every window"; exit 1
fi
xlogo -geometry 200x200+1200+800 &
other=$!
logo=$(smoke_wait_window '^xlogo$' 100) || { echo "FAIL: no xlogo window"; kill "$other"; exit 1; }
smoke_wait_frame "$logo" >/dev/null
click_on "${maps[1]}"
expect_palette_on_top "with another program's window open"
click_on "$logo"
for _ in $(seq 50); do
  [ "$(level_of "$logo")" -gt "$(level_of "$palette")" ] && break
  sleep 0.1
done
# The palette lies just above its map: IceWM keeps the map (and so the
# palette) above a window clicked into.
if [ "$(level_of "$logo")" -le "$(level_of "$palette")" ] && [ "$(level_of "$logo")" -gt "$(level_of "${maps[1]}")" ]; then
  echo "FAIL: the palette stays above another program's window:"; xprop -root _NET_CLIENT_LIST_STACKING
  for w in $(smoke_stacking); do echo "$w $(xdotool getwindowname $w) $(smoke_frame $w)"; done; echo "active $(smoke_active_window)"; exit 1
fi
kill "$other"

# The second map moved to the second workspace, that workspace shown and
# the map activated there: the palette has come along and is on view. A
# manager that starts with one workspace (KWin) is asked for two.
desktop_of() {
  xprop -id "$1" _NET_WM_DESKTOP 2>/dev/null | sed -n 's/.*= *//p'
}
desktops() {
  xprop -root _NET_NUMBER_OF_DESKTOPS | sed -n 's/.*= *//p'
}
if [ "$(desktops)" -lt 2 ]; then
  wmctrl -n 2
  for _ in $(seq 50); do
    [ "$(desktops)" -ge 2 ] && break
    sleep 0.1
  done
  [ "$(desktops)" -ge 2 ] || { echo "FAIL: the window manager keeps one workspace"; exit 1; }
fi
wmctrl -i -r "${maps[1]}" -t 1
wmctrl -s 1
timeout 5 xdotool windowactivate --sync "${maps[1]}" 2>/dev/null || true
for _ in $(seq 100); do
  [ "$(desktop_of "$palette")" = 1 ] && [ "$(smoke_state "$palette")" = Normal ] && break
  sleep 0.1
done
if [ "$(desktop_of "$palette")" != 1 ] || [ "$(smoke_state "$palette")" != Normal ]; then
  echo "FAIL: the palette did not go with its map to the second workspace: on $(desktop_of "$palette"), $(smoke_state "$palette")"; exit 1
fi
expect_palette_on_top "on the second workspace"

smoke_quit "${maps[1]}"
echo "1 passed, 0 failed"
