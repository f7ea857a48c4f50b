#!/usr/bin/env bash
# Zentar developer entry point.
#   ./dev.sh run [FILE...]   install what is missing, build, start the editor
#   ./dev.sh test            install what is missing, build and run the whole suite
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake ninja-build clang libclang-rt-14-dev pkgconf
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev qt6-image-formats-plugins qt6-qpa-plugins
  libicu-dev libgtest-dev libgmock-dev googletest libbenchmark-dev libxml2-dev
  xvfb xauth x11-utils x11-apps xdotool xclip python3 fonts-dejavu-core openbox
  chromium
)

need_install() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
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

configure_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(jobs)"
}

cmd=${1:-}
shift || true
case "$cmd" in
  run)
    need_install
    configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
      echo "zentar: no display to open a window on (set DISPLAY, or run inside a desktop session)." >&2
      exit 1
    fi
    exec ./build/src/zentar "$@"
    ;;
  test)
    need_install
    export QT_QPA_PLATFORM=offscreen
    echo "== normal build"
    configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    (cd build && ctest --output-on-failure -j "$(jobs)")
    echo "== AddressSanitizer and UndefinedBehaviorSanitizer build"
    configure_build build-asan -DCMAKE_BUILD_TYPE=Debug -DZENTAR_SANITIZE=ON -DZENTAR_BUILD_BENCH=OFF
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
