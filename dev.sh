#!/usr/bin/env bash
# Zentar developer entry point.
#   ./dev.sh run [FILE...]   install what the editor needs, build it, start it
#   ./dev.sh test            install what the suite needs too, build and run the whole suite
set -euo pipefail
cd "$(dirname "$0")"

# What building and running the editor needs: compiler, CMake, Ninja, Qt (its
# development files pull in the OpenGL headers that Qt's CMake files look
# for, and the platform plugins that show windows), XCB (to tell when the
# display has gone), ICU, uchardet (the charset of a page that declares
# none) and a font.
RUN_PACKAGES=(
  build-essential cmake ninja-build pkgconf
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-qpa-plugins qt6-image-formats-plugins
  libxcb1-dev libicu-dev libuchardet-dev fonts-dejavu-core
)
# What the suite adds: GoogleTest, Google Benchmark and libxml2 (the peer of
# the scanner benchmark), clang for the fuzz targets, a virtual X server,
# window managers (Openbox; xfwm4 with the settings daemon and session bus
# it reads its settings through, Metacity and IceWM for the palette's smoke
# tests) and the tools that drive the smoke tests, Chromium for the browser
# test, and strace, which watches the file writer's calls.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev libxml2-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils x11-apps xdotool xclip wmctrl openbox python3
  xfwm4 xfconf dbus-daemon metacity icewm
  chromium strace
)

need_install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then return 0; fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run as root, or install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 2; }

configure() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

cmd=${1:-}
shift || true
case "$cmd" in
  run)
    need_install "${RUN_PACKAGES[@]}"
    # Only the editor: the tests and benchmarks, when configured here, are
    # left for ./dev.sh test.
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build --target zentar -j "$(jobs)"
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
      echo "zentar: no display to open a window on (set DISPLAY, or run inside a desktop session)." >&2
      exit 1
    fi
    exec ./build/src/zentar "$@"
    ;;
  test)
    need_install "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    export QT_QPA_PLATFORM=offscreen
    echo "== normal build"
    # Explicitly on: a build folder first configured by ./dev.sh run picks
    # the tests up, and a missing package stops the run here.
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTAR_BUILD_TESTS=ON -DZENTAR_BUILD_BENCH=ON
    cmake --build build -j "$(jobs)"
    (cd build && ctest --output-on-failure -j "$(jobs)")
    echo "== AddressSanitizer and UndefinedBehaviorSanitizer build"
    configure build-asan -DCMAKE_BUILD_TYPE=Debug -DZENTAR_SANITIZE=ON -DZENTAR_BUILD_TESTS=ON -DZENTAR_BUILD_BENCH=OFF
    cmake --build build-asan -j "$(jobs)"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/ubsan.supp"
    (cd build-asan && ctest --output-on-failure -j "$(jobs)")
    if [ -d fuzz ] && command -v clang++ >/dev/null; then
      echo "== fuzzing"
      ./fuzz/run.sh
    fi
    ;;
  *)
    echo "usage: ./dev.sh run [FILE...] | ./dev.sh test" >&2
    exit 2
    ;;
esac
