// The standalone program's holder: the block splitter, the device MIDI window, the processor state
// kept in the settings file, the settings file itself, and what the audio and MIDI settings say of
// the device.
#include "program/StandalonePluginHolder.h"
#include "patches/FolderScheme.h"
#include "patches/PatchTextBounds.h"
#include "patches/PatchTree.h"
#include "patches/VORDA_PatchManager.h"
#include "program/AudioMidiSettingsWindow.h"
#include "program/PluginStandalone.h"
#include "program/SettingsFileCheck.h"

#include "patches/PatchTextsAtTheirBounds.h"
#include "support/TextShapes.h"
#include "support/WindowEvents.h"

#include <gtest/gtest.h>

namespace
{
using tavrin::StandalonePluginHolder;

// An inner callback that notes what it was handed.
struct RecordingCallback : juce::AudioIODeviceCallback
{
    struct Call
    {
        int samples;
        std::ptrdiff_t outputOffset;
        juce::MidiBuffer midi;
    };

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        Call call{numSamples, numOutputs > 0 ? outputs[0] - base : -1, {}};
        if (window != nullptr)
            window->addTo (call.midi, 4096);
        calls.push_back (std::move (call));
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    const float* base = nullptr;
    const tavrin::DeviceMidiWindow* window = nullptr;
    std::vector<Call> calls;
};

// A device that announces a buffer size and one output channel.
class AnnouncingDevice : public juce::AudioIODevice
{
public:
    explicit AnnouncingDevice (int size) : juce::AudioIODevice ("test", "test"), bufferSize (size) {}
    juce::StringArray getOutputChannelNames() override { return {"out"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {48000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {bufferSize}; }
    int getDefaultBufferSize() override { return bufferSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 1; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    int bufferSize;
};

// A device type whose one output device opens and plays: a sound device that works.
class WorkingDeviceType : public juce::AudioIODeviceType
{
public:
    WorkingDeviceType() : juce::AudioIODeviceType ("test") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray ("test");
    }
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && !asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        return outputName == "test" ? new AnnouncingDevice (256) : nullptr;
    }
};

struct SplitCase
{
    int announced, delivered;
    std::vector<int> blocks, offsets;
};

TEST (CallbackMaxSizeEnforcer, HandsOnBlocksNoLargerThanTheDeviceAnnounced)
{
    const SplitCase cases[] = {
        {256, 1000, {256, 256, 256, 232}, {0, 256, 512, 768}},
        {256, 0, {}, {}},
        {256, 256, {256}, {0}},
        // A device that announced no size: handed on in blocks of 512, never an endless loop.
        {0, 1000, {512, 488}, {0, 512}},
    };

    for (const auto& c : cases)
    {
        std::vector<float> samples (1024);
        float* channels[] = {samples.data()};
        RecordingCallback inner;
        inner.base = samples.data();
        StandalonePluginHolder::CallbackMaxSizeEnforcer enforcer (inner);
        AnnouncingDevice device (c.announced);
        enforcer.audioDeviceAboutToStart (&device);
        enforcer.audioDeviceIOCallbackWithContext (nullptr, 0, channels, 1, c.delivered, {});

        ASSERT_EQ (inner.calls.size(), c.blocks.size()) << c.announced << " / " << c.delivered;
        for (std::size_t i = 0; i < c.blocks.size(); ++i)
        {
            EXPECT_EQ (inner.calls[i].samples, c.blocks[i]);
            EXPECT_EQ (inner.calls[i].outputOffset, c.offsets[i]);
        }
    }
}

TEST (CallbackMaxSizeEnforcer, DeviceMidiReachesTheBlockItFallsInAtItsOffsetThere)
{
    juce::MidiBuffer cycle;
    for (const int frame : {0, 255, 256, 700, 999})
        cycle.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), frame);

    tavrin::DeviceMidiWindow window;
    window.setSource (&cycle);
    std::vector<float> samples (1000);
    float* channels[] = {samples.data()};
    RecordingCallback inner;
    inner.base = samples.data();
    inner.window = &window;
    StandalonePluginHolder::CallbackMaxSizeEnforcer enforcer (inner, &window);
    AnnouncingDevice device (256);
    enforcer.audioDeviceAboutToStart (&device);
    enforcer.audioDeviceIOCallbackWithContext (nullptr, 0, channels, 1, 1000, {});

    const std::vector<std::vector<int>> expected{{0, 255}, {0}, {188}, {232 - 1}};
    ASSERT_EQ (inner.calls.size(), expected.size());
    for (std::size_t block = 0; block < expected.size(); ++block)
    {
        std::vector<int> positions;
        for (const auto event : inner.calls[block].midi)
            positions.push_back (event.samplePosition);
        EXPECT_EQ (positions, expected[block]) << "block " << block;
    }
}

//==============================================================================
class HolderTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;

    std::unique_ptr<juce::PropertiesFile> openSettings()
    {
        return std::make_unique<juce::PropertiesFile> (tavrin::PluginStandalone::settingsOptions());
    }

    static float plainValue (StandalonePluginHolder& holder, const char* id)
    {
        auto* parameter = holder.processor->getParameterState().getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }
};

TEST_F (HolderTest, TheSettingsFileIsXmlInTheConfigFolder)
{
    auto settings = openSettings();
    const auto expected = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
                              .getChildFile ("Tavrin/Vorda/Vorda.settings");
    EXPECT_EQ (settings->getFile(), expected);

    {
        StandalonePluginHolder holder (settings.get(), false);
        holder.savePluginState();
    }
    ASSERT_TRUE (settings->saveIfNeeded());
    const auto xml = juce::parseXML (expected);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    EXPECT_NE (xml->getChildByAttribute ("name", "filterState"), nullptr);
    EXPECT_NE (xml->getChildByAttribute ("name", "shouldMuteInput"), nullptr);
    // No temporary file is left beside it.
    EXPECT_EQ (expected.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (HolderTest, TheSoundOfOneRunIsTheSoundOfTheNext)
{
    auto settings = openSettings();
    {
        StandalonePluginHolder first (settings.get(), false);
        EXPECT_FALSE (first.reloadPluginState()) << "a first run has nothing to restore";
        auto* detune = first.processor->getParameterState().getParameter ("GlobalDetune");
        detune->setValueNotifyingHost (detune->convertTo0to1 (0.6f));
        first.savePluginState();
    }

    StandalonePluginHolder second (settings.get(), false);
    EXPECT_NEAR (plainValue (second, "GlobalDetune"), 0.6f, 1.0e-4f);
}

// The last run's sound is where this run's history begins: UNDO right after the start, or after the
// parameter state's timer has copied the restored values into its tree, keeps that sound.
TEST_F (HolderTest, UndoAtTheStartKeepsTheLastRunsSoundAndTuning)
{
    auto settings = openSettings();
    {
        StandalonePluginHolder first (settings.get(), false);
        for (const auto& [id, value] : {std::pair<const char*, float>{"GlobalTune", 443.0f}, {"GlobalDetune", 0.6f}})
        {
            auto* parameter = first.processor->getParameterState().getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
        first.savePluginState();
    }

    StandalonePluginHolder second (settings.get(), false);
    auto& state = second.processor->getParameterState();
    for (int press = 0; press < 2; ++press)
    {
        state.undoManager->undo();
        state.copyState(); // what the state's timer does
        state.undoManager->beginNewTransaction();
    }
    EXPECT_FALSE (state.undoManager->canUndo());
    EXPECT_EQ (plainValue (second, "GlobalTune"), 443.0f);
    EXPECT_NEAR (plainValue (second, "GlobalDetune"), 0.6f, 1.0e-4f);
}

// The sound with long notes (12,000 letters of two bytes; the largest patch within the bounds) and a
// tuning of 432 Hz comes back after each quit and start, twice: the settings file, read from disk
// afresh each time, stays within its size limit and is one the program reads.
TEST_F (HolderTest, LongNotesAndTheLargestPatchComeBackAfterEachQuitAndStart)
{
    auto longNotes = vorda::test::boundsPatch (
        {{PatchIds::notes, juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xd0\x96")), 12000)}});
    for (const auto& patch : {longNotes, vorda::test::largestPatch()})
    {
        const auto metadata = patch.getChildWithName (PatchIds::metadata);
        {
            auto settings = openSettings();
            StandalonePluginHolder first (settings.get(), false);
            ASSERT_TRUE (first.processor->getPatchManager().loadPatch (patch));
            auto* tune = first.processor->getParameterState().getParameter ("GlobalTune");
            tune->setValueNotifyingHost (tune->convertTo0to1 (432.0f));
            first.savePluginState();
            ASSERT_TRUE (settings->saveIfNeeded());
        }

        for (int start = 1; start <= 2; ++start)
        {
            const auto file = openSettings()->getFile();
            EXPECT_LE (file.getSize(), largestDataFileBytes) << "start " << start;
            EXPECT_EQ (tavrin::checkSettingsFile (file), tavrin::SettingsFileVerdict::usable) << "start " << start;

            auto settings = openSettings();
            StandalonePluginHolder next (settings.get(), false);
            const auto& restored = next.processor->getPatchManager().getCurrentMetadata();
            EXPECT_TRUE (restored.isEquivalentTo (metadata)) << "start " << start;
            EXPECT_EQ (plainValue (next, "GlobalTune"), 432.0f) << "start " << start;
            next.savePluginState();
            ASSERT_TRUE (settings->saveIfNeeded());
        }
    }
}

TEST_F (HolderTest, AStoredStateThatDoesNotLoadLeavesTheDefaultsAndIsKeptUntilTheNextClose)
{
    for (const auto& stored :
         juce::StringArray{"", "@@not base64@@", juce::MemoryBlock ("garbage", 7).toBase64Encoding()})
    {
        auto settings = openSettings();
        settings->setValue ("filterState", stored);
        StandalonePluginHolder holder (settings.get(), false);
        EXPECT_NEAR (plainValue (holder, "GlobalDetune"), 0.0f, 1.0e-6f) << stored;
        EXPECT_EQ (settings->getValue ("filterState"), stored) << "nothing is written over it at start";
    }
}

TEST_F (HolderTest, WithoutAnySoundDeviceTheHolderStartsAndSaysWhy)
{
    // This machine has no sound card and no JACK server: nothing opens, nothing hangs.
    auto settings = openSettings();
    auto stored = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    stored->setAttribute ("deviceType", "JACK");
    stored->setAttribute ("audioOutputDeviceName", "system");
    settings->setValue ("audioSetup", stored.get());

    StandalonePluginHolder holder (settings.get(), false);
    if (holder.deviceManager.getCurrentAudioDevice() != nullptr)
        GTEST_SKIP() << "this machine has a sound device";
    EXPECT_TRUE (holder.getDeviceProblem().contains ("JACK: system")) << holder.getDeviceProblem();
    EXPECT_EQ (holder.getProcessorHasPotentialFeedbackLoop(), false);
    EXPECT_EQ (holder.getMaximumInputChannels(), 0);
    EXPECT_EQ (holder.getMaximumOutputChannels(), 2);
}

// A device that opens and plays, with settings that are kept: the audio and MIDI settings have
// nothing to say, not even an empty row where a problem would be said.
TEST_F (HolderTest, AWorkingDeviceLeavesNoProblemRowInTheSettings)
{
    auto settings = openSettings();
    StandalonePluginHolder holder (settings.get(), false);
    holder.deviceManager.addAudioDeviceType (std::make_unique<WorkingDeviceType>());
    holder.deviceManager.setCurrentAudioDeviceType ("test", true);
    ASSERT_NE (holder.deviceManager.getCurrentAudioDevice(), nullptr);
    // The holder hears of the device on the message loop.
    ASSERT_TRUE (vorda::test::waitOnMessageLoopUntil ([&] { return holder.getDeviceProblem().isEmpty(); }))
        << holder.getDeviceProblem();
    ASSERT_EQ (holder.getSettingsProblem(), "");

    tavrin::gui::AudioMidiSettingsWindow section (holder, holder.deviceManager, holder.getMaximumInputChannels(),
                                                  holder.getMaximumOutputChannels());
    const auto& row = section.getSelector().getDeviceProblemLabel();
    EXPECT_FALSE (row.isVisible());
    EXPECT_EQ (row.getText(), "");
}

TEST_F (HolderTest, ThePluginHolderCreatesTheStandaloneProcessorAt44100And512)
{
    StandalonePluginHolder holder (nullptr, false);
    EXPECT_EQ (holder.processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (holder.processor->juce::AudioProcessor::getSampleRate(), 44100.0);
    EXPECT_EQ (holder.processor->getBlockSize(), 512);
    EXPECT_TRUE (holder.processor->hasEditor());
}

// The largest patch the text bounds let in, every text of that shape at its longest: the name of
// the most bytes a file name takes, the notes and every other text of the most characters, both
// tag lists of the most tags, and the most other properties a patch keeps.
juce::ValueTree largestPatch (VORDA_PatchManager& manager, vorda::test::TextShape shape)
{
    using vorda::test::textOfCharacters;
    const auto text = [shape] { return textOfCharacters (shape, longestPatchText); };
    auto patch = createDefaultValuesPatch (manager);
    auto metadata = patch.getChildWithName (PatchIds::metadata);

    // A name holds no line end (a control character) and no slash.
    metadata.setProperty (PatchIds::name, vorda::test::textOfBytes (shape, 251).replaceCharacters ("\r\n", "&<"),
                          nullptr);
    metadata.setProperty (PatchIds::notes, textOfCharacters (shape, longestPatchNotes), nullptr);
    for (const auto* id :
         {&PatchIds::author, &PatchIds::collection, &PatchIds::category, &PatchIds::instrument, &PatchIds::macroLabel1,
          &PatchIds::macroLabel2, &PatchIds::macroLabel3, &PatchIds::macroLabel4})
        metadata.setProperty (*id, text(), nullptr);
    for (const auto* list : {&PatchIds::types, &PatchIds::timbres})
    {
        juce::String tags;
        for (int i = 0; i < mostNumberedTags; ++i)
            tags << text().replaceCharacter (',', ';') << ",";
        metadata.setProperty (*list, tags, nullptr);
    }
    for (int i = 0; i < mostOtherMetadataProperties; ++i)
        metadata.setProperty ("other" + juce::String (i), text(), nullptr);
    return patch;
}

// The state a run leaves is the next run's, whatever the patch holds: a state of the largest patch
// in every shape of text keeps the settings file within what the program reads at its start, and
// the next run is handed that state byte for byte.
TEST_F (HolderTest, TheStateOfTheLargestPatchInEveryShapeComesBackWholeFromTheSettingsFile)
{
    const auto options = tavrin::PluginStandalone::settingsOptions();
    for (const auto& shape : vorda::test::textShapes)
    {
        SCOPED_TRACE (shape.what);
        options.getDefaultFile().deleteFile();
        juce::MemoryBlock saved;
        {
            auto settings = openSettings();
            StandalonePluginHolder first (settings.get(), false);
            auto& manager = first.processor->getPatchManager();
            ASSERT_TRUE (manager.loadPatch (largestPatch (manager, shape.shape)));
            first.processor->getStateInformation (saved);
            first.savePluginState();
            ASSERT_TRUE (settings->saveIfNeeded());
        }

        const auto file = options.getDefaultFile();
        EXPECT_LE (file.getSize(), largestDataFileBytes);
        ASSERT_EQ (tavrin::checkSettingsFile (file), tavrin::SettingsFileVerdict::usable);

        tavrin::StandaloneSettings next (options);
        juce::MemoryBlock handedOver;
        EXPECT_TRUE (handedOver.fromBase64Encoding (next.getSettings()->getValue ("filterState")));
        EXPECT_TRUE (handedOver == saved);
    }
}
} // namespace
