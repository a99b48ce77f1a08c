#include "Vst3StateRoundTrip.h"

#include "Vst3TestHost.h"
#include "support/StateChunkText.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace vorda::plugincheck
{
namespace
{
int fail (const juce::String& message)
{
    std::cerr << "VST3 state round trip failed: " << message << std::endl;
    return 1;
}

// The host keeps the component state as base64 in its XML; the component state begins with the
// plug-in's own chunk ("VC2!", the text's length, the text, a zero byte), the wrapper's private
// section follows.
struct HostState
{
    std::unique_ptr<juce::XmlElement> hostXml;
    juce::MemoryBlock component;
    std::size_t chunkSize = 0;

    bool read (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        hostXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        if (hostXml == nullptr || hostXml->getChildByName ("IComponent") == nullptr ||
            !component.fromBase64Encoding (hostXml->getChildByName ("IComponent")->getAllSubText()) ||
            component.getSize() < 9 || juce::String (static_cast<const char*> (component.getData()), 4) != "VC2!")
            return false;

        chunkSize = 9 + juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);
        return chunkSize <= component.getSize();
    }

    juce::ValueTree chunkState() const
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), static_cast<int> (chunkSize));
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    void restoreWithChunk (juce::AudioPluginInstance& plugin, const juce::ValueTree& state)
    {
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), chunk);
        const auto wrapped = projectWithChunk (chunk);
        plugin.setStateInformation (wrapped.getData(), static_cast<int> (wrapped.getSize()));
    }

    // The host's project with the plug-in's chunk replaced, the wrapper's private section kept.
    juce::MemoryBlock projectWithChunk (juce::MemoryBlock chunk)
    {
        chunk.append (static_cast<const char*> (component.getData()) + chunkSize, component.getSize() - chunkSize);

        auto* element = hostXml->getChildByName ("IComponent");
        element->deleteAllTextElements();
        element->addTextElement (chunk.toBase64Encoding());

        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (*hostXml, wrapped);
        return wrapped;
    }
};

// The instrument's own parameters as the host lists them: not the wrapper's bypass, nor the hidden
// parameters through which it delivers MIDI controllers.
bool isInstrumentParameter (juce::AudioProcessorParameter& parameter)
{
    const auto name = parameter.getName (64);
    return !name.startsWith ("MIDI CC ") && !name.equalsIgnoreCase ("Bypass");
}

// What a host does between its calls for half a second: its message loop runs, and its audio
// thread renders a block every 20 ms.
void settle (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int turn = 0; turn < 25; ++turn)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        buffer.clear();
        midi.clear();
        plugin.processBlock (buffer, midi);
    }
}

// Every instrument parameter's text as the host shows it, by the host's parameter number.
std::vector<juce::String> shownTexts (juce::AudioPluginInstance& plugin)
{
    std::vector<juce::String> texts;
    for (auto* parameter : plugin.getParameters())
        texts.push_back (isInstrumentParameter (*parameter) ? parameter->getText (parameter->getValue(), 64)
                                                            : juce::String());
    return texts;
}

// One project as a musician leaves it: a fresh instance whose automation set many parameters to
// random values, saved once everything has settled and opened in a second fresh instance. Returns
// the parameters whose shown texts differ (the momentary switches left out), as "name: a / b".
juce::StringArray randomRoundTripDifferences (juce::VST3PluginFormat& format,
                                              const juce::PluginDescription& description, juce::int64 seed,
                                              juce::String& error)
{
    auto first = createPreparedInstance (format, description, error);
    if (first == nullptr)
        return {};
    settle (*first);

    std::vector<juce::AudioProcessorParameter*> automatable;
    for (auto* parameter : first->getParameters())
        if (isInstrumentParameter (*parameter) && parameter->isAutomatable())
            automatable.push_back (parameter);

    juce::Random random (seed);
    for (int i = 0; i < 200 && !automatable.empty(); ++i)
        automatable[static_cast<std::size_t> (random.nextInt (static_cast<int> (automatable.size())))]
            ->setValueNotifyingHost (random.nextFloat());
    settle (*first);

    // What the musician saw when the host saved the project.
    const auto live = shownTexts (*first);
    juce::MemoryBlock project;
    first->getStateInformation (project);

    auto second = createPreparedInstance (format, description, error);
    if (second == nullptr)
        return {};
    second->setStateInformation (project.getData(), static_cast<int> (project.getSize()));
    settle (*second);

    // The rhythm and reset switches are momentary: what they set comes back with the project, their
    // own positions do not.
    std::vector<juce::AudioProcessorParameter*> momentary;
    for (const char* id : {"SequencerRhythm", "SequencerGatesReset", "SequencerVelosReset", "SequencerSwingReset"})
        momentary.push_back (findParameter (*first, id));

    const auto restored = shownTexts (*second);
    juce::StringArray differences;
    for (std::size_t i = 0; i < live.size() && i < restored.size(); ++i)
    {
        auto* parameter = first->getParameters()[static_cast<int> (i)];
        if (live[i] != restored[i] && std::find (momentary.begin(), momentary.end(), parameter) == momentary.end())
            differences.add (parameter->getName (64) + ": " + live[i] + " / " + restored[i]);
    }

    first->releaseResources();
    second->releaseResources();
    return differences;
}

// A project whose patch notes hold a long text, written with as few references as XML allows and a
// global tuning of 432 Hz, opened in a new instance three times, each time from the project the
// instance before saved (the plug-in writes every such character as a reference): each instance
// must come back with the notes and the tuning. Returns what went wrong, or nothing.
juce::String reopenLongNotesProject (juce::VST3PluginFormat& format, const juce::PluginDescription& description,
                                     const juce::String& notes)
{
    juce::String error;
    auto author = createPreparedInstance (format, description, error);
    if (author == nullptr)
        return "could not create an instance: " + error;
    if (!setNormalisedValue (*author, "GlobalTune", (432.0f - 430.0f) / 20.0f))
        return "the plug-in publishes no global tuning";
    settle (*author);

    HostState written;
    if (!written.read (*author))
        return "the host's state holds no plug-in chunk";
    auto state = written.chunkState();
    auto patch = state.getChildWithName ("patch");
    if (!patch.getChildWithName ("metadata").isValid())
        patch.addChild (juce::ValueTree ("metadata"), 0, nullptr);
    patch.getChildWithName ("metadata")
        .setProperty ("name", "Long Notes", nullptr)
        .setProperty ("notes", "@notes@", nullptr);
    const auto fewestReferences = notes.replace ("&", "&amp;").replace ("<", "&lt;").replace ("\"", "&quot;");
    auto project =
        written.projectWithChunk (vorda::test::chunkOfText (state.createXml()
                                                                ->toString (juce::XmlElement::TextFormat().singleLine())
                                                                .replace ("@notes@", fewestReferences)));
    author->releaseResources();

    for (int opening = 1; opening <= 3; ++opening)
    {
        auto instance = createPreparedInstance (format, description, error);
        if (instance == nullptr)
            return "could not create an instance: " + error;
        instance->setStateInformation (project.getData(), static_cast<int> (project.getSize()));
        settle (*instance);

        HostState reopened;
        if (!reopened.read (*instance))
            return "opening " + juce::String (opening) + ": the instance saved no state";
        const auto restored = reopened.chunkState().getChildWithName ("patch");
        const auto tune = restored.getChildWithName ("parameter_data").getChildWithProperty ("id", "GlobalTune");
        if (restored.getChildWithName ("metadata")["notes"].toString() != notes)
            return "opening " + juce::String (opening) + ": the notes did not come back (" +
                   restored.getChildWithName ("metadata")["name"].toString() + ")";
        if (std::abs (static_cast<double> (tune["value"]) - 432.0) > 1.0e-3)
            return "opening " + juce::String (opening) + ": the tuning came back as " + tune["value"].toString() +
                   " Hz";

        project.reset();
        instance->getStateInformation (project);
        instance->releaseResources();
    }
    return {};
}

juce::String describe (const juce::ValueTree& chunkState)
{
    const auto patch = chunkState.getChildWithName ("patch");
    return patch.getChildWithName ("metadata")["name"].toString() + " | " +
           chunkState.getChildWithName ("perInstanceState").toXmlString (juce::XmlElement::TextFormat().singleLine());
}
} // namespace

int runStateRoundTrip (juce::AudioPluginInstance& first, juce::VST3PluginFormat& format,
                       const juce::PluginDescription& description)
{
    const std::pair<const char*, float> automated[] = {
        {"voice1vcfcutoff", 0.3f}, {"voice6vco2frequency", 0.8f}, {"GlobalDetune", 0.45f}, {"DelayMix", 0.6f}};
    for (const auto& [id, value] : automated)
        if (!setNormalisedValue (first, id, value))
            return fail (juce::String ("the plug-in publishes no ") + id);

    HostState saved;
    if (!saved.read (first))
        return fail ("the host's state holds no plug-in chunk");

    auto state = saved.chunkState();
    if (!state.hasType ("STATE"))
        return fail ("the plug-in's chunk is not its state");
    // A new instance without a factory bank has no current patch yet: its chunk carries values only.
    auto patch = state.getChildWithName ("patch");
    if (!patch.getChildWithName ("metadata").isValid())
        patch.addChild (juce::ValueTree ("metadata"), 0, nullptr);
    patch.getChildWithName ("metadata").setProperty ("name", "Host Round Trip", nullptr);
    for (const auto* module : {"3", "7"})
        state.getChildWithName ("perInstanceState")
            .getChildWithProperty ("id", module)
            .setProperty ("lock", 1, nullptr);
    saved.restoreWithChunk (first, state);

    HostState fromFirst;
    if (!fromFirst.read (first))
        return fail ("the first instance saved no state after the restore");

    juce::String error;
    auto second = createPreparedInstance (format, description, error);
    if (second == nullptr)
        return fail ("could not create a second instance: " + error);

    juce::MemoryBlock hostState;
    first.getStateInformation (hostState);
    second->setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));

    HostState fromSecond;
    if (!fromSecond.read (*second))
        return fail ("the second instance saved no state");

    const auto expected = fromFirst.chunkState();
    const auto restored = fromSecond.chunkState();
    std::cout << "first instance:  " << describe (expected) << "\nsecond instance: " << describe (restored)
              << "\nchunk of " << fromSecond.chunkSize << " bytes" << std::endl;

    if (describe (expected) != describe (restored) || !describe (restored).startsWith ("Host Round Trip"))
        return fail ("the patch name or the module locks did not come back");

    const auto values = [] (const juce::ValueTree& chunkState)
    { return chunkState.getChildWithName ("patch").getChildWithName ("parameter_data"); };
    if (!values (expected).isEquivalentTo (values (restored)))
        return fail ("the parameter values did not come back");

    for (const auto& [id, value] : automated)
    {
        const auto entry = values (restored).getChildWithProperty ("id", id);
        if (!entry.isValid())
            return fail (juce::String ("the restored state lacks ") + id);
    }

    second->releaseResources();

    // Long notes: 12,000 letters of two bytes, and 18,000 of the characters XML spells as references.
    const juce::String longNotes[] = {
        juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xd0\x96")), 12000),
        juce::String::repeatedString ("&<>\"'\r\n", 2571) + "&<>"};
    for (const auto& notes : longNotes)
    {
        if (const auto problem = reopenLongNotesProject (format, description, notes); problem.isNotEmpty())
            return fail ("a project of " + juce::String (notes.length()) + " characters of notes: " + problem);
        std::cout << "a project of " << notes.length() << " characters of notes reopened three times with its notes "
                  << "and its tuning" << std::endl;
    }

    // VORDA_ROUND_TRIP_SEEDS=200 for a long run by hand.
    const auto seeds =
        juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("VORDA_ROUND_TRIP_SEEDS", "6").getIntValue());
    int failedSeeds = 0;
    for (juce::int64 seed = 1; seed <= seeds; ++seed)
    {
        const auto differences = randomRoundTripDifferences (format, description, seed, error);
        if (error.isNotEmpty())
            return fail ("could not create an instance: " + error);
        std::cout << "random values, seed " << seed << ": " << differences.size() << " differences" << std::endl;
        for (const auto& difference : differences)
            std::cout << "  " << difference << std::endl;
        if (!differences.isEmpty())
            ++failedSeeds;
    }
    if (failedSeeds > 0)
        return fail (juce::String (failedSeeds) + " projects of random values came back different");

    std::cout << "VST3 state round trip passed" << std::endl;
    return 0;
}
} // namespace vorda::plugincheck
