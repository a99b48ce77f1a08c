#!/usr/bin/env bash
# Builds everything (library, standalone program, VST3 plug-in, tests, benchmarks) and runs the
# tests with CTest. Before that it builds the tests with ThreadSanitizer and runs the threaded ones.
# --no-tsan skips the ThreadSanitizer pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

run_tsan=1
for argument in "$@"; do
    case "$argument" in
        --no-tsan) run_tsan=0 ;;
        *) echo "usage: $0 [--no-tsan]" >&2; exit 2 ;;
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

build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
