/*
 * Runs the processor on a real audio device and carries its state and the device choice from one
 * run to the next in the settings. The device manager calls the size enforcer, which cuts each
 * device block into pieces no longer than announced and passes them inwards; the holder's own
 * callback then swaps muted input for silence and hands the block to the player, which drives the
 * processor. The constructor makes the processor before it opens a device, since the channel
 * counts come from it. The plug-in state has to be saved before the holder is destroyed, while the
 * device setup is saved by the destructor itself.
 */
#include "program/StandalonePluginHolder.h"

#include "editor/VordaAudioProcessorEditor.h"

namespace tavrin
{
namespace
{
// The stored setup and the open device both get their text here, because reloadAudioDeviceState
// tells a failed choice by comparing the two. A format changed for only one of them would report a
// problem at each start with a stored device.
juce::String describeDevice (const juce::String& typeName, const juce::String& deviceName)
{
    return deviceName.isEmpty() ? typeName : typeName + ": " + deviceName;
}

juce::String describeStoredDevice (const juce::XmlElement* setup)
{
    if (setup == nullptr || !setup->hasTagName ("DEVICESETUP"))
        return {};
    // The output name comes first, as this is what the user hears. A setup may instead carry one
    // name for both directions, so that is the fallback.
    auto name = setup->getStringAttribute ("audioOutputDeviceName");
    if (name.isEmpty())
        name = setup->getStringAttribute ("audioDeviceName");
    return describeDevice (setup->getStringAttribute ("deviceType"), name);
}
} // namespace

//==============================================================================
void StandaloneDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    // Null where the framework was built without ALSA. The array owns what is added to it.
    if (auto* alsa = juce::AudioIODeviceType::createAudioIODeviceType_ALSA())
        types.add (alsa);
    types.add (new JackAudioIODeviceType());
}

// Asking for the available types creates them on first use, so this already works before the
// manager is initialised, which reloadAudioDeviceState relies on. The manager keeps ownership of
// the result.
JackAudioIODeviceType* StandaloneDeviceManager::getJackDeviceType()
{
    for (auto* type : getAvailableDeviceTypes())
        if (auto* jack = dynamic_cast<JackAudioIODeviceType*> (type))
            return jack;
    return nullptr;
}

//==============================================================================
void StandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    maximumSize = device->getCurrentBufferSizeSamples();
    // Sized here so that the audio thread only overwrites pointers and allocates nothing. The
    // device passes active channels packed together: with channels 0, 1 and 4 active, three
    // pointers are needed.
    storedInputChannels.resize (static_cast<std::size_t> (device->getActiveInputChannels().countNumberOfSetBits()));
    storedOutputChannels.resize (static_cast<std::size_t> (device->getActiveOutputChannels().countNumberOfSetBits()));
    inner.audioDeviceAboutToStart (device);
}

// Audio thread.
void StandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceIOCallbackWithContext (
    const float* const* inputChannelData, int numInputChannels, float* const* outputChannelData, int numOutputChannels,
    int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    // A device that announced no size must not make this loop stand still.
    const int blockSize = maximumSize > 0 ? maximumSize : fallbackBlockSize;
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number. The smaller count keeps the loops below within the arrays prepared at the
    // start.
    const auto inputs =
        std::min (storedInputChannels.size(), static_cast<std::size_t> (std::max (0, numInputChannels)));
    const auto outputs =
        std::min (storedOutputChannels.size(), static_cast<std::size_t> (std::max (0, numOutputChannels)));

    // With an announced size of 512, a block of 1200 samples goes on as 512 at 0, 512 at 512 and
    // 176 at 1024. A block of no samples calls nothing.
    for (int position = 0; position < numSamples;)
    {
        const int block = std::min (blockSize, numSamples - position);
        for (std::size_t i = 0; i < inputs; ++i)
            storedInputChannels[i] = inputChannelData[i] + position;
        for (std::size_t i = 0; i < outputs; ++i)
            storedOutputChannels[i] = outputChannelData[i] + position;
        // Set before the inner call, so that the window describes the very piece being rendered.
        if (midiWindow != nullptr)
            midiWindow->setWindow (position, block);

        // Each piece gets the context of the whole device block, so a host time in it is not moved
        // on by the piece's position.
        inner.audioDeviceIOCallbackWithContext (storedInputChannels.data(), static_cast<int> (inputs),
                                                storedOutputChannels.data(), static_cast<int> (outputs), block,
                                                context);
        position += block;
    }
}

//==============================================================================
StandalonePluginHolder::StandalonePluginHolder (juce::PropertySet* settingsToUse, bool takeOwnershipOfSettings,
                                                const juce::String& preferredDefaultDeviceName,
                                                const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                                const juce::Array<PluginInOuts>& channels)
    : settings (settingsToUse, takeOwnershipOfSettings), channelConfiguration (channels)
{
    // The framework tells Value listeners later, from the message loop, so valueChanged does not
    // run within the next line. By then init has put the stored choice in place of this default.
    shouldMuteInput.addListener (this);
    shouldMuteInput = true;

    createPlugin();

    // Copied because the pointer is the caller's, and before init, which passes the copy on.
    if (preferredSetupOptions != nullptr)
        options = std::make_unique<juce::AudioDeviceManager::AudioDeviceSetup> (*preferredSetupOptions);

    init (getNumInputChannels() > 0, preferredDefaultDeviceName);
}

// The order matters. The change listener goes first, so no device change reaches a holder being
// taken apart. The processor is destroyed once the player has let go of it, while the device may
// still be running. The device setup is saved while the device is still open, as
// describeCurrentSetup needs it, and the callbacks are removed last.
StandalonePluginHolder::~StandalonePluginHolder()
{
    deviceManager.removeChangeListener (this);
    deletePlugin();
    saveAudioDeviceState();
    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    deviceManager.removeAudioCallback (&maxSizeEnforcer);
}

void StandalonePluginHolder::init (bool enableAudioInput, const juce::String& preferredDefaultDeviceName)
{
    // Both callbacks are in place before a device opens, so that its start reaches the player.
    deviceManager.addAudioCallback (&maxSizeEnforcer);
    deviceManager.addMidiInputDeviceCallback ({}, &player);
    reloadAudioDeviceState (enableAudioInput, preferredDefaultDeviceName, options.get());
    deviceManager.addChangeListener (this);
    // Restored before the player is given the processor, so no audio block runs through a
    // half-loaded state.
    reloadPluginState();
    startPlaying();
}

void StandalonePluginHolder::createPlugin()
{
    // Set before anything asks the processor for an editor, as the window's content does when it
    // is built.
    VordaAudioProcessor::setEditorFactory ([] (VordaAudioProcessor& p) -> juce::AudioProcessorEditor*
                                           { return new VordaAudioProcessorEditor (p); });

    // The framework's processor constructor reads this type, so it has to surround the
    // construction. It is put back so that a processor made later on this thread does not take
    // itself for the standalone one.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    processor = std::make_unique<StandaloneProcessor> (deviceMidi);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // Comes before the channel counts are read below. The rate and block size are provisional: the
    // player prepares the processor with the device's own.
    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails (44100.0, 512);
    processorHasPotentialFeedbackLoop = getNumInputChannels() > 0 && getNumOutputChannels() > 0;
}

void StandalonePluginHolder::deletePlugin()
{
    // The player must release the processor first, or the audio thread could call into a destroyed
    // object.
    stopPlaying();
    processor = nullptr;
}

int StandalonePluginHolder::getNumInputChannels() const
{
    if (processor == nullptr)
        return 0;
    // The first given configuration overrides the processor's main bus. Without a processor the
    // count is 0, whatever the configuration says.
    return channelConfiguration.isEmpty() ? processor->getMainBusNumInputChannels()
                                          : channelConfiguration.getReference (0).numIns;
}

int StandalonePluginHolder::getNumOutputChannels() const
{
    if (processor == nullptr)
        return 0;
    return channelConfiguration.isEmpty() ? processor->getMainBusNumOutputChannels()
                                          : channelConfiguration.getReference (0).numOuts;
}

int StandalonePluginHolder::getMaximumInputChannels() const
{
    // Unlike getNumInputChannels, the bus wins here and the configuration only counts when there
    // is no such bus.
    int limit = channelConfiguration.isEmpty() ? 0 : std::max (0, static_cast<int> (channelConfiguration[0].numIns));
    if (processor != nullptr)
        if (auto* bus = processor->getBus (true, 0))
            limit = std::max (0, bus->getDefaultLayout().size());
    return limit;
}

int StandalonePluginHolder::getMaximumOutputChannels() const
{
    // Given a configuration of one output and a main bus that is stereo by default,
    // getNumOutputChannels returns 1 and this returns 2.
    int limit = channelConfiguration.isEmpty() ? 0 : std::max (0, static_cast<int> (channelConfiguration[0].numOuts));
    if (processor != nullptr)
        if (auto* bus = processor->getBus (false, 0))
            limit = std::max (0, bus->getDefaultLayout().size());
    return limit;
}

void StandalonePluginHolder::valueChanged (juce::Value& value)
{
    // Copied into an atomic because the audio thread reads it and must not touch the Value.
    muteInput.store (static_cast<bool> (value.getValue()));
}

void StandalonePluginHolder::startPlaying()
{
    // When a device is already running, the player prepares the processor for its rate and block
    // size within this call.
    player.setProcessor (processor.get());
}

void StandalonePluginHolder::stopPlaying()
{
    // The device stays open and the player puts out silence.
    player.setProcessor (nullptr);
}

//==============================================================================
void StandalonePluginHolder::setJackMidiInputEnabled (bool enabled)
{
    // Remembered so that saveAudioDeviceState writes a setup even when the manager has no explicit
    // one to give.
    jackMidiChoiceMade = true;
    if (auto* jack = deviceManager.getJackDeviceType())
        jack->setMidiInputEnabled (enabled);
}

bool StandalonePluginHolder::isJackMidiInputEnabled()
{
    auto* jack = deviceManager.getJackDeviceType();
    return jack == nullptr || jack->isMidiInputEnabled();
}

// Uses the manager's own element and attribute names, so that initialise can read it back as a
// stored setup. Buffer size and channel selection are left out, which leaves them to the manager
// at the next start. Returns null when no device is open.
std::unique_ptr<juce::XmlElement> StandalonePluginHolder::describeCurrentSetup()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return nullptr;

    const auto setup = deviceManager.getAudioDeviceSetup();
    auto xml = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    xml->setAttribute ("deviceType", deviceManager.getCurrentAudioDeviceType());
    xml->setAttribute ("audioOutputDeviceName", setup.outputDeviceName);
    xml->setAttribute ("audioInputDeviceName", setup.inputDeviceName);
    xml->setAttribute ("audioDeviceRate", device->getCurrentSampleRate());
    // Only inputs connected now are listed, so an enabled one that is unplugged is not kept by
    // this path.
    for (const auto& input : juce::MidiInput::getAvailableDevices())
        if (deviceManager.isMidiInputDeviceEnabled (input.identifier))
        {
            auto* child = xml->createNewChildElement ("MIDIINPUT");
            child->setAttribute ("name", input.name);
            child->setAttribute ("identifier", input.identifier);
        }
    return xml;
}

void StandalonePluginHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;

    // Null as long as no device setup was chosen or loaded explicitly.
    auto xml = deviceManager.createStateXml();
    // A JACK MIDI choice made on a device the manager opened by default still has to be kept.
    if (xml == nullptr && jackMidiChoiceMade)
        xml = describeCurrentSetup();
    if (xml != nullptr)
        xml->setAttribute ("jackMidiInput", isJackMidiInputEnabled());

    // A null setup stores an empty value, and the next start then opens the default device.
    settings->setValue ("audioSetup", xml.get());
    settings->setValue ("shouldMuteInput", static_cast<bool> (shouldMuteInput.getValue()));
}

void StandalonePluginHolder::reloadAudioDeviceState (
    bool enableAudioInput, const juce::String& preferredDefaultDeviceName,
    const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
{
    std::unique_ptr<juce::XmlElement> savedState;
    if (settings != nullptr)
    {
        savedState = settings->getXmlValue ("audioSetup");
        shouldMuteInput.setValue (settings->getBoolValue ("shouldMuteInput", true));
    }

    // The MIDI port is on unless a stored setup says otherwise; it must be known before a JACK
    // device starts.
    if (auto* jack = deviceManager.getJackDeviceType())
        jack->setMidiInputEnabled (savedState == nullptr || savedState->getBoolAttribute ("jackMidiInput", true));

    const int inputChannels = enableAudioInput ? getNumInputChannels() : 0;
    int outputChannels = getNumOutputChannels();
    // A MIDI effect has no audio channels, yet needs a running device to drive its callback, so
    // one output is requested.
    if (inputChannels == 0 && outputChannels == 0 && processor != nullptr && processor->isMidiEffect())
        outputChannels = 1;

    // The true lets the manager fall back to a default device when the stored one fails. The open
    // device is therefore compared with the stored one below, rather than relying on the error
    // text.
    const auto error = deviceManager.initialise (inputChannels, outputChannels, savedState.get(), true,
                                                 preferredDefaultDeviceName, preferredSetupOptions);

    // What the settings tell the user when the device they chose is not the one playing.
    const auto stored = describeStoredDevice (savedState.get());
    deviceProblem.clear();
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        lastOpenDevice = describeDevice (device->getTypeName(), device->getName());
        // A stored "JACK: a" with "ALSA: b" open gives "Could not open JACK: a; playing on ALSA: b
        // instead."
        if (stored.isNotEmpty() && stored != lastOpenDevice)
            deviceProblem = "Could not open " + stored + "; playing on " + lastOpenDevice + " instead.";
    }
    else
    {
        deviceProblem = (stored.isNotEmpty() ? "Could not open " + stored + ": no audio device is open."
                                             : juce::String ("No audio device could be opened."));
        // Only the first line of the error fits the one-line message: "busy\ntry again" adds "
        // (busy)".
        if (error.isNotEmpty())
            deviceProblem << " (" << error.upToFirstOccurrenceOf ("\n", false, false) << ")";
    }
}

juce::String StandalonePluginHolder::getSettingsProblem() const
{
    // A cast sideways from the property set to its sibling base. It gives null for a plain
    // property set or for no settings at all, and then no problem is reported.
    if (const auto* keeping = dynamic_cast<const SettingsKeeping*> (settings.get()))
        return keeping->whyNotKept;
    return {};
}

void StandalonePluginHolder::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A notice about the same device, such as a new buffer size, keeps the message from the start;
    // a different device clears it. Once a loss is reported the name is emptied, so further
    // notices without a device leave the message alone, and reopening even the same device counts
    // as a change and clears it.
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        const auto current = describeDevice (device->getTypeName(), device->getName());
        if (current != lastOpenDevice)
            deviceProblem.clear();
        lastOpenDevice = current;
    }
    else if (lastOpenDevice.isNotEmpty())
    {
        deviceProblem = "Lost " + lastOpenDevice + ": no audio device is open.";
        lastOpenDevice.clear();
    }
}

void StandalonePluginHolder::savePluginState()
{
    // After deletePlugin this does nothing, so it has to be called while the processor still
    // exists.
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock data;
    processor->getStateInformation (data);
    // The framework's own base 64 form, with the byte count in front, which fromBase64Encoding
    // expects.
    settings->setValue ("filterState", data.toBase64Encoding());
}

bool StandalonePluginHolder::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return false;

    // Restored as a host restores its project: a first run (nothing stored) or a stored state that
    // does not load leaves the instrument on the default patch, and the entry is only written
    // again at the next close.
    juce::MemoryBlock data;
    // An empty block is stored as "0." and decodes successfully, hence the separate check for
    // emptiness.
    if (!data.fromBase64Encoding (settings->getValue ("filterState")) || data.isEmpty())
        return false;
    return processor->restoreStateChunk (data.getData(), static_cast<int> (data.getSize()));
}

//==============================================================================
// Audio thread.
void StandalonePluginHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                               int numInputChannels, float* const* outputChannelData,
                                                               int numOutputChannels, int numSamples,
                                                               const juce::AudioIODeviceCallbackContext& context)
{
    // Only the local pointers are swapped, so the device's input stays untouched. The channel
    // count is held to what the silent buffer has.
    if (muteInput.load() && numInputChannels > 0)
    {
        emptyBuffer.clear();
        inputChannelData = emptyBuffer.getArrayOfReadPointers();
        numInputChannels = std::min (numInputChannels, emptyBuffer.getNumChannels());
    }

    player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData, numOutputChannels,
                                             numSamples, context);
}

void StandalonePluginHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // As long as the longest piece the size enforcer passes on: the announced size, or the
    // fallback when the device announces none.
    emptyBuffer.setSize (device->getActiveInputChannels().countNumberOfSetBits(),
                         std::max (device->getCurrentBufferSizeSamples(), CallbackMaxSizeEnforcer::fallbackBlockSize));
    emptyBuffer.clear();

    auto* jack = dynamic_cast<JackAudioIODevice*> (device);
    // Any other device clears the source, so no pointer to an earlier JACK device's MIDI remains.
    // Done before the player starts, so the first block already reads from the right place.
    deviceMidi.setSource (jack != nullptr ? &jack->getCycleMidi() : nullptr);

    player.audioDeviceAboutToStart (device);
    player.setMidiOutput (deviceManager.getDefaultMidiOutput());
}

void StandalonePluginHolder::audioDeviceStopped()
{
    // Undoes the start in reverse: the player stops before the MIDI source is taken away, and the
    // source is dropped here because it belongs to the JACK device, which may be destroyed after
    // stopping.
    player.setMidiOutput (nullptr);
    player.audioDeviceStopped();
    deviceMidi.setSource (nullptr);
    emptyBuffer.setSize (0, 0);
}
} // namespace tavrin
