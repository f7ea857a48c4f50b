#!/usr/bin/env bash
# The real program handed a FIFO where a picture should be: as the picture
# to open (zentar fifo.png) and as the picture a page's IMG names. Nothing
# writes to the FIFO, so opening it for reading would wait for good: the
# program must show its alert that the file cannot be read at once, and end
# with status 0 on SIGTERM.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1
artifacts=${2:-}

smoke_begin version=1
mkfifo "$tmp/fifo.png" "$tmp/fifo.gif"
cat >"$tmp/page.html" <<'HTML'
<html><body>
<img src="fifo.gif" width="200" height="150" usemap="#m">
<map name="m"><area shape="rect" coords="1,2,30,20" href="a.html"></map>
</body></html>
HTML

failed=0
for file in fifo.png page.html; do
  "$binary" "$tmp/$file" >"$tmp/out.txt" 2>&1 &
  pid=$!
  # The alert is the program's one dialog window.
  alert=""
  for _ in $(seq 150); do
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG; then
        alert=$id
      fi
    done
    [ -n "$alert" ] && break
    sleep 0.1
  done
  if [ -z "$alert" ]; then
    echo "FAIL ($file): no alert within 15 s"; cat "$tmp/out.txt"; failed=1
    kill -9 "$pid" 2>/dev/null; pid=""
    continue
  fi
  if [ -n "$artifacts" ]; then
    mkdir -p "$artifacts"
    sleep 0.5
    xwd -root -silent >"$artifacts/fifo_picture_${file%%.*}.xwd" 2>/dev/null || true
  fi
  kill -s TERM "$pid"
  smoke_wait_exit "$pid" 20
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAIL ($file): exit status $status after SIGTERM"; cat "$tmp/out.txt"; failed=1
    # A program deaf to SIGTERM is not left behind.
    kill -9 "$pid" 2>/dev/null
  fi
  pid=""
done

[ "$failed" -eq 0 ] || exit 1
echo "1 passed, 0 failed"
