#!/usr/bin/env bash
# File > Save in the real program on pages without any charset
# declaration: one in UTF-8, as other image-map editors write them, and one
# in windows-1251, which is not UTF-8 and is read in the charset detected
# from its bytes (its map, named in Cyrillic letters, shows its name in the
# window's title). Each map opened from the command line, Ctrl+A, Right,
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

# Saves the map of page in window win, answers the compare-code sheet and
# quits; the map written must match code (a regular expression over its
# bytes).
save_and_quit() {
  local name=$1 win=$2 code=$3 sheet
  smoke_keys "$win" ctrl+s
  sheet=$(smoke_wait_window '^Save$' 100) || { echo "FAIL: no compare-code sheet"; cat "$tmp/out.txt"; exit 1; }
  smoke_keys "$sheet" Return
  smoke_expect_saved_map "$tmp/site/$name.html" "$tmp/before.html" "$code"
  smoke_quit "$win"
}

# Opens the map of page (its name without ".html"), nudges it there and
# back, saves, answers the compare-code sheet and quits; the map written
# must match code (a regular expression over its bytes). The window's
# title starts with the map's name, "m" unless given.
save_nudged() {
  local name=$1 code=$2 map=${3:-m} win
  cp "$tmp/site/$name.html" "$tmp/before.html"
  "$binary" "$tmp/site/$name.html" >"$tmp/out.txt" 2>&1 &
  pid=$!
  win=$(smoke_wait_window "$map .$name\.html." 300) || {
    echo "FAIL: no document window for $name.html"; cat "$tmp/out.txt"; exit 1
  }
  sleep 0.3

  smoke_keys "$win" ctrl+a Right Left
  sleep 0.3
  save_and_quit "$name" "$win" "$code"
}

# "grüße.html" and "€" in UTF-8 bytes, and no charset named anywhere.
printf '<html><body><img src="pic.png" usemap="#m"><map name="m"><area shape="rect" coords="10,10,100,100" href="gr\xc3\xbc\xc3\x9fe.html" alt="\xe2\x82\xac"></map>\n<p>Gr\xc3\xbc\xc3\x9fe</p></body></html>\n' >"$tmp/site/page.html"
save_nudged page \
  '<MAP NAME="m"><AREA SHAPE="rect" COORDS="10,10,100,100" HREF="gr\xc3\xbc\xc3\x9fe\.html" ALT="\xe2\x82\xac">.*</MAP>'

# "Привет", "страница.html" and "Карта" in windows-1251 bytes, and no
# charset named anywhere: read as windows-1251, the map named "Карта"
# shows that name in the title, and its letters are written back in the
# same bytes, not as entities of the Latin-1 letters the bytes stand for.
printf '<html><body><p>\xcf\xf0\xe8\xe2\xe5\xf2</p><img src="pic.png" usemap="#\xca\xe0\xf0\xf2\xe0"><map name="\xca\xe0\xf0\xf2\xe0"><area shape="rect" coords="10,10,100,100" href="\xf1\xf2\xf0\xe0\xed\xe8\xf6\xe0.html" alt="\xca\xe0\xf0\xf2\xe0"></map>\n</body></html>\n' >"$tmp/site/cyrillic.html"
save_nudged cyrillic \
  '<MAP NAME="\xca\xe0\xf0\xf2\xe0"><AREA SHAPE="rect" COORDS="10,10,100,100" HREF="\xf1\xf2\xf0\xe0\xed\xe8\xf6\xe0\.html" ALT="\xca\xe0\xf0\xf2\xe0">.*</MAP>' \
  'Карта'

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

  save_and_quit "$name" "$win" "$code"
}

# A French keyboard has "é" on a key of its own: typed, it needs no key
# mapped for it on the way, which the program may read too late.
setxkbmap fr || { echo "FAIL: the keyboard layout cannot be set"; exit 1; }

# "写真.html" and "東京" in Shift_JIS bytes, and no charset named anywhere.
printf '<html><head><title>\x93\x8c\x8b\x9e\x82\xcc\x8e\xca\x90\x5e</title></head><body><p>\x93\x8c\x8b\x9e\x82\xcc\x8e\xca\x90\x5e\x82\xc5\x82\xb7</p><img src="pic.png" usemap="#m"><map name="m"><area shape="rect" coords="10,10,100,100" href="\x8e\xca\x90\x5e.html" alt="\x93\x8c\x8b\x9e"></map>\n</body></html>\n' >"$tmp/site/sjis.html"
type_and_save sjis ' Café' \
  '<MAP NAME="m"><AREA SHAPE="rect" COORDS="10,10,100,100" HREF="\x8e\xca\x90\^\.html" ALT="\x93\x8c\x8b\x9e Caf&#233;">.*</MAP>'

echo "3 passed, 0 failed"
