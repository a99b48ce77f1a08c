#!/usr/bin/env bash
# Starts of the real program, several at once, on one dummy JACK server and one virtual display of
# this script's own, each in a home folder of its own with the JACK device in its settings, each
# ended by SIGTERM at a random moment of its first seconds: before its window, while it opens its
# JACK client, while it fills its factory bank, once it plays. Each must end on the signal, with
# status 0 (it heard the signal and quit) or 143 (the signal came before the program could hear
# it), within two minutes, with no sanitizer report; any other end is a fault and its output is
# shown.
#
#   standalone_quits_at_any_moment_of_its_start.sh PROGRAM [STARTS] [AT_ONCE] [LATEST_MS]
#
# STARTS (24 unless given) starts, AT_ONCE (4) at a time, each signalled 300 ms to LATEST_MS (4000)
# after it began. VORDA_STRESS_SEED makes the moments repeatable; the seed is printed.
set -u
. "$(dirname "$0")/dummy_jack_server.sh"
program="$1"
starts="${2:-24}"
at_once="${3:-4}"
latest_ms="${4:-4000}"
seed="${VORDA_STRESS_SEED:-$$}"
work=$(mktemp -d)
server="vorda-quits"
jack_pid=""
display_pid=""

stop_process() {
    local pid="$1" limit="$2"
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq "$limit"); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}
cleanup() {
    # Starts still running (a failed or interrupted run) end before the server and the display.
    # The server and the display are jobs of this shell too: they stop below, the server on SIGTERM,
    # which lets it take its name out of the machine's JACK registry (a server killed leaves it
    # there, and the registry holds eight).
    local runs=() run pid_file
    for run in $(jobs -p); do
        [ "$run" = "$jack_pid" ] || [ "$run" = "$display_pid" ] || runs+=("$run")
    done
    [ ${#runs[@]} -gt 0 ] && kill -KILL "${runs[@]}" 2>/dev/null
    for pid_file in "$work"/start-*/pid; do
        [ -f "$pid_file" ] && kill -KILL "$(cat "$pid_file")" 2>/dev/null
    done
    [ ${#runs[@]} -gt 0 ] && wait "${runs[@]}" 2>/dev/null
    [ -n "$jack_pid" ] && stop_process "$jack_pid" 1200
    [ -n "$display_pid" ] && stop_process "$display_pid" 200
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "$*" >&2
    exit 1
}
lsp() { timeout -k 5 60 jack_lsp "$@"; }

export JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
# Sanitizer builds: a report ends the start with its own status and is named below; leaks at the end
# are not what this looks for.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}"

start_dummy_jack_server "$work/jackd.log"

# The display says its number once it is ready; a loaded machine may take minutes
# (VORDA_DISPLAY_START_SECONDS, 25 minutes unless set).
setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -extension GLX -noreset \
    3> "$work/display" > "$work/xvfb.log" 2>&1 9>&- &
display_pid=$!
display_limit=${VORDA_DISPLAY_START_SECONDS:-1500}
started=$SECONDS
until [ -s "$work/display" ]; do
    kill -0 "$display_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "the virtual display ended as it started"; }
    [ $((SECONDS - started)) -lt "$display_limit" ] || fail "the virtual display did not start within $display_limit s"
    sleep 0.05
done
export DISPLAY=":$(head -1 "$work/display")"

# One start: its home, its settings, its moment. Prints "<status> <moment>" into its own folder.
start_and_signal() {
    local number="$1" moment_ms="$2"
    local home="$work/start-$number"
    local settings="$home/config/Tavrin/Vorda/Vorda.settings"
    mkdir -p "$(dirname "$settings")"
    cat > "$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" jackMidiInput="1"/>
  </VALUE>
</PROPERTIES>
XML
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        "$program" > "$home/run.log" 2>&1 9>&- &
    local pid=$!
    echo "$pid" > "$home/pid"
    sleep "$(printf '%d.%03d' $((moment_ms / 1000)) $((moment_ms % 1000)))"
    kill -TERM "$pid" 2>/dev/null
    # A quit saves and ends within seconds; two minutes only catch a program that never ends.
    local ended=0
    for _ in $(seq 2400); do
        kill -0 "$pid" 2>/dev/null || { ended=1; break; }
        sleep 0.05
    done
    if [ "$ended" -eq 0 ]; then
        kill -ABRT "$pid" 2>/dev/null
        sleep 5
        kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid"
    local status=$?
    [ "$ended" -eq 1 ] || status=hung
    rm -f "$home/pid"
    echo "$status $moment_ms" > "$home/status"
}

RANDOM=$seed
echo "seed $seed: $starts starts, $at_once at once, each signalled 300 to $latest_ms ms after it began"
# The server and the display are children too: only the starts are waited for.
starting=()
for number in $(seq "$starts"); do
    while true; do
        running=()
        for pid in "${starting[@]}"; do kill -0 "$pid" 2>/dev/null && running+=("$pid"); done
        starting=("${running[@]}")
        [ "${#starting[@]}" -lt "$at_once" ] && break
        wait -n "${starting[@]}" 2>/dev/null
    done
    moment=$((300 + (RANDOM * 32768 + RANDOM) % (latest_ms - 299)))
    start_and_signal "$number" "$moment" &
    starting+=($!)
done
for pid in "${starting[@]}"; do wait "$pid"; done

clean=0
faults=0
for number in $(seq "$starts"); do
    home="$work/start-$number"
    read -r status moment < "$home/status" 2>/dev/null || { status=missing; moment=?; }
    if { [ "$status" = 0 ] || [ "$status" = 143 ]; } && ! grep -q "Sanitizer" "$home/run.log"; then
        clean=$((clean + 1))
        continue
    fi
    faults=$((faults + 1))
    echo "start $number, signalled after $moment ms, ended with status $status; it said:" >&2
    tail -n 60 "$home/run.log" >&2
done
echo "$clean of $starts starts ended cleanly on SIGTERM; $faults did not"
[ "$faults" -eq 0 ] && [ "$clean" -eq "$starts" ]
