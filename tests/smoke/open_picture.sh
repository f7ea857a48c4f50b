#!/usr/bin/env bash
# The real program opens a picture handed to it on the command line: a
# document window titled with the picture's name appears (no welcome window,
# since a settings file exists), a screenshot goes into the artifacts folder,
# and Ctrl+Q quits with status 0.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1
artifacts=${2:-}

# Any settings file means "not the first start"; missing lines take defaults.
smoke_begin version=1

# A 64 x 48 PNG: a blue field with a red square.
python3 - "$tmp/harbour.png" <<'PY'
import struct, sys, zlib
w, h = 64, 48
rows = b""
for y in range(h):
    row = b"\x00"
    for x in range(w):
        row += b"\xff\x00\x00" if 16 <= x < 32 and 16 <= y < 32 else b"\x20\x40\xc0"
    rows += row
def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY

"$binary" "$tmp/harbour.png" >"$tmp/out.txt" 2>&1 &
pid=$!

win=$(smoke_wait_window '^harbour$' 100)
if [ -z "$win" ]; then
  echo "FAIL: no document window titled harbour"; cat "$tmp/out.txt"; kill "$pid"; exit 1
fi

if [ -n "$artifacts" ]; then
  mkdir -p "$artifacts"
  sleep 0.5
  if command -v import >/dev/null; then
    import -window root "$artifacts/open_picture.png" 2>/dev/null || true
  elif command -v xwd >/dev/null; then
    xwd -root -silent >"$artifacts/open_picture.xwd" || true
  fi
fi

smoke_quit "$win"
echo "1 passed, 0 failed"
