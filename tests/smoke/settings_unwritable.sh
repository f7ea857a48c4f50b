#!/usr/bin/env bash
# The real program quitting where the settings file cannot be written (a
# folder stands at its path): an alert shows before the program ends, OK
# ends it with status 0, and the folder is left as it was.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

smoke_begin
settings="$XDG_CONFIG_HOME/Zentar settings"
mkdir -p "$settings"
echo kept >"$settings/kept"

"$binary" >"$tmp/out.txt" 2>&1 &
pid=$!

# No welcome window: something stands at the settings file's path.
appwin=$(smoke_wait_window '^Zentar$' || true)
if [ -z "$appwin" ]; then
  echo "FAIL: no application window"; cat "$tmp/out.txt"; kill "$pid"; exit 1
fi
sleep 0.3
before=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort)
smoke_keys "$appwin" ctrl+q

alert=
for _ in $(seq 100); do
  alert=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort) | tail -n 1)
  [ -n "$alert" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$alert" ]; then
  echo "FAIL: the program quit without an alert"; cat "$tmp/out.txt"; kill "$pid" 2>/dev/null; exit 1
fi
smoke_keys "$alert" Return
smoke_wait_exit "$pid" 20
status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: exit status $status"; cat "$tmp/out.txt"; exit 1
fi
if [ ! -d "$settings" ] || [ "$(ls -A "$settings")" != kept ]; then
  echo "FAIL: the folder at the settings path changed"; ls -la "$settings"; exit 1
fi
echo "1 passed, 0 failed"
