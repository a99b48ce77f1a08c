#include "processor/VordaAudioProcessor.h"
#include "patches/ModuleLockTree.h"

#include "engine/ParameterStateSync.h"
#include "engine/SimpleVoice.h"
#include "engine/VoiceModuleConstants.h"
#include "engine/vordavoice.h"
#include "patches/FactoryPatchExtraction.h"
#include "patches/FolderScheme.h"
#include "patches/GlobalDataFile.h"
#include "patches/SectionLockTree.h"
#include "patches/TemporaryFileJournal.h"
#include "processor/HostParameterLayout.h"
#include "processor/SequencerRhythms.h"

#include <cmath>

VordaAudioProcessor::VordaAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      SimpleObject (&changedParameterQueue),
      parameterState (*this, &undoManager, "savedParams", createParameterLayout()),
      midiCCHandler (std::make_unique<MidiCCHandler> (parameterState))
{
    setName ({});

    // This may run on a host's thread while the message thread runs the parameter state's flush,
    // which walks the parameter tree's listeners whenever a parameter has changed. So every edit
    // of the tree made here (the patch manager's quick slots and listener, the controller mappings,
    // the lock states) comes before the first parameter changes, with the default patch.
    patchManager = FactoryPatches::startPatchManager (
        FactoryPatches::getCompiledInBank(),
        [this] { return std::make_unique<VORDA_PatchManager> (parameterState, moduleLocks, globalDataAtStart); });
    globalDataAtStart = {};
    auditionKeys = std::make_unique<OnScreenKeyboard> (patchManager->getAuditionKeyboard());

    channelFilterEnabled = wrapperType == wrapperType_Standalone;
    modTables.generate();
    outputStage.setModulationWave (modTables.getWave (ModWaveTables::triangleWave));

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
        module->setVibratoSource (outputStage.getVibratoMultiplier());

    createEngineParameters();
    connectNoiseRings();

    patchManager->addListener (this);
    bindHostParameters (parameterState);

    // Group solo, mute and lock write the modules' host parameters from the audio thread: resolve
    // them once here (through the modules' engine parameters, which are bound to them by now) so
    // the action does no string work or lookups there.
    const std::array<vordavoice::Parameter, 3> groupModuleRows{vordavoice::solo, vordavoice::mute, vordavoice::lock};
    for (int group = lowerGroup; group <= upperGroup; ++group)
        for (std::size_t setting = 0; setting < groupModuleRows.size(); ++setting)
            for (int k = 0; k < 4; ++k)
            {
                const int moduleNumber = (group == lowerGroup ? 1 : 5) + k;
                groupSettingTargets[static_cast<std::size_t> (group)][setting][static_cast<std::size_t> (k)] =
                    &voiceModules[static_cast<std::size_t> (moduleNumber - 1)]->getParameter (groupModuleRows[setting]);
            }

    for (auto& group : restoredGroupSettings)
        for (auto& setting : group)
            setting.store (noRestoredGroupSetting);

    KeyboardInput::Connections keys;
    keys.engine = this;
    keys.allocator = allocator;
    keys.sequencer = sequencer.get();
    keys.modules = voiceModules;
    for (int step = 0; step < StepSequencer::numSteps; ++step)
    {
        keys.stepNotes[static_cast<std::size_t> (step)] = hostParameterOf (stepNote1 + step);
        keys.stepVelocities[static_cast<std::size_t> (step)] = hostParameterOf (stepVelocity1 + step);
    }
    keyboardInput = std::make_unique<KeyboardInput> (keys);

    midiCCHandler->initialiseMappings (parameterState);

    tempoHostParameter = hostParameterOf (tempo);
    editModeHostParameter =
        parameterState.getParameter (ParameterCatalogue::hostOnlyRows[ParameterCatalogue::editMode].id);

    auto state = parameterState.state;
    for (const auto* section : {&SectionLockTree::sequencer, &SectionLockTree::effects})
        SectionLockTree::setLocked (state, *section, false, nullptr);

    // A new instance starts with the default patch; the AAX editor selects it there instead. When
    // its file is gone (deleted, or the factory folder could not be written) the copy compiled in
    // keeps the instance from starting silent.
    if (wrapperType != wrapperType_AAX)
        FactoryPatches::selectFactoryPatch (*patchManager, getDefaultPatchName());

    // Every lock change, from the lock tree, a host or a group switch, goes through the modules'
    // "Lock" host parameters: the engine takes it from there, the lock states at once.
    std::array<juce::AudioProcessorParameter*, numVoiceModules> lockParameters{};
    for (int n = 1; n <= numVoiceModules; ++n)
        lockParameters[static_cast<std::size_t> (n - 1)] = moduleLockParameter (n);
    lockFollower.attach (lockParameters);

    if (editModeHostParameter != nullptr)
        editModeHostParameter->addListener (this);

    // The rhythm presets and the reset buttons ask for their writes as their switches move.
    rhythmHostParameter = hostParameterOf (sequencerRhythm);
    resetButtons = {{{hostParameterOf (resetGates), SequencerSwitchRequests::gates},
                     {hostParameterOf (resetVelocities), SequencerSwitchRequests::velocities},
                     {hostParameterOf (resetSwing), SequencerSwitchRequests::swing}}};
    for (auto* parameter : {rhythmHostParameter, resetButtons[0].first, resetButtons[1].first, resetButtons[2].first})
        if (parameter != nullptr)
            parameter->addListener (this);
    juce::StringArray resetIds;
    for (const auto& [button, request] : resetButtons)
        if (button != nullptr)
            resetIds.add (button->getParameterID());
    resetPressesOutsideHistory = std::make_unique<ParameterStateSync::OutsideHistory> (parameterState, resetIds);

    // Every setting takes effect once, as if it had just changed.
    userSettings.addListener (this);
    for (int i = 0; i < userSettings.getNumProperties(); ++i)
        userSettings.sendPropertyChangeMessage (userSettings.getPropertyName (i));

    initialiseModuleLockTree();
    // Undoing the start-up patch would leave the instance with no patch at all.
    startHistoryAtCurrentState();

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (messageThreadCheckMs);
}

VordaAudioProcessor::~VordaAudioProcessor()
{
    messageThreadWork.close();
    stopTimer();
    lockFollower.detach();
    patchManager->removeListener (this);
    userSettings.removeListener (this);
    perInstanceState.removeListener (this);
    saveGlobalData();

    if (editModeHostParameter != nullptr)
        editModeHostParameter->removeListener (this);
    for (auto* parameter : {rhythmHostParameter, resetButtons[0].first, resetButtons[1].first, resetButtons[2].first})
        if (parameter != nullptr)
            parameter->removeListener (this);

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

// The change actions of the catalogue's processor rows, in row order. Audio thread.
const std::array<VordaAudioProcessor::Action, VordaAudioProcessor::engineParameterCount>&
VordaAudioProcessor::parameterActions()
{
#define VORDA_PROCESSOR_ACTION(name, row, action)                                                                      \
    +[] ([[maybe_unused]] VordaAudioProcessor& p, [[maybe_unused]] float x) { action; },
    static constexpr std::array<Action, engineParameterCount> actions{
        VORDA_PROCESSOR_PARAMETERS (VORDA_PROCESSOR_ACTION)};
#undef VORDA_PROCESSOR_ACTION
    return actions;
}

void VordaAudioProcessor::createEngineParameters()
{
    const auto& actions = parameterActions();

    for (std::size_t i = 0; i < engineParameters.size(); ++i)
    {
        const auto& row = ParameterCatalogue::processorRows[i];
        auto* parameter = ParameterCatalogue::createEngineParameter (row, 0).release();
        engineParameters[i] = parameter;

        if (!row.hasHostParameter())
            addParam (parameter);
        else
            addParamWithCallback (
                parameter, [this, action = actions[i]] (float value) { action (*this, value); },
                ParameterCatalogue::engineHostIdOf (row, 0),
                row.queueing == ParameterCatalogue::FirstQueueing::atConstruction);
    }

    // Reachable by index through the processor's own parameter listener.
    indexedParameters = {engineParameters[sequencerGate], engineParameters[sequencerOutput]};
}

juce::RangedAudioParameter* VordaAudioProcessor::hostParameterOf (int row)
{
    return parameterState.getParameter (ParameterCatalogue::processorRows[static_cast<std::size_t> (row)].id);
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

    outputStage.prepareDelayLines (newSampleRate);
    updateDelayTimes();
    outputStage.prepareReverbs (newSampleRate);

    for (auto* module : voiceModules)
        module->reset();

    outputStage.prepareModulation (newSampleRate);

    // The voices are silent now: the first block plays the values set before it (a state restored
    // into a new instance) in full, with no glide from the defaults they replaced.
    settleParameterRamps();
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

//==============================================================================
void VordaAudioProcessor::parameterValueChanged (int parameterIndex, float normalisedValue)
{
    // The edit mode's host parameter: the link groups follow it on whatever thread it changes.
    if (editModeHostParameter != nullptr && parameterIndex == editModeHostParameter->getParameterIndex())
    {
        setEditMode (juce::roundToInt (editModeHostParameter->convertFrom0to1 (normalisedValue)));
        return;
    }

    // A switch of the sequencer asks for its writes where it moves, so neither a later move (a
    // controller's button let go, a host's automation) nor a patch chosen before the audio thread's
    // next block changes what it asked for.
    const auto plainValueOf = [normalisedValue] (const juce::RangedAudioParameter& parameter)
    {
        const auto& range = parameter.getNormalisableRange();
        return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalisedValue)));
    };

    // An undo or redo brings back what a switch's writes changed itself: the switch moving back or
    // forth with them asks for nothing.
    const auto isUndoOrRedo = [this]
    { return MessageThreadHandOff::isOnMessageThread() && undoManager.isPerformingUndoRedo(); };

    if (rhythmHostParameter != nullptr && parameterIndex == rhythmHostParameter->getParameterIndex())
    {
        if (!isUndoOrRedo())
            requestRhythm (plainValueOf (*rhythmHostParameter));
        return;
    }

    for (const auto& [button, request] : resetButtons)
        if (button != nullptr && parameterIndex == button->getParameterIndex())
        {
            // Only a press: the button springing back asks for nothing.
            if (plainValueOf (*button) == 1.0f && !isUndoOrRedo())
                switchRequests.requestReset (request);
            return;
        }

    if (parameterIndex < 0 || static_cast<std::size_t> (parameterIndex) >= indexedParameters.size())
        return;

    auto* parameter = indexedParameters[static_cast<std::size_t> (parameterIndex)];
    if (ParameterUnits::usesCubeLaw (parameter->getUnit()))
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
    // After the flag: the writes asked for until now are left out after this load. This runs under
    // the patch manager's load lock, which a program change's play holds, so no other thread's load
    // is taken for that program change's own.
    switchRequests.loadBegun();
    // The sequencer's key belongs to the audio thread; it drops it at its next block.
    transposeKeyResetRequested.store (true);
}

void VordaAudioProcessor::patchChanged (QVJuce_UniversalPatchManager&)
{
    // The editor switches its learn display back on.
    if (midiCCHandler->isLearnActive())
        sendActionMessage (midiLearnResumedMessage);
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
    outputStage.setReferenceToneTuning (tuningHz);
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

juce::RangedAudioParameter* VordaAudioProcessor::moduleLockParameter (int moduleNumber) const noexcept
{
    if (moduleNumber < 1 || moduleNumber > numVoiceModules)
        return nullptr;

    const auto group = moduleNumber <= 4 ? lowerGroup : upperGroup;
    return groupSettingTargets[static_cast<std::size_t> (group)][lockSetting]
                              [static_cast<std::size_t> ((moduleNumber - 1) % 4)]
                                  ->getHostParameter();
}

void VordaAudioProcessor::postModuleLock (int moduleNumber, bool locked)
{
    if (moduleNumber < 1 || moduleNumber > numVoiceModules)
        return;

    moduleLocks.setLocked (moduleNumber, locked);

    // The module's "Lock" host parameter is the one way to the engine's lock: a second way (a
    // request of its own) could disagree with a host's automation of the parameter in one block.
    auto* lockParameter = moduleLockParameter (moduleNumber);
    const float wanted = locked ? 1.0f : 0.0f;
    if (lockParameter == nullptr || lockParameter->getValue() == wanted)
        return;

    // The tree is what an undo reverts, and the parameter follows it back through here: its own
    // entry stays out of the undo history, or an undo of some later step could unlock the engine
    // behind the tree's back. The parameter tree may be written on the message thread only; a
    // host thread leaves that to the state's timer.
    if (MessageThreadHandOff::isOnMessageThread())
        ParameterStateSync::setPlainValue (parameterState, lockParameter->getParameterID(), wanted, nullptr);
    else
        lockParameter->setValueNotifyingHost (wanted);
}

// Message thread: the lock tree takes the locks a host or a group switch set. Outside the undo
// history: an undo must not unlock what the host locked.
void VordaAudioProcessor::updateLockTreeFromLockStates()
{
    for (auto module : perInstanceState)
    {
        const int moduleNumber = ModuleLockTree::moduleNumberOf (module);
        if (!module.hasType (ModuleLockTree::module) || moduleNumber < 1 || moduleNumber > numVoiceModules)
            continue;

        const bool locked = moduleLocks.isLocked (moduleNumber);
        if (ModuleLockTree::isLocked (module) != locked)
            module.setProperty (ModuleLockTree::locked, locked ? 1 : 0, nullptr);
    }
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

    if (takeRequest (transposeKeyResetRequested))
        sequencer->setTransposeKey (-1);

    // A new MIDI channel silences what the old one was playing.
    if (takeRequest (midiChannelChanged))
    {
        for (auto* module : voiceModules)
            module->reset();
        allocator->releaseAll();
    }

    if (!patchLoading.load())
    {
        // Until a note has sounded the group and module levels take their values at once: a new
        // instance's levels, which a project or a patch may set to silence, must not glide down
        // from the defaults under its first notes (one step a block lasts close to half a second).
        if (!hasSounded)
        {
            for (const auto* module : voiceModules)
                hasSounded = hasSounded || !module->isIdle();
            if (!hasSounded)
            {
                for (const auto level : {lowerVolume, upperVolume})
                    engineParameters[level]->jumpToTarget();
                for (auto* module : voiceModules)
                    module->getParameter (vordavoice::amplitude).jumpToTarget();
            }
        }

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

    if (rendersSampleBySample)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            renderFrame (out0, out1, i);
        return;
    }

    for (int done = 0; done < buffer.getNumSamples();)
    {
        const int length = std::min (buffer.getNumSamples() - done, OutputStage::maximumBlock);
        renderPiece (out0 + done, out1 != nullptr ? out1 + done : nullptr, length);
        done += length;
    }
}

// Audio thread. What renderFrame does for each sample of the piece, unit by unit: the noise and the
// vibrato run ahead through the whole piece, the voices render in stretches between the sequencer's
// note events (its ticks in between change nothing the voices hear), and the effects take the
// piece at once.
void VordaAudioProcessor::renderPiece (float* out0, float* out1, int numSamples) noexcept
{
    auto& p = *piece;
    // The effects' rings are asked for first: they arrive while the voices render.
    outputStage.prefetchBlock (numSamples);
    vorda::voice::VoiceBlockContext context;
    context.noise = noise.advancePiece (numSamples);
    outputStage.advanceVibratoBlock (p.vibrato, numSamples);

    std::fill (p.lowerLeft, p.lowerLeft + numSamples, 9.7e-8);
    std::fill (p.lowerRight, p.lowerRight + numSamples, 9.7e-8);
    std::fill (p.upperLeft, p.upperLeft + numSamples, 7e-8);
    std::fill (p.upperRight, p.upperRight + numSamples, 7e-8);
    context.lowerLeft = p.lowerLeft;
    context.lowerRight = p.lowerRight;
    context.upperLeft = p.upperLeft;
    context.upperRight = p.upperRight;
    context.vibrato = p.vibrato;
    context.vibratoSource = outputStage.getVibratoMultiplierSlot();

    for (int sample = 0; sample < numSamples;)
    {
        // This sample's tick may start or end notes; the quiet ticks after it cannot.
        sequencer->processSample();
        const int quiet = sequencer->quietSamples (numSamples - sample - 1);
        for (int k = 0; k < quiet; ++k)
            sequencer->processSample();

        allocator->renderBlock (context, sample, 1 + quiet);
        sample += 1 + quiet;
    }

    outputStage.mixBlock (p.lowerLeft, p.lowerRight, p.upperLeft, p.upperRight, out0, out1, numSamples);
}

// Audio thread.
void VordaAudioProcessor::renderFrame (float* out0, float* out1, int i) noexcept
{
    // The noise moves before the sequencer ticks, so a note the tick starts reads this sample's
    // noise like every other note of the sample.
    advanceNoise();
    sequencer->processSample();
    outputStage.advanceVibrato();

    // The small starting values keep the sums clear of denormals when nothing sounds.
    double lowL = 9.7e-8, lowR = 9.7e-8;
    for (std::size_t m = 0; m < 4; ++m)
        if (!voiceModules[m]->isIdle())
            voiceModules[m]->renderSample (&lowL, &lowR);

    double upL = 7e-8, upR = 7e-8;
    for (std::size_t m = 4; m < 8; ++m)
        if (!voiceModules[m]->isIdle())
            voiceModules[m]->renderSample (&upL, &upR);

    outputStage.mixSample (lowL, lowR, upL, upR, out0, out1, i);
}

// Audio thread.
void VordaAudioProcessor::handleMidi (juce::MidiBuffer& midi, int numSamples) noexcept
{
    const int filterChannel = channelFilterEnabled ? activeMidiChannel.load() : 0;

    // Keys pressed on the on-screen keyboard start the block.
    onScreenKeyboard.takeKeys ([this, filterChannel] (const juce::MidiMessage& key)
                               { handleMidiMessage (key.getRawData(), key.getRawDataSize(), 0, filterChannel); });
    // The browser's audition plays whatever channel the instrument listens to.
    auditionKeys->takeKeys ([this] (const juce::MidiMessage& key)
                            { handleMidiMessage (key.getRawData(), key.getRawDataSize(), 0, 0); });

    for (const auto metadata : midi)
    {
        onScreenKeyboard.showHostMessage (metadata.getMessage());
        const int position = juce::jlimit (0, juce::jmax (0, numSamples - 1), metadata.samplePosition);
        handleMidiMessage (metadata.data, metadata.numBytes, position, filterChannel);
    }

    playUiMidiEvents();
}

// Audio thread.
void VordaAudioProcessor::handleMidiMessage (const juce::uint8* data, int numBytes, int position,
                                             int filterChannel) noexcept
{
    if (numBytes < 1)
        return;

    const int status = data[0];
    const int midiChannel = status < 0xf0 ? (status & 0x0f) + 1 : 0;
    const int data1 = numBytes > 1 ? data[1] : 0;
    const int data2 = numBytes > 2 ? data[2] : 0;

    if (filterChannel != 0 && midiChannel != filterChannel)
        return;

    switch (status & 0xf0)
    {
    case 0x90:
        if (data2 > 0)
            keyboardInput->noteOn (data1, data2, midiChannel, position);
        else
            keyboardInput->noteOff (data1, position);
        break;
    case 0x80:
        keyboardInput->noteOff (data1, position);
        break;
    case 0xa0:
        keyboardInput->polyPressure (midiChannel, data1, data2);
        break;
    case 0xd0:
        keyboardInput->channelPressure (midiChannel, data1);
        break;
    case 0xe0:
        keyboardInput->pitchBend (midiChannel, data2 * 128 + data1);
        break;
    case 0xc0:
        // The patch loads on the message thread; a full queue drops the number. Counted once queued:
        // a switch moved from here on asks for its writes on the patch this program change chooses.
        if (programChangeQueue.push (data1))
            switchRequests.programChangeTaken();
        break;
    case 0xb0:
        if (data1 == 123)
            keyboardInput->allNotesOff();
        else if (data1 == 64)
            keyboardInput->sustain (data2 >= 64);
        else if (midiCCHandler->isLearnActive())
            midiCCHandler->pushLearnController (data1);
        else
            handleControllerMessage (midiChannel, data1, data2);
        break;
    default:
        break;
    }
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

    TempoTiming::tempoChanged (outputStage.delayLinePointers(), delayTimeSettings(), read (delayFeedback), lastTempo,
                               SimpleObject::getSampleRate());
    sequencer->setTempo (lastTempo);
}

TempoTiming::DelayTimeSettings VordaAudioProcessor::delayTimeSettings() noexcept
{
    TempoTiming::DelayTimeSettings settings;
    settings.sync = static_cast<int> (read (delaySync));
    settings.leftSeconds = read (delayLeft);
    settings.rightSeconds = read (delayRight);
    settings.leftSyncedChoice = static_cast<int> (read (delayLeftSynced));
    settings.rightSyncedChoice = static_cast<int> (read (delayRightSynced));
    return settings;
}

void VordaAudioProcessor::updateDelayTimes() noexcept
{
    TempoTiming::updateDelayTimes (outputStage.delayLinePointers(), delayTimeSettings(), lastTempo,
                                   SimpleObject::getSampleRate());
}

void VordaAudioProcessor::updateDelayFeedback() noexcept
{
    TempoTiming::updateDelayFeedback (outputStage.delayLinePointers(), read (delayFeedback));
}

// The parameter is read again for each line, as the feedback amount moves between the paths.
void VordaAudioProcessor::setFeedbackPath() noexcept
{
    for (auto& line : outputStage.getDelayLines())
    {
        const bool cross = read (delayCrossover) != 0.0f;
        const double amount = cross ? line.getFeedback() : line.getCrossFeedback();
        line.setCrossMode (cross);
        line.setFeedback (amount);
    }
}

void VordaAudioProcessor::setFeedbackHighPass() noexcept
{
    for (auto& line : outputStage.getDelayLines())
        line.setFeedbackHighPass (read (delayHighPass));
}

void VordaAudioProcessor::setDetune (float amount) noexcept
{
    for (auto* module : voiceModules)
        module->setDetune (amount);
}

void VordaAudioProcessor::setVintage (float amount) noexcept
{
    for (auto* module : voiceModules)
        module->setVintage (amount);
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
        voiceModules[m]->setVibratoSource (follows ? outputStage.getVibratoMultiplier()
                                                   : outputStage.getUnityMultiplier());
    }
}

void VordaAudioProcessor::setGroupParameter (ModuleGroup group, GroupSetting setting, float value) noexcept
{
    // A restored switch comes back beside the modules it once set, each as the project left it: its
    // own change is no order to them.
    auto& restored = restoredGroupSettings[static_cast<std::size_t> (group)][static_cast<std::size_t> (setting)];
    if (restored.exchange (noRestoredGroupSetting) == value)
        return;

    // The host hears of a change made here only once the message thread tells it.
    for (auto* target : groupSettingTargets[static_cast<std::size_t> (group)][static_cast<std::size_t> (setting)])
        if (auto* hostParameter = target->getHostParameter())
        {
            hostParameter->setValueNotifyingHost (value);
            target->markHostBehind();
        }
}

void VordaAudioProcessor::setRecordMode (int mode) noexcept
{
    if (!keyboardInput->setRecordMode (mode))
        return;

    // Recording and hold exclude each other: arming the recorder takes the hold off.
    if (keyboardInput->isRecordArmed() && read (sequencerHold) != 0.0f)
        engineParameters[sequencerHold]->setValue (0.0f);

    noteOff (-1, 0);
    sequencer->setRecordedLength (static_cast<int> (read (sequencerLength)));
}

void VordaAudioProcessor::setHoldMode (int mode) noexcept
{
    sequencer->setHold (static_cast<float> (mode));
    if (mode != 0)
        engineParameters[sequencerSet]->setValue (1.0f);
}

// The rhythm presets write other host parameters: the message thread does that, the thread that
// moved the switch only records the request (a load that comes before the message thread's turn
// must come out as loaded).
void VordaAudioProcessor::requestRhythm (float rhythm) noexcept
{
    if (SequencerRhythms::applyRhythm (rhythm) != nullptr)
        switchRequests.requestRhythm (static_cast<int> (rhythm));
}

//==============================================================================
int VordaAudioProcessor::setMidiLearnActive (bool on)
{
    return midiCCHandler->setLearnActive (on);
}

void VordaAudioProcessor::setMidiLearnTarget (juce::RangedAudioParameter* parameter, MidiLearnControl* control)
{
    midiCCHandler->setLearnTarget (parameter, control);
}

juce::ValueTree VordaAudioProcessor::loadUserSettings()
{
    const auto stored = GlobalDataFile::readUserSettings (juce::File (getGlobalDataFile()));
    return stored.isValid() ? stored : createDefaultUserSettings();
}

juce::ValueTree VordaAudioProcessor::createUserSettingsFrom (const juce::ValueTree& globalData)
{
    const auto stored = GlobalDataFile::userSettingsOf (globalData);
    return stored.isValid() ? stored : createDefaultUserSettings();
}

juce::ValueTree VordaAudioProcessor::readGlobalDataAtStart()
{
    const auto path = getGlobalDataFile();
    if (path.isEmpty())
        return {};

    const juce::File file (path);
    removeStaleTemporaryFiles (file.getParentDirectory());
    // Those of a write a killed process left outside the data folder, whatever their age.
    TemporaryFileJournal::removeTemporaryFilesOfEndedProcesses();
    return GlobalDataFile::readAtStart (file);
}

bool VordaAudioProcessor::saveGlobalData()
{
    return GlobalDataFile::write (*publishedUserSettings.get(), patchManager->createBrowserStateForSaving(),
                                  juce::File (getGlobalDataFile()));
}

juce::ValueTree VordaAudioProcessor::createDefaultUserSettings()
{
    return GlobalDataFile::createDefaultSettings();
}

void VordaAudioProcessor::initialiseModuleLockTree()
{
    for (int n = 1; n <= numVoiceModules; ++n)
    {
        juce::ValueTree voice (ModuleLockTree::module);
        voice.setProperty (ModuleLockTree::number, juce::String (n), nullptr);
        voice.setProperty (ModuleLockTree::locked, 0, nullptr);
        perInstanceState.appendChild (voice, nullptr);
    }

    perInstanceState.removeListener (this);
    perInstanceState.addListener (this);
}

void VordaAudioProcessor::setPerInstanceState (const juce::ValueTree& newState)
{
    const auto copy = newState.createCopy();
    if (!MessageThreadHandOff::isOnMessageThread())
    {
        // A host's thread: the engine, a load and a save that follow at once on this thread go by
        // the restored locks now; the tree, which editors follow, changes on the message thread.
        for (const auto& module : copy)
            if (module.hasType (ModuleLockTree::module))
                postModuleLock (ModuleLockTree::moduleNumberOf (module), ModuleLockTree::isLocked (module));

        // The tree takes the locks as they stand when the message thread gets to it: a host may
        // have automated one since.
        messageThreadWork.run ([this] { updateLockTreeFromLockStates(); });
        return;
    }

    // The assignment tells this listener (valueTreeRedirected), which posts every lock again.
    perInstanceState = copy;
}

void VordaAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.hasType ("user"))
    {
        userSettingChanged (tree, property);
        return;
    }

    if (tree.hasType (ModuleLockTree::module) && property == ModuleLockTree::locked)
    {
        const int moduleNumber = ModuleLockTree::moduleNumberOf (tree);
        if (moduleNumber >= 1 && moduleNumber <= numVoiceModules)
            postModuleLock (moduleNumber, ModuleLockTree::isLocked (tree));
    }
}

void VordaAudioProcessor::valueTreeRedirected (juce::ValueTree& tree)
{
    if (!tree.isValid() || !tree.hasType (ModuleLockTree::type))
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
        // Only a new channel silences the notes: the same channel announced again (an editor opening
        // re-announces every setting) must leave what is playing alone. The modules may be rendering
        // now: the audio thread resets them at its next block start.
        // A channel outside 0 to 16 (a damaged or foreign settings file) would filter out every
        // event: it listens to all channels instead.
        const int storedChannel = static_cast<int> (value);
        const int newChannel = storedChannel >= 0 && storedChannel <= 16 ? storedChannel : 0;
        if (activeMidiChannel.exchange (newChannel) != newChannel)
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
    if (lockFollower.takeTreeBehind())
        updateLockTreeFromLockStates();
    applyRequestedParameterWrites(); // plays the waiting program changes first
    tellHostOfOwnChanges();
    onScreenKeyboard.showHostNotes();
}

void VordaAudioProcessor::playProgramChanges()
{
    const int count = programChangeQueue.popAll (programChangeBuffer.data());
    if (count == 0)
        return;

    // The load is told apart as this program change's own while no other thread may begin one.
    const auto exclusive = patchManager->lockLoadsAndCaptures();
    switchRequests.beginPlayingProgramChanges (count);
    patchManager->getProgramChangeReceiver().programChanged (programChangeBuffer[static_cast<std::size_t> (count - 1)]);
    switchRequests.endPlayingProgramChanges();
}

void VordaAudioProcessor::applyRequestedParameterWrites()
{
    // Taken before the program changes are played: every program change taken before one of these
    // requests was made is in the queue by now, and its patch loads first.
    const auto taken = switchRequests.take();
    playProgramChanges();
    if (taken.isEmpty())
        return;

    // No load may start on another thread while the writes go in, and requests made before a later
    // choice are dropped: what a load or a restore set stays as it set it.
    const auto exclusive = patchManager->lockLoadsAndCaptures();
    const auto writes = switchRequests.judge (taken);
    const int rhythm = writes.rhythm;
    const auto resets = writes.resets;
    if (rhythm < 0 && resets == 0 && writes.overtakenResets == 0)
        return;

    // Every write below goes into the parameter tree at once, so each reset is exactly one undo
    // step and nothing of it spills into a later one.
    ParameterStateSync::writePendingValuesToTree (parameterState);

    auto idOf = [] (int row)
    { return juce::String (ParameterCatalogue::processorRows[static_cast<std::size_t> (row)].id); };
    auto write = [this, idOf] (int row, float value)
    { ParameterStateSync::setPlainValue (parameterState, idOf (row), value, &undoManager); };
    const EngineParameter swings[] = {swing2, swing4, swing6, swing8};

    if (const auto* row = SequencerRhythms::applyRhythm (static_cast<float> (rhythm)); rhythm >= 0 && row != nullptr)
    {
        for (int step = 0; step < SequencerRhythms::numSteps; ++step)
            write (stepVelocity1 + step, static_cast<float> (row->velocities[static_cast<std::size_t> (step)]));
        for (int i = 0; i < SequencerRhythms::numSwings; ++i)
            write (swings[i], row->swings[static_cast<std::size_t> (i)]);
    }

    struct ResetButton
    {
        std::uint32_t bit;
        std::optional<SequencerRhythms::StepReset> (*reset) (float) noexcept;
        EngineParameter button;
    };
    const ResetButton buttons[] = {
        {SequencerSwitchRequests::gates, SequencerRhythms::resetStepGates, resetGates},
        {SequencerSwitchRequests::velocities, SequencerRhythms::resetStepVelocities, resetVelocities},
        {SequencerSwitchRequests::swing, SequencerRhythms::resetSwings, resetSwing}};

    for (const auto& button : buttons)
    {
        // A press a later choice overtook writes nothing, but its button springs back: a button left
        // lit would turn the next click on it into a release, and that click would ask for nothing.
        if ((writes.overtakenResets & button.bit) != 0)
            if (const auto reset = button.reset (1.0f); reset.has_value())
                ParameterStateSync::setPlainValue (parameterState, idOf (button.button), reset->buttonValueAfter,
                                                   nullptr);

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
                write (stepGate1 + i, reset->value);
                break;
            case SequencerRhythms::ResetTarget::stepVelocities:
                write (stepVelocity1 + i, reset->value);
                break;
            case SequencerRhythms::ResetTarget::swings:
                write (swings[i], reset->value);
                break;
            }
        }

        // The button springs back outside the undo history: undoing the reset must not press it
        // again.
        ParameterStateSync::setPlainValue (parameterState, idOf (button.button), reset->buttonValueAfter, nullptr);
    }
}

void VordaAudioProcessor::tellHostOfOwnChanges()
{
    // A host takes a change as an edit only when it is made on the message thread (the framework's
    // VST3 wrapper passes a change on any other thread on as an output parameter change at most,
    // which hosts need not show): without this it would keep showing, and automating from, values
    // the instance has left, while a saved project holds the instance's own.
    tellHostOfOwnChangesBelow (*this);
}

void VordaAudioProcessor::tellHostOfOwnChangesBelow (SimpleObject& node)
{
    for (std::size_t i = 0; i < node.getNumParams(); ++i)
        node.getParam (i)->tellHostIfBehind();
    for (std::size_t i = 0; i < node.getNumChildren(); ++i)
        tellHostOfOwnChangesBelow (*node.getChild (i));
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
