#!/usr/bin/env bash
# Preview with a browser opener that fails, as xdg-open does with no browser
# set up or with one that refuses to run as root (status 4): the real
# program shows its alert that no browser could be started, the preview page
# it wrote is gone, and after Return the map is still there to quit from.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

smoke_begin version=1 checkforupdate=false
smoke_fake_opener xdg-open <<'SH'
echo "xdg-open: no method available for opening '$1'" >&2
exit 4
SH
export PATH="$tmp/bin:$PATH"

smoke_preview_site failmap

"$binary" "$tmp/site/page.html" >"$tmp/out.txt" 2>&1 &
pid=$!
win=$(smoke_wait_window 'failmap .page\.html.' 300) || { echo "FAIL: no document window"; cat "$tmp/out.txt"; exit 1; }
sleep 0.3
smoke_keys "$win" ctrl+r

alert=""
for _ in $(seq 200); do
  for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG; then alert=$id; break 2; fi
  done
  sleep 0.1
done
[ -s "$OPENED_LOG" ] || { echo "FAIL: the opener was not run"; cat "$tmp/out.txt"; exit 1; }
grep -q '\.ztrpreview\.html' "$OPENED_LOG" || { echo "FAIL: the opener got another address:"; cat "$OPENED_LOG"; exit 1; }
[ -n "$alert" ] || { echo "FAIL: no alert after the opener failed"; cat "$tmp/out.txt"; exit 1; }
sleep 0.3
# Painted, as the screen shows it: more than a colour or two.
read -r colours _ < <(smoke_colours "$alert") || colours=0
[ "$colours" -gt 2 ] || { echo "FAIL: the alert is not painted ($colours colours)"; exit 1; }
if [ -e "$tmp/site/.ztrpreview.html" ]; then
  echo "FAIL: the preview page stayed after the opener failed"; exit 1
fi
smoke_keys "$alert" Return
for _ in $(seq 50); do
  xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$alert" || break
  sleep 0.1
done
xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$alert" && { echo "FAIL: Return left the alert"; exit 1; }
smoke_quit "$win"
echo "1 passed, 0 failed"
