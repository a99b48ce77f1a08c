#!/usr/bin/env bash
# Three runs of the real program under a virtual display with a reparenting window manager (twm, its
# title bar around the window): each run starts from the position the last one saved, and the
# window must come back where it was, not one title bar lower each time.
set -u
# A virtual display of its own, numbered from 99 up by xvfb-run: never :0, where the framework looks
# when a program has no display named, so the tests beside this one that run without a display
# never find this one's (and lose it when it closes).
if [ -z "${VORDA_WINDOW_MANAGER_DISPLAY:-}" ]; then
    # The virtual display starts without GLX: setting it up probes every core in turn, so on a loaded
    # machine the start waited minutes behind the busiest core, and the program never draws with OpenGL.
    # It never resets (-noreset): a server resets when its last client leaves and drops the
    # connections it is still setting up, so a client starting as a query below ended lost its own.
    exec env VORDA_WINDOW_MANAGER_DISPLAY=1 xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -extension GLX -noreset" "$0" "$@"
fi
program="$1"
home=$(mktemp -d)
manager=""
vorda=""
cleanup() {
    [ -n "$vorda" ] && kill -KILL "$vorda" 2>/dev/null
    [ -n "$manager" ] && kill "$manager" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The X clients asked below give up on a display that does not answer, rather than wait for it.
x_query() { timeout -k 5 60 "$@"; }

settings="$home/config/Tavrin/Vorda/Vorda.settings"
mkdir -p "$(dirname "$settings")"
# Where a user left the window: well inside the screen.
cat > "$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="windowX" val="300"/>
  <VALUE name="windowY" val="219"/>
</PROPERTIES>
XML

# twm's default fonts are not installed with it: the "fixed" font of xfonts-base.
printf 'TitleFont "fixed"\nResizeFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nIconManagerFont "fixed"\n' > "$home/twmrc"
LANG=C twm -f "$home/twmrc" >/dev/null 2>&1 &
manager=$!
# twm sets this property on the root window once it manages the screen.
for _ in $(seq 1200); do x_query xprop -root _MIT_PRIORITY_COLORS 2>/dev/null | grep -q CARDINAL && break; sleep 0.05; done
kill -0 "$manager" 2>/dev/null || fail "twm did not start"

# The program's window once twm has framed it and shows it, as "x y" of its client area on the screen.
window_position() {
    local id
    id=$(x_query xwininfo -root -tree 2>/dev/null | awk '/"Vorda": \("Vorda"/ { print $1; exit }')
    [ -n "$id" ] || return 1
    x_query xwininfo -id "$id" 2>/dev/null | awk '
        /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Relative upper-left Y/ { framed = ($4 > 0) } /Map State: IsViewable/ { shown = 1 }
        END { if (framed && shown) print x, y; else exit 1 }'
}

saved=()
for run in 1 2 3; do
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" "$program" > "$home/run$run.log" 2>&1 &
    vorda=$!
    position=""
    for _ in $(seq 1200); do
        position=$(window_position) && break
        kill -0 "$vorda" 2>/dev/null || fail "run $run: the program ended"
        sleep 0.05
    done
    [ -n "$position" ] || fail "run $run: the window was not framed by the window manager"
    kill -TERM "$vorda"
    # A program deaf to SIGTERM is left to the cleanup after two minutes.
    for _ in $(seq 2400); do kill -0 "$vorda" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$vorda" 2>/dev/null && fail "run $run: the program did not quit within two minutes of SIGTERM"
    wait "$vorda" || fail "run $run: exited with status $? after SIGTERM"
    vorda=""
    saved+=("$(grep -o 'name="window[XY]" val="[-0-9]*"' "$settings" | tr '\n' ' ')")
    echo "run $run: window at $position, saved ${saved[-1]}"
done

# What each run saved is where the next one puts the window: where the user left it.
left='name="windowX" val="300" name="windowY" val="219" '
for run in 0 1 2; do
    [ "${saved[$run]}" = "$left" ] || fail "the window moved from run to run: saved ${saved[*]}"
done
echo "three runs under twm: the window came back where it was"
