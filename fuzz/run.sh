#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a
# bounded time. Any crash, leak, timeout or undefined behaviour fails the run.
#   ./fuzz/run.sh [SECONDS]      (default 60 per target; the map-file
#                                readers, small as they are, and the page
#                                opened in a window, slow as it is, get half)
# The targets run side by side, so the whole run takes about SECONDS once
# they are built.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-${FUZZ_SECONDS:-60}}
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTAR_BUILD_FUZZ=ON -DZENTAR_BUILD_BENCH=OFF \
  -DZENTAR_SANITIZE=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null

targets=()
for f in fuzz/fuzz_*.cpp; do
  targets+=("$(basename "$f" .cpp)")
done
cmake --build "$build" --target "${targets[@]}" -j "$(nproc 2>/dev/null || echo 2)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/ubsan.supp"
export QT_QPA_PLATFORM=offscreen

status=0
pids=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus" "$build/artifacts/$t"
  # Seeds: our own small pages or map files, the pages in fuzz/seeds/pages
  # (markup in comments, scripts, styles, textareas and the other elements
  # whose text holds no tags), and those a target keeps in
  # fuzz/seeds; new inputs go to the build folder only.
  seeds=(tests/data/pages fuzz/seeds/pages)
  time=$secs
  case $t in
    *_map) seeds=(tests/data/mapfiles fuzz/seeds/mapfiles); time=$(( (secs + 1) / 2 )) ;;
    fuzz_open_page) seeds+=(fuzz/seeds/open_page); time=$(( (secs + 1) / 2 )) ;;
  esac
  "$build/fuzz/$t" -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" \
    "$corpus" "${seeds[@]}" >"$build/$t.log" 2>&1 &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${targets[$i]}: ok ($(grep -m1 'stat::number_of_executed_units' "$build/${targets[$i]}.log" | awk '{print $2}') runs)"
  else
    echo "fuzz ${targets[$i]}: FAILED, see $build/${targets[$i]}.log" >&2
    tail -n 60 "$build/${targets[$i]}.log" >&2
    status=1
  fi
done
exit $status
