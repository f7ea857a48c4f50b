#!/usr/bin/env bash
# Where the attributes palette goes beside its map under a window manager:
# its whole frame lies on the screen's free area and off the map's title
# bar, with its buttons. Pictures as wide as the screen leave it no room
# beside the map (1260 pixels wide, and 5000 x 4000, whose map takes the
# screen's height); at start-up it is placed while a second page's Select
# Map question is still up; and after Zoom In twice and Actual Size it
# goes back beside the narrower map.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1
artifacts=${2:-}

smoke_begin checkforupdate=false
smoke_png "$tmp/wide.png" 1260 300 3060c0
smoke_png "$tmp/huge.png" 5000 4000 c06030
smoke_png "$tmp/zoom.png" 640 400 60c030
smoke_png "$tmp/pic.png" 300 220 c06030
printf '<html><body><img src="pic.png" usemap="#one"><map name="one"></map></body></html>\n' >"$tmp/page1.html"
printf '<html><body><img src="pic.png" usemap="#a"><map name="a"></map><img src="pic.png" usemap="#b"><map name="b"></map></body></html>\n' >"$tmp/two-maps.html"
area=$(smoke_workarea)

# The window titled as given, once the window manager has framed it.
window_of() {
  local win
  win=$(smoke_wait_window "$1" 300) || { echo "FAIL: no window $1" >&2; cat "$tmp/out.txt" >&2; return 1; }
  smoke_wait_frame "$win" >/dev/null || { echo "FAIL: the window manager did not frame $1" >&2; return 1; }
  echo "$win"
}

# A map's title bar as "X Y WIDTH HEIGHT": the top of its frame.
title_bar() {
  local frame top x y w
  frame=$(smoke_frame "$1") || return 1
  top=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ',' | awk '{ print $3 }')
  read -r x y w _ <<<"$frame"
  echo "$x $y $w $top"
}

# Whether two rectangles ("X Y WIDTH HEIGHT") overlap.
overlaps() {
  local ax ay aw ah bx by bw bh
  read -r ax ay aw ah <<<"$1"
  read -r bx by bw bh <<<"$2"
  [ "$ax" -lt $((bx + bw)) ] && [ "$bx" -lt $((ax + aw)) ] && [ "$ay" -lt $((by + bh)) ] && [ "$by" -lt $((ay + ah)) ]
}

# Waits until the palette's frame, at rest, lies on the free area and off
# the map's title bar; fails after 10 s.
expect_clear_of() {
  local what=$1 map=$2 frame bar
  for _ in $(seq 20); do
    frame=$(smoke_wait_frame "$palette" || true)
    bar=$(title_bar "$map" || true)
    if [ -n "$frame" ] && [ -n "$bar" ] && smoke_inside "$frame" "$area" && ! overlaps "$frame" "$bar"; then
      return 0
    fi
    sleep 0.5
  done
  echo "FAIL: $what: the palette's frame $frame is not on the free area $area, or covers the title bar $bar"
  exit 1
}

# Waits until the palette's frame, at rest, has been pulled onto the map,
# which leaves it no room beside it: at the free area's right edge, just
# below the map's title bar. Fails after 10 s.
expect_pulled_onto() {
  local what=$1 map=$2 frame bar fx fy fw bx by bh ax aw
  read -r ax _ aw _ <<<"$area"
  for _ in $(seq 20); do
    frame=$(smoke_wait_frame "$palette" || true)
    bar=$(title_bar "$map" || true)
    if [ -n "$frame" ] && [ -n "$bar" ]; then
      read -r fx fy fw _ <<<"$frame"
      read -r bx by _ bh <<<"$bar"
      if [ $((fx + fw)) -eq $((ax + aw)) ] && [ "$fy" -eq $((by + bh)) ]; then
        expect_clear_of "$what" "$map"
        return 0
      fi
    fi
    sleep 0.5
  done
  echo "FAIL: $what: the palette's frame $frame is not at the free area's right edge $area below the title bar $bar"
  exit 1
}

# Waits until the palette's frame, at rest, is the one given; fails after 10 s.
expect_palette_at() {
  local what=$1 want=$2 frame
  for _ in $(seq 20); do
    frame=$(smoke_wait_frame "$palette" || true)
    [ "$frame" = "$want" ] && return 0
    sleep 0.5
  done
  echo "FAIL: $what: the palette's frame is $frame, not $want"
  exit 1
}

shot() {
  [ -n "$artifacts" ] || return 0
  mkdir -p "$artifacts"
  xwd -root -silent >"$artifacts/palette_placement_${ZENTAR_WM:-openbox}_$1.xwd" || true
}

# Start-up with a page and a page of two maps: the palette is placed beside
# the first map while the question about the second page's maps is up.
"$binary" "$tmp/page1.html" "$tmp/two-maps.html" >"$tmp/out.txt" 2>&1 &
pid=$!
question=$(window_of '^Select Map$') || exit 1
first=$(window_of '^one ') || exit 1
palette=$(window_of 'Attributes$') || exit 1
expect_clear_of "at start-up with the Select Map question up" "$first"
shot startup
smoke_keys "$question" Return
second=$(window_of '^a ') || exit 1
smoke_quit "$second"

"$binary" "$tmp/wide.png" "$tmp/huge.png" "$tmp/zoom.png" >"$tmp/out.txt" 2>&1 &
pid=$!
wide=$(window_of '^wide$') || exit 1
huge=$(window_of '^huge$') || exit 1
zoom=$(window_of '^zoom$') || exit 1
palette=$(window_of 'Attributes$') || exit 1

# Zoom In twice widens the map by 128 pixels; Actual Size narrows it again.
# Docked right of it: 6 below its top, the content 5 right of its frame.
read -r zx zy zw _ <<<"$(smoke_wait_frame "$zoom")"
read -r _ _ pw ph <<<"$(smoke_wait_frame "$palette")"
border=$(xprop -id "$palette" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ',' | awk '{ print $1 }')
beside="$((zx + zw + 5 - border)) $((zy + 6)) $pw $ph"
expect_palette_at "beside a map with room" "$beside"
smoke_keys "$zoom" ctrl+equal
sleep 0.5
smoke_keys "$zoom" ctrl+equal
expect_palette_at "after Zoom In twice" "$((zx + zw + 128 + 5 - border)) $((zy + 6)) $pw $ph"
smoke_keys "$zoom" ctrl+0
expect_palette_at "after Zoom In twice and Actual Size" "$beside"

# The maps of the wide pictures, brought forward by their Ctrl+digit: no
# room beside them.
smoke_keys "$zoom" ctrl+1
expect_pulled_onto "beside a map 1260 pixels wide" "$wide"
shot wide
smoke_keys "$wide" ctrl+2
expect_pulled_onto "beside the map of 5000 x 4000" "$huge"
shot huge

smoke_quit "$huge"
echo "1 passed, 0 failed"
