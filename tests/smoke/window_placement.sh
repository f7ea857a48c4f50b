#!/usr/bin/env bash
# Where the real program puts its windows under a window manager: every way
# a document opens puts the document's whole frame, title bar included, on
# the screen's free area, the first at its top-left corner and each later
# one 20 pixels right of and below the one before; the palette's frame lies
# on the free area too. The ways: File > New Map from Image… and Open Map…
# through Qt's file dialog, a page whose picture is chosen in the dialog,
# and files handed over on the command line, also where the cascade
# reaches the bottom of the free area.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1
artifacts=${2:-}

smoke_begin checkforupdate=false
mkdir -p "$tmp/site"
smoke_png "$tmp/site/first.png" 320 200 3060c0
smoke_png "$tmp/site/pic.png" 300 220 c06030
smoke_png "$tmp/site/third.png" 280 180 60c030
printf '<html><body><img src="pic.png" usemap="#second"><map name="second"><area shape="rect" coords="10,10,90,90" href="a.html"></map></body></html>\n' >"$tmp/site/second.html"
printf '<html><body><img src="gone.png" usemap="#third"><map name="third"></map></body></html>\n' >"$tmp/site/third.html"
area=$(smoke_workarea)
read -r ax ay _ _ <<<"$area"

# Types a full path into the file dialog titled as given, and opens it.
answer_dialog() {
  local title=$1 path=$2 dialog
  dialog=$(smoke_wait_window "$title" 100) || { echo "FAIL: no dialog $title"; cat "$tmp/out.txt"; exit 1; }
  smoke_keys "$dialog" ctrl+a
  xdotool type --delay 20 "$path"
  sleep 0.2
  xdotool key Return
}

# The frame of the window titled as given, once it has come to rest.
frame_of() {
  local win frame
  win=$(smoke_wait_window "$1" 150) || { echo "FAIL: no window $1" >&2; cat "$tmp/out.txt" >&2; return 1; }
  frame=$(smoke_wait_frame "$win") || { echo "FAIL: the window manager did not frame $1" >&2; return 1; }
  echo "$frame"
}

# The frame lies on the free area, with its top-left corner where expected.
expect_frame() {
  local what=$1 frame=$2 x=$3 y=$4 fx fy
  read -r fx fy _ _ <<<"$frame"
  if [ "$fx" -ne "$x" ] || [ "$fy" -ne "$y" ]; then
    echo "FAIL: $what: frame $frame, not at $x $y"; exit 1
  fi
  smoke_inside "$frame" "$area" || { echo "FAIL: $what: frame $frame is not inside the free area $area"; exit 1; }
}

# Without files, the application window carries the menus.
"$binary" >"$tmp/out.txt" 2>&1 &
pid=$!
appwin=$(smoke_wait_window '^Zentar$' 150) || { echo "FAIL: no application window"; cat "$tmp/out.txt"; exit 1; }

# New Map from Image… (Ctrl+N): the first document, at the corner.
smoke_keys "$appwin" ctrl+n
answer_dialog '^New Map from' "$tmp/site/first.png"
f1=$(frame_of '^first') || exit 1
expect_frame "New Map from Image" "$f1" "$ax" "$ay"

# Open Map… (Ctrl+O) in front of it: 20 pixels right and down.
smoke_keys "$(smoke_wait_window '^first')" ctrl+o
answer_dialog '^Open Map' "$tmp/site/second.html"
f2=$(frame_of '^second .second\.html.$') || exit 1
expect_frame "Open Map" "$f2" $((ax + 20)) $((ay + 20))

# A page whose picture is missing: the picture chosen in the dialog.
smoke_keys "$(smoke_wait_window '^second .second\.html.$')" ctrl+o
answer_dialog '^Open Map' "$tmp/site/third.html"
answer_dialog '^Can.t find image' "$tmp/site/third.png"
f3=$(frame_of '^third .third\.html.$') || exit 1
expect_frame "a page's chosen picture" "$f3" $((ax + 40)) $((ay + 40))

palette=$(frame_of 'Attributes$') || exit 1
smoke_inside "$palette" "$area" || { echo "FAIL: the palette's frame $palette is not inside the free area $area"; exit 1; }

if [ -n "$artifacts" ]; then
  mkdir -p "$artifacts"
  xwd -root -silent >"$artifacts/window_placement.xwd" || true
fi
# The new map is unsaved: Quit asks, Don't Save quits.
smoke_quit "$(smoke_wait_window '^third .third\.html.$')" dont-save

# Files handed over on the command line cascade the same way.
"$binary" "$tmp/site/first.png" "$tmp/site/third.png" >"$tmp/out.txt" 2>&1 &
pid=$!
f1=$(frame_of '^first$') || exit 1
f2=$(frame_of '^third$') || exit 1
expect_frame "the first file handed over" "$f1" "$ax" "$ay"
expect_frame "the second file handed over" "$f2" $((ax + 20)) $((ay + 20))
palette=$(frame_of 'Attributes$') || exit 1
smoke_inside "$palette" "$area" || { echo "FAIL: the palette's frame $palette is not inside the free area $area"; exit 1; }
smoke_quit "$(smoke_wait_window '^third$')"

# Near the free area's bottom edge: the window manager's margins leave a
# free area little more than one window high, and four pictures handed over
# together cascade down to it. They open before the window manager has
# framed any of them, so only the frames it draws tell whether a window of
# the smallest size still fits below the next place; where it does not, the
# cascade starts again at the corner.
mkdir -p "$XDG_CONFIG_HOME/openbox"
sed 's|<top>0</top>|<top>400</top>|; s|<bottom>0</bottom>|<bottom>560</bottom>|; s|<right>0</right>|<right>600</right>|' \
  /etc/xdg/openbox/rc.xml >"$XDG_CONFIG_HOME/openbox/rc.xml"
openbox --reconfigure
for _ in $(seq 50); do [ "$(smoke_workarea)" = "0 400 1000 240" ] && break; sleep 0.1; done
area=$(smoke_workarea)
[ "$area" = "0 400 1000 240" ] || { echo "FAIL: the window manager's margins gave the free area $area"; exit 1; }
read -r ax ay _ _ <<<"$area"
for n in 1 2 3 4; do smoke_png "$tmp/site/edge$n.png" 400 400 3060c0; done
"$binary" "$tmp/site/edge1.png" "$tmp/site/edge2.png" "$tmp/site/edge3.png" "$tmp/site/edge4.png" >"$tmp/out.txt" 2>&1 &
pid=$!
last=""
for n in 1 2 3 4; do
  win=$(smoke_wait_window "^edge$n\$" 150) || { echo "FAIL: no window edge$n"; cat "$tmp/out.txt"; exit 1; }
  # A window placed from a frame that only stood in for its own is placed
  # again once framed: the frame has come to rest on the free area, or the
  # window is off it.
  for _ in $(seq 20); do
    frame=$(smoke_wait_frame "$win") || { echo "FAIL: the window manager did not frame edge$n"; exit 1; }
    smoke_inside "$frame" "$area" && break
    sleep 0.1
  done
  smoke_inside "$frame" "$area" || { echo "FAIL: edge$n: frame $frame is not inside the free area $area"; exit 1; }
  read -r fx fy _ _ <<<"$frame"
  if [ -n "$last" ]; then
    read -r lx ly _ _ <<<"$last"
    if { [ "$fx" -ne "$ax" ] || [ "$fy" -ne "$ay" ]; } && { [ "$fx" -ne $((lx + 20)) ] || [ "$fy" -ne $((ly + 20)) ]; }; then
      echo "FAIL: edge$n: frame $frame neither at the corner nor 20 pixels on from $last"; exit 1
    fi
  else
    expect_frame "the first picture near the edge" "$frame" "$ax" "$ay"
  fi
  last=$frame
done
if [ -n "$artifacts" ]; then
  xwd -root -silent >"$artifacts/window_placement_edge.xwd" || true
fi
smoke_quit "$(smoke_wait_window '^edge4$')"
echo "1 passed, 0 failed"
