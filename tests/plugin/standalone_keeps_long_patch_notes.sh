#!/usr/bin/env bash
# Starts and quits the real program, twice for each kind of long patch notes, under a virtual display
# with temporary data folders: its settings file holds a sound whose patch notes are 12,000 letters
# of two bytes (then 18,000 of & < > " ' and line ends), written with as few references as XML
# allows, and whose global tuning is 432 Hz. Each run restores that sound, and on SIGTERM (as its
# close button would) writes it back, spelling every such character as a reference; after each quit
# the settings file must still hold the notes and the tuning, so the next start has them again.
# The helper (vorda_settings_sound) writes the first settings file and reads the sound out of it.
set -u
# A virtual display of its own, numbered from 99 up by xvfb-run.
if [ -z "${VORDA_LONG_NOTES_DISPLAY:-}" ]; then
    # The virtual display starts without GLX: setting it up probes every core in turn, so on a loaded
    # machine the start waited minutes behind the busiest core, and the program never draws with OpenGL.
    # It never resets (-noreset): a server resets when its last client leaves and drops the
    # connections it is still setting up, so a client starting as a query below ended lost its own.
    exec env VORDA_LONG_NOTES_DISPLAY=1 xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -extension GLX -noreset" "$0" "$@"
fi
program="$1"
helper="$2"
home=$(mktemp -d)
vorda=""
cleanup() {
    [ -n "$vorda" ] && kill -KILL "$vorda" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    cat "$home"/run*.log >&2 2>/dev/null
    exit 1
}

export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
settings="$XDG_CONFIG_HOME/Tavrin/Vorda/Vorda.settings"

# The program's window is up once its holder has restored the sound.
window_shown() {
    xwininfo -root -tree 2>/dev/null | grep -q '"Vorda": ("Vorda"'
}

for notes in letters markup; do
    "$helper" write "$settings" "$notes" || fail "$notes: the settings file could not be written"
    for run in 1 2; do
        "$program" > "$home/run-$notes-$run.log" 2>&1 &
        vorda=$!
        # A loaded machine can take a minute to start it; the limit only catches a program that hangs.
        for _ in $(seq 1200); do
            window_shown && break
            kill -0 "$vorda" 2>/dev/null || fail "$notes, run $run: the program ended"
            sleep 0.05
        done
        window_shown || fail "$notes, run $run: the window did not come up"
        kill -TERM "$vorda"
        # A program deaf to SIGTERM is left to the cleanup after two minutes.
        for _ in $(seq 2400); do kill -0 "$vorda" 2>/dev/null || break; sleep 0.05; done
        kill -0 "$vorda" 2>/dev/null && fail "$notes, run $run: the program did not quit within two minutes of SIGTERM"
        wait "$vorda" || fail "$notes, run $run: exited with status $? after SIGTERM"
        vorda=""
        held=$("$helper" check "$settings" "$notes") || fail "$notes, run $run: $held"
        echo "$notes, run $run: $held"
    done
done
echo "the long notes and the tuning came back at every start"
