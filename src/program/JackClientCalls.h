// How the program opens and closes its JACK clients, and how long it waits for either. The JACK
// library can wait for ever inside jack_client_open or jack_client_close when many clients come and
// go on one server at once (a fault of the library's own locks). So each open and close runs on a
// thread of its own, and the caller waits for it a bounded time: past it, the caller goes on
// without the client, says so, and leaves the thread to finish (or wait) on its own with what it
// holds. The program's quit then ends the process without waiting for such a thread.
#pragma once

#include <jack/jack.h>

#include <chrono>
#include <functional>

namespace tavrin
{
struct JackClientCalls
{
    // Opens a client of that name, never starting a server; nullptr when none answers.
    std::function<jack_client_t*(const char* name)> open;
    // Closes the client (which deactivates it and drops its ports).
    std::function<void (jack_client_t*)> close;
    // A port's buffer for this cycle, asked by the process thread for each port in each cycle: a plain
    // function, so that thread calls nothing that could allocate or lock on its way to the library.
    void* (*portBuffer) (jack_port_t* port, jack_nframes_t frames) = jack_port_get_buffer;
    // How long a caller waits for an open (with a scan's listing of the ports) and for a close.
    std::chrono::milliseconds openBound{10000}, closeBound{10000};

    // The JACK library's own calls, with the bound above.
    static JackClientCalls library();

    // Runs `call` on a thread of its own and waits for it at most `bound`: true when it ended.
    // False leaves the thread running, so the call must hold (by value or shared ownership)
    // everything it touches. `afterwards` runs on that thread once the call has ended, and nobody
    // waits for it (a scan's close, once its list is taken).
    static bool runWithinBound (std::chrono::milliseconds bound, std::function<void()> call,
                                std::function<void()> afterwards = {});

    // How many of these threads have not ended: given up on, or still in their `afterwards`. They
    // may never end.
    static int unfinishedCalls() noexcept;
};
} // namespace tavrin
