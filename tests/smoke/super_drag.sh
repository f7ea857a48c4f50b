#!/usr/bin/env bash
# Super with the mouse on the canvas of the real program under a window
# manager that takes Alt with the mouse (Openbox moves the window on an
# Alt-drag): a rectangle drawn with Super held grows from the press point
# as its centre, where the same drag without it spans from the press point,
# and the window stays where it was.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1
artifacts=${2:-}

smoke_begin version=1 checkforupdate=false
smoke_png "$tmp/field.png" 400 300 808080

"$binary" "$tmp/field.png" >"$tmp/out.txt" 2>&1 &
pid=$!
win=$(smoke_wait_window '^field$' 100) || { echo "FAIL: no document window"; cat "$tmp/out.txt"; exit 1; }
smoke_wait_frame "$win" >/dev/null

# The rectangle's coordinates in the map's code, into $coords as
# "LEFT TOP RIGHT BOTTOM".
rect_coords() {
  smoke_copy_code "$win"
  coords=$(printf '%s' "$clip" | grep -oiE 'SHAPE="rect" COORDS="[0-9-]+,[0-9-]+,[0-9-]+,[0-9-]+"' | head -n 1 \
    | sed -E 's/.*COORDS="([^"]*)"/\1/' | tr ',' ' ')
}

smoke_keys "$win" 2
sleep 0.3
smoke_drag_across "$win"
rect_coords
read -r l t r b <<<"$coords"
if [ -z "${b:-}" ]; then echo "FAIL: no rectangle after a plain drag:"; printf '%s\n' "$clip"; exit 1; fi
smoke_keys "$win" ctrl+z
sleep 0.3

before=$(smoke_frame "$win")
smoke_keys "$win" 2
sleep 0.3
smoke_drag_across "$win" super
after=$(smoke_frame "$win")
if [ "$before" != "$after" ]; then
  echo "FAIL: the window moved on a Super-drag: $before, then $after"; exit 1
fi
rect_coords
read -r sl st sr sb <<<"$coords"
# From the centre: the same far corner, and the near one as far on the
# other side of the press point.
want="$((2 * l - r)) $((2 * t - b)) $r $b"
if [ "$sl $st $sr $sb" != "$want" ]; then
  echo "FAIL: a Super-drag drew $sl $st $sr $sb, not $want from the centre (plain: $l $t $r $b)"
  printf '%s\n' "$clip"; cat "$tmp/out.txt"; exit 1
fi

if [ -n "$artifacts" ]; then
  mkdir -p "$artifacts"
  if command -v import >/dev/null; then
    import -window root "$artifacts/super_drag.png" 2>/dev/null || true
  elif command -v xwd >/dev/null; then
    xwd -root -silent >"$artifacts/super_drag.xwd" || true
  fi
fi
smoke_quit "$win" dont-save
echo "1 passed, 0 failed"
