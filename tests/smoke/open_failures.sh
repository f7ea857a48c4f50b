#!/usr/bin/env bash
# Paths on the command line that give no map: "zentar broken.png
# garbage.html album" shows one alert for each, in turn (a picture that is
# none, a page without a map, a folder); after the last one the program
# goes on without a document and Ctrl+Q quits it.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1
artifacts=${2:-}

smoke_begin version=1 checkforupdate=false
printf 'not a picture' >"$tmp/broken.png"
printf '<html><body>no map here</body></html>' >"$tmp/garbage.html"
mkdir "$tmp/album"

cd "$tmp" || exit 1
"$binary" broken.png garbage.html album >"$tmp/out.txt" 2>&1 &
pid=$!

# The next alert of the program: a dialog window not seen before.
shown=""
next_alert() {
  local id
  for _ in $(seq 200); do
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      case " $shown " in *" $id "*) continue ;; esac
      if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG; then
        shown="$shown $id"; echo "$id"; return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# One alert for each path, in order (their texts, which name the files,
# are checked by the window tests); Return dismisses each, and the next
# path is taken up only then.
n=0
for file in broken.png garbage.html album; do
  n=$((n + 1))
  alert=$(next_alert) || { echo "FAIL: no alert for $file"; cat "$tmp/out.txt"; exit 1; }
  sleep 0.3
  if [ -n "$artifacts" ]; then
    mkdir -p "$artifacts"
    if command -v import >/dev/null; then
      import -window root "$artifacts/open_failures_$n.png" 2>/dev/null || true
    elif command -v xwd >/dev/null; then
      xwd -root -silent >"$artifacts/open_failures_$n.xwd" || true
    fi
  fi
  if [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -gt 2 ]; then
    echo "FAIL: more than one alert at a time for $file"; exit 1
  fi
  smoke_keys "$alert" Return
done

# The application window stays, alone.
sleep 0.5
appwin=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -n 1)
if [ -z "$appwin" ] || [ "$(xdotool getwindowname "$appwin")" != Zentar ]; then
  echo "FAIL: no application window after the alerts"; exit 1
fi
if [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -ne 1 ]; then
  echo "FAIL: another window stayed after the alerts:"; xdotool search --onlyvisible --pid "$pid" getwindowname %@; exit 1
fi
smoke_quit "$appwin"
echo "1 passed, 0 failed"
