#!/usr/bin/env bash
# The real program told to stop by SIGTERM, SIGHUP or SIGINT.
# With a page whose picture it downloaded, a preview sent to the browser and
# an area drawn but not saved: it asks nothing, writes its settings, deletes
# the downloaded picture and the preview page, leaves the page as it was and
# the browser's opener running, and exits with status 0. On a first start
# stopped by SIGTERM with the welcome window open, it writes its settings,
# so the next start shows no welcome window. Started by nohup, it keeps running on SIGHUP.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1
# Job control: without it the shell starts background programs with SIGINT ignored.
set -m

smoke_begin

# The browser: records what it was asked to open and, as an opener that
# waits for its browser does, stays until the program has gone, and then
# records that it outlived it.
mkdir -p "$tmp/bin"
cat >"$tmp/bin/xdg-open" <<'SH'
#!/bin/sh
printf '%s\n' "$*" >>"$OPENED_LOG"
parent=$PPID
while kill -0 "$parent" 2>/dev/null; do sleep 0.1; done
echo outlived >>"$OPENED_LOG.after"
SH
chmod +x "$tmp/bin/xdg-open"
export PATH="$tmp/bin:$PATH"

# The picture on a web server of our own.
mkdir -p "$tmp/web"
smoke_png "$tmp/web/pic.png" 200 150 3060c0
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$tmp/web" >"$tmp/web.txt" 2>&1 &
server=$!
disown "$server"
trap 'kill "$server" 2>/dev/null; [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$tmp/web.txt" | head -n 1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "FAIL: the web server did not start"; cat "$tmp/web.txt"; exit 1; }

failed=0
fail() {
  echo "FAIL ($sig): $*"
  [ -f "$run/out.txt" ] && cat "$run/out.txt"
  failed=1
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  pid=""
}

# Sends the signal; the program must end with status 0 and have written a
# whole settings file.
stop() {
  kill -s "$sig" "$pid"
  smoke_wait_exit "$pid" 20
  local status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "exit status $status"
  local settings="$XDG_CONFIG_HOME/Zentar settings"
  [ -f "$settings" ] && [ "$(wc -l <"$settings")" -eq 23 ] || fail "no settings file written"
}

for sig in TERM HUP INT; do
  run=$tmp/$sig
  mkdir -p "$run/site" "$run/temp" "$run/config" "$run/first"
  export TMPDIR=$run/temp OPENED_LOG=$run/opened.log

  # A page, its picture downloaded, a preview, an unsaved area.
  export XDG_CONFIG_HOME=$run/config
  printf 'version=1\n' >"$XDG_CONFIG_HOME/Zentar settings"
  cat >"$run/site/page.html" <<HTML
<html><body>
<img src="http://127.0.0.1:$port/pic.png" width="200" height="150" usemap="#stopmap">
<map name="stopmap"><area shape="rect" coords="1,2,30,20" href="a.html"></map>
</body></html>
HTML
  cp "$run/site/page.html" "$run/page.orig"
  "$binary" "$run/site/page.html" >"$run/out.txt" 2>&1 &
  pid=$!
  # The picture is on the web: Return answers Connect.
  connect=$(smoke_wait_window '^Connect$' 300) || { fail "no question about the download"; continue; }
  smoke_keys "$connect" Return
  win=$(smoke_wait_window 'stopmap .page\.html.' 300) || { fail "no document window"; continue; }
  downloaded=$(ls "$run/temp"/ztrTempImage* 2>/dev/null)
  [ -n "$downloaded" ] || { fail "no downloaded picture in the temporary folder"; continue; }
  sleep 0.3
  smoke_keys "$win" ctrl+r
  for _ in $(seq 200); do [ -s "$run/opened.log" ] && break; sleep 0.1; done
  [ -f "$run/site/.ztrpreview.html" ] || { fail "no preview page"; continue; }
  # A rectangle drawn with the Rectangle tool: a change that Quit would ask
  # about, marked in the window's title.
  smoke_keys "$win" 2
  sleep 0.3
  smoke_drag_across "$win"
  for _ in $(seq 50); do
    title=$(xdotool getwindowname "$win" 2>/dev/null)
    [ "${title%\*}" != "$title" ] && break
    sleep 0.1
  done
  [ "${title%\*}" != "$title" ] || { fail "no unsaved change in the window \"$title\""; continue; }
  stop
  [ ! -e "$downloaded" ] || fail "the downloaded picture is still there"
  [ ! -e "$run/site/.ztrpreview.html" ] || fail "the preview page is still there"
  cmp -s "$run/site/page.html" "$run/page.orig" || fail "the page was changed"
  [ "$(ls -A "$run/site")" = page.html ] || fail "files beside the page: $(ls -A "$run/site")"
  # The quit neither waited for the opener nor ended it.
  for _ in $(seq 50); do [ -s "$run/opened.log.after" ] && break; sleep 0.1; done
  [ -s "$run/opened.log.after" ] || fail "the browser's opener ended with the program"

  # A first start, stopped while the welcome window is open (one signal
  # does for all: the settings are written the same way).
  [ "$sig" = TERM ] || continue
  export XDG_CONFIG_HOME=$run/first
  "$binary" >"$run/out.txt" 2>&1 &
  pid=$!
  smoke_wait_window '^Welcome to Zentar!$' 300 >/dev/null || { fail "no welcome window on the first start"; continue; }
  stop
  "$binary" >"$run/out.txt" 2>&1 &
  pid=$!
  appwin=$(smoke_wait_window '^Zentar$' 300) || { fail "no application window on the next start"; continue; }
  sleep 1
  if xdotool search --onlyvisible --name '^Welcome to Zentar!$' >/dev/null 2>&1; then
    fail "the welcome window showed again"
    continue
  fi
  smoke_quit "$appwin"
done

# Started by nohup, which has it ignore SIGHUP: a hangup leaves it running,
# SIGTERM still ends it.
sig=nohup
run=$tmp/nohup
mkdir -p "$run/config"
export XDG_CONFIG_HOME=$run/config TMPDIR=$run
printf 'version=1\n' >"$XDG_CONFIG_HOME/Zentar settings"
nohup "$binary" >"$run/out.txt" 2>&1 &
pid=$!
if smoke_wait_window '^Zentar$' 300 >/dev/null; then
  kill -s HUP "$pid"
  sleep 1
  if kill -0 "$pid" 2>/dev/null; then
    sig=TERM
    stop
  else
    wait "$pid"
    fail "SIGHUP ended it with status $?"
  fi
else
  fail "no application window"
fi

[ "$failed" -eq 0 ] || exit 1
echo "1 passed, 0 failed"
