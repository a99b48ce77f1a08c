#!/usr/bin/env bash
# Checks the formatting of the C++ sources changed since the branch left main (every source when
# there is no main to compare with), builds everything (library, standalone program, VST3 plug-in,
# tests, benchmarks) and runs the tests with CTest. Before that it builds the tests with
# ThreadSanitizer and runs the threaded ones, and builds the editor-side tests with AddressSanitizer
# (leak check on) and runs them; the full build runs at the lowest priority beside those. Its CTest
# run takes the editor tests' on-screen suites again, at full speed. --no-tsan and --no-asan skip
# those passes.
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

# The framework's core module spells out the moment it was compiled (__DATE__, __TIME__), which
# keeps the compiler cache from ever reusing it; nothing here reads that moment.
if command -v ccache >/dev/null; then
    sloppiness=$(ccache -k sloppiness 2>/dev/null || true)
    export CCACHE_SLOPPINESS="${sloppiness:+$sloppiness,}time_macros"
    # Paths inside the checkout are hashed relative to it, so a clone in another folder reuses what
    # an earlier clone compiled.
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
    export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi

# The tests write thousands of files, each synced to the disk before the next (exports, imports,
# renames of thousands of patches), and a sync waits for the disk: on a RAM-backed file system it
# costs nothing. Where one has room, every test's temporary folders go there (a folder open to all,
# as the shared temporary folder is, for the tests that act as an unprivileged user).
cleanups=()
run_cleanups() { for cleanup in "${cleanups[@]}"; do eval "$cleanup"; done; }
trap run_cleanups EXIT
shared_memory_room_kib=$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 { print $4 }' || true)
if [ -w /dev/shm ] && [ "${shared_memory_room_kib:-0}" -ge $((6 * 1024 * 1024)) ]; then
    TMPDIR=$(mktemp -d /dev/shm/vorda-tests.XXXXXX)
    chmod 1777 "$TMPDIR"
    export TMPDIR
    cleanups+=('rm -rf "$TMPDIR"')
fi

# Each pass says how long it took, so a slow build shows where.
pass_started=$SECONDS
pass_done() {
    echo "test.sh: $1 took $((SECONDS - pass_started)) s"
    pass_started=$SECONDS
}

# The AddressSanitizer tests spend much of their time waiting (on timers, message loops, child
# processes and virtual displays), so the cores stand partly idle while they run. The full build
# runs beside them at the lowest priority (nice 19): it takes only the time the tests leave, and a
# test that wakes takes its core back at once, so the tests run as they would alone. (The threaded
# tests keep the cores busy: a build beside them slowed them and itself.) Its output goes to a log,
# shown when it fails; its time and the tests' are each told.
background_build_pid=""
background_build_log=""
background_build_started=0
start_background_build() {
    local name=$1
    shift
    background_build_log="$1/background-build.log"
    background_build_started=$SECONDS
    # A process group of its own (job control on for the start), so that a failed run stops the
    # compilers with it. It stays in this session: where the kernel shares the cores between
    # sessions first (autogroups), a session of its own would take half the cores whatever its
    # priority.
    set -m
    nice -n 19 cmake --build "$@" >"$background_build_log" 2>&1 &
    background_build_pid=$!
    set +m
    background_build_name=$name
}
stop_background_build() {
    [ -z "$background_build_pid" ] || kill -- "-$background_build_pid" 2>/dev/null || true
}
cleanups+=(stop_background_build)
finish_background_build() {
    local status=0
    wait "$background_build_pid" || status=$?
    background_build_pid=""
    if [ "$status" -ne 0 ]; then
        cat "$background_build_log" >&2
        echo "test.sh: the $background_build_name failed" >&2
        exit 1
    fi
    tail -n 1 "$background_build_log"
    echo "test.sh: $background_build_name took $((SECONDS - background_build_started)) s (beside the tests before it)"
    pass_started=$SECONDS
}

build="$root/build"
# The editor tests that ran under AddressSanitizer do not run again in CTest (see
# VORDA_EDITOR_TESTS_RUN_UNDER_ASAN in tests/CMakeLists.txt): only those whose checks need this
# build, those the pass left to it, and the on-screen suites, each under a virtual display of its
# own, which the sanitizer's slowness would otherwise keep from ever running at full speed.
configure_full() {
    local editor_tests_ran_under_asan
    editor_tests_ran_under_asan=$([ "$run_asan" -eq 1 ] && echo ON || echo OFF)
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORDA_UNITY_BUILD=ON \
        -DVORDA_TEST_SOURCES_MATCHING= -DVORDA_EDITOR_TESTS_RUN_UNDER_ASAN="$editor_tests_ran_under_asan"
}

# Every pass compiles the libraries and the two large test programs in unity batches
# (VORDA_UNITY_BUILD). The sanitizer passes build only the programs they run; they run first so that
# the full suite's summary closes the output.
if [ "$run_tsan" -eq 1 ]; then
    # Only the threaded tests run here, so the test programs are built from just the test sources
    # that name them (and the support code).
    threaded=Concurrency
    tsan="$root/build-tsan"
    cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORDA_SANITIZE=thread \
        -DVORDA_BUILD_PLUGINS=OFF -DVORDA_BUILD_BENCHMARKS=OFF -DVORDA_UNITY_BUILD=ON \
        -DVORDA_TEST_SOURCES_MATCHING="$threaded"
    cmake --build "$tsan" --target vorda_test_programs -j "$jobs"
    pass_done "ThreadSanitizer build"
    # A renamed suite must not silently drop the threaded tests: finding none is an error. One data
    # race inside the framework is suppressed; see the file for what it is.
    # Every test has a time limit of its own (cmake/TestTimeLimits.cmake); --timeout only stands behind
    # them.
    # CTest's list of the tests there, the discovered ones among them, has a limit on each.
    "$root/scripts/check-test-time-limits.sh" "$tsan"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan-framework.supp" \
        ctest --test-dir "$tsan" --output-on-failure -j "$jobs" -R "$threaded" --no-tests=error --timeout 900
    pass_done "ThreadSanitizer tests"
fi

# The editor side under AddressSanitizer with its leak check: the whole editor test program
# (widgets, editor, views, browser, standalone).
if [ "$run_asan" -eq 1 ]; then
    asan="$root/build-asan"
    cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORDA_SANITIZE=address \
        -DVORDA_BUILD_PLUGINS=OFF -DVORDA_BUILD_BENCHMARKS=OFF -DVORDA_UNITY_BUILD=ON
    cmake --build "$asan" --target vorda_editor_tests -j "$jobs"
    pass_done "AddressSanitizer build"
    # The editor tests spend most of their time waiting on timers and message loops, so the program
    # runs as several shards side by side, each taking every shards-th test (each test has user
    # folders of its own). Dealt out test by test, not suite by suite: the long suites (the editor's,
    # the standalone program's on screen) are spread over every shard instead of making one shard
    # the last to finish. Shards are chosen by filter, not by the test framework's sharding
    # variables, which the child processes some tests start would inherit. Every shard must pass and
    # run at least one test.
    export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0"
    # The tests that run the code of the pass's smaller exports and imports thousands of times over
    # are left to the full build's CTest run (tests/editor_tests_left_to_the_full_build.txt).
    mapfile -t tests < <("$asan/tests/vorda_editor_tests" --gtest_list_tests |
        awk '/^[^ ]/ { suite = $1; next } /^  / { print suite $1 }' | grep -v 'DISABLED_' |
        grep -v -x -F -f <(grep -v '^#' "$root/tests/editor_tests_left_to_the_full_build.txt"))
    shards=$((jobs > 4 ? jobs : 4))
    filters=()
    for index in "${!tests[@]}"; do
        filters[index % shards]+="${tests[index]}:"
    done
    # The full build runs beside the shards (see start_background_build).
    configure_full
    start_background_build "full build" "$build" -j "$jobs"
    # Each shard has a virtual display of its own, so the tests of windows on screen run here too
    # (side by side on one display, their windows would take each other's keyboard focus). The
    # server picks a free display number and writes it to the file. It starts without GLX: setting
    # that up probes every core in turn, so on a loaded machine a start waited minutes behind the
    # busiest core, and nothing here draws with OpenGL. It never resets (-noreset): a server resets
    # when its last client leaves and drops the connections it is still setting up, so a test that
    # opened the display as the one before it closed it, or started a window manager as a query of
    # the server ended, lost its connection.
    display_pids=()
    stop_virtual_displays() { [ ${#display_pids[@]} -eq 0 ] || kill "${display_pids[@]}" 2>/dev/null || true; }
    cleanups+=(stop_virtual_displays)
    for ((shard = 0; shard < shards; shard++)); do
        : >"$asan/display-$shard"
        Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -extension GLX -noreset 3>"$asan/display-$shard" \
            >"$asan/display-$shard.log" 2>&1 &
        display_pids+=($!)
    done
    # Each server writes the number it took once it is ready for clients. A loaded machine may take
    # minutes; the wait ends well inside the whole run's limit (VORDA_DISPLAY_START_SECONDS, 25
    # minutes unless set), or at once when a server has ended.
    display_limit=${VORDA_DISPLAY_START_SECONDS:-1500}
    display_deadline=$((SECONDS + display_limit))
    for ((shard = 0; shard < shards; shard++)); do
        until [ -s "$asan/display-$shard" ]; do
            if ! kill -0 "${display_pids[shard]}" 2>/dev/null; then
                echo "test.sh: a virtual display ended before it started:" >&2
                cat "$asan/display-$shard.log" >&2
                exit 1
            fi
            if [ "$SECONDS" -ge "$display_deadline" ]; then
                echo "test.sh: a virtual display did not start within $display_limit s" >&2
                exit 1
            fi
            sleep 0.05
        done
    done
    # A shard that runs past its limit (VORDA_ASAN_SHARD_SECONDS, 40 minutes unless set; the longest
    # shard took 951 s on two loaded cores) is stopped, and the pass fails naming the test it was in.
    shard_limit=${VORDA_ASAN_SHARD_SECONDS:-2400}
    shard_pids=()
    for ((shard = 0; shard < shards; shard++)); do
        DISPLAY=":$(head -n 1 "$asan/display-$shard")" timeout -k 60 "$shard_limit" "$asan/tests/vorda_editor_tests" \
            --gtest_filter="${filters[shard]:-none}" >"$asan/shard-$shard.log" 2>&1 &
        shard_pids+=($!)
    done
    asan_failed=0
    for ((shard = 0; shard < shards; shard++)); do
        status=0
        wait "${shard_pids[shard]}" || status=$?
        if [ "$status" -ne 0 ] || ! grep -Eq '^\[  PASSED  \] [1-9][0-9]* test' "$asan/shard-$shard.log"; then
            asan_failed=1
        fi
        echo "test.sh: AddressSanitizer shard $((shard + 1)) of $shards:"
        # Without each suite's and test's start and each pass.
        grep -v -E '^\[ +(RUN|OK) +\] |^\[----------\] ' "$asan/shard-$shard.log" || true
        if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
            running=$(awk '/^\[ RUN +\] / { test = $4 } /^\[ +(OK|FAILED|SKIPPED) +\] / && $4 == test { test = "" }
                END { print test }' "$asan/shard-$shard.log")
            echo "test.sh: AddressSanitizer shard $((shard + 1)) did not finish within $shard_limit s;" \
                "it was stopped in ${running:-no test (between two tests)}" >&2
        fi
    done
    stop_virtual_displays
    display_pids=()
    unset ASAN_OPTIONS
    [ "$asan_failed" -eq 0 ] || { echo "test.sh: the AddressSanitizer pass failed" >&2; exit 1; }
    pass_done "AddressSanitizer tests"
fi

if [ -n "$background_build_pid" ]; then
    finish_background_build
else
    configure_full
    cmake --build "$build" -j "$jobs"
    pass_done "full build"
fi
# CTest prints its own time; its summary closes the output.
# Every test has a time limit of its own (cmake/TestTimeLimits.cmake); --timeout only stands behind
# them; the test Tests.EveryTestHasATimeLimit among them checks that each has one.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --no-tests=error --timeout 900
