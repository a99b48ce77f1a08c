#!/usr/bin/env bash
# Two runs of the real program in one home folder, under a virtual display and a dummy JACK server
# of this test's own: the first run opens the JACK device stored in its settings (with the JACK
# MIDI port turned off) and quits on SIGTERM as its close button would; its settings file is XML at
# $XDG_CONFIG_HOME/Tavrin/Vorda/Vorda.settings with the sound, the device setup and the window
# position; the second run opens the same device again and keeps all of it.
set -u
program="$1"
home=$(mktemp -d)
server="vorda-keeps-$$"
jack_pid=""
cleanup() {
    [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT

export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
settings="$XDG_CONFIG_HOME/Tavrin/Vorda/Vorda.settings"

fail() {
    echo "$*" >&2
    [ -f "$home/run.log" ] && cat "$home/run.log" >&2
    [ -f "$settings" ] && cat "$settings" >&2
    exit 1
}

jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 > "$home/jackd.log" 2>&1 &
jack_pid=$!
for _ in $(seq 200); do jack_lsp > /dev/null 2>&1 && break; sleep 0.05; done
jack_lsp > /dev/null 2>&1 || fail "the dummy JACK server did not start"

mkdir -p "$(dirname "$settings")"
cat > "$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" jackMidiInput="0"/>
  </VALUE>
</PROPERTIES>
XML

# Starts the program, waits for its JACK outputs, then asks it to quit with SIGTERM.
run_once() {
    xvfb-run -a -s "-screen 0 1920x1080x24" "$program" > "$home/run.log" 2>&1 &
    local runner=$!
    local up=0
    for _ in $(seq 600); do
        if jack_lsp 2>/dev/null | grep -q '^Vorda:out_1$'; then up=1; break; fi
        kill -0 "$runner" 2>/dev/null || break
        sleep 0.05
    done
    [ "$up" -eq 1 ] || { kill "$runner" 2>/dev/null; fail "run $1: the program did not open its JACK device"; }
    jack_lsp 2>/dev/null | grep -q '^Vorda:midi_in$' || fail "run $1: no JACK MIDI port"
    # xvfb-run runs the program as its child: the signal goes to the program itself.
    local vorda
    vorda=$(pgrep -P "$runner" -f "$program" | head -1)
    [ -n "$vorda" ] || fail "run $1: the program's process was not found"
    kill -TERM "$vorda"
    wait "$runner"
    local status=$?
    [ "$status" -eq 0 ] || fail "run $1: exited with status $status after SIGTERM"
    jack_lsp 2>/dev/null | grep -q '^Vorda:' && fail "run $1: the JACK client was left open"
    return 0
}

check_settings() {
    [ -f "$settings" ] || fail "run $1: no settings file at $settings"
    head -c 200 "$settings" | grep -q '<?xml' || fail "run $1: the settings file is not XML"
    grep -q '<PROPERTIES>' "$settings" || fail "run $1: no properties element"
    grep -q 'name="filterState"' "$settings" || fail "run $1: the sound was not saved"
    grep -q 'deviceType="JACK"' "$settings" || fail "run $1: the device type was not kept"
    grep -q 'jackMidiInput="0"' "$settings" || fail "run $1: the JACK MIDI choice was not kept"
    grep -q 'name="windowX"' "$settings" || fail "run $1: the window position was not saved"
    ls "$(dirname "$settings")" | grep -v -e '^Vorda.settings$' -e '^Data$' && fail "run $1: stray files beside the settings"
    return 0
}

run_once 1
check_settings 1
first_x=$(grep -o 'name="windowX" val="[-0-9]*"' "$settings")
first_state=$(grep -o 'name="filterState" val="[^"]*"' "$settings")

run_once 2
check_settings 2
[ "$(grep -o 'name="windowX" val="[-0-9]*"' "$settings")" = "$first_x" ] || fail "the window moved between runs"
[ "$(grep -o 'name="filterState" val="[^"]*"' "$settings")" = "$first_state" ] || fail "the sound changed between runs"
echo "both runs opened JACK, quit on SIGTERM and kept their settings"
