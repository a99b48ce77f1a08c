#!/usr/bin/env bash
# Builds the standalone program and starts it. Without a display it runs under a virtual one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"

build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target Vorda_Standalone -j "$(nproc)"

program="$build/Vorda_artefacts/RelWithDebInfo/Standalone/Vorda"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting Vorda under a virtual X server (xvfb-run)."
    # Without GLX, which the program never uses: setting it up probes every core in turn and waits
    # behind a busy one.
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -extension GLX" "$program" "$@"
fi
exec "$program" "$@"
