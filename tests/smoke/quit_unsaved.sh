#!/usr/bin/env bash
# Quitting the real program with unsaved changes: Ctrl+Q asks "Save imagemap
# before quitting?" in a window titled "Quit"; Escape keeps the program and
# its document, and Ctrl+D (Don't save) in the second question quits with
# status 0, writing the settings file.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

tmp=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config
mkdir -p "$XDG_CONFIG_HOME"
printf 'version=1\n' >"$XDG_CONFIG_HOME/Zentar settings"

# A 400 x 300 grey PNG.
python3 - "$tmp/field.png" <<'PY'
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

"$binary" "$tmp/field.png" >"$tmp/out.txt" 2>&1 &
pid=$!
win=$(smoke_wait_window '^field$' 100) || { echo "FAIL: no document window"; cat "$tmp/out.txt"; exit 1; }
sleep 0.3

# A rectangle drawn with the Rectangle tool leaves the document modified.
smoke_keys "$win" 2
eval "$(xdotool getwindowgeometry --shell "$win")"
x1=$((WIDTH / 3)); y1=$((HEIGHT / 2)); x2=$((WIDTH / 2)); y2=$((HEIGHT * 2 / 3))
xdotool mousemove --window "$win" "$x1" "$y1" mousedown 1
sleep 0.1
xdotool mousemove --window "$win" $((x1 + 10)) $((y1 + 10))
sleep 0.1
xdotool mousemove --window "$win" "$x2" "$y2" mouseup 1
sleep 0.3

# Keys typed on the keyboard into a window. Sent events (smoke_keys) carry
# no time, and Qt takes the next Q after a sent Ctrl+Q for a repeat of it.
type_keys() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.2
  shift
  xdotool key --clearmodifiers "$@"
}

# Waits until no visible window of the program has the id.
gone() {
  for _ in $(seq 50); do
    xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
  return 1
}

type_keys "$win" ctrl+q
question=$(smoke_wait_window '^Quit$' 50) || { echo "FAIL: Ctrl+Q asked nothing"; cat "$tmp/out.txt"; exit 1; }
type_keys "$question" Escape
gone "$question" || { echo "FAIL: Escape did not close the question"; exit 1; }
sleep 0.5
if ! kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: the program ended although the quit was cancelled"; cat "$tmp/out.txt"; exit 1
fi
if ! xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$win"; then
  echo "FAIL: the document window went although the quit was cancelled"; exit 1
fi

type_keys "$win" ctrl+q
question=$(smoke_wait_window '^Quit$' 50) || { echo "FAIL: the second Ctrl+Q asked nothing"; cat "$tmp/out.txt"; exit 1; }
type_keys "$question" ctrl+d
smoke_wait_exit "$pid" 20
status=$?
pid=""
if [ "$status" -ne 0 ]; then
  echo "FAIL: exit status $status"; cat "$tmp/out.txt"; exit 1
fi
if [ "$(wc -l <"$XDG_CONFIG_HOME/Zentar settings")" -ne 23 ]; then
  echo "FAIL: the settings were not written at quit"; cat "$XDG_CONFIG_HOME/Zentar settings"; exit 1
fi
echo "1 passed, 0 failed"
