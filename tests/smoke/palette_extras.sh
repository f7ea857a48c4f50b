#!/usr/bin/env bash
# The palette's helpers in the real program: the arrow beside the
# coordinates turns them into percentages of the picture's size,
# "Other…" in a row's add menu asks for an attribute by name and adds it,
# and "Edit…" beside a long link opens the editor of long values, which
# shows its content and takes the keys at once.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

smoke_begin checkforupdate=false
mkdir -p "$tmp/site"
smoke_png "$tmp/site/field.png" 400 300 808080
cat >"$tmp/site/extras.html" <<'EOF'
<html><body>
<img src="field.png" width="400" height="300" usemap="#extras">
<map name="extras"><area shape="rect" coords="0,0,400,300" href="http://example.com/a/link/far/too/long/for/the/field/old.html"></map>
</body></html>
EOF

"$binary" "$tmp/site/extras.html" >"$tmp/out.txt" 2>&1 &
pid=$!
win=$(smoke_wait_window "extras .extras\.html." 300) || {
  echo "FAIL: no document window for the page"; cat "$tmp/out.txt"; exit 1
}
smoke_wait_window '^Default Attributes$' 100 >/dev/null || {
  echo "FAIL: no palette"; cat "$tmp/out.txt"; exit 1
}
sleep 0.3
# A click on the area selects it.
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --window "$win" $((WIDTH / 2)) $((HEIGHT / 2))
sleep 0.2
xdotool click 1
palette=$(smoke_wait_window '^Attributes$' 50) || {
  echo "FAIL: the palette does not show the clicked area"; cat "$tmp/out.txt"; exit 1
}
sleep 0.5

# Clicks the palette's button at X Y and picks the item of its menu that
# KEY (Down: the first, Up: the last) goes to.
choose_in_palette() {
  xdotool mousemove --window "$palette" "$1" "$2"
  sleep 0.2
  xdotool click 1
  sleep 0.5
  xdotool key "$3"
  sleep 0.2
  xdotool key Return
}

# The coordinates row's arrow stands 61 pixels left of the palette's right
# edge; its first item turns the coordinates into percentages.
eval "$(xdotool getwindowgeometry --shell "$palette")"
choose_in_palette $((WIDTH - 57)) 19 Down
sleep 0.5
smoke_copy_code "$palette"
if ! printf '%s' "$clip" | grep -qF 'COORDS="0%,0%,100%,100%"'; then
  echo "FAIL: the coordinates are not in percentages:"; printf '%s\n' "$clip"; cat "$tmp/out.txt"; exit 1
fi

# The Link row's add button (19 pixels left of the right edge): "Other…",
# the menu's last item, asks for a name.
choose_in_palette $((WIDTH - 19)) 45 Up
dialog=$(smoke_wait_window '^New Attribute$' 50) || {
  echo "FAIL: Other… did not ask for a name"; cat "$tmp/out.txt"; exit 1
}
xdotool type --window "$dialog" --delay 50 "data-x"
sleep 0.2
smoke_keys "$dialog" Return
sleep 0.5
xdotool type --window "$palette" --delay 50 "7"
sleep 0.3
smoke_copy_code "$palette"
if ! printf '%s' "$clip" | grep -qF 'DATA-X="7"'; then
  echo "FAIL: the new attribute is not in the code:"; printf '%s\n' "$clip"; cat "$tmp/out.txt"; exit 1
fi

# The Link row's arrow: "Edit…", the menu's last item, opens the editor of
# long values, which takes the keys at once, without a click: typed text,
# Tab (a blank) and Escape (which leaves it open) go into its field, and
# Return closes it with the value.
choose_in_palette $((WIDTH - 57)) 45 Up
editor=$(smoke_wait_window '^Link$' 50) || {
  echo "FAIL: Edit… opened no editor"; cat "$tmp/out.txt"; exit 1
}
sleep 0.5
# It shows its field and button: more than one colour, mostly the light
# ones of the window and the field (not black, nor what lay beneath).
shown=""
for _ in $(seq 30); do
  read -r colours main < <(smoke_colours "$editor") || true
  if [ "${colours:-0}" -gt 2 ] && [ $((16#${main:-0} & 0xc0c0c0)) -eq $((0xc0c0c0)) ]; then shown=yes; break; fi
  sleep 0.2
done
[ -n "$shown" ] || {
  echo "FAIL: the editor's content is not painted: ${colours:-no} colours, mostly ${main:-none}"; cat "$tmp/out.txt"; exit 1
}
xdotool key --delay 100 x Tab y Escape
sleep 0.3
xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$editor" || {
  echo "FAIL: Escape closed the editor"; exit 1
}
xdotool key Return
sleep 0.5
smoke_copy_code "$palette"
if ! printf '%s' "$clip" | grep -qF 'HREF="http://example.com/a/link/far/too/long/for/the/field/old.htmlx y"'; then
  echo "FAIL: the keys typed in the editor are not in the link:"; printf '%s\n' "$clip"; cat "$tmp/out.txt"; exit 1
fi

smoke_quit "$win" dont-save
echo "1 passed, 0 failed"
