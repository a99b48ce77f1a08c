# Sourced by the standalone program's JACK scripts. start_dummy_jack_server LOG [JACKD OPTION...]
# starts a dummy JACK server named $server (the caller's), appending its output to LOG; the
# options go to jackd before its driver. It sets jack_pid, which the caller's cleanup stops. Needs
# the caller's fail and lsp (jack_lsp within a time limit).
#
# Each script names its server the same way every run: the machine's JACK registry holds eight
# servers and keeps the name of one that ended without taking it out (killed, or stopped while a
# client's close never returned) until a server of the same name starts, so a name of its own for
# every run filled it within a few runs and every JACK test after failed ("Too many servers already
# active"). A server still ending when the next starts under its name (its script killed, which
# lets the lock go at once) refuses that start: another launch follows a second later.
#
# One test server on the machine at a time (dummy servers started side by side stop each other):
# the JACK tests of the test programs queue on the same lock, each holding it for up to a minute or
# two. The processes started here do not inherit it, so none that outlives the script can keep it.
# jackd now and then dies while it starts on a loaded machine: another launch is tried then. It
# ends with the script even when the script is killed (a dummy server left behind would cycle for
# ever).
start_dummy_jack_server() {
    local log="$1"
    shift
    exec 9> /tmp/vorda-jack-test-server.lock
    flock -w 600 9 || fail "the machine's JACK test lock stayed taken for ten minutes"
    for _ in 1 2 3; do
        setpriv --pdeathsig TERM jackd --no-realtime "$@" -n "$server" -d dummy -r 48000 -p 256 >> "$log" 2>&1 9>&- &
        jack_pid=$!
        for _ in $(seq 1200); do
            lsp > /dev/null 2>&1 && break
            kill -0 "$jack_pid" 2>/dev/null || break
            sleep 0.05
        done
        lsp > /dev/null 2>&1 && break
        kill -0 "$jack_pid" 2>/dev/null && break
        wait "$jack_pid" 2>/dev/null
        jack_pid=""
        sleep 1
    done
    lsp > /dev/null 2>&1 || { cat "$log" >&2; fail "the dummy JACK server did not start"; }
}
