# Helpers for tests that start the real program in a virtual X server.
# Each test script runs itself again inside xvfb-run when it has no display.

smoke_require_display() {
  if [ -z "${ZENTAR_IN_XVFB:-}" ]; then
    export ZENTAR_IN_XVFB=1
    unset QT_QPA_PLATFORM
    # Each run looks for a free display from a number of its own, so a run
    # never takes the display of one that is still shutting down.
    exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1200x24" bash "$0" "$@"
  fi
  unset QT_QPA_PLATFORM
}

# Waits until a visible window whose title matches appears; prints its id.
smoke_wait_window() {
  local pattern=$1 tries=${2:-100} id
  for _ in $(seq "$tries"); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | tail -n 1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

# Sends keys to a window, giving it the focus first: the window manager is
# asked to activate it (the keys then go where the focus is, as typed keys
# do; keys sent to a window itself do not reach a framed window).
smoke_keys() {
  local id=$1; shift
  timeout 5 xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id" 2>/dev/null || true
  sleep 0.2
  xdotool key --clearmodifiers "$@"
}

# Waits for a process to end, at most the given number of seconds; answers its status.
smoke_wait_exit() {
  local pid=$1 secs=${2:-20}
  for _ in $(seq $((secs * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; return $?; fi
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  echo "the program did not end within ${secs}s" >&2
  return 124
}

# A fresh folder for the run ($tmp), removed at the end together with the
# program ($pid) if it still runs. The program's configuration lives there;
# the arguments, if any, are the lines of its settings file (none: a first
# start).
smoke_begin() {
  tmp=$(mktemp -d)
  pid=""
  wm_pid=""
  bus_pid=""
  trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; smoke_stop_window_manager; rm -rf "$tmp"' EXIT
  export XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache
  mkdir -p "$XDG_CONFIG_HOME"
  if [ $# -gt 0 ]; then printf '%s\n' "$@" >"$XDG_CONFIG_HOME/Zentar settings"; fi
  smoke_window_manager
}

# The window manager the test runs under: $ZENTAR_WM, one of openbox (the
# default), xfwm4, metacity, icewm, fluxbox and kwin (KWin's X11 manager);
# prints the command line that starts it on the display without a desktop
# session. Each runs on its own settings: none of them needs a session bus.
smoke_wm_command() {
  case "${ZENTAR_WM:-openbox}" in
    openbox) echo "openbox --sm-disable" ;;
    # No compositing: Xvfb has no extensions for it, and frames stay plain.
    xfwm4) echo "xfwm4 --compositor=off --sm-client-disable" ;;
    metacity) echo "metacity --sm-disable" ;;
    icewm) echo "icewm" ;;
    fluxbox) echo "fluxbox" ;;
    kwin) echo "kwin_x11" ;;
    *) return 1 ;;
  esac
}

# xfwm4 reads its settings only from xfconfd, which it reaches over a
# session bus: a bus of the test's own, started here, is handed to it (and
# to nothing else), and ends with the test ($bus_pid).
smoke_session_bus() {
  local out
  out=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 </dev/null 2>"$tmp/bus.txt") || {
    echo "FAIL: no session bus for ${ZENTAR_WM}"; cat "$tmp/bus.txt"; exit 1
  }
  bus_address=$(sed -n 1p <<<"$out")
  bus_pid=$(sed -n 2p <<<"$out")
}

# Ends the window manager and its session bus, if any.
smoke_stop_window_manager() {
  # A test may have left it stopped.
  [ -n "${wm_pid:-}" ] && kill -CONT "$wm_pid" 2>/dev/null && kill "$wm_pid" 2>/dev/null
  [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null
  wm_pid="" bus_pid=""
}

# Starts the window manager on the display, so that windows get frames,
# stacking and placement as on a desktop, and waits until it manages
# windows: every one of them names its check window on the root window
# (_NET_SUPPORTING_WM_CHECK) once it has taken the screen.
smoke_window_manager() {
  local attempt command
  command=$(smoke_wm_command) || { echo "FAIL: no window manager ${ZENTAR_WM}"; exit 1; }
  bus_address=""
  [ "${ZENTAR_WM:-openbox}" = xfwm4 ] && smoke_session_bus
  # A loaded machine may refuse a new client for a moment: a few tries.
  for attempt in 1 2 3; do
    if [ -n "$bus_address" ]; then
      # Without the accessibility bus, which would outlive the test.
      DBUS_SESSION_BUS_ADDRESS=$bus_address NO_AT_BRIDGE=1 $command >"$tmp/wm.txt" 2>&1 &
    else
      $command >"$tmp/wm.txt" 2>&1 &
    fi
    wm_pid=$!
    for _ in $(seq 300); do
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        # The manager takes what it is told from here on.
        sleep 0.3
        return 0
      fi
      if ! kill -0 "$wm_pid" 2>/dev/null; then break; fi
      sleep 0.1
    done
    kill "$wm_pid" 2>/dev/null
    wm_pid=""
    sleep "$attempt"
  done
  echo "FAIL: ${command%% *} did not start"; cat "$tmp/wm.txt"; exit 1
}

# A window's own place and size on the screen, without its frame:
# "X Y WIDTH HEIGHT".
smoke_geometry() {
  xwininfo -id "$1" 2>/dev/null | awk -F: '
    /Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
    /^ *Width/ { w = $2 } /^ *Height/ { h = $2 }
    END { if (h != "") print x + 0, y + 0, w + 0, h + 0; else exit 1 }'
}

# The frame of a window as the window manager drew it, title bar and
# borders included, as "X Y WIDTH HEIGHT" in screen pixels: the window's
# own place and size widened by the frame's extents.
smoke_frame() {
  local id=$1 x y w h left right top bottom
  read -r x y w h < <(smoke_geometry "$id")
  read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
  [ -n "$h" ] && [ -n "$bottom" ] || return 1
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# Waits until the window manager has framed a window (it sets the frame's
# extents on it) and the window has come to rest: the same frame twice in
# a row. Prints the frame as smoke_frame does.
smoke_wait_frame() {
  local id=$1 last="" now
  for _ in $(seq 100); do
    now=$(smoke_frame "$id" 2>/dev/null || true)
    if [ -n "$now" ] && [ "$now" = "$last" ]; then echo "$now"; return 0; fi
    last=$now
    sleep 0.1
  done
  return 1
}

# The screen's free area, as the window manager gives it: "X Y WIDTH HEIGHT".
# A manager that names none (KWin without a panel sets no _NET_WORKAREA)
# leaves the whole screen free, as the program reads it too.
smoke_workarea() {
  local area
  area=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',' | awk 'NF >= 4 { print $1, $2, $3, $4 }')
  if [ -z "$area" ]; then
    area=$(xwininfo -root 2>/dev/null | awk -F: '/^ *Width/ { w = $2 } /^ *Height/ { h = $2 } END { if (h != "") print 0, 0, w + 0, h + 0 }')
  fi
  echo "$area"
}

# Whether a frame ("X Y WIDTH HEIGHT") lies wholly inside an area.
smoke_inside() {
  local fx fy fw fh ax ay aw ah
  read -r fx fy fw fh <<<"$1"
  read -r ax ay aw ah <<<"$2"
  [ "$fx" -ge "$ax" ] && [ "$fy" -ge "$ay" ] && [ $((fx + fw)) -le $((ax + aw)) ] && [ $((fy + fh)) -le $((ay + ah)) ]
}

# The windows the window manager manages, bottom to top (their ids in
# decimal, as xdotool prints them), as the X server stacks the frames they
# lie in: some managers (Fluxbox) keep _NET_CLIENT_LIST_STACKING in another
# order. The window tree lists each window within its frame, frames top
# first.
smoke_stacking() {
  local w
  xwininfo -root -tree 2>/dev/null | awk -v clients="$(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# *//p' | tr -d ',')" '
    BEGIN { n = split(clients, c, " "); for (i = 1; i <= n; i++) managed[c[i]] = 1 }
    $1 in managed && !($1 in seen) { seen[$1] = 1; order[++count] = $1 }
    END { for (i = count; i >= 1; i--) print order[i] }' | while read -r w; do echo $((w)); done
}

# The active window, in decimal as xdotool prints ids (empty for none).
# Some window managers list more than one window in _NET_ACTIVE_WINDOW:
# the first is the active one.
smoke_active_window() {
  local id
  id=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# *\(0x[0-9a-f]*\).*/\1/p')
  [ -n "$id" ] && [ "$((id))" -ne 0 ] && echo $((id))
}

# A window's WM_STATE: Normal or Iconic (empty while it is withdrawn).
smoke_state() {
  xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: *//p'
}

# With the File menu open (F10), chooses Window > Bring All to Front: Left
# goes round to the Window menu, whose second item it is.
smoke_bring_all_to_front() {
  sleep 0.5
  xdotool key Left
  sleep 0.5
  xdotool key Down
  sleep 0.3
  xdotool key Return
}

# Starts the program on three pictures, one, two and three, each larger than
# the one before so that some of it shows beside the ones cascaded over it,
# and waits until the window manager has framed their maps and the
# attributes palette: sets $pid, $maps, $one, $two, $three and $palette.
smoke_start_three_maps() {
  local binary=$1 name w
  smoke_png "$tmp/one.png" 300 200 3060c0
  smoke_png "$tmp/two.png" 340 240 c06030
  smoke_png "$tmp/three.png" 380 280 60c030
  "$binary" "$tmp/one.png" "$tmp/two.png" "$tmp/three.png" >"$tmp/out.txt" 2>&1 &
  pid=$!
  maps=()
  for name in one two three; do
    w=$(smoke_wait_window "^$name\$" 150) || { echo "FAIL: no map $name"; cat "$tmp/out.txt"; exit 1; }
    smoke_wait_frame "$w" >/dev/null || { echo "FAIL: map $name was not framed"; exit 1; }
    maps+=("$w")
  done
  one=${maps[0]} two=${maps[1]} three=${maps[2]}
  palette=$(smoke_wait_window 'Attributes$' 100) || { echo "FAIL: no palette"; cat "$tmp/out.txt"; exit 1; }
  smoke_wait_frame "$palette" >/dev/null || { echo "FAIL: the palette was not framed"; exit 1; }
}

# Asks the window manager to minimize the windows given, back to back in one
# go, as a "minimize all" of a task bar does: the requests reach it within
# a millisecond of each other.
smoke_minimize_burst() {
  python3 - "$@" <<'PY'
import ctypes, ctypes.util, sys
x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
x11.XIconifyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
x11.XFlush.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit(1)
screen = x11.XDefaultScreen(display)
for window in sys.argv[1:]:
    x11.XIconifyWindow(display, int(window, 0), screen)
x11.XFlush(display)
PY
}

# Whether a window is on the screen: mapped, in a mapped frame. Fluxbox
# leaves the WM_STATE a window had when the program takes it off the
# screen, so the state alone does not tell.
smoke_viewable() {
  xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# Writes a PNG of one colour without any image tool: FILE WIDTH HEIGHT RRGGBB.
smoke_png() {
  python3 - "$@" <<'PY'
import struct, sys, zlib
path, w, h, colour = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), bytes.fromhex(sys.argv[4])
rows = b"".join(b"\x00" + colour * w for _ in range(h))
def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(path, "wb").write(png)
PY
}

# A stand-in for a browser or its opener: $tmp/bin/NAME records the
# arguments it is started with, a line a start, in $OPENED_LOG
# ($tmp/opened.log), then runs the shell lines given on its input.
smoke_fake_opener() {
  mkdir -p "$tmp/bin"
  export OPENED_LOG=$tmp/opened.log
  { printf '#!/bin/sh\nprintf '"'"'%%s\\n'"'"' "$*" >>"$OPENED_LOG"\n'; cat; } >"$tmp/bin/$1"
  chmod +x "$tmp/bin/$1"
}

# A page to preview: $tmp/site/page.html, whose one map, named MAPNAME,
# lies over the picture beside it.
smoke_preview_site() {
  mkdir -p "$tmp/site"
  smoke_png "$tmp/site/pic.png" 200 150 3060c0
  cat >"$tmp/site/page.html" <<HTML
<html><body>
<img src="pic.png" width="200" height="150" usemap="#$1">
<map name="$1"><area shape="rect" coords="1,2,30,20" href="a.html"></map>
</body></html>
HTML
}

# What a window shows on the screen: "COLOURS RRGGBB", the number of
# colours in its area and the most frequent one. The pixels are read from
# the root window, as the screen shows them; xwd reads a window that lies
# wholly inside another of the program's windows through the lower one,
# whose covered part comes back black.
smoke_colours() {
  local x y w h
  read -r x y w h < <(smoke_geometry "$1") || return 1
  python3 - "$x" "$y" "$w" "$h" <<'PY'
import collections, ctypes, ctypes.util, sys
x, y, w, h = map(int, sys.argv[1:5])
class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]
x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
display = x11.XOpenDisplay(None)
image = x11.XGetImage(display, x11.XDefaultRootWindow(display), x, y, w, h, 0xFFFFFFFF, 2)
if not display or not image:
    sys.exit(1)
im = image.contents
step, data = im.bits_per_pixel // 8, ctypes.string_at(im.data, im.bytes_per_line * im.height)
order = "little" if im.byte_order == 0 else "big"
count = collections.Counter(
    int.from_bytes(data[row * im.bytes_per_line + col * step:row * im.bytes_per_line + (col + 1) * step], order) & 0xFFFFFF
    for row in range(im.height) for col in range(im.width))
print(len(count), "%06x" % count.most_common(1)[0][0])
PY
}

# Drags with the left button inside a window, from a third of its width at
# half its height to half its width at two thirds of it, in small steps
# that a loaded machine still delivers in order. A key named after the
# window (alt, super) is held from before the press to after the release.
smoke_drag_across() {
  local id=$1 key=${2:-} WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$id")"
  local x1=$((WIDTH / 3)) y1=$((HEIGHT / 2)) x2=$((WIDTH / 2)) y2=$((HEIGHT * 2 / 3))
  xdotool mousemove --window "$id" "$x1" "$y1"
  sleep 0.2
  if [ -n "$key" ]; then xdotool keydown "$key"; sleep 0.2; fi
  xdotool mousedown 1
  sleep 0.2
  xdotool mousemove --window "$id" $((x1 + 10)) $((y1 + 10))
  sleep 0.2
  xdotool mousemove --window "$id" "$x2" "$y2"
  sleep 0.2
  xdotool mouseup 1
  if [ -n "$key" ]; then sleep 0.2; xdotool keyup "$key"; fi
  sleep 0.5
}

# Copy Code (Ctrl+Alt+C) typed into a window; the clipboard's text, once
# there, is in $clip (empty after 15 s without any).
smoke_copy_code() {
  local id=$1
  printf '' | xclip -selection clipboard
  smoke_keys "$id" ctrl+alt+c
  clip=""
  for _ in $(seq 150); do
    clip=$(xclip -o -selection clipboard 2>/dev/null || true)
    [ -n "$clip" ] && break
    sleep 0.1
  done
}

# After a save of page (whose bytes before it are in the file before):
# waits until the page has been written, then checks that it holds every
# byte of before outside its map (from its first "<map" to the end of its
# first "</map>") and, in the map's place, code that the Python bytes
# regular expression pattern matches whole. Fails the test otherwise.
smoke_expect_saved_map() {
  local page=$1 before=$2 pattern=$3 saved=""
  for _ in $(seq 50); do
    if ! cmp -s "$page" "$before"; then saved=1; break; fi
    sleep 0.1
  done
  [ -n "$saved" ] || { echo "FAIL: the page was not written"; cat "$tmp/out.txt"; exit 1; }
  python3 - "$before" "$page" "$pattern" <<'PY' || exit 1
import re, sys
before, after = (open(p, "rb").read() for p in sys.argv[1:3])
start = before.index(b"<map")
stop = before.index(b"</map>") + len(b"</map>")
code = after[start:len(after) - (len(before) - stop)]
if after[:start] != before[:start] or after[len(after) - (len(before) - stop):] != before[stop:]:
    print("FAIL: bytes outside the map changed:", after); sys.exit(1)
if not re.fullmatch(sys.argv[3].encode("ascii"), code):
    print("FAIL: unexpected code:", code); sys.exit(1)
PY
}


# Saves the map of page ($tmp/site/NAME.html) in window win, answers the
# compare-code sheet and quits; the map written must match code (a regular
# expression over its bytes).
smoke_save_and_quit() {
  local name=$1 win=$2 code=$3 sheet
  smoke_keys "$win" ctrl+s
  sheet=$(smoke_wait_window '^Save$' 100) || { echo "FAIL: no compare-code sheet"; cat "$tmp/out.txt"; exit 1; }
  smoke_keys "$sheet" Return
  smoke_expect_saved_map "$tmp/site/$name.html" "$tmp/before.html" "$code"
  smoke_quit "$win"
}

# Opens the map of page ($tmp/site/NAME.html) in the program ($binary),
# nudges it there and back, saves, answers the compare-code sheet and
# quits; the map written must match code (a regular expression over its
# bytes). The window's title starts with the map's name, "m" unless given.
smoke_save_nudged() {
  local name=$1 code=$2 map=${3:-m} win
  cp "$tmp/site/$name.html" "$tmp/before.html"
  "$binary" "$tmp/site/$name.html" >"$tmp/out.txt" 2>&1 &
  pid=$!
  win=$(smoke_wait_window "$map .$name\.html." 300) || {
    echo "FAIL: no document window for $name.html"; cat "$tmp/out.txt"; exit 1
  }
  sleep 0.3

  smoke_keys "$win" ctrl+a Right Left
  sleep 0.3
  smoke_save_and_quit "$name" "$win" "$code"
}

# Quits with Ctrl+Q typed into a window; with "dont-save", the program must
# ask about unsaved changes first and is answered Don't Save. Fails the test
# unless the program then ends with status 0.
smoke_quit() {
  local id=$1 answer=${2:-} question status
  smoke_keys "$id" ctrl+q
  if [ "$answer" = dont-save ]; then
    question=$(smoke_wait_window '^Quit$' 50) || {
      echo "FAIL: Ctrl+Q did not ask about the changes"; cat "$tmp/out.txt"; exit 1
    }
    smoke_keys "$question" ctrl+d
  fi
  smoke_wait_exit "$pid" 20
  status=$?
  pid=""
  if [ "$status" -ne 0 ]; then
    echo "FAIL: exit status $status"; cat "$tmp/out.txt"; exit 1
  fi
}
