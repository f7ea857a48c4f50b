#!/usr/bin/env bash
# Runs the cut-short program through the GoogleTest runner and checks both
# halves of the runner's verdict: a failing status, and the message that
# says why. A message alone, with the status left at 0, would let ctest
# count the program as passed.
set -u
runner=$1
program=$2
out=$(bash "$runner" "$program" 2>&1)
status=$?
expected="$(basename "$program"): ended before the end of its tests (status 0)"
if [ "$status" -eq 0 ]; then
    echo "the runner passed a program that ended before its tests were over" >&2
    echo "$out" >&2
    exit 1
fi
if ! grep -qF -- "$expected" <<<"$out"; then
    echo "the runner failed the program (status $status) without saying: $expected" >&2
    echo "$out" >&2
    exit 1
fi
echo "the runner failed the cut-short program with status $status"
