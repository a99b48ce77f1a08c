#!/usr/bin/env bash
# Starts the standalone program under a virtual X server with temporary data folders and checks
# that it is still running after a few seconds (it has no audio device here, which it must survive).
set -u
program="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    timeout 8 xvfb-run -a "$program" > "$home/output.log" 2>&1
status=$?

if [ "$status" -eq 124 ]; then
    echo "standalone program ran until stopped"
    exit 0
fi

echo "standalone program exited early with status $status" >&2
cat "$home/output.log" >&2
exit 1
