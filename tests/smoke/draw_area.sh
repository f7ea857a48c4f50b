#!/usr/bin/env bash
# A rectangle drawn with the real mouse in the real program: Rectangle tool
# by key, a drag over the picture, then Copy Code (Ctrl+Alt+C) has its AREA;
# after Undo (Ctrl+Z) the code has no rectangle; quitting asks about the
# changes.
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

smoke_keys "$win" 2
sleep 0.3
# The window is at least as large as the picture's middle; drag across it.
smoke_drag_across "$win"

smoke_copy_code "$win"
if ! printf '%s' "$clip" | grep -qiE 'SHAPE="rect" COORDS="[0-9]+,[0-9]+,[0-9]+,[0-9]+"'; then
  echo "FAIL: no rectangle in the code after the drag:"; printf '%s\n' "$clip"; cat "$tmp/out.txt"; exit 1
fi

smoke_keys "$win" ctrl+z
sleep 0.5
smoke_copy_code "$win"
if printf '%s' "$clip" | grep -qi 'SHAPE="rect"'; then
  echo "FAIL: the rectangle is still there after Undo:"; printf '%s\n' "$clip"; exit 1
fi
if ! printf '%s' "$clip" | grep -qi '<MAP'; then
  echo "FAIL: no map code after Undo:"; printf '%s\n' "$clip"; exit 1
fi

# The drawing left the map modified: the quit asks, and Don't save (Ctrl+D) ends it.
smoke_quit "$win" dont-save
echo "1 passed, 0 failed"
