// Every fact the program publishes or builds about its parameters, written out as text and compared
// with the copy kept next to this test: the host list (order, IDs, names, classes, ranges, defaults,
// flags and value texts), every engine parameter in creation order (owner, name, binding, ranges,
// defaults, kind, unit, smoothing, choices, callbacks), the order in which parameters first queue
// themselves, a module's link-group map and lock list, the ID tables and the default MIDI mappings.
// Hosts, patches and MIDI mappings depend on all of it, so a change here must be deliberate: run the
// test with VORDA_UPDATE_PARAMETER_DUMP=1 to write the new copy, then review its diff.
#include "engine/ParameterIdTables.h"
#include "engine/SimpleObject.h"
#include "engine/SimpleParam.h"
#include "engine/vordavoice.h"
#include "processor/QV_AudioParameters.h"
#include "processor/VordaAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The path is built from the source directory fixed at compile time, so an update run rewrites the
// copy beside the test, whatever the working directory is.
const juce::File storedDumpFile()
{
    return juce::File (VORDA_TESTS_SOURCE_DIR).getChildFile ("processor/ParameterCatalogueDump.txt");
}

// Nine significant digits are enough to tell any two floats apart, so a change in a float's last
// bit still shows: 0.1f is written as 0.100000001. Doubles that differ only beyond the ninth digit
// come out the same.
std::string number (double value)
{
    char text[40];
    std::snprintf (text, sizeof (text), "%.9g", value);
    return text;
}

std::string yesNo (bool flag)
{
    return flag ? "yes" : "no";
}

// A dynamic_cast also succeeds for a derived class, so the QV_ classes are tried before the juce
// ones; a QV_ class deriving from one of those would otherwise be listed under its base's name.
// New subclasses belong above their bases for the same reason.
const char* hostClass (juce::AudioProcessorParameter* parameter)
{
    if (dynamic_cast<QV_AudioParameterInt*> (parameter) != nullptr)
        return "QV_AudioParameterInt";
    if (dynamic_cast<QV_AudioParameterBool*> (parameter) != nullptr)
        return "QV_AudioParameterBool";
    if (dynamic_cast<QV_AudioParameterPlaceholder*> (parameter) != nullptr)
        return "QV_AudioParameterPlaceholder";
    if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr)
        return "AudioParameterFloat";
    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        return "AudioParameterBool";
    if (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr)
        return "AudioParameterInt";
    return "unknown";
}

void dumpHostParameters (VordaAudioProcessor& processor, std::ostream& out)
{
    out << "# host parameters: index | id | version | name | class | range | default | flags | texts\n";

    const auto& parameters = processor.getParameters();
    for (int index = 0; index < parameters.size(); ++index)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        const auto& range = parameter->getNormalisableRange();

        // The default is held as a position from 0 to 1, so it is converted through the range to
        // be written in the same units as the limits. With a range of 0..200 and no skew, a
        // position of 0.5 is written as 100.
        out << index << " | " << parameter->getParameterID() << " | " << parameter->getVersionHint() << " | "
            << parameter->getName (100) << " | " << hostClass (parameter) << " | " << number (range.start) << ".."
            << number (range.end) << " step " << number (range.interval) << " skew " << number (range.skew) << " | "
            << number (range.convertFrom0to1 (parameter->getDefaultValue())) << " | automatable "
            << yesNo (parameter->isAutomatable()) << " meta " << yesNo (parameter->isMetaParameter()) << " discrete "
            << yesNo (parameter->isDiscrete()) << " boolean " << yesNo (parameter->isBoolean()) << " steps "
            << parameter->getNumSteps() << " label '" << parameter->getLabel() << "' |";

        // Each sample position goes to text and back again, and both results are written, so a
        // change in either the formatting or the parsing shows. The ends check the limits' texts,
        // while the inner points reveal rounding and skew.
        for (float x : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f})
        {
            const auto text = parameter->getText (x, 100);
            out << " " << number (x) << "='" << text << "'->" << number (parameter->getValueForText (text));
        }

        out << "\n";
    }
}

void dumpEngineParameter (SimpleParam& parameter, std::ostream& out)
{
    out << "  " << parameter.getFullName() << " | host '" << parameter.getHostParameterId() << "' | "
        << number (parameter.getMinimum()) << ".." << number (parameter.getMaximum()) << " default "
        << number (parameter.getDefaultValue()) << " value " << number (parameter.getValue()) << " | kind "
        << parameter.getKind() << " unit '" << parameter.getUnitCode() << "' ramp " << parameter.getRampLength()
        << " | callback " << yesNo (parameter.hasChangeCallback()) << " notify "
        << yesNo (parameter.hasNotifyCallback()) << " | group " << parameter.getGroup().size() << " mode "
        << parameter.getGroupMode();

    if (parameter.getUsesChoiceNames())
    {
        out << " | choices";
        for (const auto& choice : parameter.getChoiceNames())
            out << " '" << choice << "'";
    }

    out << "\n";
}

// The walk is depth first: a node's own parameters come before its children, both in index order.
// Reordering either one therefore changes the dump even if no parameter itself changed.
void dumpEngineTree (SimpleObject& node, std::ostream& out)
{
    out << "node '" << node.getPath() << "' with " << node.getNumParams() << " parameters\n";

    for (std::size_t i = 0; i < node.getNumParams(); ++i)
        dumpEngineParameter (*node.getParam (i), out);

    for (std::size_t i = 0; i < node.getNumChildren(); ++i)
        dumpEngineTree (*node.getChild (i), out);
}

// Reading the queue empties it, so this works once per processor and has to come before anything
// else that might queue or drain parameters.
void dumpConstructionQueue (VordaAudioProcessor& processor, std::ostream& out)
{
    out << "# queued at construction, in drain order\n";

    // popAll receives only a pointer and no length, so the array has room for the queue's full
    // capacity. Being static keeps it off the stack.
    static std::array<SimpleParam*, LockFreeQueue<SimpleParam*>::capacity> entries;
    auto& queue = static_cast<VoiceModuleHost&> (processor).getChangedParameterQueue();
    const int count = queue.popAll (entries.data());

    for (int i = 0; i < count; ++i)
        out << "  " << entries[static_cast<std::size_t> (i)]->getFullName() << " '"
            << entries[static_cast<std::size_t> (i)]->getHostParameterId() << "'\n";
}

void dumpModuleMapAndLocks (vordavoice& module, std::ostream& out)
{
    out << "# module " << module.getModuleNumber() << " link-group map\n";
    for (const auto& [hostId, parameter] : module.getParamIdMap())
        out << "  " << hostId << " -> " << parameter->getFullName() << " group " << parameter->getGroup().size()
            << "\n";

    out << "# module " << module.getModuleNumber() << " locked by its lock\n";
    // The lock is switched on just to see which parameters it reaches, then switched off again, so
    // the module leaves here unlocked. Only parameters the module holds directly are listed, not
    // those of child nodes.
    module.setLocked (true);
    for (std::size_t i = 0; i < module.getNumParams(); ++i)
        if (module.getParam (i)->isLocked())
            out << "  " << module.getParam (i)->getFullName() << "\n";
    module.setLocked (false);
}

// Works for any table with size() and indexing whose entries can be streamed. The index is written
// with each entry, so inserting one in the middle alters every line after it, which makes shifted
// positions visible.
template <typename Table> void dumpTable (const char* title, const Table& table, std::ostream& out)
{
    out << "# table " << title << " (" << table.size() << ")\n";
    for (std::size_t i = 0; i < table.size(); ++i)
        out << "  " << i << " " << table[i] << "\n";
}

void dumpMidiDefaults (VordaAudioProcessor& processor, std::ostream& out)
{
    // If the state has no such child, JUCE returns an invalid tree with no children, so the dump
    // shows a count of 0 instead of failing.
    const auto mappings = processor.getParameterState().state.getChildWithName ("MidiCCMappings");
    out << "# default MIDI mappings (" << mappings.getNumChildren() << ")\n";
    for (const auto& mapping : mappings)
        out << "  " << mapping.getProperty ("ParameterID").toString() << " "
            << mapping.getProperty ("CCNumber").toString() << "\n";
}

std::string dumpEverything()
{
    // Declared before the processor so that it is destroyed after it: JUCE's message manager has
    // to exist for the processor's whole life.
    juce::ScopedJuceInitialiser_GUI framework;
    VordaAudioProcessor processor;
    std::ostringstream out;

    // The queue goes first, while it still holds just what construction put there; the later
    // sections call into the processor and its modules.
    dumpConstructionQueue (processor, out);
    dumpHostParameters (processor, out);
    out << "# engine parameters in creation order\n";
    dumpEngineTree (processor, out);
    dumpModuleMapAndLocks (*processor.getVoiceModules()[2], out);

    dumpTable ("voice", ParameterIdTables::voiceParameterTable, out);
    dumpTable ("sequencer", ParameterIdTables::sequencerParameterTable, out);
    dumpTable ("delay", ParameterIdTables::delayParameterTable, out);
    dumpTable ("reverb", ParameterIdTables::reverbParameterTable, out);
    dumpTable ("module preset", ParameterIdTables::modulePresetTable, out);
    dumpTable ("sequencer preset", ParameterIdTables::sequencerPresetTable, out);
    dumpTable ("older numbering", ParameterIdTables::globalParameterTable, out);
    dumpTable ("MIDI defaults", ParameterIdTables::midiDefaultParameterTable, out);
    dumpMidiDefaults (processor, out);

    return out.str();
}

// A final newline adds no empty last line: "a\nb\n" gives two lines, and empty text gives none.
std::vector<std::string> linesOf (const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in (text);
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return lines;
}
} // namespace

TEST (ParameterCatalogueDump, EveryParameterFactMatchesTheStoredCopy)
{
    const auto actual = dumpEverything();
    const auto stored = storedDumpFile();

    // Only the variable's presence counts, so even an empty value or 0 starts an update.
    if (std::getenv ("VORDA_UPDATE_PARAMETER_DUMP") != nullptr)
    {
        // Plain text without a byte order mark and with "\n" endings keeps the stored file the
        // same on every platform.
        ASSERT_TRUE (stored.replaceWithText (actual, false, false, "\n"));
        GTEST_SKIP() << "wrote " << stored.getFullPathName();
    }

    ASSERT_TRUE (stored.existsAsFile()) << stored.getFullPathName();
    const auto expectedLines = linesOf (stored.loadFileAsString().toStdString());
    const auto actualLines = linesOf (actual);

    int differences = 0;
    for (std::size_t i = 0; i < std::max (expectedLines.size(), actualLines.size()) && differences < 20; ++i)
    {
        const auto expected = i < expectedLines.size() ? expectedLines[i] : "<end>";
        const auto got = i < actualLines.size() ? actualLines[i] : "<end>";
        if (expected != got)
        {
            // ADD_FAILURE doesn't leave the test, so one run shows several differences.
            ADD_FAILURE() << "line " << i + 1 << "\n  stored: " << expected << "\n  now:    " << got;
            ++differences;
        }
    }
}
