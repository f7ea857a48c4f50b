#!/usr/bin/env bash
# CERN and NCSA map files in the real program, through its menus and Qt's
# own file dialog: File > Export > "Export as NCSA map…" writes the page's
# map as an NCSA file; File > Import > "Import NCSA map…" reads another one,
# with the one notice for its points, and Ctrl+S then writes its areas into
# the page in front of the old ones.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

smoke_begin checkforupdate=false
mkdir -p "$tmp/site"
smoke_png "$tmp/site/field.png" 400 300 808080
printf '<html><body><img src="field.png" width="400" height="300" usemap="#nav">\n<map name="nav"><area shape="circle" coords="20,20,10" href="c.html"><area shape="rect" coords="50,50,150,100" href="r.html"><area shape="default" href="home.html"></map></body></html>\n' >"$tmp/site/page.html"
printf '# Format: NCSA\r\npoint /p.html 200,150\r\npoly /poly.html 10,200 90,200 50,280\r\npoint /q.html 300,250\r\n' >"$tmp/site/other.map"

"$binary" "$tmp/site/page.html" >"$tmp/out.txt" 2>&1 &
pid=$!
win=$(smoke_wait_window 'nav .page\.html.' 300) || { echo "FAIL: no document window"; cat "$tmp/out.txt"; exit 1; }
sleep 0.5

# Opens the File menu with the mouse, walks down to an item of one of its
# submenus by keys (disabled items are passed over) and chooses it.
choose() {
  local downs=$1 subdowns=$2
  xdotool mousemove --window "$win" 20 10 click 1
  sleep 0.5
  for _ in $(seq "$downs"); do xdotool key Down; sleep 0.1; done
  xdotool key Right
  sleep 0.3
  for _ in $(seq "$subdowns"); do xdotool key Down; sleep 0.1; done
  xdotool key Return
}

# Types a full path into the file dialog that has the focus.
answer_dialog() {
  local dialog=$1 path=$2
  smoke_keys "$dialog" ctrl+a
  xdotool type --delay 20 "$path"
  sleep 0.2
  xdotool key Return
}

# New, Open, Close, Save As, Save Into, Import, Export: the seventh enabled
# item, and the second entry of its submenu.
choose 7 1
dialog=$(smoke_wait_window '^Export' 100) || { echo "FAIL: no export dialog"; cat "$tmp/out.txt"; exit 1; }
answer_dialog "$dialog" "$tmp/site/nav.map"
for _ in $(seq 50); do [ -s "$tmp/site/nav.map" ] && break; sleep 0.1; done
expected=$(printf '# Created using Zentar X\n# Format: NCSA\ncircle c.html 20,20 30,20\nrect r.html 50,50 150,100\ndefault home.html\n')
got=$(sed '1s/Zentar [0-9.]*$/Zentar X/' "$tmp/site/nav.map")
if [ "$got" != "$expected" ]; then
  echo "FAIL: exported file:"; cat "$tmp/site/nav.map"; cat "$tmp/out.txt"; exit 1
fi

# Import: the sixth enabled item, and the third entry of its submenu (the
# first is highlighted as it opens).
sleep 0.5
choose 6 2
dialog=$(smoke_wait_window '^Import' 100) || { echo "FAIL: no import dialog"; cat "$tmp/out.txt"; exit 1; }
answer_dialog "$dialog" "$tmp/site/other.map"
sleep 1
# The notice about the points, answered by Return.
xdotool key Return
sleep 0.5

cp "$tmp/site/page.html" "$tmp/before.html"
smoke_keys "$win" ctrl+s
sheet=$(smoke_wait_window '^Save$' 100) || { echo "FAIL: no compare-code sheet"; cat "$tmp/out.txt"; exit 1; }
smoke_keys "$sheet" Return
for _ in $(seq 50); do cmp -s "$tmp/site/page.html" "$tmp/before.html" || break; sleep 0.1; done

python3 - "$tmp/site/page.html" <<'PY' || { cat "$tmp/out.txt"; exit 1; }
import re, sys
page = open(sys.argv[1], "rb").read()
areas = re.findall(rb'<AREA SHAPE="(\w+)" COORDS="([\d,]+)" HREF="([^"]*)"', page)
# The file's areas in front, then the page's own; its default link stays.
want = [(b"circle", b"200,150,5", b"/p.html"), (b"poly", b"10,200,90,200,50,280", b"/poly.html"),
        (b"circle", b"300,250,5", b"/q.html"), (b"circle", b"20,20,10", b"c.html"),
        (b"rect", b"50,50,150,100", b"r.html")]
if areas[:5] != want or not re.search(rb'<AREA SHAPE="default"[^>]* HREF="home.html"', page):
    print("FAIL: page after the import:", page); sys.exit(1)
PY

smoke_quit "$win"
echo "1 passed, 0 failed"
