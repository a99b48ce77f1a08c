// The standalone program's settings at its start: the check of the settings file and the
// framework's opening of what passes, for a settings file of 120,000 small values (3.8 MB, under the
// 4 MB cap, which the check sets aside unread) and for one of as many values as the check lets
// through, each beside the program's own settings file (its five values, the sound a 40 KB state)
// in the same run. The counters give each file's milliseconds and its ratio to the program's own.
// Message thread; no display needed.
#include "program/PluginStandalone.h"
#include "program/SettingsFileCheck.h"
#include "support/TemporaryXdgFolders.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;

juce::String settingsOfValues (int count)
{
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
    for (int i = 0; i < count; ++i)
        text << "  <VALUE name=\"v" << i << "\" val=\"" << (i % 10) << "\"/>\n";
    text << "</PROPERTIES>\n";
    return text.toString();
}

// What the program itself writes.
juce::String programsOwnSettings (const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();
    {
        juce::PropertiesFile settings (options);
        juce::MemoryBlock state (40 * 1024);
        juce::Random random (1);
        random.fillBitsRandomly (state.getData(), state.getSize());
        settings.setValue ("filterState", state.toBase64Encoding());
        settings.setValue ("audioSetup",
                           juce::parseXML ("<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                                           "audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"256\" "
                                           "jackMidiInput=\"1\"><MIDIINPUT name=\"Keys\" identifier=\"hw:1\"/>"
                                           "</DEVICESETUP>")
                               .get());
        settings.setValue ("shouldMuteInput", true);
        settings.setValue ("windowX", 120);
        settings.setValue ("windowY", 80);
    }
    const auto text = file.loadFileAsString();
    file.deleteFile();
    return text;
}

struct Silence : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

// The program's start of its settings: the check (and setting aside), then the framework's reading.
double secondsToOpen (const juce::PropertiesFile::Options& options, const juce::String& content)
{
    const auto file = options.getDefaultFile();
    file.replaceWithText (content);
    const auto start = Clock::now();
    {
        tavrin::StandaloneSettings settings (options);
        benchmark::DoNotOptimize (settings.getSettings()->getAllProperties().size());
    }
    const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();
    file.deleteFile();
    file.getSiblingFile (file.getFileName() + ".bad").deleteFile();
    return seconds;
}

void settingsFileCheckAndOpen (benchmark::State& state, int values)
{
    const vorda::test::TemporaryXdgFolders folders;
    Silence silence;
    juce::Logger::setCurrentLogger (&silence);
    const auto options = tavrin::PluginStandalone::settingsOptions();
    options.getDefaultFile().getParentDirectory().createDirectory();
    const auto own = programsOwnSettings (options);
    const auto crafted = settingsOfValues (values);

    double ownSeconds = 0.0, craftedSeconds = 0.0;
    for (auto _ : state)
    {
        ownSeconds += secondsToOpen (options, own);
        const double seconds = secondsToOpen (options, crafted);
        craftedSeconds += seconds;
        state.SetIterationTime (seconds);
    }
    juce::Logger::setCurrentLogger (nullptr);

    const auto runs = static_cast<double> (state.iterations());
    state.counters["file_MB"] = static_cast<double> (crafted.getNumBytesAsUTF8()) / (1024.0 * 1024.0);
    state.counters["own_ms"] = ownSeconds * 1000.0 / runs;
    state.counters["crafted_ms"] = craftedSeconds * 1000.0 / runs;
    state.counters["ratio"] = craftedSeconds / std::max (ownSeconds, 1.0e-9);
}

BENCHMARK_CAPTURE (settingsFileCheckAndOpen, values_120000_set_aside, 120000)
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE (settingsFileCheckAndOpen, values_at_the_bound_read, tavrin::mostSettingsElements - 1)
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime();
} // namespace
