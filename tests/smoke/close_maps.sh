#!/usr/bin/env bash
# Maps closed one by one under a window manager, the front one each time
# (Ctrl+W), unchanged and, renamed, through Don't Save: the program itself
# brings the next map forward, whatever the window manager does, and the
# attributes palette goes over to it, beside and above it. Tab typed then
# reaches that map and puts the keys into the palette: a name typed there
# and Return rename that map, not the one closed. With the last map closed
# the palette goes too.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

smoke_begin checkforupdate=false
smoke_png "$tmp/pic.png" 260 180 3060c0
smoke_png "$tmp/m01.png" 300 200 c06030
smoke_png "$tmp/m02.png" 340 240 60c030
printf '<html><body><img src="pic.png" usemap="#page"><map name="page"></map></body></html>\n' >"$tmp/page.html"

"$binary" "$tmp/page.html" "$tmp/m01.png" "$tmp/m02.png" >"$tmp/out.txt" 2>&1 &
pid=$!
maps=()
for title in '^page ' '^m01$' '^m02$'; do
  w=$(smoke_wait_window "$title" 150) || { echo "FAIL: no map $title"; cat "$tmp/out.txt"; exit 1; }
  smoke_wait_frame "$w" >/dev/null || { echo "FAIL: map $title was not framed"; exit 1; }
  maps+=("$w")
done
palette=$(smoke_wait_window 'Attributes$' 100) || { echo "FAIL: no palette"; cat "$tmp/out.txt"; exit 1; }

# The position of a window in the stacking order, bottom first.
level_of() {
  smoke_stacking | grep -nx "$1" | cut -d: -f1
}

# The open map highest in the stacking order: the one in front.
front_map() {
  local w front=""
  for w in $(smoke_stacking); do
    printf '%s\n' "${maps[@]}" | grep -qx "$w" && front=$w
  done
  echo "$front"
}

# Waits until the map is the one in front, the active window (or the
# palette is, which hands keys on to its map), with the palette on view
# beside and above it; fails after 10 s.
expect_in_front() {
  local what=$1 map=$2 frame mx mw px active
  for _ in $(seq 100); do
    active=$(smoke_active_window)
    if [ "$(front_map)" = "$map" ] && { [ "$active" = "$map" ] || [ "$active" = "$palette" ]; } \
       && [ "$(smoke_state "$palette")" = Normal ] && [ "$(level_of "$palette")" -gt "$(level_of "$map")" ] 2>/dev/null; then
      frame=$(smoke_wait_frame "$palette") && read -r px _ <<<"$frame"
      read -r mx _ mw _ <<<"$(smoke_frame "$map")"
      [ -n "${px:-}" ] && [ "$px" -ge $((mx + mw)) ] && return 0
    fi
    sleep 0.1
  done
  echo "FAIL: $what: map $map is not in front with the palette beside and above it"
  echo "active $(smoke_active_window), palette $palette $(smoke_state "$palette") $(smoke_frame "$palette"), map $(smoke_frame "$map")"
  xprop -root _NET_CLIENT_LIST_STACKING; cat "$tmp/out.txt"; exit 1
}

# Tab typed where the keys go (into the map in front, or the palette)
# moves them into the palette's Map Name field; the name typed there and
# Return rename the map.
rename_front() {
  local what=$1 map=$2 name=$3
  sleep 0.3
  xdotool key Tab
  sleep 0.5
  xdotool type --delay 50 "$name"
  xdotool key Return
  for _ in $(seq 50); do
    xdotool search --name "^$name" 2>/dev/null | grep -qx "$map" && return 0
    sleep 0.1
  done
  echo "FAIL: $what: the name typed into the palette did not rename map $map:"
  for w in "${maps[@]}"; do xdotool getwindowname "$w" 2>/dev/null; done
  exit 1
}

# Ctrl+W in the map; a renamed one asks first and is answered Don't Save.
close_map() {
  local map=$1 question w
  smoke_keys "$map" ctrl+w
  if [ "${2:-}" = renamed ]; then
    question=$(smoke_wait_window '^Close$' 50) || { echo "FAIL: Ctrl+W did not ask about the changes"; exit 1; }
    smoke_keys "$question" ctrl+d
  fi
  for _ in $(seq 50); do
    if ! xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$map"; then
      for w in "${!maps[@]}"; do [ "${maps[$w]}" = "$map" ] && unset "maps[$w]"; done
      return 0
    fi
    sleep 0.1
  done
  echo "FAIL: Ctrl+W did not close map $map"; exit 1
}

# The map in front closed as it opened, then each map renamed and closed.
front=$(front_map)
expect_in_front "at start-up" "$front"
close_map "$front"
for step in 1 2; do
  front=$(front_map)
  expect_in_front "after $step maps closed" "$front"
  rename_front "after $step maps closed" "$front" "renamed$step"
  close_map "$front" renamed
done
for _ in $(seq 50); do
  xdotool search --onlyvisible --name 'Attributes$' >/dev/null 2>&1 || break
  sleep 0.1
done
if xdotool search --onlyvisible --name 'Attributes$' >/dev/null 2>&1; then
  echo "FAIL: the palette stays with every map closed"; exit 1
fi

# SIGTERM quits as Quit does.
kill "$pid"
smoke_wait_exit "$pid" 20 || { echo "FAIL: the program did not quit"; exit 1; }
pid=""
echo "1 passed, 0 failed"
