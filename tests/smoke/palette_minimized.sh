#!/usr/bin/env bash
# The attributes palette is on the screen only with a map that is on the
# screen, however fast the maps go down, under a window manager
# ($ZENTAR_WM, lib.sh). The window manager minimizes the three maps in one
# burst, as a "minimize all" does: every map stays down and the palette off
# the screen. Brought back by the window manager, the maps come back with
# the palette. Minimize Window typed three times, wherever the keys are
# then (xfwm4 and IceWM hand them to the palette as a map goes down), takes
# every map down and the palette with them. Typed while the keys are in the
# palette, on the last map on the screen, it takes that map down and the
# palette off the screen, and what is typed then renames no map.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

smoke_begin checkforupdate=false
smoke_start_three_maps "$binary"

palette_on_screen() {
  [ "$(smoke_state "$palette")" = Normal ] && smoke_viewable "$palette"
}

# What the maps and the palette are: for a failure's message.
windows_now() {
  local w
  for w in "${maps[@]}"; do printf 'map %s %s, ' "$(xdotool getwindowname "$w" 2>/dev/null)" "$(smoke_state "$w")"; done
  printf 'palette %s%s, active %s\n' "$(smoke_state "$palette")" "$(smoke_viewable "$palette" || echo ' (not viewable)')" \
    "$(smoke_active_window)"
}

# Waits until every map is minimized (WM_STATE Iconic) and the palette is
# off the screen, then watches them for 3 s: no map comes back, brought by
# the program or by the window manager answering a request of the
# program's, and neither does the palette. Fails after 100 looks (10 s
# on a quiet machine) without it.
expect_all_down() {
  local what=$1 why="" w state since="" now looks=0
  while [ "$looks" -lt 100 ]; do
    why=""
    for w in "${maps[@]}"; do
      state=$(smoke_state "$w")
      [ "$state" = Iconic ] || why="map $(xdotool getwindowname "$w") is $state"
    done
    palette_on_screen && why="${why:+$why, }the palette is on the screen"
    # Milliseconds, read without starting a program: the 3 s are watched
    # however long each look takes on a busy machine.
    now=${EPOCHREALTIME/./}
    now=$((now / 1000))
    if [ -z "$why" ]; then
      since=${since:-$now}
      [ $((now - since)) -ge 3000 ] && return 0
    elif [ -n "$since" ]; then
      echo "FAIL: $what: every map went down, then $why"; windows_now; cat "$tmp/out.txt"; exit 1
    else
      looks=$((looks + 1))
    fi
    sleep 0.1
  done
  echo "FAIL: $what: $why"; windows_now; cat "$tmp/out.txt"; exit 1
}

# Keys typed now go to no map: a name typed and Return rename none.
expect_keys_rename_nothing() {
  local w
  xdotool type --delay 50 ZZ
  xdotool key Return
  sleep 0.5
  for w in "${maps[@]}"; do
    if xdotool getwindowname "$w" | grep -q ZZ; then
      echo "FAIL: $1: a map off the screen took the keys: $(xdotool getwindowname "$w")"; exit 1
    fi
  done
}

# The window manager brings a map back, as a task bar does: it comes back
# with the palette, bound to it and on the screen.
bring_back() {
  local map=$1
  timeout 5 xdotool windowactivate --sync "$map" 2>/dev/null || true
  for _ in $(seq 100); do
    if [ "$(smoke_state "$map")" = Normal ] && palette_on_screen \
       && xprop -id "$palette" WM_TRANSIENT_FOR 2>/dev/null | grep -q "# $(printf '0x%x' "$map")\$"; then
      return 0
    fi
    sleep 0.1
  done
  echo "FAIL: map $(xdotool getwindowname "$map") brought back by the window manager did not come with the palette"
  windows_now; cat "$tmp/out.txt"; exit 1
}

# The number of maps minimized now.
maps_down() {
  local w n=0
  for w in "${maps[@]}"; do [ "$(smoke_state "$w")" = Iconic ] && n=$((n + 1)); done
  echo "$n"
}

# Waits until n maps are down and the keys are in a map on the screen or
# in the palette, where the next key typed goes; fails after 10 s.
expect_keys_after() {
  local n=$1 active w
  for _ in $(seq 100); do
    active=$(smoke_active_window)
    if [ "$(maps_down)" -ge "$n" ] && [ -n "$active" ]; then
      [ "$active" = "$palette" ] && palette_on_screen && return 0
      for w in "${maps[@]}"; do
        [ "$active" = "$w" ] && [ "$(smoke_state "$w")" = Normal ] && return 0
      done
    fi
    sleep 0.1
  done
  echo "FAIL: after $n maps went down by Minimize Window, the keys are in no map on the screen"
  windows_now; cat "$tmp/out.txt"; exit 1
}

# The window manager minimizes every map in one burst, the one in front
# first, as a "minimize all" does.
smoke_minimize_burst "$three" "$two" "$one"
expect_all_down "a burst of the window manager's minimizes"
expect_keys_rename_nothing "a burst of the window manager's minimizes"

for map in "$one" "$two" "$three"; do
  bring_back "$map"
done

# Minimize Window typed three times, each where the keys are then.
smoke_keys "$three" ctrl+m
for n in 1 2; do
  expect_keys_after "$n"
  sleep 0.3
  xdotool key ctrl+m
done
expect_all_down "Minimize Window typed three times"
expect_keys_rename_nothing "Minimize Window typed three times"

# One map back; Tab puts the keys into the palette, where Minimize Window
# is typed.
bring_back "$one"
smoke_keys "$one" Tab
for _ in $(seq 50); do
  [ "$(smoke_active_window)" = "$palette" ] && break
  sleep 0.1
done
[ "$(smoke_active_window)" = "$palette" ] || { echo "FAIL: Tab did not put the keys into the palette"; windows_now; exit 1; }
xdotool key ctrl+m
expect_all_down "Minimize Window typed in the palette"
expect_keys_rename_nothing "Minimize Window typed in the palette"

# SIGTERM quits as Quit does.
kill "$pid"
smoke_wait_exit "$pid" 20 || { echo "FAIL: the program did not quit"; exit 1; }
pid=""
echo "1 passed, 0 failed"
