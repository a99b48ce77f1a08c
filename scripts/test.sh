#!/usr/bin/env bash
# Checks the formatting of the C++ sources changed since the branch left main (every source when
# there is no main to compare with), builds everything (library, standalone program, VST3 plug-in,
# tests, benchmarks) and runs the tests with CTest. Before that it builds the tests with
# ThreadSanitizer and runs the threaded ones, and builds the editor-side tests with AddressSanitizer
# (leak check on) and runs them. --no-tsan and --no-asan skip those passes.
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

# VORDA_BUILD_JOBS caps the parallel jobs on a machine others share; by default every core.
jobs=${VORDA_BUILD_JOBS:-$(nproc)}

# Formatting: clang-format with the .clang-format at the root, as the code is written.
changed_sources() {
    local base=""
    for reference in origin/main main; do
        if git -C "$root" rev-parse --verify -q "$reference" >/dev/null; then
            base=$(git -C "$root" merge-base HEAD "$reference" 2>/dev/null || true)
            break
        fi
    done
    if [ -n "$base" ] && [ "$base" != "$(git -C "$root" rev-parse HEAD)" ]; then
        git -C "$root" diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h'
    else
        git -C "$root" ls-files -- '*.cpp' '*.h'
    fi
}
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
    mapfile -t sources < <(changed_sources)
    if [ ${#sources[@]} -gt 0 ]; then
        (cd "$root" && clang-format --dry-run -Werror "${sources[@]}")
    fi
fi

# The sanitizer pass runs first so that the full suite's summary closes the output.
if [ "$run_tsan" -eq 1 ]; then
    tsan="$root/build-tsan"
    cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORDA_SANITIZE=thread \
        -DVORDA_BUILD_PLUGINS=OFF -DVORDA_BUILD_BENCHMARKS=OFF
    cmake --build "$tsan" --target vorda_test_programs -j "$jobs"
    # A renamed suite must not silently drop the threaded tests: finding none is an error.
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        ctest --test-dir "$tsan" --output-on-failure -j "$jobs" -R Concurrency --no-tests=error
fi

# The editor side under AddressSanitizer with its leak check: the whole editor test program
# (widgets, editor, views, browser, standalone).
if [ "$run_asan" -eq 1 ]; then
    asan="$root/build-asan"
    cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORDA_SANITIZE=address \
        -DVORDA_BUILD_PLUGINS=OFF -DVORDA_BUILD_BENCHMARKS=OFF
    cmake --build "$asan" --target vorda_editor_tests -j "$jobs"
    ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0" \
        "$asan/tests/vorda_editor_tests" --gtest_brief=1
fi

build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --no-tests=error
