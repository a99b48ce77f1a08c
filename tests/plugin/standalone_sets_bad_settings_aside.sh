#!/usr/bin/env bash
# Starts the real program under a virtual display with something it cannot use in place of its
# settings file: a pipe (which it once waited on for ever before its window, deaf to SIGTERM), a
# 460 MB file (sparse), garbage, XML nested 50,000 levels deep (which ended it on the stack), and a
# folder (which took no save: no run's settings were ever kept), and a valid file of 120,000 small
# values, 3.8 MB (on which the framework's settings took a minute to start and another to quit,
# searching the values read so far for each new one).
# Each time it must come up (its instance is built: the factory bank's note is written), keep the
# file as "Vorda.settings.bad", quit on SIGTERM and leave a new settings file with its sound and its
# window position, which only a window that was there writes.
set -u
# A musician waits 15 s at most; the check allows four times that for a machine busy with other
# builds (a pipe held the start for ever, the quit over many values minutes; that file's 42 s start
# is caught by the settings check's own test, which counts the values read).
limit=60
# xvfb-run starts the program once its virtual display is ready. That wait is the display's, not the
# program's: a loaded machine may take minutes (VORDA_DISPLAY_START_SECONDS, 25 minutes unless set).
display_limit=${VORDA_DISPLAY_START_SECONDS:-1500}
program="$1"
home=$(mktemp -d)
runner=""
cleanup() {
    if [ -n "$runner" ] && kill -0 "$runner" 2>/dev/null; then
        pkill -KILL -P "$runner" 2>/dev/null
        kill -KILL "$runner" 2>/dev/null
        wait "$runner" 2>/dev/null
    fi
    rm -rf "$home"
}
trap cleanup EXIT

export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
folder="$XDG_CONFIG_HOME/Tavrin/Vorda"
settings="$folder/Vorda.settings"

fail() {
    echo "$*" >&2
    [ -f "$home/run.log" ] && cat "$home/run.log" >&2
    exit 1
}

make_settings() {
    rm -rf "$folder"
    mkdir -p "$folder"
    case "$1" in
    pipe) mkfifo "$settings" ;;
    large)
        printf '<?xml version="1.0"?>\n<PROPERTIES/>\n' > "$settings"
        truncate -s 460M "$settings"
        ;;
    garbage) printf 'not a settings file <' > "$settings" ;;
    folder) mkdir "$settings" ;;
    many)
        awk 'BEGIN {
            print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>"
            for (i = 0; i < 120000; i++) printf "  <VALUE name=\"v%d\" val=\"%d\"/>\n", i, i % 10
            print "</PROPERTIES>"
        }' > "$settings"
        ;;
    deep)
        {
            printf '<PROPERTIES><VALUE name="x">'
            head -c 50000 /dev/zero | tr '\0' 'a' | sed 's/a/<a>/g'
            head -c 50000 /dev/zero | tr '\0' 'a' | sed 's/a/<\/a>/g'
            printf '</VALUE></PROPERTIES>\n'
        } > "$settings"
        ;;
    esac
}

# Whether the command succeeds within $1 seconds, tried every 50 ms.
within() {
    local deadline=$(($(date +%s%N) + $1 * 1000000000))
    shift
    until "$@"; do
        [ "$(date +%s%N)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}
# The program has started: xvfb-run's server is ready (or xvfb-run has ended).
display_is_up() { pgrep -P "$runner" -f "$program" > /dev/null || ! kill -0 "$runner" 2>/dev/null; }
is_up() { [ -f "$folder/Data/factory-bank" ] || ! kill -0 "$runner" 2>/dev/null; }
has_quit() { ! kill -0 "$runner" 2>/dev/null; }

run_with() {
    make_settings "$1"
    # The virtual display starts without GLX: setting it up probes every core in turn, so on a loaded
    # machine the start waited minutes behind the busiest core, and the program never draws with OpenGL.
    xvfb-run -a -s "-screen 0 1920x1080x24 -extension GLX" "$program" > "$home/run.log" 2>&1 &
    runner=$!
    within "$display_limit" display_is_up || fail "$1: the virtual display did not start within $display_limit s"
    within "$limit" is_up && [ -f "$folder/Data/factory-bank" ] || fail "$1: the program did not come up within $limit s"

    local vorda
    vorda=$(pgrep -P "$runner" -f "$program" | head -1)
    [ -n "$vorda" ] || fail "$1: the program's process was not found"
    kill -TERM "$vorda"
    within "$limit" has_quit || fail "$1: the program did not quit within $limit s of SIGTERM"
    wait "$runner"
    local status=$?
    runner=""
    [ "$status" -eq 0 ] || fail "$1: exited with status $status after SIGTERM"

    [ -e "$settings.bad" ] || fail "$1: the unusable settings file was not kept as Vorda.settings.bad"
    [ -f "$settings" ] || fail "$1: no new settings file"
    grep -q 'name="filterState"' "$settings" || fail "$1: the new settings hold no sound"
    grep -q 'name="windowX"' "$settings" || fail "$1: the new settings hold no window position"
    echo "$1: set aside, came up and quit, new settings written"
}

for kind in pipe large garbage deep folder many; do
    run_with "$kind"
done
