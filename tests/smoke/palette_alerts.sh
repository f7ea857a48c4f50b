#!/usr/bin/env bash
# Alerts and notices raised while the keys are in the attributes palette
# take the keys as they open, under a window manager ($ZENTAR_WM, lib.sh):
# the map renamed in the palette and its page changed on disk, Ctrl+S typed
# in the palette brings "Could not save", which Return dismisses; the page
# read again, Ctrl+S in the palette brings the compare-code sheet, whose
# Return saves, and then the "Map name has changed" notice, whose Return
# lets the page be written.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

smoke_begin checkforupdate=false
smoke_png "$tmp/pic.png" 260 180 3060c0
printf '<html><body><img src="pic.png" usemap="#page"><map name="page"><area shape="rect" coords="1,2,30,20" href="a.html"></map></body></html>\n' >"$tmp/page.html"

# Starts the program on the page; $map and $palette are its windows.
open_page() {
  "$binary" "$tmp/page.html" >"$tmp/out.txt" 2>&1 &
  pid=$!
  map=$(smoke_wait_window '^page ' 300) || { echo "FAIL: no map"; cat "$tmp/out.txt"; exit 1; }
  smoke_wait_frame "$map" >/dev/null || { echo "FAIL: the map was not framed"; exit 1; }
  palette=$(smoke_wait_window 'Attributes$' 100) || { echo "FAIL: no palette"; cat "$tmp/out.txt"; exit 1; }
  smoke_wait_frame "$palette" >/dev/null || { echo "FAIL: the palette was not framed"; exit 1; }
}

# Tab typed into the map puts the keys into the palette's Map Name field,
# where the name typed and Return rename the map. The keys stay there.
rename_in_palette() {
  local name=$1 active
  smoke_keys "$map" Tab
  for _ in $(seq 50); do
    active=$(smoke_active_window)
    [ "$active" = "$palette" ] && break
    sleep 0.1
  done
  [ "$active" = "$palette" ] || { echo "FAIL: Tab did not put the keys into the palette ($active is active)"; exit 1; }
  xdotool type --delay 50 "$name"
  xdotool key Return
  for _ in $(seq 50); do
    xdotool getwindowname "$map" | grep -q "^$name" && return 0
    sleep 0.1
  done
  echo "FAIL: the name typed into the palette did not rename the map: $(xdotool getwindowname "$map")"; exit 1
}

# Waits until a window the program opened over the map (its alerts have
# no title of their own) is up and keeps the keys: the window manager may
# give them to it and the program pass them on to the map a moment later.
# Prints its id; answers 1, with why, after 10 s.
expect_keys_in() {
  local what=$1 active held=0
  for _ in $(seq 100); do
    active=$(smoke_active_window)
    if [ -n "$active" ] && [ "$active" != "$map" ] && [ "$active" != "$palette" ] \
       && xprop -id "$active" WM_TRANSIENT_FOR 2>/dev/null | grep -q "# $(printf '0x%x' "$map")\$"; then
      held=$((held + 1))
    else
      held=0
    fi
    [ "$held" -ge 5 ] && { echo "$active"; return 0; }
    sleep 0.1
  done
  echo "FAIL: $what: $(xdotool getwindowname "$active" 2>/dev/null) has the keys, not a window over the map"
  xprop -root _NET_CLIENT_LIST_STACKING; echo "map $map, palette $palette"
  return 1
}

# Waits until a window has gone; fails after 10 s.
expect_gone() {
  local what=$1 win=$2
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$win" || return 0
    sleep 0.1
  done
  echo "FAIL: $what: Return typed did not answer it"; exit 1
}

# The map renamed in the palette, the page changed on disk, Ctrl+S in the
# palette: the alert takes the keys, and Return dismisses it.
open_page
rename_in_palette bee
printf '<!-- changed -->\n' >>"$tmp/page.html"
xdotool key ctrl+s
alert=$(expect_keys_in "Could not save, asked from the palette") || { echo "$alert"; exit 1; }
xdotool key Return
expect_gone "Could not save" "$alert"
kill "$pid"
smoke_wait_exit "$pid" 20 >/dev/null
pid=""

# Read again: the compare-code sheet takes the keys and Return saves; the
# notice that the map's name has changed takes them next, and Return lets
# the page be written.
cp "$tmp/page.html" "$tmp/before.html"
open_page
rename_in_palette sea
xdotool key ctrl+s
sheet=$(expect_keys_in "the compare-code sheet, asked from the palette") || { echo "$sheet"; exit 1; }
xdotool key Return
expect_gone "the compare-code sheet" "$sheet"
notice=$(expect_keys_in "Map name has changed") || { echo "$notice"; exit 1; }
xdotool key Return
expect_gone "Map name has changed" "$notice"
smoke_expect_saved_map "$tmp/page.html" "$tmp/before.html" '<MAP NAME="sea">.*</MAP>'

smoke_quit "$map"
echo "1 passed, 0 failed"
