#!/usr/bin/env bash
# Builds everything (library, standalone program, VST3 plug-in, tests, benchmarks) and runs the
# tests with CTest. Before that it builds the tests with ThreadSanitizer and runs the threaded ones,
# and with AddressSanitizer (leak check on) and runs the editor and widget tests.
# --no-tsan and --no-asan skip those passes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

run_tsan=1
run_asan=1
for argument in "$@"; do
    case "$argument" in
        --no-tsan) run_tsan=0 ;;
        --no-asan) run_asan=0 ;;
        *) echo "usage: $0 [--no-tsan] [--no-asan]" >&2; exit 2 ;;
    esac
done

"$root/scripts/install-deps.sh"

jobs=$(nproc)

# The sanitizer pass runs first so that the full suite's summary closes the output.
if [ "$run_tsan" -eq 1 ]; then
    tsan="$root/build-tsan"
    cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORDA_SANITIZE=thread \
        -DVORDA_BUILD_PLUGINS=OFF -DVORDA_BUILD_BENCHMARKS=OFF
    cmake --build "$tsan" --target vorda_tests -j "$jobs"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        ctest --test-dir "$tsan" --output-on-failure -j "$jobs" -R Concurrency --no-tests=ignore
fi

# The editor side under AddressSanitizer with its leak check: every suite of the editor and widget
# tests (their names read from the test sources, so a new suite is included by itself).
if [ "$run_asan" -eq 1 ]; then
    asan="$root/build-asan"
    cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORDA_SANITIZE=address \
        -DVORDA_BUILD_PLUGINS=OFF -DVORDA_BUILD_BENCHMARKS=OFF
    cmake --build "$asan" --target vorda_tests -j "$jobs"
    editor_suites=$(cd "$root/tests" && find widgets editor views browser standalone -name '*.cpp' 2>/dev/null \
        | xargs grep -ohE '^(TEST|TEST_F|TEST_P) *\( *[A-Za-z0-9_]+' | sed -E 's/.*\( *//' | sort -u \
        | sed -E 's/(.*)/\1.*:*\/\1.*/' | paste -sd: -)
    ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0" \
        "$asan/tests/vorda_tests" --gtest_filter="$editor_suites" --gtest_brief=1
fi

build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
