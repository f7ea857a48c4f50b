#!/usr/bin/env bash
# The real program given an HTML page on its command line: the page's map
# opens in a document window, Ctrl+Alt+C puts the map's code on the
# clipboard, and Ctrl+Q quits with status 0.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
smoke_require_display "$@"
binary=$1

# A settings file of our own: no welcome window, no update check.
smoke_begin checkforupdate=false
mkdir -p "$tmp/site/img"
smoke_png "$tmp/site/img/pic.png" 60 40 3060c0

cat >"$tmp/site/smokepage.html" <<'EOF'
<html><head><title>Smoke</title></head><body>
<img src="img/pic.png" width="60" height="40" usemap="#smokemap">
<map name="smokemap"><area shape="rect" coords="1,2,30,20" href="left.html" alt="Left">
<area shape="circle" coords="45,20,10" href="right.html"></map>
</body></html>
EOF

"$binary" "$tmp/site/smokepage.html" >"$tmp/out.txt" 2>&1 &
pid=$!

win=$(smoke_wait_window "smokemap .smokepage\.html." 150) || {
  echo "FAIL: no document window for the page"; cat "$tmp/out.txt"; exit 1
}
sleep 0.3
smoke_copy_code "$win"
expect_in_clip() {
  if ! printf '%s' "$clip" | grep -qiF -- "$1"; then
    echo "FAIL: the clipboard lacks $1:"; printf '%s\n' "$clip"; exit 1
  fi
}
expect_in_clip '<MAP NAME="smokemap"'
expect_in_clip 'COORDS="1,2,30,20"'
expect_in_clip 'HREF="left.html"'
expect_in_clip 'ALT="Left"'
expect_in_clip 'COORDS="45,20,10"'
expect_in_clip '</MAP>'
if printf '%s' "$clip" | grep -qi '<IMG'; then
  echo "FAIL: Ctrl+Alt+C copied the IMG tag too:"; printf '%s\n' "$clip"; exit 1
fi

smoke_quit "$win"
echo "1 passed, 0 failed"
