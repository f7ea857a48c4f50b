#!/usr/bin/env bash
# The attributes palette in the real program: a page's map opened from the
# command line brings the palette beside its window; a click on the area
# selects it and the palette shows it; a click into the palette's Link
# field, Ctrl+A there and a new link typed over the old one change the
# area, and Copy Code (Ctrl+Alt+C, typed in the palette) has the new link.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

smoke_begin checkforupdate=false
mkdir -p "$tmp/site"
smoke_png "$tmp/site/field.png" 400 300 808080
cat >"$tmp/site/linkpage.html" <<'EOF'
<html><body>
<img src="field.png" width="400" height="300" usemap="#linkmap">
<map name="linkmap"><area shape="rect" coords="10,10,390,290" href="old.html"></map>
</body></html>
EOF

"$binary" "$tmp/site/linkpage.html" >"$tmp/out.txt" 2>&1 &
pid=$!
win=$(smoke_wait_window "linkmap .linkpage\.html." 300) || {
  echo "FAIL: no document window for the page"; cat "$tmp/out.txt"; exit 1
}
smoke_wait_window '^Default Attributes$' 100 >/dev/null || {
  echo "FAIL: no palette with the map's default attributes"; cat "$tmp/out.txt"; exit 1
}
sleep 0.3

# A click in the middle of the window lands on the area, which covers the picture.
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --window "$win" $((WIDTH / 2)) $((HEIGHT / 2))
sleep 0.2
xdotool click 1
smoke_wait_window '^Attributes$' 50 >/dev/null || {
  echo "FAIL: the palette does not show the clicked area"; cat "$tmp/out.txt"; exit 1
}

# The palette shows the coordinates and the Link row below them, the last
# row: its field lies 7 pixels above the palette's bottom edge, a line high.
palette=$(smoke_wait_window '^Attributes$' 50)
eval "$(xdotool getwindowgeometry --shell "$palette")"
xdotool mousemove --window "$palette" $((WIDTH * 6 / 10)) $((HEIGHT - 14))
sleep 0.2
xdotool click 1
sleep 0.3
smoke_keys "$palette" ctrl+a
sleep 0.2
xdotool type --window "$palette" --delay 50 "new.html"
sleep 0.3

smoke_copy_code "$palette"
if ! printf '%s' "$clip" | grep -qF 'HREF="new.html"'; then
  echo "FAIL: the typed link is not in the code:"; printf '%s\n' "$clip"; cat "$tmp/out.txt"; exit 1
fi
if printf '%s' "$clip" | grep -qF 'old.html'; then
  echo "FAIL: the old link is still in the code:"; printf '%s\n' "$clip"; exit 1
fi

# The edit left the map modified: Ctrl+Q asks, and Don't save quits.
smoke_quit "$win" dont-save
echo "1 passed, 0 failed"
