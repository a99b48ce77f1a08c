#!/usr/bin/env bash
# The configuration takes a folder whose tests all have a time limit and stops, naming the test, at
# one added without a limit. The check of a build folder's tests (scripts/check-test-time-limits.sh)
# passes the first, and fails on a test that CTest adds as it reads the folder, as the test
# programs' discovery does, without a limit. Arguments: the source root, a scratch folder.
set -euo pipefail
root=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
fixture="$root/tests/limits/fixture"

if ! cmake -S "$fixture" -B "$scratch/limited" -DVORDA_SOURCE_DIR="$root" >"$scratch/limited.log" 2>&1; then
    echo "FAIL: a folder whose tests all have a limit did not configure:" >&2
    cat "$scratch/limited.log" >&2
    exit 1
fi
if ! "$root/scripts/check-test-time-limits.sh" "$scratch/limited" >"$scratch/limited-check.log" 2>&1; then
    echo "FAIL: the check refused tests that all have a limit:" >&2
    cat "$scratch/limited-check.log" >&2
    exit 1
fi

if cmake -S "$fixture" -B "$scratch/unlimited" -DVORDA_SOURCE_DIR="$root" -DVORDA_FIXTURE_TEST_WITHOUT_A_LIMIT=ON \
    >"$scratch/unlimited.log" 2>&1; then
    echo "FAIL: the configuration took a test without a time limit" >&2
    exit 1
fi
if ! grep -q "Fixture.WithoutALimit has no time limit" "$scratch/unlimited.log"; then
    echo "FAIL: the configuration stopped without naming the test that has no limit:" >&2
    cat "$scratch/unlimited.log" >&2
    exit 1
fi
cmake -S "$fixture" -B "$scratch/found" -DVORDA_SOURCE_DIR="$root" -DVORDA_FIXTURE_FOUND_TEST_WITHOUT_A_LIMIT=ON \
    >"$scratch/found.log" 2>&1
if "$root/scripts/check-test-time-limits.sh" "$scratch/found" >"$scratch/found-check.log" 2>&1; then
    echo "FAIL: the check passed a test found as CTest ran, without a time limit" >&2
    exit 1
fi
if ! grep -q "Fixture.FoundWithoutALimit" "$scratch/found-check.log"; then
    echo "FAIL: the check failed without naming the test that has no limit:" >&2
    cat "$scratch/found-check.log" >&2
    exit 1
fi
echo "PASS"
