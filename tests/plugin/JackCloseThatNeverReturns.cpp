// Loaded ahead of the JACK library (LD_PRELOAD) into the standalone program by
// standalone_quits_when_jack_never_lets_go.sh: its jack_client_close never returns, as the
// library's own now and then did not with many clients coming and going on one server at once.
#include <jack/jack.h>

#include <unistd.h>

extern "C" int jack_client_close (jack_client_t*)
{
    for (;;)
        ::pause();
}
