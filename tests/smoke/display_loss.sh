#!/usr/bin/env bash
# The real program losing its display: the X server it shows its windows on
# ends, as at logout without a session manager. With a preview sent to the
# browser, an area drawn but not saved and a preference changed (Show Order,
# Ctrl+K), it does what SIGTERM has it do: it writes its settings with the
# change, deletes the preview page, leaves the page as it was and exits with
# status 0.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
binary=$1
unset QT_QPA_PLATFORM

# An X server of its own, which the test ends: Xvfb takes a free display
# and says which.
xdir=$(mktemp -d)
xserver=""
trap '[ -n "$xserver" ] && kill "$xserver" 2>/dev/null; rm -rf "$xdir"' EXIT
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$xdir/display" >"$xdir/xvfb.txt" 2>&1 &
xserver=$!
for _ in $(seq 300); do [ -s "$xdir/display" ] && break; sleep 0.1; done
[ -s "$xdir/display" ] || { echo "FAIL: the X server did not start"; cat "$xdir/xvfb.txt"; exit 1; }
export DISPLAY=:$(cat "$xdir/display")

smoke_begin version=1
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; smoke_stop_window_manager;
      [ -n "$xserver" ] && kill "$xserver" 2>/dev/null; rm -rf "$tmp" "$xdir"' EXIT

# The browser: records what it was asked to open.
smoke_fake_opener xdg-open </dev/null
export PATH="$tmp/bin:$PATH"

smoke_preview_site lossmap
cp "$tmp/site/page.html" "$tmp/page.orig"

"$binary" "$tmp/site/page.html" >"$tmp/out.txt" 2>&1 &
pid=$!
win=$(smoke_wait_window 'lossmap .page\.html.' 300) || { echo "FAIL: no document window"; cat "$tmp/out.txt"; exit 1; }
sleep 0.3
smoke_keys "$win" ctrl+r
for _ in $(seq 200); do [ -s "$OPENED_LOG" ] && break; sleep 0.1; done
[ -f "$tmp/site/.ztrpreview.html" ] || { echo "FAIL: no preview page"; cat "$tmp/out.txt"; exit 1; }
smoke_keys "$win" ctrl+k
smoke_keys "$win" 2
sleep 0.3
smoke_drag_across "$win"
# The title's mark of a modified map shows that the drawing, and the key
# before it, have been taken.
for _ in $(seq 300); do
  case $(xdotool getwindowname "$win" 2>/dev/null) in *'*') break ;; esac
  sleep 0.1
done
case $(xdotool getwindowname "$win" 2>/dev/null) in
  *'*') ;;
  *) echo "FAIL: the drawing did not mark the map modified"; cat "$tmp/out.txt"; exit 1 ;;
esac

# The X server ends; the window manager goes with it.
kill "$xserver"
wait "$xserver" 2>/dev/null
xserver=""
smoke_wait_exit "$pid" 30
status=$?
pid=""

failed=0
fail() { echo "FAIL: $*"; failed=1; }
[ "$status" -eq 0 ] || fail "exit status $status"
settings="$XDG_CONFIG_HOME/Zentar settings"
[ -f "$settings" ] && [ "$(wc -l <"$settings")" -eq 23 ] || fail "no settings file written"
grep -qx 'showobjectorder=true' "$settings" 2>/dev/null || fail "the settings lost the change of Show Order"
[ ! -e "$tmp/site/.ztrpreview.html" ] || fail "the preview page is still there"
cmp -s "$tmp/site/page.html" "$tmp/page.orig" || fail "the page was changed"
[ "$(ls -A "$tmp/site" | tr '\n' ' ')" = "page.html pic.png " ] || fail "files beside the page: $(ls -A "$tmp/site")"
if [ "$failed" -ne 0 ]; then
  cat "$tmp/out.txt"
  [ -f "$settings" ] && cat "$settings"
  exit 1
fi
echo "1 passed, 0 failed"
