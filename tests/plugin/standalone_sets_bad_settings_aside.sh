#!/usr/bin/env bash
# Starts the real program under a virtual display with something it cannot use in place of its
# settings file: a pipe (which it once waited on for ever before its window, deaf to SIGTERM), a
# 460 MB file (sparse), garbage, XML nested 50,000 levels deep (which ended it on the stack), and a
# folder (which took no save: no run's settings were ever kept).
# Each time it must come up (its instance is built: the factory bank's note is written), keep the
# file as "Vorda.settings.bad", quit on SIGTERM and leave a new settings file with its sound and
# its window position, which only a window that was there writes.
set -u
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

run_with() {
    make_settings "$1"
    xvfb-run -a -s "-screen 0 1920x1080x24" "$program" > "$home/run.log" 2>&1 &
    runner=$!
    # A loaded machine can take a minute to start it or to see it quit; the limits only catch a
    # program that hangs.
    local up=0
    for _ in $(seq 2400); do
        if [ -f "$folder/Data/factory-bank" ]; then up=1; break; fi
        kill -0 "$runner" 2>/dev/null || break
        sleep 0.05
    done
    [ "$up" -eq 1 ] || fail "$1: the program did not come up"

    local vorda
    vorda=$(pgrep -P "$runner" -f "$program" | head -1)
    [ -n "$vorda" ] || fail "$1: the program's process was not found"
    kill -TERM "$vorda"
    local quit=0
    for _ in $(seq 2400); do
        kill -0 "$runner" 2>/dev/null || { quit=1; break; }
        sleep 0.05
    done
    [ "$quit" -eq 1 ] || fail "$1: the program did not quit on SIGTERM"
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

for kind in pipe large garbage deep folder; do
    run_with "$kind"
done
