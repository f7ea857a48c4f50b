#!/usr/bin/env bash
# File > Save in the real program: a page's map opened from the command
# line, a rectangle drawn with the real mouse, Ctrl+S, Return in the
# compare-code sheet; the page then holds the new area in place of its old
# map and every other byte as before, and Ctrl+Q quits without a question.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

tmp=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config
mkdir -p "$XDG_CONFIG_HOME" "$tmp/site"
printf 'checkforupdate=false\n' >"$XDG_CONFIG_HOME/Zentar settings"

# A 400 x 300 grey picture, written without any image tool.
python3 - "$tmp/site/field.png" <<'PY'
import struct, sys, zlib
w, h = 400, 300
rows = b"".join(b"\x00" + b"\x80\x80\x80" * w for _ in range(h))
def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY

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
eval "$(xdotool getwindowgeometry --shell "$win")"
x1=$((WIDTH / 3)); y1=$((HEIGHT / 2)); x2=$((WIDTH / 2)); y2=$((HEIGHT * 2 / 3))
xdotool mousemove --window "$win" "$x1" "$y1" mousedown 1
sleep 0.1
xdotool mousemove --window "$win" $((x1 + 10)) $((y1 + 10))
sleep 0.1
xdotool mousemove --window "$win" "$x2" "$y2" mouseup 1
sleep 0.3

smoke_keys "$win" ctrl+s
sheet=$(smoke_wait_window '^Save$' 100) || { echo "FAIL: no compare-code sheet"; cat "$tmp/out.txt"; exit 1; }
smoke_keys "$sheet" Return

saved=""
for _ in $(seq 50); do
  if ! cmp -s "$tmp/site/savepage.html" "$tmp/before.html"; then saved=1; break; fi
  sleep 0.1
done
[ -n "$saved" ] || { echo "FAIL: the page was not written"; cat "$tmp/out.txt"; exit 1; }

python3 - "$tmp/before.html" "$tmp/site/savepage.html" <<'PY' || exit 1
import re, sys
before, after = (open(p, "rb").read() for p in sys.argv[1:3])
start = before.index(b"<map")
stop = before.index(b"</map>") + len(b"</map>")
code = after[start:len(after) - (len(before) - stop)]
if after[:start] != before[:start] or after[len(after) - (len(before) - stop):] != before[stop:]:
    print("FAIL: bytes outside the map changed:", after); sys.exit(1)
if not re.fullmatch(rb'<MAP NAME="savemap"><AREA SHAPE="rect" COORDS="\d+,\d+,\d+,\d+"[^>]*>'
                    rb'<AREA SHAPE="circle" COORDS="20,20,10" HREF="c.html">.*</MAP>', code):
    print("FAIL: unexpected code:", code); sys.exit(1)
PY

smoke_keys "$win" ctrl+q
smoke_wait_exit "$pid" 20
status=$?
pid=""
if [ "$status" -ne 0 ]; then
  echo "FAIL: exit status $status"; cat "$tmp/out.txt"; exit 1
fi
echo "1 passed, 0 failed"
