#!/usr/bin/env bash
# Starts the standalone program under a virtual X server with temporary data folders and checks
# that it is still running after a few seconds (it has no audio device here, which it must survive),
# then that it ends on the SIGTERM that stops it (a program deaf to it is killed after two minutes).
set -u
program="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# The few seconds are the program's own: xvfb-run starts the timed program once its virtual display
# is ready, however long a loaded machine takes (a display slower than the seconds once let the
# check pass without the program having run). The display starts without GLX: setting it up probes
# every core in turn, so on a loaded machine the start waited minutes behind the busiest core, and
# the program never draws with OpenGL.
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    xvfb-run -a -s "-screen 0 1280x1024x24 -extension GLX" timeout -k 120 8 "$program" > "$home/output.log" 2>&1
status=$?

if [ "$status" -eq 124 ]; then
    echo "standalone program ran until stopped"
    exit 0
fi
if [ "$status" -eq 137 ]; then
    echo "standalone program did not end within two minutes of SIGTERM and was killed" >&2
    cat "$home/output.log" >&2
    exit 1
fi

echo "standalone program exited early with status $status" >&2
cat "$home/output.log" >&2
exit 1
