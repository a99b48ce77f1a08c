// The program under a JACK server of the test's own (jackd -d dummy): the holder opens JACK, a note
// sent into its JACK MIDI port sounds on its JACK outputs, a busy port costs the audio thread no
// allocation, the choice of the port is kept with the device setup, and a server that stops and
// starts again leaves the program running and able to play again.
#include "JackTestServer.h"

#include "processor/ProcessorTestHost.h"
#include "program/PluginStandalone.h"
#include "program/StandalonePluginHolder.h"
#include "support/AllocationGuard.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using tavrin::StandalonePluginHolder;
using vorda::test::JackTestClient;
using vorda::test::JackTestServer;

// This test program carries no factory bank, so a new instance starts without a patch and silent;
// the sound of makeAudible measures about 0.06 RMS over half a second, silence 0.
constexpr double audible = 0.002;

void makeHolderAudible (StandalonePluginHolder& holder)
{
    vorda::test::makeAudible (*holder.processor);
}

std::unique_ptr<juce::XmlElement> jackSetup()
{
    auto setup = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    setup->setAttribute ("deviceType", "JACK");
    setup->setAttribute ("audioOutputDeviceName", "system");
    return setup;
}

// Counts the heap operations of the thread it is called on (the device's audio thread), between
// arming and disarming, from inside the device's own cycle.
class AllocationProbe : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        if (armed.load() && guard == nullptr)
            guard = std::make_unique<vorda::test::AllocationGuard>();
        if (guard != nullptr)
        {
            allocations.store (guard->allocations());
            cycles.fetch_add (1);
            if (!armed.load())
            {
                guard->dismiss();
                guard.reset();
            }
        }
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<bool> armed{false};
    std::atomic<std::size_t> allocations{0};
    std::atomic<int> cycles{0};

private:
    std::unique_ptr<vorda::test::AllocationGuard> guard;
};

class JackDevice : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
    JackTestServer server;

    void SetUp() override
    {
        ASSERT_TRUE (JackTestServer::isAvailable()) << "jackd is missing: scripts/install-deps.sh installs jackd2";
        ASSERT_TRUE (server.start()) << "the dummy JACK server did not start: " << server.whyNotStarted();
        settings = std::make_unique<juce::PropertiesFile> (tavrin::PluginStandalone::settingsOptions());
        settings->setValue ("audioSetup", jackSetup().get());
    }

    // Runs the message loop until the condition holds. The limit only catches a condition that never
    // comes: on a loaded machine the device's cycles can take many times their length.
    static bool runLoopUntil (const std::function<bool()>& condition)
    {
        const auto limit = juce::Time::getMillisecondCounter() + 120000;
        while (!condition() && juce::Time::getMillisecondCounter() < limit)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return condition();
    }

    // Sends a note into the program's port and measures what its outputs play (RMS of the left).
    // Where nothing could be measured the test fails, saying why, and the level is NaN: no
    // comparison holds for it, so a missing measurement never passes for silence.
    double playNoteAndMeasure (StandalonePluginHolder& holder, juce::uint8 note = 69)
    {
        const auto unmeasured = [] (const juce::String& why)
        {
            ADD_FAILURE() << "no measurement: " << why;
            return std::numeric_limits<double>::quiet_NaN();
        };
        auto* current = holder.deviceManager.getCurrentAudioDevice();
        auto* device = dynamic_cast<tavrin::JackAudioIODevice*> (current);
        if (device == nullptr)
            return unmeasured ((current == nullptr ? juce::String ("no device is open")
                                                   : "the open device is " + current->getTypeName() + " " +
                                                         current->getName().quoted()) +
                               "; the program says: " + holder.getDeviceProblem().quoted());
        const auto client = device->getClientName();
        JackTestClient sender;
        if (!sender.isOpen())
            return unmeasured ("the test's own JACK client could not open");
        if (!sender.connect (device->getMidiPortName(), client + ":out_1", client + ":out_2"))
            return unmeasured ("the test's client could not connect to " + device->getMidiPortName() + ", " + client +
                               ":out_1 and " + client + ":out_2");
        sender.sendAndRecord ({0x90, note, 110}, 64, JackTestServer::sampleRate / 2);
        if (!sender.waitForRecording())
            return unmeasured ("the recording did not fill: the server or the program stopped cycling");
        const auto& recording = sender.getRecording();
        vorda::test::Signal left (static_cast<std::size_t> (recording.getNumSamples()));
        for (std::size_t i = 0; i < left.size(); ++i)
            left[i] = recording.getSample (0, static_cast<int> (i));

        // The key goes up again (all notes off), as a player's would.
        sender.sendAndRecord ({0xb0, 123, 0}, 0, JackTestServer::bufferSize);
        sender.waitForRecording();
        return vorda::test::rms (left);
    }

    std::unique_ptr<juce::PropertiesFile> settings;
};

TEST_F (JackDevice, ANoteIntoTheJackMidiPortSoundsOnTheJackOutputs)
{
    StandalonePluginHolder holder (settings.get(), false);
    makeHolderAudible (holder);
    auto* device = holder.deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << holder.getDeviceProblem();
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (holder.getDeviceProblem(), "");
    EXPECT_EQ (holder.processor->juce::AudioProcessor::getSampleRate(), JackTestServer::sampleRate);

    const auto level = playNoteAndMeasure (holder);
    EXPECT_GT (level, audible) << "the note must be heard";
}

TEST_F (JackDevice, ANoteThroughAnAlsaSequencerInputSoundsToo)
{
    if (!juce::File ("/dev/snd/seq").exists())
        GTEST_SKIP() << "the kernel offers no ALSA sequencer here (/dev/snd/seq is missing)";

    auto keyboard = juce::MidiOutput::createNewDevice ("vorda-test-keyboard");
    ASSERT_NE (keyboard, nullptr);
    StandalonePluginHolder holder (settings.get(), false);
    makeHolderAudible (holder);
    auto* device = dynamic_cast<tavrin::JackAudioIODevice*> (holder.deviceManager.getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    for (const auto& input : juce::MidiInput::getAvailableDevices())
        if (input.name.contains ("vorda-test-keyboard"))
            holder.deviceManager.setMidiInputDeviceEnabled (input.identifier, true);

    JackTestClient recorder;
    ASSERT_TRUE (recorder.connect (device->getMidiPortName(), device->getClientName() + ":out_1",
                                   device->getClientName() + ":out_2"));
    recorder.sendAndRecord ({}, 0, JackTestServer::sampleRate / 2);
    keyboard->sendMessageNow (juce::MidiMessage::noteOn (1, 69, static_cast<juce::uint8> (110)));
    ASSERT_TRUE (recorder.waitForRecording());
    const auto& recording = recorder.getRecording();
    EXPECT_GT (recording.getRMSLevel (0, 0, recording.getNumSamples()), 0.005f);
}

TEST_F (JackDevice, TheJackMidiPortsChoiceIsKeptWithTheDeviceSetup)
{
    {
        StandalonePluginHolder holder (settings.get(), false);
        ASSERT_NE (holder.deviceManager.getCurrentAudioDevice(), nullptr)
            << "the device did not open; the program says: " << holder.getDeviceProblem();
        EXPECT_TRUE (holder.isJackMidiInputEnabled()) << "on when nothing is stored";
        holder.setJackMidiInputEnabled (false);
    }
    const auto stored = settings->getXmlValue ("audioSetup");
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("deviceType"), "JACK");
    EXPECT_FALSE (stored->getBoolAttribute ("jackMidiInput", true));

    StandalonePluginHolder again (settings.get(), false);
    makeHolderAudible (again);
    EXPECT_FALSE (again.isJackMidiInputEnabled());
    EXPECT_LT (playNoteAndMeasure (again), 1.0e-6) << "a port turned off plays nothing";
}

// The first run stores no device setup of its own (the default device opened by itself), yet the
// MIDI port turned off in it stays off in the next.
TEST_F (JackDevice, AJackMidiChoiceMadeBeforeAnySetupIsStoredIsKeptForTheNextRun)
{
    settings->removeValue ("audioSetup");
    {
        StandalonePluginHolder holder (settings.get(), false);
        ASSERT_NE (holder.deviceManager.getCurrentAudioDevice(), nullptr)
            << "the default device opens; the program says: " << holder.getDeviceProblem();
        ASSERT_EQ (holder.deviceManager.createStateXml(), nullptr) << "no setup chosen yet";
        holder.setJackMidiInputEnabled (false);
    }
    const auto stored = settings->getXmlValue ("audioSetup");
    ASSERT_NE (stored, nullptr) << "the choice is kept with a setup";
    EXPECT_TRUE (stored->hasTagName ("DEVICESETUP"));
    EXPECT_FALSE (stored->getBoolAttribute ("jackMidiInput", true));

    StandalonePluginHolder again (settings.get(), false);
    EXPECT_FALSE (again.isJackMidiInputEnabled());
}

TEST_F (JackDevice, ASoundEditedInOneRunIsTheSoundOfTheNext)
{
    {
        StandalonePluginHolder first (settings.get(), false);
        makeHolderAudible (first);
        ASSERT_GT (playNoteAndMeasure (first), audible);
        for (const char* id : {"LowerModuleAmp", "UpperModuleAmp"})
            first.processor->getParameterState().getParameter (id)->setValueNotifyingHost (0.0f);
        // A level changed while playing glides to its value, one step a block.
        const auto& levels = first.processor->getOutputStage();
        ASSERT_TRUE (runLoopUntil ([&] { return levels.getLowerVolume() == 0.0f && levels.getUpperVolume() == 0.0f; }));
        EXPECT_LT (playNoteAndMeasure (first, 72), 1.0e-6) << "both module levels at zero silence it";
        first.savePluginState();
    }

    StandalonePluginHolder second (settings.get(), false);
    for (const char* id : {"LowerModuleAmp", "UpperModuleAmp"})
        EXPECT_EQ (second.processor->getParameterState().getParameter (id)->getValue(), 0.0f) << id;
}

// A new instance here is silent, so what the second run plays is the first run's sound; the third
// run's level parameters, set to zero by the second, hold from its first note on.
TEST_F (JackDevice, ARestoredSoundIsHeard)
{
    double before = 0.0;
    {
        StandalonePluginHolder first (settings.get(), false);
        makeHolderAudible (first);
        before = playNoteAndMeasure (first);
        ASSERT_GT (before, audible);
        first.savePluginState();
    }
    {
        StandalonePluginHolder second (settings.get(), false);
        EXPECT_GT (playNoteAndMeasure (second), before * 0.5) << "the first run's sound";
        for (const char* id : {"LowerModuleAmp", "UpperModuleAmp"})
            second.processor->getParameterState().getParameter (id)->setValueNotifyingHost (0.0f);
        second.savePluginState();
    }
    StandalonePluginHolder third (settings.get(), false);
    EXPECT_LT (playNoteAndMeasure (third), before * 0.01) << "the second run's levels";
}

TEST_F (JackDevice, NotesSoundAfterADeviceRestart)
{
    StandalonePluginHolder holder (settings.get(), false);
    makeHolderAudible (holder);
    ASSERT_GT (playNoteAndMeasure (holder), audible);
    holder.deviceManager.closeAudioDevice();
    holder.deviceManager.restartLastAudioDevice();
    EXPECT_GT (playNoteAndMeasure (holder, 64), audible);
}

TEST_F (JackDevice, ABusyMidiPortCostsTheAudioThreadNoAllocation)
{
    if (!vorda::test::AllocationGuard::isActive())
        GTEST_SKIP() << "allocations are not counted in this build";

    StandalonePluginHolder holder (settings.get(), false);
    auto* device = dynamic_cast<tavrin::JackAudioIODevice*> (holder.deviceManager.getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);

    AllocationProbe probe;
    holder.deviceManager.addAudioCallback (&probe);
    JackTestClient sender;
    ASSERT_TRUE (sender.connect (device->getMidiPortName(), device->getClientName() + ":out_1",
                                 device->getClientName() + ":out_2"));
    // Warm up first: the voices and the framework's own buffers settle on the first notes.
    sender.setBurst (32);
    sender.sendAndRecord ({}, 0, JackTestServer::bufferSize * 20);
    ASSERT_TRUE (sender.waitForRecording());

    probe.armed.store (true);
    sender.sendAndRecord ({}, 0, JackTestServer::bufferSize * 40);
    ASSERT_TRUE (sender.waitForRecording());
    probe.armed.store (false);
    sender.setBurst (0);
    ASSERT_TRUE (runLoopUntil ([&] { return probe.cycles.load() > 20; }));
    holder.deviceManager.removeAudioCallback (&probe);

    EXPECT_EQ (probe.allocations.load(), 0u);
}

TEST_F (JackDevice, TheProgramSurvivesTheServerStoppingAndPlaysAgainOnceItIsBack)
{
    StandalonePluginHolder holder (settings.get(), false);
    makeHolderAudible (holder);
    ASSERT_NE (holder.deviceManager.getCurrentAudioDevice(), nullptr)
        << "the device did not open; the program says: " << holder.getDeviceProblem();
    ASSERT_GT (playNoteAndMeasure (holder), audible);

    server.stop();
    ASSERT_TRUE (runLoopUntil ([&] { return holder.deviceManager.getCurrentAudioDevice() == nullptr; }))
        << "the device manager lets go of the dead server's device";
    EXPECT_TRUE (holder.getDeviceProblem().contains ("JACK")) << holder.getDeviceProblem();

    ASSERT_TRUE (server.start()) << server.whyNotStarted();
    auto* jack = holder.deviceManager.getJackDeviceType();
    ASSERT_NE (jack, nullptr);
    jack->refreshDevices();
    EXPECT_TRUE (jack->getDeviceNames (false).contains ("system")) << "the server is offered again";

    holder.deviceManager.setCurrentAudioDeviceType ("JACK", true);
    auto setup = holder.deviceManager.getAudioDeviceSetup();
    setup.outputDeviceName = "system";
    EXPECT_EQ (holder.deviceManager.setAudioDeviceSetup (setup, true), "");
    ASSERT_NE (holder.deviceManager.getCurrentAudioDevice(), nullptr)
        << "the device did not open; the program says: " << holder.getDeviceProblem();
    EXPECT_TRUE (runLoopUntil ([&] { return holder.getDeviceProblem().isEmpty(); })) << holder.getDeviceProblem();
    auto* reopened = dynamic_cast<tavrin::JackAudioIODevice*> (holder.deviceManager.getCurrentAudioDevice());
    ASSERT_NE (reopened, nullptr);
    EXPECT_TRUE (reopened->isPlaying());
    EXPECT_EQ (reopened->getMidiPortName(), "Vorda:midi_in");
    EXPECT_GT (playNoteAndMeasure (holder, 64), audible) << "the reopened device plays";
}
} // namespace
