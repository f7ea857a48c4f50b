#!/usr/bin/env bash
# The keys Linux users press, typed into the real program: Delete removes
# the selected area as Backspace does, and in a palette field deletes the
# character after the cursor; Ctrl+Shift+Z redoes what Ctrl+Z undid, in the
# map's window and in the palette; F10 opens the first menu, of the map's
# window or, from the palette, of its map, and the arrow keys and Return
# then choose a command (Right to the Edit menu, whose first item is Undo).
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

smoke_begin checkforupdate=false
mkdir -p "$tmp/site"
smoke_png "$tmp/site/field.png" 400 300 808080
cat >"$tmp/site/keys.html" <<'EOF'
<html><body>
<img src="field.png" width="400" height="300" usemap="#keys">
<map name="keys"><area shape="rect" coords="10,10,390,290" href="old.html"></map>
</body></html>
EOF

"$binary" "$tmp/site/keys.html" >"$tmp/out.txt" 2>&1 &
pid=$!
win=$(smoke_wait_window "keys .keys\.html." 300) || { echo "FAIL: no document window"; cat "$tmp/out.txt"; exit 1; }
smoke_wait_frame "$win" >/dev/null
smoke_wait_window '^Default Attributes$' 100 >/dev/null || { echo "FAIL: no palette"; cat "$tmp/out.txt"; exit 1; }

# Copy Code typed into a window; the code must hold (or lack) each text.
expect_code() {
  local where=$1 what=$2 text
  shift 2
  smoke_copy_code "$where"
  for text in "$@"; do
    case $text in
      !*) if printf '%s' "$clip" | grep -qF -- "${text#!}"; then
            echo "FAIL: $what: the code still has ${text#!}:"; printf '%s\n' "$clip"; cat "$tmp/out.txt"; exit 1
          fi ;;
      *) if ! printf '%s' "$clip" | grep -qF -- "$text"; then
           echo "FAIL: $what: the code lacks $text:"; printf '%s\n' "$clip"; cat "$tmp/out.txt"; exit 1
         fi ;;
    esac
  done
}

# The area covers the picture: a click in the window's middle selects it.
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --window "$win" $((WIDTH / 2)) $((HEIGHT / 2))
sleep 0.2
xdotool click 1
palette=$(smoke_wait_window '^Attributes$' 50) || { echo "FAIL: the click selected nothing"; cat "$tmp/out.txt"; exit 1; }

smoke_keys "$win" Delete
expect_code "$win" "Delete in the window" '!old.html'
smoke_keys "$win" ctrl+z
expect_code "$win" "Ctrl+Z after Delete" 'HREF="old.html"'
smoke_keys "$win" ctrl+shift+z
expect_code "$win" "Ctrl+Shift+Z after Ctrl+Z" '!old.html'
# F10, Right to the Edit menu, Return on its first item: "Undo Delete".
smoke_keys "$win" F10
sleep 0.5
xdotool key Right
sleep 0.5
xdotool key Return
expect_code "$win" "Edit > Undo chosen by keys" 'HREF="old.html"'

# In the palette's Link field, the last row, Delete erases the character
# after the cursor and leaves the area where it is.
palette=$(smoke_wait_window '^Attributes$' 50) || { echo "FAIL: the area is not selected again"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$palette")"
xdotool mousemove --window "$palette" $((WIDTH * 6 / 10)) $((HEIGHT - 14))
sleep 0.2
xdotool click 1
sleep 0.3
smoke_keys "$palette" Home Delete
expect_code "$palette" "Delete in a palette field" 'HREF="ld.html"' 'COORDS="10,10,390,290"'
smoke_keys "$palette" ctrl+z
expect_code "$palette" "Ctrl+Z in the palette" 'HREF="old.html"'
smoke_keys "$palette" ctrl+shift+z
expect_code "$palette" "Ctrl+Shift+Z in the palette" 'HREF="ld.html"'
# F10 in the palette opens its map's menus: Edit > Undo once more.
smoke_keys "$palette" F10
sleep 0.5
xdotool key Right
sleep 0.5
xdotool key Return
expect_code "$palette" "Edit > Undo chosen by keys from the palette" 'HREF="old.html"'

smoke_quit "$win" dont-save
echo "1 passed, 0 failed"
