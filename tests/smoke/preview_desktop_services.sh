#!/usr/bin/env bash
# Preview on a system without xdg-open: the real program hands the page to
# the desktop's services, which find a browser of their own on PATH (here a
# stand-in named as one they look for). The browser gets the preview page's
# address while the page is there to read, no alert says that no browser
# could be started, and Quit deletes the page.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

smoke_begin version=1 checkforupdate=false
# Records its address and, as a browser reads it, the page at that address
# (a plain path here: the address escapes nothing in it).
smoke_fake_opener firefox <<'SH'
/bin/cat "${1#file://}" >"$OPENED_LOG.page"
SH

smoke_preview_site servicemap

# PATH holds the stand-in and nothing else: no xdg-open, no real browser.
PATH="$tmp/bin" "$binary" "$tmp/site/page.html" >"$tmp/out.txt" 2>&1 &
pid=$!
win=$(smoke_wait_window 'servicemap .page\.html.' 300) || { echo "FAIL: no document window"; cat "$tmp/out.txt"; exit 1; }
sleep 0.3
smoke_keys "$win" ctrl+r

for _ in $(seq 100); do
  [ -s "$OPENED_LOG.page" ] && break
  sleep 0.1
done
[ -s "$OPENED_LOG" ] || { echo "FAIL: the browser was not started"; cat "$tmp/out.txt"; exit 1; }
[ "$(cat "$OPENED_LOG")" = "file://$tmp/site/.ztrpreview.html" ] || {
  echo "FAIL: the browser got another address:"; cat "$OPENED_LOG"; exit 1
}
grep -q '<TITLE>Preview</TITLE>' "$OPENED_LOG.page" && grep -q 'COORDS="1,2,30,20"' "$OPENED_LOG.page" || {
  echo "FAIL: the browser did not find the preview page:"; cat "$OPENED_LOG.page"; exit 1
}
# No alert, now or a moment later.
sleep 1
for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
  if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG; then
    echo "FAIL: an alert after the browser was started: $(xdotool getwindowname "$id")"; cat "$tmp/out.txt"; exit 1
  fi
done
[ -f "$tmp/site/.ztrpreview.html" ] || { echo "FAIL: the preview page is gone while the browser reads it"; exit 1; }
smoke_quit "$win"
[ ! -e "$tmp/site/.ztrpreview.html" ] || { echo "FAIL: the preview page stayed after Quit"; exit 1; }
echo "1 passed, 0 failed"
