#!/usr/bin/env bash
# Two runs of the real program in one home folder, under a virtual display and a dummy JACK server
# of this test's own: the first run opens the JACK device stored in its settings, is tuned to
# 443 Hz and plays its reference tone there, plays its default patch to a note sent into its JACK
# MIDI port, has its two group levels turned down by the controllers a musician assigned to them
# (controllers 20 to 23 in midicc.xml: the two levels, the tuning, the reference tone), and quits on
# SIGTERM as its close button would; its settings file is XML at
# $XDG_CONFIG_HOME/Tavrin/Vorda/Vorda.settings with the sound, the device setup and the window
# position; the second run opens the same device again, keeps all of it, plays the turned-down
# sound from its first note and its reference tone at the first run's tuning. The probe
# (vorda_jack_probe) sends one MIDI message and prints the level and the strongest frequency of
# the half second that follows.
set -u
. "$(dirname "$0")/dummy_jack_server.sh"
program="$1"
probe="$2"
home=$(mktemp -d)
server="vorda-keeps"
jack_pid=""
runner=""
client=""
# A failed run may leave the program up: it is stopped before the server, so it never holds the
# machine's JACK test lock (or the server) after this script has gone.
cleanup() {
    if [ -n "$runner" ] && kill -0 "$runner" 2>/dev/null; then
        pkill -KILL -P "$runner" 2>/dev/null
        kill -KILL "$runner" 2>/dev/null
        wait "$runner" 2>/dev/null
    fi
    if [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null; then
        # A server deaf to SIGTERM is killed after a minute.
        for _ in $(seq 1200); do kill -0 "$jack_pid" 2>/dev/null || break; sleep 0.05; done
        kill -KILL "$jack_pid" 2>/dev/null
        wait "$jack_pid" 2>/dev/null
    fi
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

# The JACK clients asked below give up on a server that does not answer, rather than wait for it:
# the port list within a minute, the probe (which records half a second of the program) within five.
lsp() { timeout -k 5 60 jack_lsp "$@"; }
probe_with_limit() { timeout -k 5 300 "$probe" "$@"; }

# The server runs synchronously, with a long client timeout: every cycle waits for the program, so a
# program that falls behind on a loaded machine loses none of the probe's messages.
start_dummy_jack_server "$home/jackd.log" --sync -t 10000

mkdir -p "$(dirname "$settings")"
cat > "$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" jackMidiInput="1"/>
  </VALUE>
</PROPERTIES>
XML

mkdir -p "$(dirname "$settings")/Data"
cat > "$(dirname "$settings")/Data/midicc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<MidiCCMappings>
  <Mapping ParameterID="LowerModuleAmp" CCNumber="20"/>
  <Mapping ParameterID="UpperModuleAmp" CCNumber="21"/>
  <Mapping ParameterID="GlobalTune" CCNumber="22"/>
  <Mapping ParameterID="GlobalReferenceTone" CCNumber="23"/>
</MidiCCMappings>
XML

# Sends one MIDI message (decimal bytes) into the program's port; prints the level and the
# strongest frequency of what follows.
send() {
    probe_with_limit "$client:midi_in" "$client:out_1" "$client:out_2" "$@" || fail "the probe could not reach the program"
}

# A held A4 for half a second, then all notes off; prints its level.
note_level() {
    send 144 69 110 | cut -d' ' -f1
    send 176 123 0 > /dev/null
}

# The reference tone (which sounds at the global tuning) on for half a second, then off; prints its
# frequency.
tone_frequency() {
    send 176 23 127 | cut -d' ' -f2
    send 176 23 0 > /dev/null
}

# Whether the frequency $1 lies within 0.3 Hz of $2 (440 Hz is 3 Hz away from the tuning used).
in_tune() {
    awk -v f="$1" -v t="$2" 'BEGIN { exit !(f > t - 0.3 && f < t + 0.3) }'
}

# Controller 22 at 83 of 127 sets the tuning to 430 Hz + 20 Hz x 83 / 127 = 443.07 Hz, which the
# engine plays in whole hertz.
tuning=443

# The reference tone's frequency once it is in tune, or after three tries (a new tuning glides to
# its value within the first blocks after it is taken).
tuned_tone_frequency() {
    local frequency
    for _ in 1 2 3; do
        frequency=$(tone_frequency)
        in_tune "$frequency" "$tuning" && break
    done
    echo "$frequency"
}

# Whether $1 < $2 * $3 (levels as decimals).
below() {
    awk -v a="$1" -v b="$2" -v f="$3" 'BEGIN { exit !(a < b * f) }'
}

# Starts the program, waits for its JACK outputs, runs what the run plays ($2), then asks the
# program to quit with SIGTERM.
run_once() {
    # The virtual display starts without GLX: setting it up probes every core in turn, so on a loaded
    # machine the start waited minutes behind the busiest core, and the program never draws with OpenGL.
    xvfb-run -a -s "-screen 0 1920x1080x24 -extension GLX" "$program" > "$home/run.log" 2>&1 9>&- &
    runner=$!
    # xvfb-run starts the program once its virtual display is ready. That wait is the display's, not
    # the program's: a loaded machine may take minutes (VORDA_DISPLAY_START_SECONDS, 25 minutes unless
    # set).
    local display_limit=${VORDA_DISPLAY_START_SECONDS:-1500} started=$SECONDS
    until pgrep -P "$runner" -f "$program" > /dev/null || ! kill -0 "$runner" 2>/dev/null; do
        [ $((SECONDS - started)) -lt "$display_limit" ] ||
            fail "run $1: the virtual display did not start within $display_limit s"
        sleep 0.05
    done
    # A loaded machine can take a minute to start it; the limit only catches a program that hangs.
    # The server names the client "Vorda", or "Vorda-01" and on while it still holds the client of
    # the run before (its ports gone) on a loaded machine.
    local up=0 ports=""
    for _ in $(seq 3600); do
        ports=$(lsp 2>/dev/null)
        client=$(echo "$ports" | sed -n 's/^\(Vorda\(-[0-9][0-9]*\)\{0,1\}\):out_1$/\1/p' | head -1)
        if [ -n "$client" ]; then up=1; break; fi
        kill -0 "$runner" 2>/dev/null || break
        sleep 0.05
    done
    if [ "$up" -ne 1 ]; then
        kill "$runner" 2>/dev/null
        echo "the server's ports: $ports" >&2
        cat "$home/jackd.log" >&2
        fail "run $1: the program did not open its JACK device"
    fi
    lsp 2>/dev/null | grep -qx "$client:midi_in" || fail "run $1: no JACK MIDI port"
    "$2"
    # xvfb-run runs the program as its child: the signal goes to the program itself.
    local vorda
    vorda=$(pgrep -P "$runner" -f "$program" | head -1)
    [ -n "$vorda" ] || fail "run $1: the program's process was not found"
    kill -TERM "$vorda"
    # A program deaf to SIGTERM is left to the cleanup after two minutes.
    for _ in $(seq 2400); do kill -0 "$runner" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$runner" 2>/dev/null && fail "run $1: the program did not quit within two minutes of SIGTERM"
    wait "$runner"
    local status=$?
    runner=""
    [ "$status" -eq 0 ] || fail "run $1: exited with status $status after SIGTERM"
    lsp 2>/dev/null | grep -q "^$client:" && fail "run $1: the JACK client was left open"
    return 0
}

check_settings() {
    [ -f "$settings" ] || fail "run $1: no settings file at $settings"
    head -c 200 "$settings" | grep -q '<?xml' || fail "run $1: the settings file is not XML"
    grep -q '<PROPERTIES>' "$settings" || fail "run $1: no properties element"
    grep -q 'name="filterState"' "$settings" || fail "run $1: the sound was not saved"
    grep -q 'deviceType="JACK"' "$settings" || fail "run $1: the device type was not kept"
    grep -q 'jackMidiInput="1"' "$settings" || fail "run $1: the JACK MIDI choice was not kept"
    grep -q 'name="windowX"' "$settings" || fail "run $1: the window position was not saved"
    ls "$(dirname "$settings")" | grep -v -e '^Vorda.settings$' -e '^Data$' && fail "run $1: stray files beside the settings"
    return 0
}

# Run 1: the default patch sounds; both group levels at zero turn it down (what still sounds is the
# effects' tail of the notes before).
first_run() {
    send 176 22 83 > /dev/null
    tuned_frequency=$(tuned_tone_frequency)
    in_tune "$tuned_frequency" "$tuning" || fail "run 1: the reference tone sounds at $tuned_frequency Hz, not at $tuning Hz"
    default_level=$(note_level)
    awk -v a="$default_level" 'BEGIN { exit !(a > 0.001) }' || fail "run 1: the default patch is silent ($default_level)"
    send 176 20 0 > /dev/null
    send 176 21 0 > /dev/null
    edited_level=$(note_level)
    below "$edited_level" "$default_level" 0.5 || fail "run 1: the edit is not heard ($default_level, then $edited_level)"
    echo "run 1: reference tone $tuned_frequency Hz, default patch $default_level, group levels at zero $edited_level"
}

# Run 2: its first note plays the edited sound, and the tuning is run 1's.
second_run() {
    restored_level=$(note_level)
    below "$restored_level" "$default_level" 0.5 ||
        fail "run 2: the edit of run 1 is not heard ($default_level in run 1, now $restored_level)"
    restored_frequency=$(tuned_tone_frequency)
    in_tune "$restored_frequency" "$tuning" ||
        fail "run 2: the tuning of run 1 did not come back (reference tone at $tuned_frequency Hz in run 1, now $restored_frequency Hz)"
    echo "run 2: first note $restored_level, reference tone $restored_frequency Hz"
}

run_once 1 first_run
check_settings 1
first_x=$(grep -o 'name="windowX" val="[-0-9]*"' "$settings")
first_state=$(grep -o 'name="filterState" val="[^"]*"' "$settings")

run_once 2 second_run
check_settings 2
[ "$(grep -o 'name="windowX" val="[-0-9]*"' "$settings")" = "$first_x" ] || fail "the window moved between runs"
[ "$(grep -o 'name="filterState" val="[^"]*"' "$settings")" = "$first_state" ] || fail "the sound changed between runs"
echo "both runs opened JACK, quit on SIGTERM and kept their settings; run 2 played run 1's edited sound and tuning"
