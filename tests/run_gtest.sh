#!/usr/bin/env bash
# Runs one GoogleTest program and fails it when it does not reach its normal
# end: a program that stops half-way with status 0 (an _Exit(0) in the middle
# of a test, say) would otherwise count as passed. GoogleTest keeps the file
# named by TEST_PREMATURE_EXIT_FILE while its tests run and deletes it when
# they are over; the file is made here first, so that a program ending before
# its tests even start is caught too.
set -u
marker=$(mktemp "${TMPDIR:-/tmp}/zentar-test-running.XXXXXX") || exit 1
TEST_PREMATURE_EXIT_FILE=$marker "$@"
status=$?
if [ -e "$marker" ]; then
    rm -f "$marker"
    echo "$(basename "$1"): ended before the end of its tests (status $status)" >&2
    [ "$status" -eq 0 ] && status=1
fi
exit "$status"
