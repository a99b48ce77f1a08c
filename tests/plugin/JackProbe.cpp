// A JACK client for the checks of the real program: sends one MIDI message into a port of the
// program, records two of its outputs for half a second and prints their left channel's RMS level
// and the frequency of its strongest component between 100 Hz and 2 kHz (in Hz), separated by a
// space. Usage: vorda_jack_probe <MIDI port> <left output> <right output> <byte> [<byte>...] (bytes
// as decimal numbers). Reaches the server named by JACK_DEFAULT_SERVER. Exit 0 with the level and
// frequency printed, 1 when it could not connect or the recording did not fill.
#include "program/JackTestServer.h"
#include "support/SignalAnalysis.h"

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf (stderr, "usage: %s <MIDI port> <left output> <right output> <byte>...\n", argv[0]);
        return 2;
    }

    std::vector<juce::uint8> message;
    for (int i = 4; i < argc; ++i)
        message.push_back (static_cast<juce::uint8> (std::atoi (argv[i]) & 0xff));

    vorda::test::JackTestClient probe;
    if (!probe.isOpen() || !probe.connect (argv[1], argv[2], argv[3]))
    {
        std::fprintf (stderr, "could not connect to %s, %s and %s\n", argv[1], argv[2], argv[3]);
        return 1;
    }

    probe.sendAndRecord (message, 64, vorda::test::JackTestServer::sampleRate / 2);
    if (!probe.waitForRecording())
    {
        std::fprintf (stderr, "the recording did not fill\n");
        return 1;
    }

    const auto& recording = probe.getRecording();
    vorda::test::Signal left (static_cast<std::size_t> (recording.getNumSamples()));
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = recording.getSample (0, static_cast<int> (i));
    std::printf ("%.6f %.2f\n", vorda::test::rms (left),
                 vorda::test::frequencyBySpectrum (left, vorda::test::JackTestServer::sampleRate, 100.0, 2000.0));
    return 0;
}
