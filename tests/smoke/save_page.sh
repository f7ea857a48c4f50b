#!/usr/bin/env bash
# File > Save in the real program: a page's map opened from the command
# line, a rectangle drawn with the real mouse, Ctrl+S, Return in the
# compare-code sheet; the page then holds the new area in place of its old
# map and every other byte as before, and Ctrl+Q quits without a question.
# Then a graphviz map with its ID, a link with blanks inside, and text
# pieces that must not join into a comment.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

smoke_begin checkforupdate=false
mkdir -p "$tmp/site"

smoke_png "$tmp/site/field.png" 400 300 808080

# A Latin-1 page with CR LF line ends around the map.
printf '<html><head><meta charset="iso-8859-1"><title>Caf\xe9</title></head>\r\n<body>\r\n<img src="field.png" width="400" height="300" usemap="#savemap">\r\n<map name="savemap"><area shape="circle" coords="20,20,10" href="c.html"></map>\r\n<p>\xe9t\xe9</p></body></html>\r\n' >"$tmp/site/savepage.html"
cp "$tmp/site/savepage.html" "$tmp/before.html"

"$binary" "$tmp/site/savepage.html" >"$tmp/out.txt" 2>&1 &
pid=$!
win=$(smoke_wait_window "savemap .savepage\.html." 300) || {
  echo "FAIL: no document window for the page"; cat "$tmp/out.txt"; exit 1
}
sleep 0.3

smoke_keys "$win" 2
sleep 0.3
smoke_drag_across "$win"

smoke_save_and_quit savepage "$win" \
  '<MAP NAME="savemap"><AREA SHAPE="rect" COORDS="\d+,\d+,\d+,\d+"[^>]*><AREA SHAPE="circle" COORDS="20,20,10" HREF="c.html">.*</MAP>'

# A map as graphviz writes it, found by its ID, with two blanks in a link
# and a "<" before an area that the text after it would make a comment:
# Ctrl+A, Right, Left, Ctrl+S and Return keep the ID beside the name, the
# link as written, and the pieces apart, so the paragraph after the map
# stays shown.
printf '<html><head><style>#G { border: 0 }</style></head><body>\n<img src="field.png" usemap="#G">\n<map id="G" name="G">x<<area shape="rect" coords="10,10,100,100" href="a  b.html" alt="A">!--<area shape="rect" coords="110,10,200,100" href="c.html" alt="C"></map>\n<p>after the map</p></body></html>\n' >"$tmp/site/graph.html"
smoke_save_nudged graph \
  '<MAP NAME="G" ID="G"><AREA SHAPE="rect" COORDS="10,10,100,100" HREF="a  b\.html" ALT="A"><AREA SHAPE="rect" COORDS="110,10,200,100" HREF="c\.html" ALT="C">[^\n]*x<<!---->!--</MAP>' \
  G
echo "2 passed, 0 failed"
