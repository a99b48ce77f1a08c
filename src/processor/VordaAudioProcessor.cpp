#include "processor/VordaAudioProcessor.h"

#include "engine/SimpleVoice.h"
#include "engine/VoiceModuleConstants.h"
#include "engine/vordavoice.h"
#include "patches/FactoryPatchExtraction.h"
#include "patches/FolderScheme.h"
#include "patches/GlobalDataFile.h"
#include "processor/HostParameterLayout.h"
#include "processor/ParameterStateSync.h"
#include "processor/SequencerRhythms.h"

#include <cmath>

namespace
{
constexpr std::array<const char*, 3> groupSuffixes{"solo", "mute", "lock"};

constexpr bool sameText (const char* a, const char* b)
{
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Row of the engine parameter bound to a host ID; resolved at compile time for the rows the
// actions read, so the audio thread never searches.
constexpr int rowIndex (const char* hostId)
{
    for (int i = 0; i < numProcessorParameters; ++i)
        if (sameText (processorParameterRows[static_cast<std::size_t> (i)].hostId, hostId))
            return i;

    return -1;
}

constexpr int delaySyncRow = rowIndex ("DelaySync");
constexpr int delayLeftRow = rowIndex ("DelayTimeLeft");
constexpr int delayRightRow = rowIndex ("DelayTimeRight");
constexpr int delayLeftSyncRow = rowIndex ("DelayTimeLeftSynced");
constexpr int delayRightSyncRow = rowIndex ("DelayTimeRightSynced");
constexpr int delayFeedbackRow = rowIndex ("DelayFeedback");
constexpr int delayCrossoverRow = rowIndex ("DelayCrossover");
constexpr int sequencerHoldRow = rowIndex ("SequencerHold");
constexpr int sequencerLengthRow = rowIndex ("SequencerSteps");
constexpr int sequencerSetRow = rowIndex ("SequencerSet");
static_assert (delaySyncRow >= 0 && delayCrossoverRow >= 0 && sequencerSetRow >= 0);
} // namespace

VordaAudioProcessor::VordaAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      SimpleObject (&changedParameterQueue),
      parameterState (*this, &undoManager, "savedParams", createParameterLayout()),
      midiCCHandler (std::make_unique<MidiCCHandler> (parameterState))
{
    setName ({});

    patchManager = FactoryPatches::startPatchManager (
        FactoryPatches::getCompiledInBank(),
        [this]
        {
            return std::make_unique<QVJuce_UniversalPatchManager> (
                parameterState, loadPresetDirectoryList(), getDefaultPresetDirectories(),
                juce::File (getGlobalDataFile()), getMetadataLibraryFile());
        });

    channelFilterEnabled = wrapperType == wrapperType_Standalone;
    modTables.generate();
    vibratoTable = modTables.getWave (0);
    referenceToneTable = modTables.getWave (0);

    allocator = new SimpleVoice (numVoiceModules, &parameterState, &changedParameterQueue);

    for (int n = 1; n <= numVoiceModules; ++n)
    {
        auto* module = new vordavoice (modTables, n, parameterState, *this);
        voiceModules[static_cast<std::size_t> (n - 1)] = module;
        allocator->addChild (module);
    }

    addChild (allocator);

    allocatorCycle.allocator = allocator;
    StepSequencer::Connections connections;
    connections.module8 = voiceModules[7];
    connections.allocator = this;
    connections.voiceCycle = &allocatorCycle;
    connections.uiEvents = &uiEventQueue;
    connections.editorActive = &editorActive;
    sequencer = std::make_unique<StepSequencer> (connections);

    for (auto* module : voiceModules)
        module->linkParameterGroups();

    for (auto* module : voiceModules)
        module->setVibratoSource (&vibratoMultiplier);

    createEngineParameters();

    for (std::size_t i = 0; i < delayLines.size(); ++i)
    {
        auto& line = delayLines[i];
        line.setFeedback (0.5);
        line.setMix (0.5);
        line.setDamping (0.2);
        line.setCrossMode (false);
        line.setCrossSource (delayLines[i ^ 1u].getLastOutputAddress());
        line.enableFeedbackHighPass();
    }

    connectNoiseRings();

    patchManager->addListener (this);
    bindHostParameters (parameterState);

    // Group solo, mute and lock write the modules' host parameters from the audio thread: resolve
    // them once here so the action does no string work or lookups there.
    for (int slot = 0; slot < 6; ++slot)
        for (int k = 0; k < 4; ++k)
        {
            const int moduleNumber = (slot < 3 ? 1 : 5) + k;
            const auto id = "voice" + juce::String (moduleNumber) + groupSuffixes[static_cast<std::size_t> (slot % 3)];
            groupSettingTargets[static_cast<std::size_t> (slot * 4 + k)] = parameterState.getParameter (id);
        }

    for (int step = 0; step < 8; ++step)
    {
        const auto number = juce::String (step + 1);
        stepNoteHostParameters[static_cast<std::size_t> (step)] = parameterState.getParameter ("Sequencer" + number);
        stepVelocityHostParameters[static_cast<std::size_t> (step)] =
            parameterState.getParameter ("Sequencer" + number + "Velo");
    }

    midiCCHandler->initialiseMappings (parameterState);

    tempoHostParameter = parameterState.getParameter ("GlobalTempo");
    editModeHostParameter = parameterState.getParameter ("EditMode");

    auto state = parameterState.state;
    for (const char* lockChild : {"SequencerLockState", "FXLockState"})
        state.getOrCreateChildWithName (lockChild, nullptr).setProperty ("State", false, nullptr);

    initialisePendingActions (pendingActions,
                              [this] (int k) {
                                  return [this, k] (std::int32_t locked)
                                  { voiceModules[static_cast<std::size_t> (k)]->setLocked (locked != 0); };
                              });

    if (editModeHostParameter != nullptr)
        editModeHostParameter->addListener (this);

    // Every setting takes effect once, as if it had just changed.
    userSettings.addListener (this);
    for (int i = 0; i < userSettings.getNumProperties(); ++i)
        userSettings.sendPropertyChangeMessage (userSettings.getPropertyName (i));

    initialiseModuleLockTree();

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (50);
}

VordaAudioProcessor::~VordaAudioProcessor()
{
    stopTimer();
    patchManager->removeListener (this);
    userSettings.removeListener (this);
    perInstanceState.removeListener (this);
    saveGlobalData();

    if (editModeHostParameter != nullptr)
        editModeHostParameter->removeListener (this);

    // The engine's parameters listen to host parameters of the parameter state, so the whole engine
    // goes before the state does.
    for (auto*& parameter : engineParameters)
    {
        delete parameter;
        parameter = nullptr;
    }
    params.clear();
    indexedParameters.clear();

    removeChild (allocator);
    delete allocator;
    allocator = nullptr;
}

void VordaAudioProcessor::createEngineParameters()
{
    for (int i = 0; i < numProcessorParameters; ++i)
    {
        const auto& row = processorParameterRows[static_cast<std::size_t> (i)];
        auto* parameter =
            new SimpleParam (row.name, row.defaultValue, row.minimum, row.maximum, row.kind, row.smoothed, row.unit);
        engineParameters[static_cast<std::size_t> (i)] = parameter;

        if (row.queueing == FirstQueueing::internal)
        {
            addParam (parameter);

            // "SEQ Gate" is reachable through the processor's own parameter listener by index.
            if (juce::String (row.name) == "SEQ Gate")
                indexedParameters.push_back (parameter);
        }
        else
        {
            addParamWithCallback (parameter, makeAction (row, i), row.hostId,
                                  row.queueing == FirstQueueing::atConstruction);

            if (juce::String (row.name) == "SEQ Output")
                indexedParameters.push_back (parameter);
        }
    }

    const char* rateNames[] = {"16/4", "12/4", "8/4", "7/4",  "6/4", "5/4",  "4/4",  "3/4",
                               "2/4",  "3/8",  "1/4", "3/16", "1/8", "1/8T", "1/16", "1/32"};
    const char* modeNames[] = {"->", "<-", "-><-", "Random", "Chord"};
    const char* delayNames[] = {"1/32", "1/16T", "1/16", "1/16d", "1/8T", "1/8",  "1/8d",
                                "1/4T", "1/4",   "1/4d", "2/4T",  "2/4",  "2/4d", "4/4"};

    auto giveChoices = [this] (const char* hostId, auto& names)
    {
        auto& parameter = *engineParameters[static_cast<std::size_t> (rowIndex (hostId))];
        parameter.setUsesChoiceNames (true);
        for (const char* choice : names)
            parameter.addChoiceName (choice);
    };
    giveChoices ("SequencerRate", rateNames);
    giveChoices ("SequencerMode", modeNames);
    giveChoices ("DelayTimeLeftSynced", delayNames);
    giveChoices ("DelayTimeRightSynced", delayNames);
}

SimpleParam::ChangeCallback VordaAudioProcessor::makeAction (const ProcessorParameterRow& row, int rowNumber)
{
    const int index = row.actionIndex;
    auto reads = [this, rowNumber] { return rowValue (rowNumber); };

    switch (row.action)
    {
    case ProcessorAction::portamentoSplit:
        return [this, reads] (float) { applyPortamentoSplit (static_cast<int> (reads())); };
    case ProcessorAction::lowerVolume:
        return [this] (float v) { lowerVolume = v; };
    case ProcessorAction::upperVolume:
        return [this] (float v) { upperVolume = v; };
    case ProcessorAction::tempo:
        return [this] (float v) { tempoChanged (v); };
    case ProcessorAction::keyboardSplit:
        return [this, reads] (float) { allocator->setSplit (reads() != 0.0f); };
    case ProcessorAction::splitNote:
        return [this, reads] (float) { allocator->setSplitNote (static_cast<int> (reads())); };
    case ProcessorAction::detune:
        return [this, reads] (float)
        {
            const float v = reads();
            for (auto* module : voiceModules)
                module->setDetune (v);
        };
    case ProcessorAction::vintage:
        return [this, reads] (float)
        {
            const float v = reads();
            for (auto* module : voiceModules)
                module->setVintage (v);
        };
    case ProcessorAction::vibratoRate:
        return [this, reads] (float) { vibratoRate = reads(); };
    case ProcessorAction::vibratoAmount:
        return [this, reads] (float) { vibratoDepth = std::pow (static_cast<double> (reads()) * 0.6, 3.0); };
    case ProcessorAction::vibratoSplit:
        return [this, reads] (float) { applyVibratoSplit (static_cast<int> (reads())); };
    case ProcessorAction::groupSetting:
        return [this, index] (float v) { setGroupParameter (index, v); };
    case ProcessorAction::hostSync:
        return [this, reads] (float) { sequencer->setFollowHostTransport (reads()); };
    case ProcessorAction::effectsBypass:
        return [this, reads] (float) { effectsBypassed = reads() == 0.0f; };
    case ProcessorAction::delayTimes:
        return [this] (float) { updateDelayTimes(); };
    case ProcessorAction::delayFeedback:
        return [this] (float) { updateDelayFeedback(); };
    case ProcessorAction::delayMix:
        return [this, reads] (float)
        {
            const float v = reads();
            for (auto& line : delayLines)
                line.setMix (v);
        };
    case ProcessorAction::delayModDepth:
        return [this, reads] (float)
        {
            const float v = reads();
            for (auto& line : delayLines)
                line.setModDepth (v);
        };
    case ProcessorAction::delayModRate:
        return [this, reads] (float)
        {
            const float v = reads();
            for (auto& line : delayLines)
                line.setModRate (v);
        };
    case ProcessorAction::feedbackPath:
        return [this] (float) { setFeedbackPath(); };
    case ProcessorAction::delaySplit:
        return [this, reads] (float) { delaySplit = static_cast<int> (reads()); };
    case ProcessorAction::feedbackHighPass:
        return [this, reads] (float)
        {
            for (auto& line : delayLines)
                line.setFeedbackHighPass (reads());
        };
    case ProcessorAction::drumMapping:
        return [this] (float v) { allocator->setDrumMapping (v != 0.0f); };
    case ProcessorAction::reverbSplit:
        return [this, reads] (float) { reverbSplit = static_cast<int> (reads()); };
    case ProcessorAction::reverbSetting:
    {
        float* const settings[] = {&reverbPreDelay, &reverbSize,    &reverbDecay, &reverbModFrequency,
                                   &reverbModDepth, &reverbDamping, &reverbMix};
        float* target = settings[index];
        return [target, reads] (float) { *target = reads(); };
    }
    case ProcessorAction::referenceTone:
        return [this, reads] (float) { referenceToneOn = reads() != 0.0f; };

    case ProcessorAction::sequencerOn:
        return [this, reads] (float) { sequencer->setSequencerOn (reads()); };
    case ProcessorAction::stepNote:
        return [this, reads, index] (float) { sequencer->setStepNote (index, reads()); };
    case ProcessorAction::stepGate:
        return [this, index] (float v) { sequencer->setStepGate (index, v); };
    case ProcessorAction::stepVelocity:
        return [this, reads, index] (float) { sequencer->setStepVelocity (index, reads()); };
    case ProcessorAction::swing:
        return [this, reads] (float) { sequencer->setSwing (reads()); };
    case ProcessorAction::sequencerRate:
        return [this, reads] (float) { sequencer->setRate (reads()); };
    case ProcessorAction::sequenceLength:
        return [this, reads] (float) { sequencer->setLength (reads()); };
    case ProcessorAction::startStep:
        return [this, reads] (float) { sequencer->setStart (reads()); };
    case ProcessorAction::recordMode:
        return [this, reads] (float) { setRecordMode (static_cast<int> (reads())); };
    case ProcessorAction::holdMode:
        return [this, reads] (float) { setHoldMode (static_cast<int> (reads())); };
    case ProcessorAction::sequencerOutput:
        return [this, reads] (float) { sequencer->setOutput (reads()); };
    case ProcessorAction::startModule:
        return [this, reads] (float) { sequencer->setStartModule (reads()); };
    case ProcessorAction::stepOrder:
        return [this, reads] (float) { sequencer->setMode (reads()); };
    case ProcessorAction::octaveRange:
        return [this, reads] (float) { sequencer->setOctaves (reads()); };
    case ProcessorAction::sequencerScale:
        return [this] (float v) { sequencer->setScale (v); };

    // These write other host parameters, with an undo step for the resets: the message thread
    // does that, the audio thread only records the request.
    case ProcessorAction::rhythmPreset:
        return [this, reads] (float)
        {
            const float v = reads();
            if (SequencerRhythms::applyRhythm (v) != nullptr)
                requestedRhythm.store (static_cast<int> (v));
        };
    case ProcessorAction::resetGates:
    case ProcessorAction::resetVelocities:
    case ProcessorAction::resetSwing:
    {
        const int bit =
            row.action == ProcessorAction::resetGates ? 1 : (row.action == ProcessorAction::resetVelocities ? 2 : 4);
        return [this, reads, bit] (float)
        {
            if (reads() == 1.0f)
                requestedResets.fetch_or (bit);
        };
    }
    case ProcessorAction::none:
        break;
    }

    return [] (float) {};
}

void VordaAudioProcessor::connectNoiseRings()
{
    noise.fillRings();

    for (std::size_t i = 0; i < voiceModules.size(); ++i)
    {
        auto* module = voiceModules[i];
        module->setDriftTable (noise.getPinkRing());
        module->setNoiseTable (noise.getWhiteRing());
        // Each module hears its own section of the same noise.
        const auto& positions = vorda::voice::moduleNoiseReadPositions[i];
        module->setNoiseReadIndex (positions.noise);
        module->setVco1DriftIndex (positions.vco1Drift);
        module->setVco2DriftIndex (positions.vco2Drift);
    }
}

//==============================================================================
void VordaAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    setSampleRate (newSampleRate);
    sequencer->setSampleRate (newSampleRate);

    for (auto& line : delayLines)
        line.setSampleRate (newSampleRate);

    updateDelayTimes();

    reverbA.prepare (static_cast<float> (newSampleRate));
    reverbB.prepare (static_cast<float> (newSampleRate));

    for (auto* module : voiceModules)
        module->reset();

    vibratoIncrement = 65536.0 / newSampleRate;
    referenceToneIncrement = static_cast<float> (65536.0 / newSampleRate * referenceToneTuning);
}

bool VordaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorValueTreeState::ParameterLayout VordaAudioProcessor::createParameterLayout()
{
    return HostParameterLayout::createLayout();
}

namespace
{
std::atomic<VordaAudioProcessor::EditorFactory> editorFactory{nullptr};
} // namespace

void VordaAudioProcessor::setEditorFactory (EditorFactory factory) noexcept
{
    editorFactory.store (factory);
}

juce::AudioProcessorEditor* VordaAudioProcessor::createEditor()
{
    if (auto* factory = editorFactory.load())
        return factory (*this);
    return new juce::GenericAudioProcessorEditor (*this);
}

void VordaAudioProcessor::getStateInformation (juce::MemoryBlock&)
{
    saveGlobalData();
}

void VordaAudioProcessor::setStateInformation (const void*, int) {}

//==============================================================================
void VordaAudioProcessor::parameterValueChanged (int parameterIndex, float normalisedValue)
{
    // The "EditMode" host parameter: the link groups follow it on whatever thread it changes.
    if (editModeHostParameter != nullptr && parameterIndex == editModeHostParameter->getParameterIndex())
    {
        setEditMode (juce::roundToInt (editModeHostParameter->convertFrom0to1 (normalisedValue)));
        return;
    }

    if (parameterIndex < 0 || static_cast<std::size_t> (parameterIndex) >= indexedParameters.size())
        return;

    auto* parameter = indexedParameters[static_cast<std::size_t> (parameterIndex)];
    if (parameter->getUnit() == "ae" || parameter->getUnit() == "s")
        normalisedValue = normalisedValue * normalisedValue * normalisedValue;

    parameter->setValue (parameter->getMinimum() +
                         (parameter->getMaximum() - parameter->getMinimum()) * normalisedValue);
}

void VordaAudioProcessor::setEditMode (int mode)
{
    mode = juce::jlimit (0, 2, mode);
    currentEditMode.store (mode);

    for (auto* module : voiceModules)
        module->setEditMode (mode);
}

void VordaAudioProcessor::patchAboutToLoad (QVJuce_UniversalPatchManager&)
{
    stateLoading.exchange (true);
    patchLoading.exchange (true);
    // The sequencer's key belongs to the audio thread; it drops it at its next block.
    transposeKeyResetRequested.store (true);
}

void VordaAudioProcessor::patchChanged (QVJuce_UniversalPatchManager&)
{
    // The editor switches its learn display back on.
    if (midiCCHandler->isLearnActive())
        sendActionMessage ("setLearnMode");
}

void VordaAudioProcessor::patchLoadFinished (QVJuce_UniversalPatchManager&)
{
    if (tempoHostParameter != nullptr && tempoHostParameter->getValue() == 0.0f)
    {
        const auto& range = tempoHostParameter->getNormalisableRange();
        const float normalised = range.convertTo0to1 (range.snapToLegalValue (120.0f));
        tempoHostParameter->setValue (normalised);
        tempoHostParameter->setValueNotifyingHost (normalised);
    }

    // Cleared here, on the loading thread, so a host that renders before it pumps messages (or an
    // offline render) never plays the patch's values late.
    patchLoading.exchange (false);
}

//==============================================================================
void VordaAudioProcessor::postModuleActivity (int moduleIndex, bool active) noexcept
{
    if (editorActive.load())
        moduleActivityQueue.push ({moduleIndex, active});
}

void VordaAudioProcessor::setModuleSolo (int moduleIndex, bool isSoloed) noexcept
{
    if (allocator != nullptr)
        allocator->setSolo (moduleIndex, isSoloed);
}

void VordaAudioProcessor::setReferenceToneTuning (float tuningHz) noexcept
{
    referenceToneTuning = tuningHz;
    referenceToneIncrement = static_cast<float> (65536.0 / SimpleObject::getSampleRate() * tuningHz);
}

vordavoice* VordaAudioProcessor::getVoiceModule (int moduleNumber) noexcept
{
    if (moduleNumber < 1 || moduleNumber > numVoiceModules)
        return nullptr;

    return voiceModules[static_cast<std::size_t> (moduleNumber - 1)];
}

bool VordaAudioProcessor::postUiMidiMessage (int moduleNumber, const juce::MidiMessage& message)
{
    return uiMidiQueue.push ({moduleNumber, message});
}

void VordaAudioProcessor::postModuleLock (int moduleNumber, bool locked) noexcept
{
    if (moduleNumber >= 1 && moduleNumber <= numVoiceModules)
        pendingActions[static_cast<std::size_t> (moduleNumber - 1)].post (locked ? 1 : 0);
}

//==============================================================================
// Audio thread from here on.

void VordaAudioProcessor::drainChangedParameters() noexcept
{
    const int count = changedParameterQueue.popAll (changedParameterBuffer.data());

    for (int i = 0; i < count; ++i)
        if (auto* parameter = changedParameterBuffer[static_cast<std::size_t> (i)])
            parameter->notifyChange();
}

VordaAudioProcessor::PositionRecord VordaAudioProcessor::readHostPosition() const noexcept
{
    PositionRecord record;

    if (auto* hostPlayHead = getPlayHead())
    {
        if (const auto position = hostPlayHead->getPosition())
        {
            if (const auto bpm = position->getBpm())
                record.tempo = *bpm;
            if (const auto ppq = position->getPpqPosition())
                record.ppqPosition = *ppq;
            record.isPlaying = position->getIsPlaying();
        }
    }

    return record;
}

void VordaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    runPendingActions (pendingActions);

    if (transposeKeyResetRequested.exchange (false))
        sequencer->setTransposeKey (-1);

    // A new MIDI channel silences what the old one was playing.
    if (midiChannelChanged.exchange (false))
    {
        for (auto* module : voiceModules)
            module->reset();
        allocator->releaseAll();
    }

    if (!patchLoading.load())
    {
        drainChangedParameters();

        for (auto* module : voiceModules)
            module->refreshKeyscaleIfChanged();
    }

    const auto position = readHostPosition();
    bool positionMoved = position.ppqPosition != lastPpqPosition;
    if (positionMoved)
        lastPpqPosition = position.ppqPosition;

    // The standalone program takes its tempo from "Global Tempo" alone; a host that reports no
    // tempo leaves it where it is.
    if (wrapperType != wrapperType_Standalone && position.tempo.has_value() &&
        static_cast<double> (static_cast<float> (*position.tempo)) != lastTempo)
        tempoChanged (static_cast<float> (*position.tempo));

    bool transportChanged = false;
    if (position.isPlaying != lastIsPlaying)
    {
        lastIsPlaying = position.isPlaying;
        transportChanged = true;
        positionMoved = true;
        if (!position.isPlaying && allowTailOffOnTransportStop.load())
            allocator->noteOff (-1, 0);
    }

    sequencer->beginBlock ({position.ppqPosition, position.isPlaying, positionMoved, transportChanged});

    buffer.clear();

    if (!midiSuspended.load())
        handleMidi (midiMessages, buffer.getNumSamples());
    midiMessages.clear();

    auto* out0 = buffer.getNumChannels() > 0 ? buffer.getWritePointer (0) : nullptr;
    auto* out1 = getTotalNumOutputChannels() == 2 && buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    if (out0 == nullptr)
        return;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        renderFrame (out0, out1, i);
}

void VordaAudioProcessor::renderFrame (float* out0, float* out1, int i) noexcept
{
    // The noise moves before the sequencer ticks, so a note the tick starts reads this sample's
    // noise like every other note of the sample.
    advanceNoise();
    sequencer->processSample();

    vibratoMultiplier = static_cast<float> (
        std::pow (2.0, static_cast<double> (vibratoTable[static_cast<int> (vibratoPhase)]) * vibratoDepth));
    vibratoPhase += vibratoIncrement * vibratoRate;
    if (vibratoPhase >= 65536.0)
        vibratoPhase -= 65536.0;

    double toneL = 6.7e-8, toneR = 6.7e-8;
    if (referenceToneOn)
    {
        referenceTonePhase += referenceToneIncrement;
        if (referenceTonePhase >= 65536.0f)
            referenceTonePhase -= 65536.0f;
        toneL = toneR = static_cast<double> (referenceToneTable[static_cast<int> (referenceTonePhase)]) * 0.7;
    }

    double lowL = 9.7e-8, lowR = 9.7e-8;
    for (std::size_t m = 0; m < 4; ++m)
        if (!voiceModules[m]->isIdle())
            voiceModules[m]->renderSample (&lowL, &lowR);
    lowL *= lowerVolume;
    lowR *= lowerVolume;

    double upL = 7e-8, upR = 7e-8;
    for (std::size_t m = 4; m < 8; ++m)
        if (!voiceModules[m]->isIdle())
            voiceModules[m]->renderSample (&upL, &upR);

    toneL *= headroom;
    toneR *= headroom;
    lowL *= headroom;
    lowR *= headroom;
    upL = upperVolume * upL * headroom;
    upR = upperVolume * upR * headroom;

    double mixL, mixR;

    if (effectsBypassed)
    {
        mixL = lowL + toneL + upL;
        mixR = lowR + toneR + upR;
    }
    else
    {
        double d1 = lowL, d2 = lowR, d3 = upL, d4 = upR;

        if (delaySplit == 0 || delaySplit == 1)
        {
            delayLines[0].processSample (lowL, d1);
            delayLines[1].processSample (lowR, d2);
        }
        if (delaySplit != 0)
        {
            delayLines[2].processSample (upL, d3);
            delayLines[3].processSample (upR, d4);
        }

        const auto f1 = static_cast<float> (d1), f2 = static_cast<float> (d2);
        const auto f3 = static_cast<float> (d3), f4 = static_cast<float> (d4);
        MatrixReverb::StereoSample wetA{0.0f, 0.0f}, wetB{0.0f, 0.0f};

        if (reverbSplit == 0 || reverbSplit == 1)
            wetA = reverbA.processStereo (f1, f2, reverbPreDelay, reverbSize, reverbDecay, reverbModFrequency,
                                          reverbModDepth, reverbDamping);
        if (reverbSplit != 0)
            wetB = reverbB.processStereo (f3, f4, reverbPreDelay, reverbSize, reverbDecay, reverbModFrequency,
                                          reverbModDepth, reverbDamping);

        const float m = reverbMix;
        mixL = static_cast<double> (wetA.left * m) + (static_cast<double> (f1) + toneL) + static_cast<double> (f3) +
               static_cast<double> (wetB.left * m);
        mixR = static_cast<double> (wetA.right * m) + (static_cast<double> (f2) + toneR) + static_cast<double> (f4) +
               static_cast<double> (wetB.right * m);
    }

    // DC-blocking state-variable high-pass per channel.
    const auto g = static_cast<float> (hpFrequency / SimpleObject::getSampleRate());
    double channels[2] = {mixL, mixR};
    for (std::size_t c = 0; c < 2; ++c)
    {
        hpLow[c] += g * hpBand[c];
        const float high = static_cast<float> (channels[c]) - hpLow[c] - hpDamping * hpBand[c];
        hpBand[c] = g * high + hpBand[c];
        channels[c] = high;
    }

    saturatorLeft.processSample (channels[0]);
    saturatorRight.processSample (channels[1]);

    if (out1 != nullptr)
    {
        out0[i] += static_cast<float> (channels[0]);
        out1[i] += static_cast<float> (channels[1]);
    }
    else
    {
        out0[i] = static_cast<float> (channels[0] + 0.5 * channels[1]);
    }
}

void VordaAudioProcessor::handleMidi (juce::MidiBuffer& midi, int numSamples) noexcept
{
    // The on-screen keyboard's keys join the host's events (the keyboard state takes its own lock).
    keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);

    const int filterChannel = channelFilterEnabled ? activeMidiChannel.load() : 0;

    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        if (metadata.numBytes < 1)
            continue;

        const int status = data[0];
        const int midiChannel = status < 0xf0 ? (status & 0x0f) + 1 : 0;
        const int position = juce::jlimit (0, juce::jmax (0, numSamples - 1), metadata.samplePosition);
        const int data1 = metadata.numBytes > 1 ? data[1] : 0;
        const int data2 = metadata.numBytes > 2 ? data[2] : 0;

        if (filterChannel != 0 && midiChannel != filterChannel)
            continue;

        switch (status & 0xf0)
        {
        case 0x90:
            if (data2 > 0)
                handleNoteOn (data1, data2, midiChannel, position);
            else
                handleNoteOff (data1, position);
            break;
        case 0x80:
            handleNoteOff (data1, position);
            break;
        case 0xa0:
            handlePolyPressure (midiChannel, data1, data2);
            break;
        case 0xd0:
            handleChannelPressure (midiChannel, data1);
            break;
        case 0xe0:
            handlePitchBend (midiChannel, data2 * 128 + data1);
            break;
        case 0xb0:
            if (data1 == 123)
                allNotesOff();
            else if (data1 == 64)
                handleSustain (data2 >= 64);
            else if (midiCCHandler->isLearnActive())
                midiCCHandler->pushLearnController (data1);
            else
                handleControllerMessage (midiChannel, data1, data2);
            break;
        default:
            break;
        }
    }

    playUiMidiEvents();
}

void VordaAudioProcessor::handleNoteOn (int noteNumber, int noteVelocity, int midiChannel, int samplePosition) noexcept
{
    allocator->setCurrentChannel (midiChannel);

    if (!sequencer->takesKeyboard())
    {
        for (auto* child : children)
            child->noteOn (noteNumber, noteVelocity, samplePosition);
        return;
    }

    // The keys belong to the sequencer: they transpose it, or record into its steps.
    if (heldKeyCount < static_cast<int> (heldKeys.size()))
        heldKeys[static_cast<std::size_t> (heldKeyCount++)] = noteNumber;

    if (!recordArmed)
    {
        sequencer->setTransposeKey (noteNumber);
        if (sequencer->getHold() == StepSequencer::playWhileKeyHeld)
        {
            sequencer->restartFromStart();
            if (sequencer->getLength() == 1)
                recordStep = sequencer->getStart();
        }
        return;
    }

    allocator->setCyclePosition (sequencer->getStartModule());

    if (recordSetsLength)
    {
        sequencer->setRecordedLength (juce::jlimit (1, 8, heldKeyCount));
        sequencer->restartFromStart();
        if (heldKeyCount <= 1)
            recordStep = sequencer->getStart();
    }

    const auto step = static_cast<std::size_t> (juce::jlimit (0, 7, recordStep));
    if (auto* noteParameter = stepNoteHostParameters[step])
        noteParameter->setValueNotifyingHost (static_cast<float> (noteNumber) / 127.0f);
    if (auto* velocityParameter = stepVelocityHostParameters[step])
        velocityParameter->setValueNotifyingHost (static_cast<float> (noteVelocity) / 127.0f);
    if (step == 0)
        sequencer->setTransposeKey (noteNumber);

    recordStep = recordStep >= 7 ? 0 : recordStep + 1;
}

void VordaAudioProcessor::removeHeldKey (int noteNumber) noexcept
{
    for (int i = 0; i < heldKeyCount; ++i)
        if (heldKeys[static_cast<std::size_t> (i)] == noteNumber)
        {
            for (int j = i + 1; j < heldKeyCount; ++j)
                heldKeys[static_cast<std::size_t> (j - 1)] = heldKeys[static_cast<std::size_t> (j)];
            --heldKeyCount;
            return;
        }
}

void VordaAudioProcessor::handleNoteOff (int noteNumber, int samplePosition) noexcept
{
    removeHeldKey (noteNumber);

    if (!sequencer->takesKeyboard())
    {
        // At its own sample position, so a noteNumber that starts and ends inside one block still sounds.
        allocator->noteOff (noteNumber, 0, samplePosition);
        return;
    }

    if (recordSetsLength)
    {
        if (heldKeyCount == 0)
            sequencer->setTransposeKey (-1);
    }
    else if (noteNumber == sequencer->getTransposeKey() && sequencer->getHold() == StepSequencer::playWhileKeyHeld)
    {
        sequencer->setTransposeKey (-1);
    }
}

void VordaAudioProcessor::allNotesOff() noexcept
{
    heldKeyCount = 0;
    for (auto* child : children)
        child->noteOff (-1, 0);
    sequencer->setTransposeKey (-1);
}

void VordaAudioProcessor::handleSustain (bool on) noexcept
{
    // The allocator holds or releases the keyboard's modules; the sequencer's module 8 is never
    // sustained while the sequencer plays it.
    allocator->setSustain (on);
}

void VordaAudioProcessor::handlePitchBend (int midiChannel, int value) noexcept
{
    const float bend = static_cast<float> (value - 8192) / 8192.0f;

    for (auto* module : voiceModules)
        if (module->channel == midiChannel)
            module->setMidiBendTarget (std::pow (2.0, module->getBendRange() * bend / 12.0));
}

void VordaAudioProcessor::handleChannelPressure (int midiChannel, int value) noexcept
{
    const float amount = static_cast<float> (value) / 127.0f;

    for (auto* module : voiceModules)
        if (module->channel == midiChannel)
            module->setPressure (amount * amount);
}

void VordaAudioProcessor::handlePolyPressure (int midiChannel, int noteNumber, int value) noexcept
{
    const float amount = static_cast<float> (value) / 127.0f;

    for (auto* module : voiceModules)
        if (module->channel == midiChannel && module->getNote() == noteNumber)
            module->setPressure (amount * amount);
}

void VordaAudioProcessor::handleControllerMessage (int midiChannel, int controllerNumber, int value) noexcept
{
    std::array<int, 8> moduleChannels{};
    for (std::size_t m = 0; m < voiceModules.size(); ++m)
        moduleChannels[m] = voiceModules[m]->channel;

    midiCCHandler->handleController (midiChannel, controllerNumber, value, currentEditMode.load(), moduleChannels);
}

void VordaAudioProcessor::playUiMidiEvents() noexcept
{
    // Notes auditioned on one module from the editor; a module number outside 1..8 is ignored.
    const int count = uiMidiQueue.popAll (uiMidiBuffer.data());

    for (int i = 0; i < count; ++i)
    {
        const auto& event = uiMidiBuffer[static_cast<std::size_t> (i)];
        auto* module = getVoiceModule (event.moduleNumber);

        if (module == nullptr)
            continue;

        if (event.message.isNoteOn())
            module->noteOn (event.message.getNoteNumber(), event.message.getVelocity(), 0);
        else if (event.message.isNoteOff())
            module->noteOff (event.message.getNoteNumber(), 0);
    }
}

//==============================================================================
void VordaAudioProcessor::tempoChanged (float beatsPerMinute) noexcept
{
    lastTempo = beatsPerMinute;

    for (auto* child : children)
        child->setTempo (lastTempo, lastPpqPosition);

    TempoTiming::tempoChanged (delayLinePointers(), delayTimeSettings(), rowValue (delayFeedbackRow), lastTempo,
                               SimpleObject::getSampleRate());
    sequencer->setTempo (lastTempo);
}

TempoTiming::DelayTimeSettings VordaAudioProcessor::delayTimeSettings() noexcept
{
    TempoTiming::DelayTimeSettings settings;
    settings.sync = static_cast<int> (rowValue (delaySyncRow));
    settings.leftSeconds = rowValue (delayLeftRow);
    settings.rightSeconds = rowValue (delayRightRow);
    settings.leftSyncedChoice = static_cast<int> (rowValue (delayLeftSyncRow));
    settings.rightSyncedChoice = static_cast<int> (rowValue (delayRightSyncRow));
    return settings;
}

TempoTiming::DelayLines VordaAudioProcessor::delayLinePointers() noexcept
{
    return {&delayLines[0], &delayLines[1], &delayLines[2], &delayLines[3]};
}

void VordaAudioProcessor::updateDelayTimes() noexcept
{
    TempoTiming::updateDelayTimes (delayLinePointers(), delayTimeSettings(), lastTempo, SimpleObject::getSampleRate());
}

void VordaAudioProcessor::updateDelayFeedback() noexcept
{
    TempoTiming::updateDelayFeedback (delayLinePointers(), rowValue (delayFeedbackRow));
}

void VordaAudioProcessor::setFeedbackPath() noexcept
{
    for (auto& line : delayLines)
    {
        const bool cross = rowValue (delayCrossoverRow) != 0.0f;
        const double amount = cross ? line.getFeedback() : line.getCrossFeedback();
        line.setCrossMode (cross);
        line.setFeedback (amount);
    }
}

void VordaAudioProcessor::applyPortamentoSplit (int mode) noexcept
{
    for (std::size_t m = 0; m < voiceModules.size(); ++m)
    {
        const bool lower = m < 4;
        const bool bypass = mode == 0 ? !lower : (mode == 2 ? lower : false);
        voiceModules[m]->setGlideBypass (bypass);
    }
}

void VordaAudioProcessor::applyVibratoSplit (int mode) noexcept
{
    for (std::size_t m = 0; m < voiceModules.size(); ++m)
    {
        const bool lower = m < 4;
        const bool follows = mode == 0 ? lower : (mode == 2 ? !lower : true);
        voiceModules[m]->setVibratoSource (follows ? &vibratoMultiplier : &unityMultiplier);
    }
}

void VordaAudioProcessor::setGroupParameter (int groupSlot, float value) noexcept
{
    for (int k = 0; k < 4; ++k)
        if (auto* target = groupSettingTargets[static_cast<std::size_t> (groupSlot * 4 + k)])
            target->setValueNotifyingHost (value);
}

void VordaAudioProcessor::setRecordMode (int mode) noexcept
{
    if (mode < 0 || mode > 2)
        return;

    // Recording and hold exclude each other: arming the recorder takes the hold off.
    recordArmed = mode != 1;
    recordSetsLength = mode == 2;

    if (recordArmed && rowValue (sequencerHoldRow) != 0.0f)
        engineParameters[static_cast<std::size_t> (sequencerHoldRow)]->setValue (0.0f);

    recordStep = 0;
    noteOff (-1, 0);
    sequencer->setRecordedLength (static_cast<int> (rowValue (sequencerLengthRow)));
}

void VordaAudioProcessor::setHoldMode (int mode) noexcept
{
    sequencer->setHold (static_cast<float> (mode));
    if (mode != 0)
        engineParameters[static_cast<std::size_t> (sequencerSetRow)]->setValue (1.0f);
}

//==============================================================================
int VordaAudioProcessor::setMidiLearnActive (bool on)
{
    return midiCCHandler->setLearnActive (on);
}

void VordaAudioProcessor::setMidiLearnTarget (juce::RangedAudioParameter* parameter, QVJuce_View* control)
{
    midiCCHandler->setLearnTarget (parameter, control);
}

juce::ValueTree VordaAudioProcessor::loadUserSettings()
{
    const auto stored = GlobalDataFile::readUserSettings (juce::File (getGlobalDataFile()));
    return stored.isValid() ? stored : createDefaultUserSettings();
}

bool VordaAudioProcessor::saveGlobalData()
{
    return GlobalDataFile::write (*publishedUserSettings.get(), patchManager->createBrowserStateForSaving(),
                                  juce::File (getGlobalDataFile()));
}

juce::ValueTree VordaAudioProcessor::createDefaultUserSettings()
{
    juce::ValueTree settings ("user");
    settings.setProperty ("width", 0, nullptr);
    settings.setProperty ("height", 0, nullptr);
    settings.setProperty ("isBrowserVisible", false, nullptr);
    settings.setProperty ("allowTailOffOnTransportStop", true, nullptr);
    settings.setProperty ("upbFontSize", 0, nullptr);
    settings.setProperty ("parameterDisplayTimerLength", 2, nullptr);
    settings.setProperty ("activeMidiChannel", 0, nullptr);
    return settings;
}

void VordaAudioProcessor::initialiseModuleLockTree()
{
    for (int n = 1; n <= numVoiceModules; ++n)
    {
        juce::ValueTree voice ("voice");
        voice.setProperty ("id", juce::String (n), nullptr);
        voice.setProperty ("lock", 0, nullptr);
        perInstanceState.appendChild (voice, nullptr);
    }

    perInstanceState.removeListener (this);
    perInstanceState.addListener (this);
}

void VordaAudioProcessor::setPerInstanceState (const juce::ValueTree& newState)
{
    // The assignment tells this listener (valueTreeRedirected), which posts every lock again.
    perInstanceState = newState.createCopy();
}

void VordaAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.hasType ("user"))
    {
        userSettingChanged (tree, property);
        return;
    }

    if (tree.hasType ("voice") && property == juce::Identifier ("lock"))
    {
        const int moduleNumber = tree.getProperty ("id").toString().getIntValue();
        if (moduleNumber >= 1 && moduleNumber <= numVoiceModules)
            postModuleLock (moduleNumber, static_cast<bool> (tree.getProperty ("lock")));
    }
}

void VordaAudioProcessor::valueTreeRedirected (juce::ValueTree& tree)
{
    if (!tree.isValid() || !tree.hasType ("perInstanceState"))
        return;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        tree.sendPropertyChangeMessage (tree.getPropertyName (i));

    for (auto child : tree)
        for (int i = 0; i < child.getNumProperties(); ++i)
            child.sendPropertyChangeMessage (child.getPropertyName (i));
}

void VordaAudioProcessor::userSettingChanged (const juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto value = tree.getProperty (property);

    if (property == juce::Identifier ("allowTailOffOnTransportStop"))
    {
        allowTailOffOnTransportStop.store (static_cast<bool> (value));
    }
    else if (property == juce::Identifier ("legatoPortamentoState"))
    {
        allocator->setLegatoPortamento (static_cast<bool> (value));
    }
    else if (property == juce::Identifier ("activeMidiChannel"))
    {
        // The modules may be rendering now: the audio thread resets them at its next block start.
        activeMidiChannel.store (static_cast<int> (value));
        midiChannelChanged.store (true);
    }
    else if (property == juce::Identifier ("filterTracking"))
    {
        for (auto* module : voiceModules)
            module->setKeyscaleMode (static_cast<bool> (value) ? 1.0f : 0.0f);
    }
}

void VordaAudioProcessor::AllocatorCycle::setCyclePosition (int moduleIndex)
{
    allocator->setCyclePosition (moduleIndex);
}

bool VordaAudioProcessor::AllocatorCycle::cyclesContinuously() const
{
    return allocator->isContinuous();
}

void VordaAudioProcessor::AllocatorCycle::setLastVoiceReserved (bool reserved)
{
    allocator->setLastVoiceReserved (reserved);
}

//==============================================================================
void VordaAudioProcessor::timerCallback()
{
    applyRequestedParameterWrites();
}

void VordaAudioProcessor::applyRequestedParameterWrites()
{
    const int rhythm = requestedRhythm.exchange (-1);
    const int resets = requestedResets.exchange (0);
    if (rhythm < 0 && resets == 0)
        return;

    // Every write below goes into the parameter tree at once, so each reset is exactly one undo
    // step and nothing of it spills into a later one.
    ParameterStateSync::writePendingValuesToTree (parameterState);

    auto write = [this] (const juce::String& hostId, float value)
    { ParameterStateSync::setPlainValue (parameterState, hostId, value, &undoManager); };
    auto stepId = [] (int step, const char* what) { return "Sequencer" + juce::String (step + 1) + what; };
    const char* swingIds[] = {"Sequencer2Swing", "Sequencer4Swing", "Sequencer6Swing", "Sequencer8Swing"};

    if (const auto* row = SequencerRhythms::applyRhythm (static_cast<float> (rhythm)); rhythm >= 0 && row != nullptr)
    {
        for (int step = 0; step < SequencerRhythms::numSteps; ++step)
            write (stepId (step, "Velo"), static_cast<float> (row->velocities[static_cast<std::size_t> (step)]));
        for (int i = 0; i < SequencerRhythms::numSwings; ++i)
            write (swingIds[i], row->swings[static_cast<std::size_t> (i)]);
    }

    struct ResetButton
    {
        int bit;
        std::optional<SequencerRhythms::StepReset> (*reset) (float) noexcept;
        const char* buttonId;
    };
    const ResetButton buttons[] = {{1, SequencerRhythms::resetStepGates, "SequencerGatesReset"},
                                   {2, SequencerRhythms::resetStepVelocities, "SequencerVelosReset"},
                                   {4, SequencerRhythms::resetSwings, "SequencerSwingReset"}};

    for (const auto& button : buttons)
    {
        if ((resets & button.bit) == 0)
            continue;

        const auto reset = button.reset (1.0f);
        if (!reset.has_value())
            continue;

        undoManager.beginNewTransaction (reset->undoDescription);

        for (int i = 0; i < reset->count; ++i)
        {
            switch (reset->target)
            {
            case SequencerRhythms::ResetTarget::stepGates:
                write (stepId (i, "Gate"), reset->value);
                break;
            case SequencerRhythms::ResetTarget::stepVelocities:
                write (stepId (i, "Velo"), reset->value);
                break;
            case SequencerRhythms::ResetTarget::swings:
                write (swingIds[i], reset->value);
                break;
            }
        }

        // The button springs back outside the undo history: undoing the reset must not press it
        // again.
        ParameterStateSync::setPlainValue (parameterState, button.buttonId, reset->buttonValueAfter, nullptr);
    }
}

//==============================================================================
// Module clipboard, message thread.

void VordaAudioProcessor::copyModule (int moduleNumber)
{
    moduleClipboard.copy (moduleNumber);
}

void VordaAudioProcessor::pasteModule (int moduleNumber)
{
    moduleClipboard.paste (moduleNumber);
}

void VordaAudioProcessor::resyncModuleParameters (int moduleNumber)
{
    ParameterStateSync::resyncModuleParameters (parameterState, moduleNumber);
}
