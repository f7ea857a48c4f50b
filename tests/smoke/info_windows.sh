#!/usr/bin/env bash
# The information windows of the real program, with a version server on
# 127.0.0.1 that asks for credentials: the start-up check shows the server's
# news and Escape closes it; "Check for Updates…" shows "up to date"; the
# about box, reached with F10 and the arrow keys, stays on Escape and opens
# the welcome window on the typed word; "Tips", reached the same way, opens
# the tips window with its whole frame at the bottom left of the screen;
# Ctrl+Q quits with status 0.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

smoke_begin checkforupdate=true

# Asks for credentials, then answers with the text of $tmp/answer; every
# request goes to $tmp/requests.log as its path and Authorization header.
python3 - "$tmp" >"$tmp/server.txt" 2>&1 <<'PY' &
import base64, http.server, sys
folder = sys.argv[1]
expected = "Basic " + base64.b64encode(b"zentar:4711").decode()

class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        auth = self.headers.get("Authorization")
        with open(folder + "/requests.log", "a") as log:
            log.write("%s %s\n" % (self.path, auth or "-"))
        if auth != expected:
            body = b"who are you?"
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="updates"')
        else:
            body = open(folder + "/answer", "rb").read()
            self.send_response(200)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass

server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(folder + "/port.tmp", "w") as f:
    f.write(str(server.server_address[1]))
import os
os.rename(folder + "/port.tmp", folder + "/port")
server.serve_forever()
PY
server=$!
trap 'kill "$server" 2>/dev/null; [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 50); do [ -f "$tmp/port" ] && break; sleep 0.1; done
[ -f "$tmp/port" ] || { echo "FAIL: the version server did not start"; cat "$tmp/server.txt"; exit 1; }

printf 'Zentar 9.1 is out.\nIt draws faster.' >"$tmp/answer"
printf 'address=http://127.0.0.1:%s\nuser=zentar\npassword=4711\n' "$(cat "$tmp/port")" \
  >"$XDG_CONFIG_HOME/Zentar update server"

# Keys typed on the keyboard into a window (menus need real key presses).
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

requests() { wc -l <"$tmp/requests.log" 2>/dev/null || echo 0; }

"$binary" >"$tmp/out.txt" 2>&1 &
pid=$!

# The start-up check: refused once, asked again with the credentials, news.
result=$(smoke_wait_window '^Check for Updates$' 100) \
  || { echo "FAIL: the start-up check showed no news"; cat "$tmp/out.txt" "$tmp/requests.log"; exit 1; }
query="/internal/versioncheck/zentar.pl?"
if [ "$(requests)" -ne 2 ] || ! head -n 1 "$tmp/requests.log" | grep -q "^$query[0-9]* -$" \
   || ! tail -n 1 "$tmp/requests.log" | grep -q "^$query[0-9]* Basic emVudGFyOjQ3MTE=$"; then
  echo "FAIL: unexpected requests:"; cat "$tmp/requests.log"; exit 1
fi
type_keys "$result" Escape
gone "$result" || { echo "FAIL: Escape did not close the result window"; exit 1; }

appwin=$(smoke_wait_window '^Zentar$' 50) || { echo "FAIL: no application window"; exit 1; }

# File > Check for Updates…: without a document the third usable item.
printf '' >"$tmp/answer"
type_keys "$appwin" alt
xdotool key Down Down Down Return
result=$(smoke_wait_window '^Check for Updates$' 100) \
  || { echo "FAIL: Check for Updates showed nothing"; cat "$tmp/out.txt"; exit 1; }
[ "$(requests)" -eq 4 ] || { echo "FAIL: the menu check did not ask the server:"; cat "$tmp/requests.log"; exit 1; }
type_keys "$result" Return
gone "$result" || { echo "FAIL: Return did not close the result window"; exit 1; }

# Window > About Zentar, its last item: F10 opens File, Left goes round
# to Window (Edit and Object are off without a map), whose first usable
# item is Tips and the next About.
type_keys "$appwin" F10
sleep 0.3
xdotool key Left
sleep 0.3
xdotool key Down Return
about=$(smoke_wait_window '^About Zentar$' 50) || { echo "FAIL: no about box"; cat "$tmp/out.txt"; exit 1; }
type_keys "$about" Escape
sleep 0.3
xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$about" \
  || { echo "FAIL: Escape closed the about box"; exit 1; }
type_keys "$about" w e l c o m e
welcome=$(smoke_wait_window '^Welcome to Zentar!$' 50) \
  || { echo "FAIL: typing welcome opened nothing"; exit 1; }
type_keys "$welcome" Return
gone "$welcome" || { echo "FAIL: Return did not close the welcome window"; exit 1; }
type_keys "$about" Return
gone "$about" || { echo "FAIL: Return did not close the about box"; exit 1; }

# Window > Tips, the first usable item: F10, then Right over Edit and Object.
type_keys "$appwin" F10
sleep 0.3
xdotool key Right
sleep 0.3
xdotool key Return
tips=$(smoke_wait_window '^Tips$' 50) || { echo "FAIL: no tips window"; cat "$tmp/out.txt"; exit 1; }
# Its whole frame stands at the bottom left of the free area, 20 pixels in.
area=$(smoke_workarea)
read -r ax ay aw ah <<<"$area"
for _ in $(seq 20); do
  frame=$(smoke_wait_frame "$tips") || { echo "FAIL: the window manager did not frame the tips window"; exit 1; }
  read -r fx fy fw fh <<<"$frame"
  [ "$fx" -eq $((ax + 20)) ] && [ $((fy + fh)) -eq $((ay + ah)) ] && break
  sleep 0.1
done
if [ "$fx" -ne $((ax + 20)) ] || [ $((fy + fh)) -ne $((ay + ah)) ] || ! smoke_inside "$frame" "$area"; then
  echo "FAIL: the tips window's frame $frame is not at the bottom left of the free area $area"; exit 1
fi

type_keys "$appwin" ctrl+q
smoke_wait_exit "$pid" 20
status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: exit status $status"; cat "$tmp/out.txt"; exit 1
fi
grep -qx "checkforupdate=true" "$XDG_CONFIG_HOME/Zentar settings" \
  || { echo "FAIL: the start-up check setting was not kept"; exit 1; }
echo "1 passed, 0 failed"
