/*
 * Turns the sequencer's host parameters into timed MIDI notes, writes them to a MIDI file and
 * finds a folder to hold it. Data goes one way: readSettings copies the parameters into a plain
 * Settings value, buildSequence makes note events in ticks from it, and writeMidiFile stores them.
 * Nothing is kept between calls. The drag folder is looked up and checked afresh on each call, and
 * failure comes back as an invalid File.
 */
#include "editor/SequenceMidiExport.h"

#include "engine/ParameterCatalogue.h"
#include "patches/FolderScheme.h"

#include <sys/stat.h>
#include <unistd.h>

namespace SequenceMidiExport
{
namespace
{
// The parameter's plain value, or its default when the state has no such parameter.
template <typename RowName> float plainValue (juce::AudioProcessorValueTreeState& state, RowName name)
{
    if (auto* parameter = state.getParameter (ParameterCatalogue::idOf (name)))
        return parameter->convertFrom0to1 (parameter->getValue());
    return ParameterCatalogue::rowOf (name).hostDefault;
}

// The absolute folder an XDG variable names, or an empty string for an unset or relative one.
juce::String absoluteFolderFromEnvironment (const char* variable)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (variable, {});
    return juce::File::isAbsolutePath (value) ? value : juce::String();
}

// lstat judges a symbolic link as itself, so a link is refused, not followed. The mask 077 covers
// the group and other bits: mode 0700 leaves 0 and passes, 0750 leaves 050 and fails.
bool isPrivateFolderOfThisUser (const juce::File& folder)
{
    struct stat info
    {
    };
    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    return S_ISDIR (info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}
} // namespace

Settings readSettings (juce::AudioProcessorValueTreeState& state)
{
    Settings settings;
    using ParameterCatalogue::ProcessorRow;
    using ParameterCatalogue::sequencerStepRow;

    for (int k = 0; k < numSteps; ++k)
    {
        const int step = k + 1;
        auto& s = settings.steps[static_cast<std::size_t> (k)];
        s.note = static_cast<int> (plainValue (state, sequencerStepRow (ProcessorRow::stepNote1, step)));
        s.velocity = static_cast<int> (plainValue (state, sequencerStepRow (ProcessorRow::stepVelocity1, step)));
        s.gate = plainValue (state, sequencerStepRow (ProcessorRow::stepGate1, step));
    }
    // Nothing is range-checked here: buildSequence wraps the start and returns no notes for a
    // count below 1 or an unknown mode.
    settings.start = static_cast<int> (plainValue (state, ProcessorRow::sequencerStart));
    settings.count = static_cast<int> (plainValue (state, ProcessorRow::sequencerLength));
    settings.mode = static_cast<int> (plainValue (state, ProcessorRow::sequencerMode));
    settings.rate = static_cast<int> (plainValue (state, ProcessorRow::sequencerRate));
    settings.swing = plainValue (state, ProcessorRow::swing2);
    return settings;
}

float stepLengthInBeats (int rate)
{
    static constexpr std::array<float, 16> beats{16.0f, 12.0f, 8.0f, 7.0f,  6.0f, 5.0f,    4.0f,  3.0f,
                                                 2.0f,  1.5f,  1.0f, 0.75f, 0.5f, 0.3333f, 0.25f, 0.125f};
    return rate >= 0 && rate < static_cast<int> (beats.size()) ? beats[static_cast<std::size_t> (rate)] : 1.0f;
}

juce::MidiMessageSequence buildSequence (const Settings& settings, juce::Random& random)
{
    juce::MidiMessageSequence sequence;
    const int count = settings.count;
    if (count < 1 || settings.mode < 0 || settings.mode > 4)
        return sequence;

    // Position i holds step ((start - 1 + i) mod 8) + 1: position 0 is the start step.
    std::array<Step, numSteps> positions{};
    // With start 3, position 0 takes index 2 and position 6 wraps to index 0. Adding numSteps
    // before the second modulo keeps the index from being negative: start 0 gives -1, then 7.
    for (int i = 0; i < numSteps; ++i)
        positions[static_cast<std::size_t> (i)] =
            settings.steps[static_cast<std::size_t> ((((settings.start - 1 + i) % numSteps) + numSteps) % numSteps)];
    // The clamp makes a count above 8 repeat the last position instead of reading past the array.
    const auto at = [&positions] (int position) -> const Step&
    { return positions[static_cast<std::size_t> (juce::jlimit (0, numSteps - 1, position))]; };

    const float b = stepLengthInBeats (settings.rate) * static_cast<float> (ticksPerQuarterNote);
    // The swing shift in ticks, zero at swing 0.5. Rate 12 gives b = 0.5 * 96 = 48; swing 0.4 then
    // gives d = 2 * 48 * 0.1 = 9.6. Above 0.5 it is negative, and the notes marked early start
    // late.
    const float d = 2.0f * b * (0.5f - settings.swing);
    float t = 0.0f;

    const auto addNote = [&sequence] (int note, int velocity, float on, float off)
    {
        const auto noteByte = static_cast<juce::uint8> (note & 0x7F);
        const auto velocityByte = static_cast<juce::uint8> (std::min (velocity & 0xFF, 127));
        // A swing past the middle would end some notes before they begin, and a note that ends where
        // it starts is read by many programs as its note-off first: such a note keeps its start and
        // lasts one tick, so no note-off ever comes before its note-on.
        on = std::max (0.0f, on);
        off = std::max (on + 1.0f, off);
        sequence.addEvent (juce::MidiMessage (0x90, noteByte, velocityByte, static_cast<double> (on)));
        sequence.addEvent (juce::MidiMessage (0x80, noteByte, velocityByte, static_cast<double> (off)));
    };
    const auto writePosition = [&] (const Step& step, int note, bool early)
    {
        // An early note starts d sooner, the others end d sooner. With b = 48, d = 9.6 and gate
        // 0.5, the first step lasts from 0 to 14.4 and the second, at t = 48, from 38.4 to 72.
        const float on = early ? t - d : t;
        const float off = early ? t + step.gate * b : t + step.gate * b - d;
        addNote (note, step.velocity, on, off);
    };
    const auto writeStep = [&] (int position, bool early)
    {
        writePosition (at (position), at (position).note, early);
        t += b;
    };

    switch (settings.mode)
    {
    case 0:
        for (int p = 0; p < count; ++p)
            writeStep (p, p % 2 == 1);
        break;
    case 1:
        // Even positions are the early ones here, so a count of 8 begins on the grid with position
        // 7. An odd count begins with an early note, whose start addNote raises to 0 if negative.
        for (int p = count - 1; p >= 0; --p)
            writeStep (p, p % 2 == 0);
        break;
    case 2:
        for (int p = 0; p < count; ++p)
            writeStep (p, p % 2 == 1);
        for (int p = count - 1; p >= 0; --p)
            writeStep (p, p % 2 == 0);
        break;
    case 3:
        // Swing alternates by steps played, not by the position drawn.
        for (int n = 0; n < count; ++n)
            writeStep (random.nextInt (count), n % 2 == 1);
        break;
    case 4:
        for (int p = 0; p < count; ++p)
        {
            // Each chord takes its notes from the first count positions, but its velocity and gate
            // from position p.
            for (int chordNote = 0; chordNote < count; ++chordNote)
                writePosition (at (p), at (chordNote).note, p % 2 == 1);
            t += b;
        }
        break;
    default:
        break;
    }

    return sequence;
}

bool writeMidiFile (const juce::MidiMessageSequence& sequence, const juce::File& file)
{
    juce::MidiFile midiFile;
    // Must match the factor in buildSequence, whose event times are already in ticks.
    midiFile.setTicksPerQuarterNote (ticksPerQuarterNote);
    midiFile.addTrack (sequence);
    return writeFileAtomically (file,
                                [&midiFile] (juce::OutputStream& stream) { return midiFile.writeTo (stream, 1); });
}

juce::File getDragFolder()
{
    auto cache = absoluteFolderFromEnvironment ("XDG_CACHE_HOME");
    if (cache.isEmpty())
    {
        const auto home = absoluteFolderFromEnvironment ("HOME");
        if (home.isEmpty() || juce::File (home) == juce::File ("/"))
            return {};
        cache = juce::File (home).getChildFile (".cache").getFullPathName();
    }

    const auto folder = juce::File (cache).getChildFile ("Tavrin/Vorda/MidiDrag");
    // isDirectory follows links, so a link to a folder gets past this line and is refused by the
    // lstat below.
    if (!folder.isDirectory() && !folder.createDirectory())
        return {};

    // Only a real folder of this user is made private and used; a link or another user's folder
    // would let someone else read or replace what a host is about to import.
    struct stat info
    {
    };
    // Comes before chmod, which follows links and would change the target's mode.
    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISDIR (info.st_mode) ||
        info.st_uid != ::geteuid())
        return {};
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
    // Reading the folder again catches a chmod that did not take effect.
    return isPrivateFolderOfThisUser (folder) ? folder : juce::File();
}

juce::File getDragFile()
{
    const auto folder = getDragFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("vorda.mid");
}
} // namespace SequenceMidiExport
