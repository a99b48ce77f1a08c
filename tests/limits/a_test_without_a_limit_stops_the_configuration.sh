#!/usr/bin/env bash
# The configuration takes a folder whose tests all have a time limit and stops, naming the test, at
# one added without a limit or with a limit of 0 (which CTest takes for none). The check of a build
# folder's tests (scripts/check-test-time-limits.sh) passes the first, and fails, naming it, on a
# test that CTest adds as it reads the folder, as the test programs' discovery does, without a limit
# or with a limit of 0. Arguments: the source root, a scratch folder.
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

failures=0
# Tests added with add_test: the configuration stops at each.
for extra in AddedWithoutALimit AddedWithALimitOfZero; do
    log="$scratch/$extra.log"
    if cmake -S "$fixture" -B "$scratch/$extra" -DVORDA_SOURCE_DIR="$root" -DVORDA_FIXTURE_EXTRA_TEST="$extra" \
        >"$log" 2>&1; then
        echo "FAIL: the configuration took Fixture.$extra" >&2
        failures=$((failures + 1))
    elif ! grep -q "Fixture.$extra has no time limit" "$log"; then
        echo "FAIL: the configuration stopped at Fixture.$extra without naming it:" >&2
        cat "$log" >&2
        failures=$((failures + 1))
    fi
done
# Tests CTest adds as it reads the folder: the configuration cannot see them, the check fails on each.
for extra in FoundWithoutALimit FoundWithALimitOfZero; do
    log="$scratch/$extra-check.log"
    cmake -S "$fixture" -B "$scratch/$extra" -DVORDA_SOURCE_DIR="$root" -DVORDA_FIXTURE_EXTRA_TEST="$extra" \
        >"$scratch/$extra.log" 2>&1
    if "$root/scripts/check-test-time-limits.sh" "$scratch/$extra" >"$log" 2>&1; then
        echo "FAIL: the check passed Fixture.$extra, found as CTest ran" >&2
        failures=$((failures + 1))
    elif ! grep -q "Fixture.$extra" "$log"; then
        echo "FAIL: the check failed without naming Fixture.$extra:" >&2
        cat "$log" >&2
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "PASS"
