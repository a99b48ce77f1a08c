/*
 * Repeatedly creates a plug-in instance, restores states into it and saves them while a second
 * thread renders audio and moves parameters, then destroys it. The calling thread does the
 * restoring, saving and message pumping, so it must be JUCE's message thread. The last state saved
 * in one cycle becomes the base project of the next, so state passes through the whole chain of
 * instances. The audio thread has to be joined before its instance is destroyed. A last fresh
 * instance must then still sound a note.
 */
#include "Vst3Stress.h"

#include "Vst3TestHost.h"
#include "patches/LegacyFixtures.h"
#include "support/WaitLimits.h"

#include <atomic>
#include <cstring>
#include <iostream>
#include <thread>
#include <vector>

namespace vorda::plugincheck
{
namespace
{
int fail (const juce::String& message)
{
    std::cerr << "VST3 stress run failed: " << message << std::endl;
    return 1;
}

void pumpHostMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

// The host's audio thread: renders blocks with a chord now and then, while automation presses the
// sequencer's rhythm and reset switches and moves a few knobs.
class AudioAndAutomation
{
public:
    // The thread starts as the last step, because it reads the parameter list and the generator
    // without a lock. An id the plug-in lacks is skipped here and shows up only as a lower
    // automatedCount().
    AudioAndAutomation (juce::AudioPluginInstance& pluginToDrive, juce::int64 seed)
        : plugin (pluginToDrive), random (seed)
    {
        for (const char* id : {"SequencerRhythm", "SequencerGatesReset", "SequencerVelosReset", "SequencerSwingReset",
                               "SequencerOn", "DelayMix", "voice2vcfcutoff", "GlobalDetune"})
            if (auto* parameter = findParameter (plugin, id))
                automated.push_back (parameter);

        thread = std::thread ([this] { run(); });
    }

    // The loop tests the flag once per block, so the thread finishes the block in hand before it
    // can be joined. This also runs when runStress returns early from the enclosing scope.
    ~AudioAndAutomation()
    {
        running.store (false);
        vorda::test::joinWithinLimit (thread, "a host thread");
    }

    std::size_t automatedCount() const noexcept { return automated.size(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; running.load(); ++block)
        {
            // Each parameter has a one in four chance per block, so the eight of them give about
            // two changes a block.
            for (auto* parameter : automated)
                if (random.nextInt (4) == 0)
                    parameter->setValueNotifyingHost (random.nextFloat());

            midi.clear();
            // Chords start at blocks 0, 16, 32 and are released at 8, 24, 40, so each is held for
            // eight blocks. Every note moves up by 0 to 11 semitones on its own: 48 becomes 48 to
            // 59.
            if (block % 16 == 0)
                for (int note : {48, 55, 60, 64})
                    midi.addEvent (
                        juce::MidiMessage::noteOn (1, note + random.nextInt (12), static_cast<juce::uint8> (100)), 0);
            if (block % 16 == 8)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

            // processBlock works in place, so without this the previous block's output would be
            // fed back as input.
            buffer.clear();
            plugin.processBlock (buffer, midi);
        }
    }

    // Held by reference: the instance must outlive this object.
    juce::AudioPluginInstance& plugin;
    juce::Random random;
    std::vector<juce::AudioProcessorParameter*> automated;
    std::atomic<bool> running{true};
    std::thread thread;
};

// The host keeps the plug-in's component state as base64 in its own XML: what a restore hands over.
class HostProject
{
public:
    // The order of the tests matters: the XML and its element are checked before the base64 is
    // decoded into component. More than 8 bytes guarantees that the length field at bytes 4 to 7
    // can be read later.
    bool read (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        hostXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        return hostXml != nullptr && hostXml->getChildByName ("IComponent") != nullptr &&
               component.fromBase64Encoding (hostXml->getChildByName ("IComponent")->getAllSubText()) &&
               component.getSize() > 8 && std::memcmp (component.getData(), "VC2!", 4) == 0;
    }

    // This project with its module locks set at random.
    juce::MemoryBlock withRandomLocks (juce::Random& random) const
    {
        // Four bytes of tag, four of length and the closing zero make 9: a text of 100 bytes gives
        // a chunk of 109.
        const auto chunkSize =
            9 + juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);
        // A length that runs past the data would make the size subtraction in the append below
        // wrap around, so the state is returned unchanged.
        if (chunkSize > component.getSize())
            return component;

        const auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), static_cast<int> (chunkSize));
        if (xml == nullptr)
            return component;
        auto state = juce::ValueTree::fromXml (*xml);
        // A ValueTree is a handle to a shared node, so setting the property on the loop's copy
        // changes state itself. About one module in three ends up locked.
        for (auto module : state.getChildWithName ("perInstanceState"))
            module.setProperty ("lock", random.nextInt (3) == 0 ? 1 : 0, nullptr);

        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), chunk);
        // The bytes after the old chunk follow the new one unchanged, whatever its new length.
        chunk.append (static_cast<const char*> (component.getData()) + chunkSize, component.getSize() - chunkSize);
        return chunk;
    }

    // Needs a successful read() first, since hostXml is dereferenced. Editing a copy leaves the
    // project intact for the next restore.
    void restore (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentState) const
    {
        auto xml = std::make_unique<juce::XmlElement> (*hostXml);
        auto* element = xml->getChildByName ("IComponent");
        // addTextElement only appends, so the old base64 would otherwise stay in front of the new.
        element->deleteAllTextElements();
        element->addTextElement (componentState.toBase64Encoding());

        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (*xml, wrapped);
        plugin.setStateInformation (wrapped.getData(), static_cast<int> (wrapped.getSize()));
    }

private:
    std::unique_ptr<juce::XmlElement> hostXml;
    juce::MemoryBlock component;
};

// An earlier version's chunk of random values, the sequencer's rhythm and reset switches among them.
juce::MemoryBlock earlierChunk (juce::Random& random, bool longForm)
{
    std::map<int, float> values;
    for (int number = 0; number < 694; ++number)
        values[number] = random.nextFloat();
    // These entries overwrite the random fractions from the loop: 675 gets a whole number from 0
    // to 14, the three switches exactly 0 or 1.
    values[675] = static_cast<float> (random.nextInt (15));
    for (int number : {677, 678, 679})
        values[number] = random.nextBool() ? 1.0f : 0.0f;

    if (!longForm)
        return vorda::test::legacy::shortChunk (values);
    return vorda::test::legacy::longChunk (
        vorda::test::legacy::numbered (704, values),
        vorda::test::legacy::legacyTail ("Stress", {{"DelayMix", random.nextInt (128)}}));
}
} // namespace

int runStress (juce::VST3PluginFormat& format, const juce::PluginDescription& description, int cycles)
{
    constexpr int restoresPerCycle = 6;
    // The fixed seed repeats the generator's sequence from run to run; how the two threads
    // interleave still varies.
    juce::Random random (0x57e55);
    int instances = 0, restores = 0, saves = 0;
    HostProject project;

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        juce::String error;
        auto plugin = createPreparedInstance (format, description, error);
        if (plugin == nullptr)
            return fail ("could not create instance " + juce::String (instances + 1) + ": " + error);
        ++instances;

        // Only the first instance supplies the project directly; later cycles start from the one
        // carried over below.
        if (cycle == 0 && !project.read (*plugin))
            return fail ("the host's state holds no plug-in chunk");

        {
            // The inner scope ends the audio thread before plugin.reset() destroys the instance it
            // renders.
            AudioAndAutomation audio (*plugin, random.nextInt64());
            // The 8 must match the number of ids listed in the constructor of AudioAndAutomation.
            if (audio.automatedCount() != 8)
                return fail ("the plug-in does not publish the automated parameters");

            for (int i = 0; i < restoresPerCycle; ++i)
            {
                // With six restores, 0 and 3 take the project with new locks, 1 and 4 a short
                // earlier chunk, 2 and 5 a long one.
                const auto state = i % 3 == 0 ? project.withRandomLocks (random) : earlierChunk (random, i % 3 == 2);
                project.restore (*plugin, state);
                ++restores;
                pumpHostMessages();

                HostProject saved;
                if (!saved.read (*plugin))
                    return fail ("save " + juce::String (saves + 1) + " held no plug-in chunk");
                ++saves;
                // The state carried over is therefore the one saved after a long earlier chunk was
                // restored.
                if (i == restoresPerCycle - 1)
                    project = std::move (saved);
                pumpHostMessages();
            }
        }

        plugin.reset();
        if ((cycle + 1) % 50 == 0)
            std::cout << "after " << instances << " instances: " << restores << " restores, " << saves << " saves"
                      << std::endl;
    }

    juce::String error;
    auto last = createPreparedInstance (format, description, error);
    if (last == nullptr)
        return fail ("could not create the last instance: " + error);
    const auto level = playNoteAndMeasureLevel (*last);
    std::cout << "stress run: " << instances << " instances created and destroyed, " << restores << " restores and "
              << saves << " saves under automation; note level afterwards (RMS): " << level << std::endl;
    // Written as a negated comparison so that a NaN level fails as well.
    if (!(level >= audibleLevel))
        return fail ("the note did not sound after the stress run");

    std::cout << "VST3 stress run passed" << std::endl;
    return 0;
}
} // namespace vorda::plugincheck
