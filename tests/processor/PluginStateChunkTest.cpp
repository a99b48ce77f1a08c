// The plug-in state chunk: what a host saves and restores (patch name, values, module locks), the
// earlier versions' chunks, and damaged or foreign chunks, which must change nothing.
#include "processor/VordaAudioProcessor.h"

#include "engine/vordavoice.h"
#include "patches/FolderScheme.h"
#include "patches/LegacyFixtures.h"
#include "patches/PatchTestHost.h"
#include "patches/PatchTextBounds.h"
#include "patches/PatchTextsAtTheirBounds.h"
#include "patches/PatchTree.h"
#include "patches/XmlDepthCheck.h"
#include "processor/ProcessorTestHost.h"
#include "support/StateChunkText.h"
#include "support/TemporaryXdgFolders.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <thread>

namespace
{
namespace legacy = vorda::test::legacy;
using vorda::test::hostParameter;
using vorda::test::makeProcessor;
using vorda::test::plainValue;
using vorda::test::setParameter;

juce::MemoryBlock chunkOf (VordaAudioProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

void restore (VordaAudioProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
}

// Everything a restore may change: every parameter's own value, the patch name, the module locks.
struct Observed
{
    std::vector<float> values;
    juce::String name;
    juce::String locks;

    bool operator== (const Observed& other) const
    {
        return values == other.values && name == other.name && locks == other.locks;
    }
};

Observed observe (VordaAudioProcessor& processor)
{
    Observed observed;
    for (auto* parameter : processor.getParameters())
        observed.values.push_back (parameter->getValue());
    observed.name = processor.getPatchManager().getCurrentPatchName();
    observed.locks = processor.getPerInstanceState().toXmlString();
    return observed;
}

void nameCurrentPatch (VordaAudioProcessor& processor, const juce::String& name)
{
    auto patch = createEmptyPatchTree();
    patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::name, name, nullptr);
    processor.getPatchManager().setCurrentPatch (patch);
}

void setModuleLock (VordaAudioProcessor& processor, int moduleNumber, bool locked)
{
    processor.getPerInstanceState()
        .getChildWithProperty ("id", juce::String (moduleNumber))
        .setProperty ("lock", locked ? 1 : 0, nullptr);
}

bool isModuleLocked (VordaAudioProcessor& processor, int moduleNumber)
{
    return static_cast<bool> (
        processor.getPerInstanceState().getChildWithProperty ("id", juce::String (moduleNumber))["lock"]);
}

// A named patch holding the given plain values.
juce::ValueTree patchWithValues (const juce::String& name, const std::vector<std::pair<juce::String, double>>& values)
{
    auto patch = createEmptyPatchTree();
    patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::name, name, nullptr);
    for (const auto& [id, value] : values)
    {
        juce::ValueTree param (PatchIds::param);
        param.setProperty (PatchIds::id, id, nullptr);
        param.setProperty (PatchIds::value, value, nullptr);
        patch.getChildWithName (PatchIds::parameterData).appendChild (param, nullptr);
    }
    return patch;
}

// A "STATE" chunk of exactly the size asked for: a patch holding the given plain values, its notes
// filled up to the size.
juce::MemoryBlock stateChunkOfSize (std::size_t size, const juce::String& name,
                                    const std::vector<std::pair<juce::String, double>>& values)
{
    auto patch = patchWithValues (name, values);

    juce::ValueTree state ("STATE");
    state.appendChild (patch, nullptr);

    // Each "&" in the notes adds five bytes ("&amp;"), each "x" one: notes within their bound fill
    // the largest of those sizes.
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), chunk);
    const auto filler = size > chunk.getSize() ? static_cast<int> (size - chunk.getSize()) : 0;
    patch.getChildWithName (PatchIds::metadata)
        .setProperty (PatchIds::notes,
                      juce::String::repeatedString ("&", filler / 5) + juce::String::repeatedString ("x", filler % 5),
                      nullptr);
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), chunk);
    return chunk;
}

class PluginStateChunkTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor = makeProcessor (48000.0, 256);

    // Some values away from their defaults, module 2 locked and a named patch: what a project holds.
    void makeASound (VordaAudioProcessor& target)
    {
        setParameter (target, "voice1vcfcutoff", 0.3f);
        setParameter (target, "voice5vco2frequency", 7.0f);
        setParameter (target, "GlobalDetune", 0.4f);
        setParameter (target, "DelayMix", 0.6f);
        setParameter (target, "SequencerSteps", 5.0f);
        setParameter (target, "GlobalTempo", 97.0f);
        nameCurrentPatch (target, "Night Bus");
        setModuleLock (target, 2, true);
    }
};

//==============================================================================
TEST_F (PluginStateChunkTest, TheChunkIsBinaryXmlOfThePatchAndTheModuleLocks)
{
    makeASound (*processor);
    const auto chunk = chunkOf (*processor);

    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (juce::String (static_cast<const char*> (chunk.getData()), 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (chunk.getData()) + 4), chunk.getSize() - 9);
    EXPECT_EQ (chunk[chunk.getSize() - 1], 0);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), static_cast<int> (chunk.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "STATE");
    EXPECT_FALSE (juce::String (static_cast<const char*> (chunk.getData()) + 8).containsChar ('\n'));

    const auto state = juce::ValueTree::fromXml (*xml);
    ASSERT_EQ (state.getNumChildren(), 2);
    EXPECT_TRUE (hasPatchStructure (state.getChild (0)));
    EXPECT_EQ (state.getChild (0).getChildWithName (PatchIds::parameterData).getNumChildren(), 659);
    EXPECT_TRUE (state.getChild (1).hasType ("perInstanceState"));
    std::cout << "state chunk of a full patch: " << chunk.getSize() << " bytes" << std::endl;
}

TEST_F (PluginStateChunkTest, ARestoreIntoANewInstanceBringsBackNameValuesAndLocks)
{
    makeASound (*processor);
    const auto saved = observe (*processor);
    const auto chunk = chunkOf (*processor);

    auto restored = makeProcessor (48000.0, 256);
    vorda::test::run (*restored, 256, 256); // the host has been playing
    restore (*restored, chunk);
    EXPECT_EQ (observe (*restored), saved);
    EXPECT_TRUE (isModuleLocked (*restored, 2));
    EXPECT_TRUE (restored->stateLoading.load());

    // The engine takes the values at the next block and the lock through its pending action.
    vorda::test::run (*restored, 256, 256);
    EXPECT_TRUE (restored->getVoiceModules()[1]->isLocked());
    EXPECT_FALSE (restored->getVoiceModules()[0]->isLocked());
}

TEST_F (PluginStateChunkTest, LocksRestoredBeforeTheFirstBlockHoldThroughRenderingAndLaterPatchLoads)
{
    makeASound (*processor); // module 2 locked
    const auto chunk = chunkOf (*processor);

    // A host that restores its project before it plays: no block has run, no editor is open.
    auto restored = makeProcessor (48000.0, 256);
    restore (*restored, chunk);
    vorda::test::run (*restored, 1024, 256);
    EXPECT_TRUE (restored->getVoiceModules()[1]->isLocked());
    EXPECT_FALSE (restored->getVoiceModules()[0]->isLocked());
    EXPECT_EQ (hostParameter (*restored, "voice2lock").getValue(), 1.0f); // the host sees it too

    // Preparing again queues every module parameter once more.
    restored->prepareToPlay (44100.0, 256);
    vorda::test::run (*restored, 512, 256);
    EXPECT_TRUE (restored->getVoiceModules()[1]->isLocked());

    const float lockedCutoff = plainValue (*restored, "voice2vcfcutoff");
    ASSERT_TRUE (restored->getPatchManager().loadPatch (
        patchWithValues ("Later", {{"voice1vcfcutoff", 0.05}, {"voice2vcfcutoff", 0.05}})));
    vorda::test::run (*restored, 512, 256);
    EXPECT_NEAR (plainValue (*restored, "voice1vcfcutoff"), 0.05f, 1.0e-6f);
    EXPECT_NEAR (plainValue (*restored, "voice2vcfcutoff"), lockedCutoff, 1.0e-6f);
    EXPECT_TRUE (isModuleLocked (*restored, 2));
    EXPECT_TRUE (restored->getVoiceModules()[1]->isLocked());
}

TEST_F (PluginStateChunkTest, ALockedModuleKeepsItsValuesThroughARestoreAndThenTakesTheChunksLock)
{
    setParameter (*processor, "voice3vcfcutoff", 0.2f);
    const auto chunk = chunkOf (*processor); // module 3 unlocked, cutoff 0.2

    setParameter (*processor, "voice3vcfcutoff", 0.9f);
    setParameter (*processor, "voice4vcfcutoff", 0.9f);
    setModuleLock (*processor, 3, true);
    restore (*processor, chunk);

    EXPECT_NEAR (plainValue (*processor, "voice3vcfcutoff"), 0.9f, 1.0e-6f);
    EXPECT_NEAR (plainValue (*processor, "voice4vcfcutoff"), 0.7f, 1.0e-6f);
    EXPECT_FALSE (isModuleLocked (*processor, 3));
}

// The lock tree (the editor's lock buttons) and a host's automation of a module's "Lock" both
// reach the engine through the one host parameter: whichever wrote last holds, in the engine, in
// the lock states a save reads and, once the message thread has caught up, in the tree.
TEST_F (PluginStateChunkTest, TheLockTreeAndAHostsLockWritesEndInOneLock)
{
    struct Case
    {
        const char* what;
        bool treeFirst;
        bool treeLock, hostLock;
    };
    const Case cases[] = {{"tree locks, host unlocks", true, true, false},
                          {"host locks, tree unlocks", false, false, true},
                          {"tree unlocks, host locks", true, false, true},
                          {"host unlocks, tree locks", false, true, false}};

    for (const auto& testCase : cases)
    {
        // The module starts in the state neither write leaves it in last.
        const bool last = testCase.treeFirst ? testCase.hostLock : testCase.treeLock;
        setModuleLock (*processor, 3, !last);
        vorda::test::run (*processor, 256, 256);

        // Both writes land before the next block.
        auto hostWrite = [&] { setParameter (*processor, "voice3lock", testCase.hostLock ? 1.0f : 0.0f); };
        if (testCase.treeFirst)
        {
            setModuleLock (*processor, 3, testCase.treeLock);
            hostWrite();
        }
        else
        {
            hostWrite();
            setModuleLock (*processor, 3, testCase.treeLock);
        }
        vorda::test::run (*processor, 256, 256);
        vorda::test::pumpMessagesUntil ([&] { return isModuleLocked (*processor, 3) == last; });

        EXPECT_EQ (processor->getVoiceModules()[2]->isLocked(), last) << testCase.what;
        EXPECT_EQ (processor->getModuleLocks().isLocked (3), last) << testCase.what;
        EXPECT_EQ (hostParameter (*processor, "voice3lock").getValue() == 1.0f, last) << testCase.what;
        EXPECT_EQ (isModuleLocked (*processor, 3), last) << testCase.what;
        const auto chunk = chunkOf (*processor);
        const auto saved = juce::ValueTree::fromXml (
            *juce::AudioProcessor::getXmlFromBinary (chunk.getData(), static_cast<int> (chunk.getSize())));
        EXPECT_EQ (
            static_cast<bool> (saved.getChildWithName ("perInstanceState").getChildWithProperty ("id", "3")["lock"]),
            last)
            << testCase.what;
    }
}

// What a host automated comes back when it reopens the project: group switches, module switches
// and locks in any order, each taking effect in the blocks between. Only the momentary rhythm and
// reset switches are exempt.
TEST_F (PluginStateChunkTest, EverythingAHostSetComesBackThroughTheState)
{
    struct Write
    {
        const char* id;
        float plainValue;
    };
    struct Case
    {
        const char* what;
        std::vector<Write> writes; // each followed by a block
    };
    const Case cases[] = {
        {"a module solo", {{"voice3solo", 1.0f}}},
        {"a group solo", {{"LowerModuleSolo", 1.0f}}},
        {"a group solo, then one module's taken off", {{"LowerModuleSolo", 1.0f}, {"voice2solo", 0.0f}}},
        {"a group mute, then one module's taken off", {{"UpperModuleMute", 1.0f}, {"voice7mute", 0.0f}}},
        {"a module lock", {{"voice4lock", 1.0f}}},
        {"a group lock, then one module unlocked", {{"UpperModuleLock", 1.0f}, {"voice6lock", 0.0f}}},
        {"a module locked, then its value moved",
         {{"voice1lock", 1.0f}, {"voice1vcfcutoff", 0.2f}, {"LowerModuleSolo", 1.0f}, {"voice1solo", 0.0f}}},
        {"everything at once",
         {{"LowerModuleSolo", 1.0f},
          {"voice4solo", 0.0f},
          {"UpperModuleSolo", 1.0f},
          {"UpperModuleSolo", 0.0f},
          {"voice8solo", 1.0f},
          {"LowerModuleMute", 1.0f},
          {"voice1mute", 0.0f},
          {"LowerModuleLock", 1.0f},
          {"voice3lock", 0.0f},
          {"voice7lock", 1.0f},
          {"GlobalDetune", 0.3f},
          {"DelayMix", 0.1f}}}};

    const std::set<juce::String> exempt{"SequencerRhythm", "SequencerGatesReset", "SequencerVelosReset",
                                        "SequencerSwingReset"};

    for (const auto& testCase : cases)
    {
        auto original = makeProcessor (48000.0, 256);
        for (const auto& write : testCase.writes)
        {
            setParameter (*original, write.id, write.plainValue);
            vorda::test::run (*original, 256, 256);
        }
        const auto chunk = chunkOf (*original);

        auto reopened = makeProcessor (48000.0, 256);
        vorda::test::run (*reopened, 256, 256);
        restore (*reopened, chunk);
        vorda::test::run (*reopened, 1024, 256);

        for (auto* parameter : original->getParameters())
        {
            const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged == nullptr || exempt.count (ranged->getParameterID()) != 0)
                continue;
            EXPECT_EQ (hostParameter (*reopened, ranged->getParameterID()).getValue(), ranged->getValue())
                << testCase.what << ": " << ranged->getParameterID();
        }
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_EQ (reopened->getVoiceModules()[static_cast<std::size_t> (k)]->isLocked(),
                       original->getVoiceModules()[static_cast<std::size_t> (k)]->isLocked())
                << testCase.what << ": module " << k + 1 << "'s engine lock";
            EXPECT_EQ (reopened->getModuleLocks().isLocked (k + 1), original->getModuleLocks().isLocked (k + 1))
                << testCase.what << ": module " << k + 1 << "'s lock";
        }
    }
}

// What a VST3 host knows of an instance's parameters: the values it wrote itself and those the
// instrument told it of on the message thread, outside the host's own write. The framework's VST3
// wrapper passes on nothing else as an edit (a change on the audio thread goes out only as an output
// parameter change, which hosts need not show: the framework's own hosting ignores it). Test thread.
class HostView : private juce::AudioProcessorListener
{
public:
    explicit HostView (VordaAudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        for (auto* parameter : processor.getParameters())
            shown.push_back (parameter->getValue());
        processor.addListener (this);
    }

    ~HostView() override { processor.removeListener (this); }

    // Automation: the instrument hears it; the host takes no echo of its own write.
    void write (const juce::String& id, float plainValue)
    {
        const juce::ScopedValueSetter<bool> writing (hostWriting, true);
        setParameter (processor, id, plainValue);
        auto& parameter = hostParameter (processor, id);
        shown[static_cast<std::size_t> (parameter.getParameterIndex())] = parameter.getValue();
    }

    // One block on the "audio thread", then what the instrument's message-thread timer does.
    void settle()
    {
        {
            const juce::ScopedValueSetter<bool> audio (rendering, true);
            vorda::test::run (processor, 256, 256);
        }
        processor.applyRequestedParameterWrites();
        processor.tellHostOfOwnChanges();
    }

    const std::vector<float>& shownValues() const noexcept { return shown; }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (!hostWriting && !rendering && index >= 0 && static_cast<std::size_t> (index) < shown.size())
            shown[static_cast<std::size_t> (index)] = value;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    VordaAudioProcessor& processor;
    std::vector<float> shown;
    bool hostWriting = false, rendering = false;
};

// Every engine parameter's value, in the order of the node tree: what the instance plays.
std::vector<std::pair<juce::String, float>> engineValues (SimpleObject& node)
{
    std::vector<std::pair<juce::String, float>> values;
    for (std::size_t i = 0; i < node.getNumParams(); ++i)
        if (auto* parameter = node.getParam (i); parameter->getHostParameter() != nullptr)
            values.emplace_back (parameter->getHostParameterId(), parameter->getValue());
    for (std::size_t i = 0; i < node.getNumChildren(); ++i)
        for (const auto& value : engineValues (*node.getChild (i)))
            values.push_back (value);
    return values;
}

// A musician saves a project and opens it again: the reopened instance shows what the host showed
// of the first one, and plays what it played. The instrument's own moves of other parameters (a
// group switch setting its modules, group and offset editing moving the other modules, hold and
// record excluding each other) reach the host as edits, and the global tuning is part of the
// project.
TEST_F (PluginStateChunkTest, AReopenedProjectShowsAndPlaysWhatTheHostShowedOfTheFirstInstance)
{
    struct Write
    {
        const char* id;
        float plainValue;
    };
    struct Case
    {
        const char* what;
        std::vector<std::vector<Write>> steps; // each step's writes land in one block
    };
    const Case cases[] = {
        {"a group mute set by automation", {{{"UpperModuleMute", 1.0f}}}},
        {"a group solo, then one module's solo off", {{{"LowerModuleSolo", 1.0f}}, {{"voice1solo", 0.0f}}}},
        {"a group lock, then one module unlocked", {{{"LowerModuleLock", 1.0f}}, {{"voice1lock", 0.0f}}}},
        {"group editing, then one module's value", {{{"EditMode", 0.0f}}, {{"voice1vco2mix", 0.9f}}}},
        {"offset editing, then one module's value", {{{"EditMode", 2.0f}}, {{"voice1vco2mix", 0.9f}}}},
        {"recording armed in the block that holds the sequence", {{{"SequencerSet", 0.0f}, {"SequencerHold", 2.0f}}}},
        {"hold switched on while recording", {{{"SequencerSet", 0.0f}}, {{"SequencerHold", 1.0f}}}},
        {"module 1 locked in the block that offset editing moves it",
         {{{"EditMode", 2.0f}}, {{"voice1lock", 1.0f}, {"LowerModuleSolo", 1.0f}, {"voice2vco2mix", 0.9f}}}},
        {"the global tuning", {{{"GlobalTune", 443.0f}}}}};

    const std::set<juce::String> momentary{"SequencerRhythm", "SequencerGatesReset", "SequencerVelosReset",
                                           "SequencerSwingReset"};

    for (const auto& testCase : cases)
    {
        auto original = makeProcessor (48000.0, 256);
        HostView host (*original);
        host.settle();
        for (const auto& step : testCase.steps)
        {
            for (const auto& write : step)
                host.write (write.id, write.plainValue);
            for (int turn = 0; turn < 4; ++turn)
                host.settle();
        }
        // What the musician saw when the host saved the project.
        const auto shown = host.shownValues();
        const auto chunk = chunkOf (*original);

        auto reopened = makeProcessor (48000.0, 256);
        HostView reopenedHost (*reopened);
        reopenedHost.settle();
        restore (*reopened, chunk);
        for (int turn = 0; turn < 4; ++turn)
            reopenedHost.settle();

        // After a restore the host reads every parameter of the instance again.
        for (auto* parameter : original->getParameters())
        {
            const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged == nullptr || momentary.count (ranged->getParameterID()) != 0)
                continue;
            EXPECT_EQ (hostParameter (*reopened, ranged->getParameterID()).getValue(),
                       shown[static_cast<std::size_t> (ranged->getParameterIndex())])
                << testCase.what << ": " << ranged->getParameterID() << " as the host showed it";
        }

        const auto played = engineValues (*original);
        const auto replayed = engineValues (*reopened);
        ASSERT_EQ (played.size(), replayed.size());
        for (std::size_t i = 0; i < played.size(); ++i)
            if (momentary.count (played[i].first) == 0)
                EXPECT_EQ (replayed[i].second, played[i].second)
                    << testCase.what << ": " << played[i].first << " as the engine played it";
    }
}

// A save reads the values; it must not move them. In offset editing a module held at a limit has
// the value it was given while its link group remembers the move past it: telling the host of that
// value must not count as a move of that module, or every other module would follow it.
TEST_F (PluginStateChunkTest, ASaveInOffsetEditingMovesNoModule)
{
    setParameter (*processor, "voice2vco2mix", 0.95f);
    setParameter (*processor, "EditMode", 2.0f);
    vorda::test::run (*processor, 256, 256);
    setParameter (*processor, "voice1vco2mix", plainValue (*processor, "voice1vco2mix") + 0.2f);
    ASSERT_EQ (plainValue (*processor, "voice2vco2mix"), 1.0f) << "module 2 held at its limit";

    const auto before = observe (*processor);
    const auto played = engineValues (*processor);
    chunkOf (*processor);
    EXPECT_EQ (observe (*processor), before);
    EXPECT_EQ (engineValues (*processor), played);
}

TEST_F (PluginStateChunkTest, CurrentChunksOfTheEarlierVersionsSizesAreReadAsXml)
{
    for (const std::size_t size : {legacy::shortChunk ({}).getSize() + 1, std::size_t{39684}, std::size_t{5556}})
    {
        const auto chunk = stateChunkOfSize (size, "Sized", {{"GlobalDetune", 0.75}});
        ASSERT_EQ (chunk.getSize(), size);

        setParameter (*processor, "GlobalDetune", 0.1f);
        restore (*processor, chunk);
        EXPECT_EQ (processor->getPatchManager().getCurrentPatchName(), "Sized") << size;
        EXPECT_NEAR (plainValue (*processor, "GlobalDetune"), 0.75f, 1.0e-6f) << size;
    }
}

TEST_F (PluginStateChunkTest, TheStandaloneProgramIgnoresEveryChunk)
{
    makeASound (*processor);
    const auto chunk = chunkOf (*processor);
    auto other = makeProcessor (48000.0, 256);
    const auto before = observe (*other);

    const auto previous = juce::JUCEApplicationBase::createInstance;
    juce::JUCEApplicationBase::createInstance = [] { return static_cast<juce::JUCEApplicationBase*> (nullptr); };
    restore (*other, chunk);
    restore (*other, legacy::shortChunk ({{25, 0.5f}}));
    juce::JUCEApplicationBase::createInstance = previous;

    EXPECT_EQ (observe (*other), before);
    EXPECT_FALSE (other->stateLoading.load());

    // What the program's holder saved itself at its last close it restores directly.
    juce::JUCEApplicationBase::createInstance = [] { return static_cast<juce::JUCEApplicationBase*> (nullptr); };
    EXPECT_TRUE (other->restoreStateChunk (chunk.getData(), static_cast<int> (chunk.getSize())));
    EXPECT_FALSE (other->restoreStateChunk ("junk", 4));
    juce::JUCEApplicationBase::createInstance = previous;
    EXPECT_EQ (observe (*other), observe (*processor));
}

//==============================================================================
// The earlier versions' chunks, numbered by the parameter-number table.
struct Spot
{
    int number;
    const char* id;
    float value;
};

const Spot spotTable[] = {
    {0, "KeyboardVoiceMode", 2.0f},      {4, "GlobalPortamento", 0.25f},      {25, "GlobalDetune", 0.5f},
    {55, "GlobalOctaveShift", -1.0f},    {93, "voice1vco1frequency", -12.0f}, {104, "voice1vcfcutoff", 0.25f},
    {139, "voice1PRESSUREAMOUNT", 0.5f}, {171, "voice2vcfcutoff", 0.125f},    {627, "voice8VCO3LFOFREQ", 5.0f},
    {636, "SequencerOn", 1.0f},          {667, "SequencerSteps", 6.0f},       {680, "DelayBypass", 1.0f},
    {693, "SequencerScale", 4.0f},
};

std::map<int, float> spotValues (bool withZoom)
{
    std::map<int, float> values;
    for (const auto& spot : spotTable)
        values[spot.number] = spot.value;
    if (withZoom)
    {
        values[18] = 1.0f;
        values[19] = 5.0f;
    }
    return values;
}

void expectSpotValues (VordaAudioProcessor& processor)
{
    for (const auto& spot : spotTable)
        EXPECT_NEAR (plainValue (processor, spot.id), spot.value, 1.0e-4f)
            << spot.id << " (number " << spot.number << ")";
}

TEST_F (PluginStateChunkTest, AShortEarlierChunkLoadsItsNumbersAndLeavesTheRestAtTheirDefaults)
{
    setParameter (*processor, "MatrixReverbSize", 0.9f);
    setParameter (*processor, "GlobalTempo", 90.0f);
    setParameter (*processor, "GlobalVintage", 0.8f);
    nameCurrentPatch (*processor, "Before");

    restore (*processor, legacy::shortChunk (spotValues (true)));

    expectSpotValues (*processor);
    EXPECT_EQ (plainValue (*processor, "GlobalZoomState"), 5.0f);
    // A number within the chunk that holds 0 loads 0; what the numbering lacks or the chunk ends
    // before takes its default.
    EXPECT_EQ (hostParameter (*processor, "GlobalVibratoRate").getValue(), 0.0f);
    EXPECT_NEAR (plainValue (*processor, "MatrixReverbSize"), 0.2f, 1.0e-6f);
    EXPECT_EQ (plainValue (*processor, "GlobalVintage"), 0.0f);
    EXPECT_EQ (plainValue (*processor, "GlobalTempo"), 120.0f);
    EXPECT_EQ (processor->getPatchManager().getCurrentPatchName(), "");
}

// The earlier versions' chunks load their values as a patch, which never takes the tuning: as
// they always did, they leave it as it was.
TEST_F (PluginStateChunkTest, OnlyAProjectOfThisVersionBringsItsTuningBack)
{
    setParameter (*processor, "GlobalTune", 443.0f);
    const auto chunk = chunkOf (*processor);

    auto reopened = makeProcessor (48000.0, 256);
    restore (*reopened, chunk);
    EXPECT_EQ (plainValue (*reopened, "GlobalTune"), 443.0f);

    restore (*reopened, legacy::shortChunk (spotValues (true)));
    EXPECT_EQ (plainValue (*reopened, "GlobalTune"), 443.0f) << "an earlier version's chunk";
}

// A restored project is where the musician's history begins: undo cannot step back past it to the
// sound the instance had before (a patch loaded in this run, the default tuning), neither at once
// nor once the parameter state has copied the restored values into its tree. Patch loads within a
// run stay undoable.
TEST_F (PluginStateChunkTest, UndoNeverStepsBackPastARestoredProject)
{
    auto project = makeProcessor (48000.0, 256);
    makeASound (*project);
    setParameter (*project, "GlobalTune", 443.0f);
    const auto chunk = chunkOf (*project);

    auto& undoManager = *processor->getParameterState().undoManager;
    processor->getPatchManager().loadPatch (patchWithValues ("Round Sub", {{"voice1vcfcutoff", 0.8}}));
    processor->getParameterState().copyState(); // the state's timer takes the load into the history
    undoManager.beginNewTransaction();
    ASSERT_TRUE (undoManager.canUndo()) << "a patch load of this run is undoable";

    // Undo once at once, once after the parameter state's timer would have had its turn.
    restore (*processor, chunk);
    undoManager.undo();
    processor->getParameterState().copyState();
    undoManager.beginNewTransaction();
    undoManager.undo();

    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (plainValue (*processor, "GlobalTune"), 443.0f);
    EXPECT_NEAR (plainValue (*processor, "voice1vcfcutoff"), 0.3f, 1.0e-5f);
    EXPECT_NEAR (plainValue (*processor, "GlobalDetune"), 0.4f, 1.0e-5f);
    EXPECT_EQ (processor->getPatchManager().getCurrentPatchName(), "Night Bus");

    // The same for an earlier version's chunk, which brings no tuning.
    processor->getPatchManager().loadPatch (patchWithValues ("Round Sub", {{"voice1vcfcutoff", 0.8}}));
    processor->getParameterState().copyState();
    undoManager.beginNewTransaction();
    restore (*processor, legacy::shortChunk (spotValues (true)));
    const auto restored = observe (*processor);
    processor->getParameterState().copyState();
    undoManager.beginNewTransaction();
    undoManager.undo();
    EXPECT_TRUE (observe (*processor) == restored) << "an earlier version's chunk";
}

TEST_F (PluginStateChunkTest, ALongEarlierChunkAlsoBringsItsPatchNameAndControllerMappings)
{
    const auto mappingFile = juce::File (getMidiMappingFile());
    const auto mappingsBefore = mappingFile.loadFileAsString();

    auto spots = spotValues (false);
    spots[703] = 0.5f;
    spots[697] = 0.6f;
    const auto tail = legacy::legacyTail (
        "Tape Choir", {{"voice1vcfcutoff", 74}, {"GlobalDetune", 20}, {"NoSuchParameter", 5}, {"DelayMix", 300}});
    restore (*processor, legacy::longChunk (legacy::numbered (704, spots), tail));

    expectSpotValues (*processor);
    EXPECT_NEAR (plainValue (*processor, "GlobalVintage"), 0.5f, 1.0e-6f);
    EXPECT_NEAR (plainValue (*processor, "MatrixReverbSize"), 0.6f, 1.0e-6f);
    EXPECT_EQ (plainValue (*processor, "GlobalZoomState"), 0.0f);
    EXPECT_EQ (processor->getPatchManager().getCurrentPatchName(), "Tape Choir");

    auto& handler = processor->getMidiCCHandler();
    EXPECT_EQ (handler.getControllerNumber ("voice1vcfcutoff"), 74);
    EXPECT_EQ (handler.getControllerNumber ("GlobalDetune"), 20);
    EXPECT_EQ (handler.getControllerNumber ("DelayMix"), -1);
    EXPECT_EQ (mappingFile.loadFileAsString(), mappingsBefore);
}

// An earlier chunk's mapping with controller -1 names a parameter with no controller yet: the entry
// stays, so the controller learned for it later is written to "midicc.xml".
TEST_F (PluginStateChunkTest, AnEarlierChunksMappingWithoutAControllerKeepsItsPlaceForALaterLearn)
{
    const auto tail = legacy::legacyTail ("Tape Choir", {{"GlobalDetune", 20}, {"DelayMix", -1}});
    restore (*processor, legacy::longChunk (legacy::numbered (704, spotValues (false)), tail));

    auto& handler = processor->getMidiCCHandler();
    EXPECT_EQ (handler.getControllerNumber ("DelayMix"), -1);
    handler.assignController ("DelayMix", {30, &hostParameter (*processor, "DelayMix")});

    const auto written = juce::parseXML (juce::File (getMidiMappingFile()));
    ASSERT_NE (written, nullptr);
    const auto mappings = juce::ValueTree::fromXml (*written);
    EXPECT_EQ (static_cast<int> (mappings.getChildWithProperty ("ParameterID", "DelayMix")["CCNumber"]), 30);
    EXPECT_EQ (static_cast<int> (mappings.getChildWithProperty ("ParameterID", "GlobalDetune")["CCNumber"]), 20);
}

TEST_F (PluginStateChunkTest, ALongEarlierChunkTakesTheFirstOfTwoValuesAndSurvivesAnUnreadableTail)
{
    auto pairs = legacy::numbered (703, {{25, 0.25f}});
    pairs.emplace_back (25, 0.75f);
    auto chunk = legacy::longChunk (pairs, "<savedParams><PresetBrowser><Patch name=\"../../evil\"/>");

    restore (*processor, chunk);
    EXPECT_NEAR (plainValue (*processor, "GlobalDetune"), 0.25f, 1.0e-6f);
    EXPECT_EQ (processor->getPatchManager().getCurrentPatchName(), "");

    // A name the patch files could not carry is not taken.
    restore (*processor, legacy::longChunk (legacy::numbered (704), legacy::legacyTail ("a/b", {})));
    EXPECT_EQ (processor->getPatchManager().getCurrentPatchName(), "");
}

//==============================================================================
TEST_F (PluginStateChunkTest, DamagedForeignOrIncompleteChunksChangeNothing)
{
    makeASound (*processor);
    const auto good = chunkOf (*processor);
    setParameter (*processor, "GlobalDetune", 0.9f);
    setModuleLock (*processor, 2, false);
    setModuleLock (*processor, 6, true);
    nameCurrentPatch (*processor, "Current");
    const auto before = observe (*processor);

    auto withLength = [&good] (juce::uint32 length)
    {
        auto chunk = good;
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
        chunk.copyFrom (&littleEndian, 4, 4);
        return chunk;
    };
    auto garbage = [] (std::size_t size, bool withMagic)
    {
        juce::MemoryBlock chunk (size);
        juce::Random (static_cast<juce::int64> (size)).fillBitsRandomly (chunk.getData(), size);
        if (withMagic && size >= 4)
            chunk.copyFrom ("VC2!", 0, 4);
        return chunk;
    };
    auto stateText = [] (const juce::String& xml)
    {
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), chunk);
        return chunk;
    };
    legacy::Pairs foreignPairs;
    for (int i = 0; i < 694; ++i)
        foreignPairs.emplace_back (1000 + i, 0.5f);
    const auto foreignNumbers = legacy::pairBlock (foreignPairs);
    auto legacyWithTooFewNumbers = legacy::numbered (694);
    legacyWithTooFewNumbers[100].first = 5;

    const std::vector<std::pair<juce::String, juce::MemoryBlock>> cases{
        {"length 0", withLength (0)},
        {"negative length", withLength (0x80000000u)},
        {"length past the end", withLength (static_cast<juce::uint32> (good.getSize() - 7))},
        {"length far past the end", withLength (0x7fffffffu)},
        {"length cutting the text", withLength (100)},
        {"wrong magic",
         [&good]
         {
             auto c = good;
             c[0] = 'W';
             return c;
         }()},
        {"empty", juce::MemoryBlock()},
        {"eight bytes", garbage (8, true)},
        {"garbage", garbage (1000, false)},
        {"garbage of the short legacy size", garbage (5556, false)},
        {"garbage of the long legacy size", garbage (39684, false)},
        {"garbage of the long legacy size with the magic", garbage (39684, true)},
        {"garbage of the short legacy size with the magic", garbage (5556, true)},
        {"a short legacy chunk with 693 numbers", legacy::pairBlock (legacyWithTooFewNumbers)},
        {"a short legacy chunk of another program's numbers", foreignNumbers},
        {"another root", stateText ("<OTHER><patch><metadata/><parameter_data/></patch></OTHER>")},
        {"no patch", stateText ("<STATE><perInstanceState/></STATE>")},
        {"a patch without values", stateText ("<STATE><patch><metadata name=\"x\"/></patch></STATE>")},
        {"a million values",
         stateText ("<STATE><patch><metadata name=\"x\"/><parameter_data>" +
                    juce::String::repeatedString ("<P/>", 1000000) + "</parameter_data></patch></STATE>")},
        {"a patch larger than any patch file",
         stateText ("<STATE><patch><metadata name=\"x\" notes=\"" +
                    juce::String::repeatedString ("x", static_cast<int> (largestDataFileBytes)) +
                    "\"/><parameter_data/></patch></STATE>")},
    };

    for (const auto& [what, chunk] : cases)
    {
        restore (*processor, chunk);
        EXPECT_EQ (observe (*processor), before) << what;
    }
}

// XML nested tens of thousands of levels deep would end the framework's parser (and everything that
// walks the elements) on the stack, and the host with it. Such a chunk is refused as one whose XML
// does not parse: a current chunk nested 30,000 deep changes nothing, and an earlier version's
// chunk whose text tail nests as deep as its 34,048 bytes allow still loads its values. Also on a
// host's thread with a small stack (512 KB, what some hosts give their threads).
TEST_F (PluginStateChunkTest, DeeplyNestedXmlInAChunkIsRefusedAsXmlThatDoesNotParse)
{
    makeASound (*processor);
    const auto before = observe (*processor);

    const auto text = "<STATE><patch><metadata name=\"Deep\" collection=\"x\"/><parameter_data>" +
                      juce::String::repeatedString ("<a>", 30000) + juce::String::repeatedString ("</a>", 30000) +
                      "</parameter_data></patch></STATE>";
    juce::MemoryOutputStream bytes;
    bytes.write ("VC2!", 4);
    bytes.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
    bytes.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    bytes.writeByte (0);
    const auto deepState = bytes.getMemoryBlock();
    ASSERT_GT (deepState.getSize(), 200000u);

    restore (*processor, deepState);
    EXPECT_EQ (observe (*processor), before);

    const auto deepTail =
        legacy::longChunk (legacy::numbered (704, {{25, 0.25f}}), juce::String::repeatedString ("<a>", 11000));
    struct SmallStackHostThread : juce::Thread
    {
        SmallStackHostThread() : juce::Thread ("host", 512 * 1024) {}
        void run() override
        {
            for (const auto* chunk : chunks)
                restore (*target, *chunk);
        }
        VordaAudioProcessor* target = nullptr;
        std::vector<const juce::MemoryBlock*> chunks;
    } host;
    host.target = processor.get();
    host.chunks = {&deepState};
    ASSERT_TRUE (host.startThread());
    ASSERT_TRUE (host.waitForThreadToExit (vorda::test::waitLimitMilliseconds))
        << "the restore on a small stack did not end";
    EXPECT_EQ (observe (*processor), before);

    host.chunks = {&deepTail};
    ASSERT_TRUE (host.startThread());
    ASSERT_TRUE (host.waitForThreadToExit (vorda::test::waitLimitMilliseconds))
        << "the restore on a small stack did not end";
    EXPECT_NEAR (plainValue (*processor, "GlobalDetune"), 0.25f, 1.0e-6f);
}

// A project whose patch metadata carries attributes of its own: two hundred come back with the
// patch, but only the ones the patch format names and a bounded few others stay, so no later save
// has to carry them all (each costs a search per attribute on every save). A hundred thousand are
// refused with the chunk, which then changes nothing.
TEST_F (PluginStateChunkTest, AChunkKeepsOnlyABoundedNumberOfUnknownMetadataAttributes)
{
    makeASound (*processor);
    const auto good = chunkOf (*processor);
    const auto goodText = juce::AudioProcessor::getXmlFromBinary (good.getData(), static_cast<int> (good.getSize()))
                              ->toString (juce::XmlElement::TextFormat().singleLine());
    ASSERT_TRUE (goodText.contains ("<metadata name="));

    for (const int extras : {200, 100000})
    {
        nameCurrentPatch (*processor, "Current");
        const auto before = observe (*processor);

        // Unknown attributes before and after the named ones.
        juce::MemoryOutputStream attributes;
        for (int i = 0; i < extras; ++i)
            attributes << "extra" << i << "=\"" << i << "\" ";
        const auto text = goodText
                              .replace ("<metadata name=", "<metadata " + attributes.toString() +
                                                               "alpha=\"3\" "
                                                               "macro_label2=\"Wah\" name=")
                              .replace ("/><parameter_data>", " late=\"1\"/><parameter_data>");
        juce::MemoryOutputStream bytes;
        bytes.write ("VC2!", 4);
        bytes.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
        bytes.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        bytes.writeByte (0);
        restore (*processor, bytes.getMemoryBlock());

        if (extras > mostXmlAttributes)
            EXPECT_EQ (observe (*processor), before) << extras;
        else
            EXPECT_EQ (processor->getPatchManager().getCurrentPatchName(), "Night Bus") << extras;

        const auto saved = chunkOf (*processor);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        ASSERT_NE (xml, nullptr);
        const auto metadata =
            juce::ValueTree::fromXml (*xml).getChildWithName (PatchIds::patch).getChildWithName (PatchIds::metadata);
        EXPECT_LE (metadata.getNumProperties(), 14 + mostOtherMetadataProperties) << extras;
        if (extras <= mostXmlAttributes)
        {
            EXPECT_EQ (metadata[PatchIds::alpha].toString(), "3");
            EXPECT_EQ (metadata[PatchIds::macroLabel2].toString(), "Wah");
            EXPECT_EQ (metadata["extra0"].toString(), "0");
            EXPECT_FALSE (metadata.hasProperty ("late"));
        }
    }
}

TEST_F (PluginStateChunkTest, AChunkWithoutAWholeLockTreeKeepsTheInstancesLocks)
{
    setModuleLock (*processor, 6, true);
    for (const auto* xml : {"<STATE><patch><parameter_data><PARAM id=\"GlobalDetune\" value=\"0.5\"/></parameter_data>"
                            "</patch></STATE>",
                            "<STATE><patch><parameter_data/></patch><perInstanceState><voice id=\"1\" lock=\"1\"/>"
                            "</perInstanceState></STATE>"})
    {
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), chunk);
        restore (*processor, chunk);
        EXPECT_TRUE (isModuleLocked (*processor, 6)) << xml;
        EXPECT_FALSE (isModuleLocked (*processor, 1)) << xml;
    }
    EXPECT_EQ (processor->getPatchManager().getCurrentPatchName(), "");
}

TEST_F (PluginStateChunkTest, AValidChunkCutAtAnyLengthLoadsWholeOrChangesNothing)
{
    const auto small = stateChunkOfSize (0, "Small", {{"GlobalDetune", 0.75}, {"DelayMix", 0.25}});
    const auto full = chunkOf (*processor);

    for (const auto* chunk : {&small, &full})
    {
        auto loaded = makeProcessor (48000.0, 256);
        restore (*loaded, *chunk);
        const auto whole = observe (*loaded);

        setParameter (*processor, "GlobalDetune", 0.1f);
        nameCurrentPatch (*processor, "Before");
        const auto before = observe (*processor);
        const auto beforeChunk = chunkOf (*processor);

        // Every length of the small chunk; of the full one a sample and its last 32.
        std::vector<std::size_t> lengths;
        const std::size_t step = chunk->getSize() > 4096 ? 97 : 1;
        for (std::size_t length = 0; length < chunk->getSize(); length += step)
            lengths.push_back (length);
        for (std::size_t length = chunk->getSize() - 32; length < chunk->getSize(); ++length)
            lengths.push_back (length);

        for (const auto length : lengths)
        {
            restore (*processor, juce::MemoryBlock (chunk->getData(), length));
            const auto after = observe (*processor);
            ASSERT_TRUE (after == before || after == whole) << "cut at " << length << " of " << chunk->getSize();
            if (after == whole)
                restore (*processor, beforeChunk);
        }
    }
}

TEST_F (PluginStateChunkTest, FlippedBitsNeverLeaveAValueOutsideItsRange)
{
    makeASound (*processor);
    const std::vector<juce::MemoryBlock> originals{
        chunkOf (*processor), legacy::shortChunk (spotValues (true)),
        legacy::longChunk (legacy::numbered (704, spotValues (true)), legacy::legacyTail ("Flip", {{"DelayMix", 3}}))};
    juce::Random random (0x5eed);

    for (const auto& original : originals)
        for (int i = 0; i < 60; ++i)
        {
            auto chunk = original;
            for (int bit = 1 + random.nextInt (8); --bit >= 0;)
            {
                const auto byte = static_cast<std::size_t> (random.nextInt (static_cast<int> (chunk.getSize())));
                chunk[byte] = static_cast<char> (chunk[byte] ^ (1 << random.nextInt (8)));
            }
            restore (*processor, chunk);

            for (auto* parameter : processor->getParameters())
            {
                const float value = parameter->getValue();
                ASSERT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f)
                    << parameter->getName (64) << " after flips in a chunk of " << chunk.getSize() << " bytes";
            }
        }

    vorda::test::makeAudible (*processor);
    vorda::test::run (*processor, 4096, 256);
}

// A project whose patch notes hold long texts (12,000 letters of two bytes, or 18,000 of the
// characters XML spells as references), first written with as few references as XML allows, then
// saved by the instrument itself, which spells every such character as one: it reopens twice with
// its notes and its tuning, as a host reopens it in a new instance each time.
TEST_F (PluginStateChunkTest, AProjectOfLongNotesReopensTwiceWithItsNotesAndItsTuning)
{
    const auto zhe = juce::String (juce::CharPointer_UTF8 ("\xd0\x96"));
    const juce::String notesOfProjects[] = {juce::String::repeatedString (zhe, 12000),
                                            juce::String::repeatedString ("&<>\"'\r\n", 2571) + "&<>"};

    for (const auto& notes : notesOfProjects)
    {
        ASSERT_TRUE (notes.length() == 12000 || notes.length() == 18000);
        auto project = makeProcessor (48000.0, 256);
        setParameter (*project, "GlobalTune", 432.0f);
        nameCurrentPatch (*project, "Long Notes");
        const auto saved = chunkOf (*project);
        auto state = juce::ValueTree::fromXml (
            *juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize())));
        state.getChildWithName (PatchIds::patch)
            .getChildWithName (PatchIds::metadata)
            .setProperty (PatchIds::notes, "@notes@", nullptr);
        const auto fewestReferences = notes.replace ("&", "&amp;").replace ("<", "&lt;").replace ("\"", "&quot;");
        auto chunk = vorda::test::chunkOfText (state.createXml()
                                                   ->toString (juce::XmlElement::TextFormat().singleLine())
                                                   .replace ("@notes@", fewestReferences));

        for (int opening = 1; opening <= 3; ++opening)
        {
            auto reopened = makeProcessor (48000.0, 256);
            restore (*reopened, chunk);
            const auto& metadata = reopened->getPatchManager().getCurrentMetadata();
            ASSERT_EQ (metadata[PatchIds::notes].toString(), notes) << "opening " << opening;
            EXPECT_EQ (metadata[PatchIds::name].toString(), "Long Notes") << "opening " << opening;
            EXPECT_EQ (plainValue (*reopened, "GlobalTune"), 432.0f) << "opening " << opening;
            chunk = chunkOf (*reopened);
        }
    }
}

// A chunk whose patch holds a text past its bound is refused as a chunk that does not read: the
// sound, the patch and the locks stay as they were.
TEST_F (PluginStateChunkTest, AChunkOfTextsPastTheirBoundsChangesNothing)
{
    makeASound (*processor);
    const auto before = observe (*processor);
    juce::String manyTypes;
    for (int i = 0; i <= mostNumberedTags; ++i)
        manyTypes << "T" << i << ",";

    for (const auto& [property, text] :
         {std::pair<juce::Identifier, juce::String>{PatchIds::notes, juce::String::repeatedString ("x", 32769)},
          {PatchIds::author, juce::String::repeatedString ("a", 257)},
          {PatchIds::types, manyTypes},
          {PatchIds::name, juce::String::repeatedString ("n", 252)}})
    {
        auto patch = patchWithValues ("Too Long", {{"GlobalDetune", 0.9}});
        patch.getChildWithName (PatchIds::metadata).setProperty (property, text, nullptr);
        juce::ValueTree state ("STATE");
        state.appendChild (patch, nullptr);
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), chunk);

        restore (*processor, chunk);
        EXPECT_EQ (observe (*processor), before) << property.toString();
    }
}

// Every text a patch may hold, at its bound (in ASCII words, in letters of two to four bytes, in the
// characters the writer spells as references, as one unbroken word), and the most tags, written as a
// patch file and as a state chunk by our own writers and read back by our own readers: whole. The
// largest patch within the bounds stays inside each reader's size limit, as the standalone
// program's settings hold its chunk too (base64, a third larger).
TEST_F (PluginStateChunkTest, EveryTextAtItsBoundComesBackWholeThroughAPatchFileAndAStateChunk)
{
    using vorda::test::TextKind;
    vorda::test::TemporaryXdgFolders folders;
    const auto file = folders.root.getChildFile ("Bounds.xml");
    auto reopened = makeProcessor (48000.0, 256);

    struct Row
    {
        juce::String what;
        juce::ValueTree patch;
    };
    std::vector<Row> rows;
    for (const auto kind : {TextKind::asciiWords, TextKind::nonAscii, TextKind::escaped, TextKind::oneWord})
    {
        const juce::String of = juce::String (" in ") + vorda::test::describe (kind);
        const auto text = vorda::test::textOf (kind, longestPatchText);
        rows.push_back ({"the name" + of, vorda::test::boundsPatch ({{PatchIds::name, vorda::test::nameOf (kind)}})});
        rows.push_back ({"the notes" + of, vorda::test::boundsPatch (
                                               {{PatchIds::notes, vorda::test::textOf (kind, longestPatchNotes)}})});
        rows.push_back (
            {"the most types" + of, vorda::test::boundsPatch ({{PatchIds::types, vorda::test::tagListOf (kind)}})});
        rows.push_back (
            {"the most timbres" + of, vorda::test::boundsPatch ({{PatchIds::timbres, vorda::test::tagListOf (kind)}})});
        for (const auto* property :
             {&PatchIds::author, &PatchIds::collection, &PatchIds::category, &PatchIds::macroLabel1,
              &PatchIds::macroLabel2, &PatchIds::macroLabel3, &PatchIds::macroLabel4})
            rows.push_back ({property->toString() + of, vorda::test::boundsPatch ({{*property, text}})});
        rows.push_back ({"another program's property" + of,
                         vorda::test::boundsPatch ({{juce::Identifier (vorda::test::otherPropertyName (1)), text}})});
    }
    rows.push_back ({"the largest patch within the bounds", vorda::test::largestPatch()});

    for (const auto& row : rows)
    {
        const auto& written = row.patch;
        const auto metadata = written.getChildWithName (PatchIds::metadata);
        ASSERT_TRUE (checkPatchTexts (written).wasOk())
            << row.what << ": " << checkPatchTexts (written).getErrorMessage();
        const auto sameAsWritten = [&metadata] (const juce::ValueTree& read)
        { return read.isEquivalentTo (metadata) && read.createXml()->toString() == metadata.createXml()->toString(); };

        // The patch file.
        ASSERT_TRUE (writePatchFile (written, file)) << row.what;
        const auto read = readPatchFileToLoad (file);
        ASSERT_TRUE (read.result.wasOk()) << row.what << ": " << read.result.getErrorMessage();
        EXPECT_TRUE (sameAsWritten (read.patch.getChildWithName (PatchIds::metadata))) << row.what << " in a file";
        EXPECT_LE (file.getSize(), largestDataFileBytes) << row.what;

        // The state chunk.
        ASSERT_TRUE (processor->getPatchManager().loadPatch (written)) << row.what;
        const auto chunk = chunkOf (*processor);
        restore (*reopened, chunk);
        EXPECT_TRUE (sameAsWritten (reopened->getPatchManager().getCurrentMetadata())) << row.what << " in a chunk";
        EXPECT_LE (chunk.getSize(), static_cast<size_t> (largestDataFileBytes)) << row.what;
        EXPECT_LE (chunk.toBase64Encoding().length() + 1024, largestDataFileBytes) << row.what;

        if (&row == &rows.back())
            std::cout << row.what << ": patch file " << file.getSize() << " bytes, state chunk " << chunk.getSize()
                      << " bytes, as the settings' \"filterState\" " << chunk.toBase64Encoding().length()
                      << " bytes (each limit " << largestDataFileBytes << ")" << std::endl;
    }
}

//==============================================================================
// A host saving or restoring on its own thread while the message thread loads patches: a save
// holds one whole patch, never half of one and half of the other.
TEST (PluginStateConcurrency, ASaveDuringPatchLoadsHoldsOneWholePatch)
{
    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = makeProcessor (48000.0, 256);
    auto& manager = processor->getPatchManager();

    auto makePatch = [&manager] (const juce::String& name, float level)
    {
        auto patch = createDefaultValuesPatch (manager);
        patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::name, name, nullptr);
        for (int n = 1; n <= 8; ++n)
            patch.getChildWithName (PatchIds::parameterData)
                .getChildWithProperty (PatchIds::id, "voice" + juce::String (n) + "vcfcutoff")
                .setProperty (PatchIds::value, level, nullptr);
        return patch;
    };
    const auto low = makePatch ("Low", 0.25f);
    const auto high = makePatch ("High", 0.75f);

    std::atomic<bool> done{false};
    std::atomic<int> mixed{0}, saves{0};
    std::thread host (
        [&]
        {
            while (!done.load())
            {
                juce::MemoryBlock chunk;
                processor->getStateInformation (chunk);
                const auto xml =
                    juce::AudioProcessor::getXmlFromBinary (chunk.getData(), static_cast<int> (chunk.getSize()));
                const auto state = juce::ValueTree::fromXml (*xml);
                const auto data = state.getChild (0).getChildWithName (PatchIds::parameterData);
                std::set<double> cutoffs;
                for (int n = 1; n <= 8; ++n)
                    cutoffs.insert (static_cast<double> (data.getChildWithProperty (
                        PatchIds::id, "voice" + juce::String (n) + "vcfcutoff")[PatchIds::value]));
                const auto name = state.getChild (0).getChildWithName (PatchIds::metadata)[PatchIds::name].toString();
                const double expected = name == "Low" ? 0.25 : 0.75;
                if (cutoffs.size() != 1 || (name.isNotEmpty() && std::abs (*cutoffs.begin() - expected) > 1.0e-6))
                    ++mixed;
                ++saves;
            }
        });

    for (int i = 0; i < 60 || saves.load() < 10; ++i)
        manager.loadPatch (i % 2 == 0 ? low : high);
    done.store (true);
    vorda::test::joinWithinLimit (host, "the host's thread");

    EXPECT_EQ (mixed.load(), 0);
}
} // namespace

// A host restoring its project on its own thread while the audio thread renders: the locks the
// chunk holds are the ones that stay, whatever blocks ran in between.
TEST (PluginStateConcurrency, LocksRestoredOnAHostThreadWhileBlocksRenderHold)
{
    juce::ScopedJuceInitialiser_GUI framework;
    auto source = makeProcessor (48000.0, 256);
    setModuleLock (*source, 2, true);
    setModuleLock (*source, 7, true);
    const auto chunk = chunkOf (*source);

    auto restored = makeProcessor (48000.0, 256);
    std::atomic<bool> done{false};
    std::thread host (
        [&]
        {
            restore (*restored, chunk);
            done.store (true);
        });
    while (!done.load())
        vorda::test::run (*restored, 256, 256);
    vorda::test::joinWithinLimit (host, "the host's thread");

    vorda::test::run (*restored, 512, 256);
    for (auto* module : restored->getVoiceModules())
        EXPECT_EQ (module->isLocked(), module->getModuleNumber() == 2 || module->getModuleNumber() == 7)
            << "module " << module->getModuleNumber();
}
