#!/usr/bin/env bash
# Starts the real program under a virtual display with a settings folder its user may not write
# to (mode 0555; the data folder inside it stays writable), twice:
# - a usable "Vorda.settings" there: the run cannot save its settings, so it must say so in its
#   output, naming the file, and leave the file byte for byte;
# - a pipe as "Vorda.settings" there, which cannot be set aside (a copy tried in place of the
#   refused rename opened the pipe and waited on it for ever): the window must come up and the
#   output name the file.
# Each run must come up (its instance is built: the factory bank's note is written) and quit on
# SIGTERM within the limit below. Root may write anywhere, so as root the program runs as "nobody": a
# run that cannot prove the refusal fails rather than passes.
set -u
# A musician waits 15 s at most; the check allows four times that for a machine busy with other
# builds (a pipe in the way held the start for ever).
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
    chmod -R u+w "$home" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT

fail() {
    echo "$*" >&2
    [ -f "$home/run.log" ] && cat "$home/run.log" >&2
    exit 1
}

export HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
folder="$XDG_CONFIG_HOME/Tavrin/Vorda"
settings="$folder/Vorda.settings"

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv > /dev/null || fail "run as root, and no setpriv to run the program as an ordinary user"
    id nobody > /dev/null 2>&1 || fail "run as root, and no user \"nobody\" to run the program as"
    as_user=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups --)
    chmod 755 "$home"
    # The build tree may lie below a folder closed to other users (a clone in /root): the program
    # needs nothing beside it, so "nobody" runs a copy of it.
    mkdir -p "$home/program"
    cp "$program" "$home/program/" || fail "the program could not be copied for \"nobody\""
    program="$home/program/$(basename "$program")"
    chmod 755 "$home/program" "$program"
    "${as_user[@]}" test -x "$program" || fail "\"nobody\" may not run $program"
fi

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

# A fresh home whose settings folder holds what $1 makes, then closed to writes.
make_home() {
    chmod -R u+w "$home" 2>/dev/null
    find "${home:?}" -mindepth 1 -maxdepth 1 ! -name program -exec rm -rf {} +
    mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$folder/Data"
    "$1"
    [ "${#as_user[@]}" -eq 0 ] || chown -R nobody: "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
    chmod 555 "$folder"
    "${as_user[@]}" touch "$folder/probe" 2> /dev/null && fail "the settings folder still takes writes"
    return 0
}

usable_file() {
    cat > "$settings" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="shouldMuteInput" val="1"/>
  <VALUE name="windowX" val="40"/>
  <VALUE name="windowY" val="30"/>
</PROPERTIES>
XML
    cp "$settings" "$home/settings.before"
}

pipe() { mkfifo -m 666 "$settings"; }

# Starts the program, waits for it, asks it to quit with SIGTERM and waits for that.
run() {
    # The virtual display starts without GLX: setting it up probes every core in turn, so on a loaded
    # machine the start waited minutes behind the busiest core, and the program never draws with OpenGL.
    "${as_user[@]}" xvfb-run -a -s "-screen 0 1920x1080x24 -extension GLX" "$program" > "$home/run.log" 2>&1 &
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
}

# Whether the output has a line naming the settings file that says the run's settings are not kept.
says_not_kept() { grep -F "$settings" "$home/run.log" | grep -q "not kept"; }

make_home usable_file
run "a usable file"
says_not_kept || fail "a usable file: the output does not say that the run's settings are not kept"
cmp -s "$settings" "$home/settings.before" || fail "a usable file: the settings file changed"
echo "a usable file: came up, said its settings are not kept, left the file as it was"

make_home pipe
run "a pipe"
says_not_kept || fail "a pipe: the output does not say that the run's settings are not kept"
[ -p "$settings" ] || fail "a pipe: the pipe is gone"
echo "a pipe: came up without opening it, said its settings are not kept"
