#!/usr/bin/env bash
# Fails, naming them, when tests that CTest runs in the given build folder have no time limit. It
# reads CTest's own list of the folder's tests, so the tests that the test programs' discovery adds
# as CTest runs are among them; the configuration's check sees only the tests added with add_test.
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 <build folder>" >&2
    exit 2
fi
listing=$(ctest --test-dir "$1" --show-only=json-v1)
count=$(jq '.tests | length' <<<"$listing")
if [ "$count" -eq 0 ]; then
    echo "check-test-time-limits: CTest lists no tests in $1" >&2
    exit 1
fi
mapfile -t without < <(jq -r '.tests[] | select(all(.properties[]?; .name != "TIMEOUT" or .value <= 0)) | .name' <<<"$listing")
if [ ${#without[@]} -gt 0 ]; then
    echo "check-test-time-limits: ${#without[@]} of $count tests in $1 have no time limit" \
        "(cmake/TestTimeLimits.cmake), among them:" >&2
    printf '  %s\n' "${without[@]:0:20}" >&2
    exit 1
fi
echo "check-test-time-limits: each of the $count tests in $1 has a time limit"
