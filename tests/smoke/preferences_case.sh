#!/usr/bin/env bash
# The preferences window in the real program: File > Preferences (Ctrl+,),
# the Output page by Ctrl+Tab, "Tag Names:" set to lowercase by keys, Save by
# Return. Copy Code then writes lower-case tags with upper-case attribute
# names, and the settings file written at quit keeps the choice.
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

smoke_copy_code "$win"
if ! printf '%s' "$clip" | grep -q '<MAP NAME='; then
  echo "FAIL: the code before the change does not start in capitals:"; printf '%s\n' "$clip"; exit 1
fi

smoke_keys "$win" ctrl+comma
prefs=$(smoke_wait_window '^Preferences$' 50) || { echo "FAIL: Ctrl+, opened no preferences window"; cat "$tmp/out.txt"; exit 1; }
sleep 0.3
# Appearance -> Encoding -> Output; the focus lands on "Add Linefeeds:",
# Tab takes it to "Tag Names:" (the indentation slider is disabled), and
# Down chooses "lowercase".
smoke_keys "$prefs" ctrl+Tab
sleep 0.2
smoke_keys "$prefs" ctrl+Tab
sleep 0.2
smoke_keys "$prefs" Tab Down
sleep 0.2
smoke_keys "$prefs" Return
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^Preferences$' >/dev/null 2>&1 || break
  sleep 0.1
done
if xdotool search --onlyvisible --name '^Preferences$' >/dev/null 2>&1; then
  echo "FAIL: Return did not save and close the preferences window"; exit 1
fi

smoke_copy_code "$win"
if ! printf '%s' "$clip" | grep -q '<map NAME="' || ! printf '%s' "$clip" | grep -q '</map>'; then
  echo "FAIL: no lower-case tags with upper-case attributes after the change:"; printf '%s\n' "$clip"; exit 1
fi
if printf '%s' "$clip" | grep -q '<MAP\|</MAP>\|<AREA'; then
  echo "FAIL: capital tags left after the change:"; printf '%s\n' "$clip"; exit 1
fi

# Nothing was changed in the map: Ctrl+Q quits without a question.
smoke_quit "$win"
if ! grep -qx 'casetagsuppercase=false' "$XDG_CONFIG_HOME/Zentar settings" \
   || ! grep -qx 'caseattrsuppercase=true' "$XDG_CONFIG_HOME/Zentar settings"; then
  echo "FAIL: the settings written at quit lost the choice:"; cat "$XDG_CONFIG_HOME/Zentar settings"; exit 1
fi
echo "1 passed, 0 failed"
