#!/usr/bin/env bash
# The real program under a dummy JACK server of this test's own, with a JACK library whose
# jack_client_close never returns (the stand-in is loaded ahead of it): the start's scan for the
# server's clients gives up on its close and the program goes on to open its JACK device, and on
# SIGTERM it saves its settings and ends, saying that it did not wait for the library.
set -u
. "$(dirname "$0")/dummy_jack_server.sh"
program="$1"
preload="$2"
home=$(mktemp -d)
server="vorda-never-lets-go"
jack_pid=""
runner=""
cleanup() {
    if [ -n "$runner" ] && kill -0 "$runner" 2>/dev/null; then
        pkill -KILL -P "$runner" 2>/dev/null
        kill -KILL "$runner" 2>/dev/null
        wait "$runner" 2>/dev/null
    fi
    if [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null; then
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
    exit 1
}
lsp() { timeout -k 5 60 jack_lsp "$@"; }

start_dummy_jack_server "$home/jackd.log"

mkdir -p "$(dirname "$settings")"
cat > "$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" jackMidiInput="1"/>
  </VALUE>
</PROPERTIES>
XML

# Only the program gets the stand-in, not the virtual display. The display's start is waited for as
# long as a loaded machine takes (VORDA_DISPLAY_START_SECONDS, 25 minutes unless set).
xvfb-run -a -s "-screen 0 1920x1080x24 -extension GLX" env LD_PRELOAD="$preload" "$program" > "$home/run.log" 2>&1 9>&- &
runner=$!
display_limit=${VORDA_DISPLAY_START_SECONDS:-1500}
started=$SECONDS
until pgrep -P "$runner" -f "$program" > /dev/null || ! kill -0 "$runner" 2>/dev/null; do
    [ $((SECONDS - started)) -lt "$display_limit" ] || fail "the virtual display did not start within $display_limit s"
    sleep 0.05
done

# The scan gives up on its close after its bound (ten seconds); a loaded machine can take a minute
# or two more to start the program. The limit (five minutes) only catches a program that waits for
# ever.
up=0
deadline=$((SECONDS + 300))
while [ "$SECONDS" -lt "$deadline" ]; do
    lsp 2>/dev/null | grep -qx 'Vorda:midi_in' && { up=1; break; }
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.2
done
[ "$up" -eq 1 ] || fail "the program did not go on to open its JACK device past a scan whose close never returned"
grep -q "did not let the client" "$home/run.log" && fail "a close was given up on before the quit"

vorda=$(pgrep -P "$runner" -f "$program" | head -1)
[ -n "$vorda" ] || fail "the program's process was not found"
kill -TERM "$vorda"
# The device's close gives up after ten seconds; two minutes only catch a program that waits for ever.
for _ in $(seq 2400); do kill -0 "$runner" 2>/dev/null || break; sleep 0.05; done
kill -0 "$runner" 2>/dev/null && fail "the program did not end within two minutes of SIGTERM"
wait "$runner"
status=$?
runner=""
[ "$status" -eq 0 ] || fail "the program exited with status $status after SIGTERM"
grep -q 'did not let the client "system" go within' "$home/run.log" || fail "the program did not say that it gave up on the close"
grep -q "the program ends without waiting for them" "$home/run.log" || fail "the program did not say that it ended without waiting"
grep -q 'name="filterState"' "$settings" || fail "the sound was not saved"
echo "the program started past a scan whose close never returned and ended on SIGTERM, its settings saved"
