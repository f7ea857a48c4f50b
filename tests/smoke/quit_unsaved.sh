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

smoke_begin version=1

smoke_png "$tmp/field.png" 400 300 808080

"$binary" "$tmp/field.png" >"$tmp/out.txt" 2>&1 &
pid=$!
win=$(smoke_wait_window '^field$' 100) || { echo "FAIL: no document window"; cat "$tmp/out.txt"; exit 1; }
sleep 0.3

# A rectangle drawn with the Rectangle tool leaves the document modified.
smoke_keys "$win" 2
sleep 0.3
smoke_drag_across "$win"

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

# Asked again, and answered Don't Save this time.
smoke_quit "$win" dont-save
if [ "$(wc -l <"$XDG_CONFIG_HOME/Zentar settings")" -ne 23 ]; then
  echo "FAIL: the settings were not written at quit"; cat "$XDG_CONFIG_HOME/Zentar settings"; exit 1
fi
echo "1 passed, 0 failed"
