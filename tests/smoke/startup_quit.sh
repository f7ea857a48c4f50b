#!/usr/bin/env bash
# The real program on a first start: the welcome window shows, Return closes
# it, Ctrl+Q quits with status 0, and the settings file has been written.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

smoke_begin

"$binary" >"$tmp/out.txt" 2>&1 &
pid=$!

# The welcome window is titled with its greeting.
welcome=$(smoke_wait_window '^Welcome to Zentar!$' || true)
if [ -z "$welcome" ]; then
  echo "FAIL: no welcome window on the first start"; cat "$tmp/out.txt"; kill "$pid"; exit 1
fi
smoke_keys "$welcome" Return
for _ in $(seq 50); do
  xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$welcome" || break
  sleep 0.1
done
if xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$welcome"; then
  echo "FAIL: Return did not close the welcome window"; kill "$pid"; exit 1
fi

appwin=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -n 1)
if [ -z "$appwin" ]; then
  echo "FAIL: no application window"; kill "$pid"; exit 1
fi
smoke_keys "$appwin" ctrl+q
smoke_wait_exit "$pid" 20
status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: exit status $status"; cat "$tmp/out.txt"; exit 1
fi

settings="$XDG_CONFIG_HOME/Zentar settings"
if [ ! -f "$settings" ]; then
  echo "FAIL: no settings file written"; exit 1
fi
lines=$(wc -l <"$settings")
first=$(head -n 1 "$settings")
if [ "$lines" -ne 23 ] || [ "${first%%=*}" != version ] || ! grep -qx "trimindent=2" "$settings"; then
  echo "FAIL: unexpected settings file:"; cat "$settings"; exit 1
fi
echo "1 passed, 0 failed"
