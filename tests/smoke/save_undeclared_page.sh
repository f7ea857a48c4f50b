#!/usr/bin/env bash
# File > Save in the real program on pages without any charset
# declaration: one in UTF-8, as other image-map editors write them, and one
# in windows-1251, which is not UTF-8 and is read in the charset detected
# from its bytes (its map, named in Cyrillic letters, shows its name in the
# window's title), and pages in KOI8-U and windows-1257 read in the
# charsets browsers read them in. Each map opened from the command line, Ctrl+A, Right,
# Left (a nudge there and back), Ctrl+S and Return in the compare-code
# sheet: the map is written back with its link and ALT in the same bytes,
# and every other byte as before. Then a page in Shift_JIS without a
# declaration: " Café" typed at the end of its ALT in the palette is written
# as ASCII and a numeric reference after the ALT's own bytes, as Shift_JIS
# has no "é".
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

smoke_begin checkforupdate=false
mkdir -p "$tmp/site"

smoke_png "$tmp/site/pic.png" 200 150 808080

# "grüße.html" and "€" in UTF-8 bytes, and no charset named anywhere.
printf '<html><body><img src="pic.png" usemap="#m"><map name="m"><area shape="rect" coords="10,10,100,100" href="gr\xc3\xbc\xc3\x9fe.html" alt="\xe2\x82\xac"></map>\n<p>Gr\xc3\xbc\xc3\x9fe</p></body></html>\n' >"$tmp/site/page.html"
smoke_save_nudged page \
  '<MAP NAME="m"><AREA SHAPE="rect" COORDS="10,10,100,100" HREF="gr\xc3\xbc\xc3\x9fe\.html" ALT="\xe2\x82\xac">.*</MAP>'

# "Привет", "страница.html" and "Карта" in windows-1251 bytes, and no
# charset named anywhere: read as windows-1251, the map named "Карта"
# shows that name in the title, and its letters are written back in the
# same bytes, not as entities of the Latin-1 letters the bytes stand for.
printf '<html><body><p>\xcf\xf0\xe8\xe2\xe5\xf2</p><img src="pic.png" usemap="#\xca\xe0\xf0\xf2\xe0"><map name="\xca\xe0\xf0\xf2\xe0"><area shape="rect" coords="10,10,100,100" href="\xf1\xf2\xf0\xe0\xed\xe8\xf6\xe0.html" alt="\xca\xe0\xf0\xf2\xe0"></map>\n</body></html>\n' >"$tmp/site/cyrillic.html"
smoke_save_nudged cyrillic \
  '<MAP NAME="\xca\xe0\xf0\xf2\xe0"><AREA SHAPE="rect" COORDS="10,10,100,100" HREF="\xf1\xf2\xf0\xe0\xed\xe8\xf6\xe0\.html" ALT="\xca\xe0\xf0\xf2\xe0">.*</MAP>' \
  'Карта'

# A Ukrainian page in KOI8-U, which uchardet calls KOI8-R: read as KOI8-U,
# its map named "Київ" shows that name in the title (KOI8-R would show
# "Ки╖в"), and its letters are written back in the same bytes.
printf '<html><head><title>\xe2\xa6\xc2\xcc\xa6\xcf\xd4\xc5\xcb\xc1</title></head><body><p>\xec\xc1\xd3\xcb\xc1\xd7\xcf \xd0\xd2\xcf\xd3\xc9\xcd\xcf \xc4\xcf \xc2\xa6\xc2\xcc\xa6\xcf\xd4\xc5\xcb\xc9 \xd5 \xeb\xc9\xa4\xd7\xa6. \xb7\xc4\xc1\xcc\xd8\xce\xd1 \xa6 \xde\xc9\xd4\xc1\xcc\xd8\xce\xd1 \xd0\xd2\xc1\xc3\xc0\xc0\xd4\xd8 \xdd\xcf\xc4\xce\xd1; \xad\xc1\xce\xcf\xcb \xd7\xa6\xc4\xd2\xc5\xcd\xcf\xce\xd4\xcf\xd7\xc1\xce\xcf, \xb4\xd7\xc7\xc5\xce \xde\xc5\xcb\xc1\xa4 \xce\xc1 \xd7\xc1\xd3.</p><img src="pic.png" usemap="#\xeb\xc9\xa7\xd7"><map name="\xeb\xc9\xa7\xd7"><area shape="rect" coords="10,10,100,100" href="filia.html" alt="\xeb\xc9\xa7\xd7 \xa6 \xb6\xd2\xd0\xa6\xce\xd8"></map>\n</body></html>\n' >"$tmp/site/koi8.html"
smoke_save_nudged koi8 \
  '<MAP NAME="\xeb\xc9\xa7\xd7"><AREA SHAPE="rect" COORDS="10,10,100,100" HREF="filia\.html" ALT="\xeb\xc9\xa7\xd7 \xa6 \xb6\xd2\xd0\xa6\xce\xd8">.*</MAP>' \
  'Київ'

# A Lithuanian page in windows-1257 with its dashes and quotes in 0x80-0x9F,
# which uchardet takes for ISO-8859-13 (that reads them as invisible
# controls): read as windows-1257, its map named "pilis–vaizdas" shows the
# dash in the title, and the map is written back in the same bytes.
printf '<html><head><title>Sodyba \x96 nuotrauk\xf8 galerija</title></head><body><p>Kvie\xe8iame apsilankyti \x84Pu\xf0ynas\x93 sodyboje prie e\xfeero. \xc8ia rasite ramyb\xe6, \xf0ilt\xe0 pirt\xe1 ir gra\xfei\xe0 gamt\xe0 \x96 visi laukiami\x85</p><img src="pic.png" usemap="#pilis\x96vaizdas"><map name="pilis\x96vaizdas"><area shape="rect" coords="10,10,100,100" href="pilis.html" alt="Trak\xf8 pilis \x96 vaizdas"></map>\n</body></html>\n' >"$tmp/site/baltic.html"
smoke_save_nudged baltic \
  '<MAP NAME="pilis\x96vaizdas"><AREA SHAPE="rect" COORDS="10,10,100,100" HREF="pilis\.html" ALT="Trak\xf8 pilis \x96 vaizdas">.*</MAP>' \
  'pilis–vaizdas'

# Opens the map of page, selects its one area, types text at the end of
# its ALT, the palette's last row, saves and quits; the map written must
# match code.
type_and_save() {
  local name=$1 text=$2 code=$3 win palette
  cp "$tmp/site/$name.html" "$tmp/before.html"
  "$binary" "$tmp/site/$name.html" >"$tmp/out.txt" 2>&1 &
  pid=$!
  win=$(smoke_wait_window "m .$name\.html." 300) || {
    echo "FAIL: no document window for $name.html"; cat "$tmp/out.txt"; exit 1
  }
  smoke_wait_window '^Default Attributes$' 100 >/dev/null || {
    echo "FAIL: no palette for $name.html"; cat "$tmp/out.txt"; exit 1
  }
  sleep 0.3
  smoke_keys "$win" ctrl+a
  palette=$(smoke_wait_window '^Attributes$' 50) || {
    echo "FAIL: the palette does not show the area"; cat "$tmp/out.txt"; exit 1
  }
  eval "$(xdotool getwindowgeometry --shell "$palette")"
  xdotool mousemove --window "$palette" $((WIDTH * 6 / 10)) $((HEIGHT - 14))
  sleep 0.2
  xdotool click 1
  sleep 0.3
  smoke_keys "$palette" End
  xdotool type --window "$palette" --delay 50 "$text"
  sleep 0.3

  smoke_save_and_quit "$name" "$win" "$code"
}

# A French keyboard has "é" on a key of its own: typed, it needs no key
# mapped for it on the way, which the program may read too late.
setxkbmap fr || { echo "FAIL: the keyboard layout cannot be set"; exit 1; }

# "写真.html" and "東京" in Shift_JIS bytes, and no charset named anywhere.
printf '<html><head><title>\x93\x8c\x8b\x9e\x82\xcc\x8e\xca\x90\x5e</title></head><body><p>\x93\x8c\x8b\x9e\x82\xcc\x8e\xca\x90\x5e\x82\xc5\x82\xb7</p><img src="pic.png" usemap="#m"><map name="m"><area shape="rect" coords="10,10,100,100" href="\x8e\xca\x90\x5e.html" alt="\x93\x8c\x8b\x9e"></map>\n</body></html>\n' >"$tmp/site/sjis.html"
type_and_save sjis ' Café' \
  '<MAP NAME="m"><AREA SHAPE="rect" COORDS="10,10,100,100" HREF="\x8e\xca\x90\^\.html" ALT="\x93\x8c\x8b\x9e Caf&#233;">.*</MAP>'

echo "5 passed, 0 failed"
