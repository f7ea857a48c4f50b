# Helpers for tests that start the real program in a virtual X server.
# Each test script runs itself again inside xvfb-run when it has no display.

smoke_require_display() {
  if [ -z "${ZENTAR_IN_XVFB:-}" ]; then
    export ZENTAR_IN_XVFB=1
    unset QT_QPA_PLATFORM
    exec xvfb-run -a -s "-screen 0 1600x1200x24" bash "$0" "$@"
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

# Sends keys to a window, giving it the focus first.
smoke_keys() {
  local id=$1; shift
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  sleep 0.2
  xdotool key --window "$id" --clearmodifiers "$@" 2>/dev/null || xdotool key --clearmodifiers "$@"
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
