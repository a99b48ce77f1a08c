#!/usr/bin/env bash
# Long checks of the VST3 plug-in under a busy host, run by hand (they take too long for every test
# run). First the plug-in and its host check are built with ThreadSanitizer in build-tsan-plugin/
# and driven by the host checks: the stress run (instances created, restored from projects of this
# and the earlier versions and saved, while automation presses the sequencer's switches), the
# corrupted-state fuzz and the state round trip. Then the stress run goes on for many more cycles
# on the normal build in build/, and the corrupted-state fuzz runs repeatedly beside other load.
#
#   scripts/plugin-stress.sh [--tsan-cycles N] [--cycles N] [--fuzz-runs N]
#
# VORDA_BUILD_JOBS caps the parallel build jobs (by default every core). Every run gets data folders
# of its own. Exit code 0 when every check passed and ThreadSanitizer reported nothing beyond the
# framework races listed in scripts/tsan-vst3-framework.supp.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

tsan_cycles=200
cycles=2000
fuzz_runs=20
while [ $# -gt 0 ]; do
    case "$1" in
        --tsan-cycles) tsan_cycles="$2"; shift 2 ;;
        --cycles) cycles="$2"; shift 2 ;;
        --fuzz-runs) fuzz_runs="$2"; shift 2 ;;
        *) echo "usage: $0 [--tsan-cycles N] [--cycles N] [--fuzz-runs N]" >&2; exit 2 ;;
    esac
done
jobs=${VORDA_BUILD_JOBS:-$(nproc)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the host check with fresh data folders: run <build folder> <name> <arguments...>
run() {
    local build="$1" name="$2"
    shift 2
    local home="$work/$name"
    mkdir -p "$home"
    echo "== $name"
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        "$build/tests/vorda_vst3_host_check_artefacts/RelWithDebInfo/vorda_vst3_host_check" \
        "$build/Vorda_artefacts/RelWithDebInfo/VST3/Vorda.vst3" "$@"
}

tsan="$root/build-tsan-plugin"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORDA_SANITIZE=thread \
    -DVORDA_BUILD_TESTS=ON -DVORDA_BUILD_BENCHMARKS=OFF
cmake --build "$tsan" --target vorda_vst3_host_check -j "$jobs"
# Three data races inside the framework's VST3 wrapper are suppressed, by their top frame; see the
# file for what they are. Any other report stops the run.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan-vst3-framework.supp"
run "$tsan" tsan-stress --stress "$tsan_cycles"
run "$tsan" tsan-fuzz --corrupted-states
run "$tsan" tsan-round-trip --state-round-trip
unset TSAN_OPTIONS

build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target vorda_vst3_host_check -j "$jobs"
run "$build" stress --stress "$cycles"

# The fuzz several times at once, as CTest runs it beside the other tests.
pids=()
for i in $(seq 1 "$fuzz_runs"); do
    run "$build" "fuzz-$i" --corrupted-states > "$work/fuzz-$i.log" 2>&1 &
    pids+=($!)
    if [ $((i % 4)) -eq 0 ]; then
        for pid in "${pids[@]}"; do wait "$pid" || true; done
        pids=()
    fi
done
for pid in "${pids[@]}"; do wait "$pid" || true; done
passed=$(grep -l "VST3 state fuzz passed" "$work"/fuzz-*.log | wc -l)
echo "corrupted-state fuzz: $passed of $fuzz_runs runs passed"
[ "$passed" -eq "$fuzz_runs" ]
