// The processor's own engine parameters, one row each, in creation order: name, host ID (empty
// for the internal ones), range and default, kind, smoothing, unit code, when the row first
// queues itself, and which change action it runs. The processor builds its parameters from this
// table and nothing else.
#pragma once

#include "engine/SimpleParam.h"

#include <array>

// Ties each engine parameter to the change action it runs, as constant data with no code of its
// own. A row of the table carries its range, its queueing and one of these actions, and
// actionIndex picks the target when several rows share an action. Rows name the enumerators, so
// the order here is free, while the order of the rows is the creation order and matters. The rows
// are constants, so nothing here holds a parameter's current value.
enum class ProcessorAction
{
    // One of four split selectors, with vibratoSplit, delaySplit and reverbSplit. Their rows
    // agree: stepped, 0 to 2, default 1.
    portamentoSplit,
    // Lower and upper volume have an action each, so their rows need no index to tell the two
    // apart. Both start at full level, 1.0, and are smoothed.
    lowerVolume,
    upperVolume,
    // The row's range starts at 0, below any usable tempo. When loadPatchFromPath finds the tempo
    // parameter at its minimum after loading an old file, it sets 120, which is also the default
    // here.
    tempo,
    // Carried by rows without a change action. It does not mean the same as
    // FirstQueueing::internal: all seven internal rows have it, but so do the host parameters
    // Sequencer4Swing, Sequencer6Swing and Sequencer8Swing, which are queued at construction.
    none,
    keyboardSplit,
    // A row of its own beside the on/off switch, so the split point is kept while the split is
    // off. Its range, 36 to 84, reaches 24 semitones to either side of the default 60.
    splitNote,
    detune,
    vintage,
    // The range starts at 0.1 rather than 0, so the rate never reaches a standstill; vibrato is
    // taken away with the amount, whose default is 0.
    vibratoRate,
    vibratoAmount,
    vibratoSplit,
    // Shared by six rows. The index is group * 3 + setting, with lower as group 0 and solo, mute,
    // lock as settings 0 to 2: Upper Module Lock is 1 * 3 + 2 = 5. restoreGroupSwitches walks its
    // own table of switches in the same order. All six wait for their first change, so building
    // the processor does not queue a group setting.
    groupSetting,
    sequencerOn,
    hostSync,
    // Shared by eight rows. The index counts from 0 while the host IDs count from 1, so
    // "Sequencer3" has index 2. stepGate and stepVelocity address their steps the same way.
    stepNote,
    // Unlike the step's note and velocity, which are stepped whole numbers from 0 to 127, the gate
    // is a smoothed fraction from 0 to 1, with 0.5 as default.
    stepGate,
    stepVelocity,
    swing,
    // Whole numbers from 0 to 15, which makes sixteen choices; a list of texts for it needs an
    // entry for each, since entry i is the text of value i.
    sequencerRate,
    // Length and start step both run from 1 to 8, so the value counts from 1 where the index of
    // the step rows counts from 0.
    sequenceLength,
    startStep,
    recordMode,
    holdMode,
    sequencerOutput,
    // The value is a module number from 1 to 8, counted as in the lock tree, which also numbers
    // its modules from 1. Pending action slots count from 0 instead: slot k serves module k + 1.
    startModule,
    stepOrder,
    // Its row waits for the first change, so the default 0 is not queued while the step rows are
    // queued with their own defaults.
    rhythmPreset,
    octaveRange,
    // The rows of resetGates and resetVelocities are queued at construction with their default 0,
    // so these actions are not reached by a press alone. The row of resetSwing is queued only from
    // its first change on.
    resetGates,
    resetVelocities,
    resetSwing,
    // Run by the row with the host ID "DelayBypass". Saved projects and automation know the
    // parameter by that ID, whatever the action is called.
    effectsBypass,
    // Shared by five rows: the free left and right times, the sync switch and the two synced
    // lengths. All five have index 0, so the index does not tell which of them changed or which
    // side it belongs to.
    delayTimes,
    delayFeedback,
    delayMix,
    // The depth stops at 0.25 and its row is not smoothed, whereas the modulation rate next to it
    // is.
    delayModDepth,
    delayModRate,
    feedbackPath,
    delaySplit,
    feedbackHighPass,
    // Run by the host parameter "DrumMode". An internal row earlier in the table has DrumMode as
    // its name, with an empty host ID and no action, so a search by name finds a different row
    // than a search by host ID.
    drumMapping,
    reverbSplit,
    // Shared by seven rows, index 0 to 6: predelay, size, decay, modulation frequency, modulation
    // depth, damping, mix. The ranges differ, so a value cannot be taken as a 0 to 1 fraction for
    // all of them: damping runs from -1 to 1 and modulation frequency from 0.05 to 5.
    reverbSetting,
    referenceTone,
    // Last here although its row comes before that of drumMapping, which shows that the two orders
    // are independent. Values 0 to 48 make 49 choices.
    sequencerScale
};

// How a row joins the processor: added without a callback, or with one and queued now or only
// at its first change.
enum class FirstQueueing
{
    // Goes together with an empty host ID: the seven internal rows have none, and every other row
    // has one. A new row has to keep the two in step.
    internal,
    // For actions that must not be queued merely because the processor is built: the six group
    // switches, the rhythm preset and the swing reset.
    onFirstChange,
    // The usual case: the row's default goes through its action once, so the engine starts from
    // the table's values without waiting for a change.
    atConstruction
};

// Rows are filled by position, so the order of the fields is part of the table's format.
// Neighbours of the same type, such as minimum, maximum and defaultValue, can be swapped in a row
// without a compile error.
struct ProcessorParameterRow
{
    const char* name;
    // The key under which a saved value is found again: the restore functions look up a stored
    // value by its parameter ID. Changing an ID therefore cuts existing projects and automation
    // off from the parameter.
    const char* hostId;
    // Minimum, maximum and default are plain values, not normalised ones. Projects store plain
    // values too, but hosts automate between 0 and 1, so a changed range gives recorded automation
    // a different meaning.
    float minimum;
    float maximum;
    float defaultValue;
    // One of SimpleParam's constants; the table uses stepped, continuous and toggle. A plain int,
    // so the compiler does not catch another number put here.
    int kind;
    // Set only on continuous rows, though not on all of them: detune, vintage and the reverb
    // settings are continuous and unsmoothed.
    bool smoothed;
    // Empty when there is no unit. The spelling varies between rows, "hz" for the vibrato rate and
    // "Hz" for the delay's modulation rate, so a comparison that respects case tells them apart.
    const char* unit;
    FirstQueueing queueing;
    ProcessorAction action;
    int actionIndex; // step, group slot or reverb setting the action addresses
};

// Must equal the number of rows. With a count too small the array does not compile; with one too
// large it does, and the rows left over are zeroed: null name and host ID, and the first
// enumerators, internal and portamentoSplit. Adding a row means raising this by one.
constexpr int numProcessorParameters = 91;

// clang-format off
inline constexpr std::array<ProcessorParameterRow, numProcessorParameters> processorParameterRows {{
    { "Portamento Split", "GlobalPortamentoSplit", 0.0f, 2.0f, 1.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::portamentoSplit, 0 },
    { "Volume Lower", "LowerModuleAmp", 0.0f, 1.0f, 1.0f, SimpleParam::continuous, true, "%", FirstQueueing::atConstruction, ProcessorAction::lowerVolume, 0 },
    { "Volume Upper", "UpperModuleAmp", 0.0f, 1.0f, 1.0f, SimpleParam::continuous, true, "%", FirstQueueing::atConstruction, ProcessorAction::upperVolume, 0 },
    { "Global Tempo", "GlobalTempo", 0.0f, 200.0f, 120.0f, SimpleParam::continuous, false, "", FirstQueueing::atConstruction, ProcessorAction::tempo, 0 },
    { "Undo", "", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::internal, ProcessorAction::none, 0 },
    { "Redo", "", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::internal, ProcessorAction::none, 0 },
    { "UI Scale", "", 50.0f, 200.0f, 100.0f, SimpleParam::stepped, false, "", FirstQueueing::internal, ProcessorAction::none, 0 },
    { "Kbd Split", "KeyboardSplit", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::atConstruction, ProcessorAction::keyboardSplit, 0 },
    { "Kbd Split Note", "KeyboardSplitPosition", 36.0f, 84.0f, 60.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::splitNote, 0 },
    { "Edit Mode", "", 0.0f, 2.0f, 1.0f, SimpleParam::stepped, false, "", FirstQueueing::internal, ProcessorAction::none, 0 },
    { "DrumMode", "", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::internal, ProcessorAction::none, 0 },
    { "---", "", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::internal, ProcessorAction::none, 0 },
    { "Detune", "GlobalDetune", 0.0f, 1.0f, 0.0f, SimpleParam::continuous, false, "%", FirstQueueing::atConstruction, ProcessorAction::detune, 0 },
    { "Vintage", "GlobalVintage", 0.0f, 1.0f, 0.0f, SimpleParam::continuous, false, "%", FirstQueueing::atConstruction, ProcessorAction::vintage, 0 },
    { "Vibrato Rate", "GlobalVibratoRate", 0.1f, 12.0f, 5.0f, SimpleParam::continuous, true, "hz", FirstQueueing::atConstruction, ProcessorAction::vibratoRate, 0 },
    { "Vibrato Amount", "GlobalVibratoAmount", 0.0f, 1.0f, 0.0f, SimpleParam::continuous, true, "%", FirstQueueing::atConstruction, ProcessorAction::vibratoAmount, 0 },
    { "Vibrato Split", "GlobalVibratoSplit", 0.0f, 2.0f, 1.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::vibratoSplit, 0 },
    { "Lower Module Solo", "LowerModuleSolo", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::onFirstChange, ProcessorAction::groupSetting, 0 },
    { "Lower Module Mute", "LowerModuleMute", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::onFirstChange, ProcessorAction::groupSetting, 1 },
    { "Lower Module Lock", "LowerModuleLock", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::onFirstChange, ProcessorAction::groupSetting, 2 },
    { "Upper Module Solo", "UpperModuleSolo", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::onFirstChange, ProcessorAction::groupSetting, 3 },
    { "Upper Module Mute", "UpperModuleMute", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::onFirstChange, ProcessorAction::groupSetting, 4 },
    { "Upper Module Lock", "UpperModuleLock", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::onFirstChange, ProcessorAction::groupSetting, 5 },
    { "SEQ On", "SequencerOn", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::atConstruction, ProcessorAction::sequencerOn, 0 },
    { "SEQ Sync", "SequencerDawSync", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::atConstruction, ProcessorAction::hostSync, 0 },
    { "SEQ Note 1", "Sequencer1", 0.0f, 127.0f, 60.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::stepNote, 0 },
    { "SEQ Note 2", "Sequencer2", 0.0f, 127.0f, 60.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::stepNote, 1 },
    { "SEQ Note 3", "Sequencer3", 0.0f, 127.0f, 60.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::stepNote, 2 },
    { "SEQ Note 4", "Sequencer4", 0.0f, 127.0f, 60.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::stepNote, 3 },
    { "SEQ Note 5", "Sequencer5", 0.0f, 127.0f, 60.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::stepNote, 4 },
    { "SEQ Note 6", "Sequencer6", 0.0f, 127.0f, 60.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::stepNote, 5 },
    { "SEQ Note 7", "Sequencer7", 0.0f, 127.0f, 60.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::stepNote, 6 },
    { "SEQ Note 8", "Sequencer8", 0.0f, 127.0f, 60.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::stepNote, 7 },
    { "SEQ Gate 1", "Sequencer1Gate", 0.0f, 1.0f, 0.5f, SimpleParam::continuous, true, "%", FirstQueueing::atConstruction, ProcessorAction::stepGate, 0 },
    { "SEQ Gate 2", "Sequencer2Gate", 0.0f, 1.0f, 0.5f, SimpleParam::continuous, true, "%", FirstQueueing::atConstruction, ProcessorAction::stepGate, 1 },
    { "SEQ Gate 3", "Sequencer3Gate", 0.0f, 1.0f, 0.5f, SimpleParam::continuous, true, "%", FirstQueueing::atConstruction, ProcessorAction::stepGate, 2 },
    { "SEQ Gate 4", "Sequencer4Gate", 0.0f, 1.0f, 0.5f, SimpleParam::continuous, true, "%", FirstQueueing::atConstruction, ProcessorAction::stepGate, 3 },
    { "SEQ Gate 5", "Sequencer5Gate", 0.0f, 1.0f, 0.5f, SimpleParam::continuous, true, "%", FirstQueueing::atConstruction, ProcessorAction::stepGate, 4 },
    { "SEQ Gate 6", "Sequencer6Gate", 0.0f, 1.0f, 0.5f, SimpleParam::continuous, true, "%", FirstQueueing::atConstruction, ProcessorAction::stepGate, 5 },
    { "SEQ Gate 7", "Sequencer7Gate", 0.0f, 1.0f, 0.5f, SimpleParam::continuous, true, "%", FirstQueueing::atConstruction, ProcessorAction::stepGate, 6 },
    { "SEQ Gate 8", "Sequencer8Gate", 0.0f, 1.0f, 0.5f, SimpleParam::continuous, true, "%", FirstQueueing::atConstruction, ProcessorAction::stepGate, 7 },
    { "SEQ Velo 1", "Sequencer1Velo", 0.0f, 127.0f, 64.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::stepVelocity, 0 },
    { "SEQ Velo 2", "Sequencer2Velo", 0.0f, 127.0f, 64.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::stepVelocity, 1 },
    { "SEQ Velo 3", "Sequencer3Velo", 0.0f, 127.0f, 64.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::stepVelocity, 2 },
    { "SEQ Velo 4", "Sequencer4Velo", 0.0f, 127.0f, 64.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::stepVelocity, 3 },
    { "SEQ Velo 5", "Sequencer5Velo", 0.0f, 127.0f, 64.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::stepVelocity, 4 },
    { "SEQ Velo 6", "Sequencer6Velo", 0.0f, 127.0f, 64.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::stepVelocity, 5 },
    { "SEQ Velo 7", "Sequencer7Velo", 0.0f, 127.0f, 64.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::stepVelocity, 6 },
    { "SEQ Velo 8", "Sequencer8Velo", 0.0f, 127.0f, 64.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::stepVelocity, 7 },
    { "SEQ 2 Swing", "Sequencer2Swing", 0.0f, 1.0f, 0.5f, SimpleParam::continuous, false, "", FirstQueueing::atConstruction, ProcessorAction::swing, 0 },
    { "SEQ 4 Swing", "Sequencer4Swing", 0.0f, 1.0f, 0.5f, SimpleParam::continuous, false, "", FirstQueueing::atConstruction, ProcessorAction::none, 0 },
    { "SEQ 6 Swing", "Sequencer6Swing", 0.0f, 1.0f, 0.5f, SimpleParam::continuous, false, "", FirstQueueing::atConstruction, ProcessorAction::none, 0 },
    { "SEQ 8 Swing", "Sequencer8Swing", 0.0f, 1.0f, 0.5f, SimpleParam::continuous, false, "", FirstQueueing::atConstruction, ProcessorAction::none, 0 },
    { "SEQ Rate", "SequencerRate", 0.0f, 15.0f, 12.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::sequencerRate, 0 },
    { "SEQ Length", "SequencerSteps", 1.0f, 8.0f, 8.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::sequenceLength, 0 },
    { "SEQ Start", "SequencerStart", 1.0f, 8.0f, 1.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::startStep, 0 },
    { "SEQ Set", "SequencerSet", 0.0f, 2.0f, 1.0f, SimpleParam::toggle, false, "", FirstQueueing::atConstruction, ProcessorAction::recordMode, 0 },
    { "SEQ Hold", "SequencerHold", 0.0f, 2.0f, 0.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::holdMode, 0 },
    { "SEQ Gate", "", 0.0f, 1.0f, 0.5f, SimpleParam::continuous, true, "%", FirstQueueing::internal, ProcessorAction::none, 0 },
    { "SEQ Output", "SequencerOutput", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::atConstruction, ProcessorAction::sequencerOutput, 0 },
    { "SEQ Start KVO", "SequencerStartKvo", 1.0f, 8.0f, 1.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::startModule, 0 },
    { "SEQ Mode", "SequencerMode", 0.0f, 4.0f, 0.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::stepOrder, 0 },
    { "SEQ Rhythm", "SequencerRhythm", 0.0f, 14.0f, 0.0f, SimpleParam::continuous, false, "", FirstQueueing::onFirstChange, ProcessorAction::rhythmPreset, 0 },
    { "SEQ Octaves", "SequencerOctaves", 1.0f, 6.0f, 1.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::octaveRange, 0 },
    { "SEQ Reset Gate", "SequencerGatesReset", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::atConstruction, ProcessorAction::resetGates, 0 },
    { "SEQ Reset Vel", "SequencerVelosReset", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::atConstruction, ProcessorAction::resetVelocities, 0 },
    { "SEQ Reset Swing", "SequencerSwingReset", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::onFirstChange, ProcessorAction::resetSwing, 0 },
    { "Delay Bypass", "DelayBypass", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::atConstruction, ProcessorAction::effectsBypass, 0 },
    { "Delay Left", "DelayTimeLeft", 0.01f, 1.0f, 0.2f, SimpleParam::continuous, true, "ms", FirstQueueing::atConstruction, ProcessorAction::delayTimes, 0 },
    { "Delay Right", "DelayTimeRight", 0.01f, 1.0f, 0.25f, SimpleParam::continuous, true, "ms", FirstQueueing::atConstruction, ProcessorAction::delayTimes, 0 },
    { "Delay Feedback", "DelayFeedback", 0.0f, 1.0f, 0.7f, SimpleParam::continuous, true, "%", FirstQueueing::atConstruction, ProcessorAction::delayFeedback, 0 },
    { "Delay Mix", "DelayMix", 0.0f, 1.0f, 0.45f, SimpleParam::continuous, true, "%", FirstQueueing::atConstruction, ProcessorAction::delayMix, 0 },
    { "Delay LFO Depth", "DelayLFODepth", 0.0f, 0.25f, 0.2f, SimpleParam::continuous, false, "", FirstQueueing::atConstruction, ProcessorAction::delayModDepth, 0 },
    { "Delay LFO Rate", "DelayLFORate", 0.05f, 7.0f, 0.1f, SimpleParam::continuous, true, "Hz", FirstQueueing::atConstruction, ProcessorAction::delayModRate, 0 },
    { "Delay Sync", "DelaySync", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::atConstruction, ProcessorAction::delayTimes, 0 },
    { "Delay Crossover", "DelayCrossover", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::atConstruction, ProcessorAction::feedbackPath, 0 },
    { "Delay Split", "DelaySplit", 0.0f, 2.0f, 1.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::delaySplit, 0 },
    { "Delay Left Sync", "DelayTimeLeftSynced", 0.0f, 13.0f, 5.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::delayTimes, 0 },
    { "Delay Right Sync", "DelayTimeRightSynced", 0.0f, 13.0f, 5.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::delayTimes, 0 },
    { "Delay Highpass", "DelayHighpass", 0.0f, 1.0f, 0.0f, SimpleParam::continuous, false, "", FirstQueueing::atConstruction, ProcessorAction::feedbackHighPass, 0 },
    { "SEQ Scale", "SequencerScale", 0.0f, 48.0f, 0.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::sequencerScale, 0 },
    { "Drum Mode", "DrumMode", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::atConstruction, ProcessorAction::drumMapping, 0 },
    { "Matrix Reverb Split", "MatrixReverbSplit", 0.0f, 2.0f, 1.0f, SimpleParam::stepped, false, "", FirstQueueing::atConstruction, ProcessorAction::reverbSplit, 0 },
    { "Matrix Reverb Predelay", "MatrixReverbPreDelay", 0.0f, 1.0f, 0.1f, SimpleParam::continuous, false, "", FirstQueueing::atConstruction, ProcessorAction::reverbSetting, 0 },
    { "Matrix Reverb Size ", "MatrixReverbSize", 0.0f, 1.0f, 0.2f, SimpleParam::continuous, false, "", FirstQueueing::atConstruction, ProcessorAction::reverbSetting, 1 },
    { "Matrix Reverb Decay", "MatrixReverbDecay", 0.0f, 1.0f, 0.5f, SimpleParam::continuous, false, "", FirstQueueing::atConstruction, ProcessorAction::reverbSetting, 2 },
    { "Matrix Reverb Mod Frequency", "MatrixReverbModFrequency", 0.05f, 5.0f, 1.0f, SimpleParam::continuous, false, "", FirstQueueing::atConstruction, ProcessorAction::reverbSetting, 3 },
    { "Matrix Reverb Mod Depth", "MatrixReverbModDepth", 0.0f, 1.0f, 0.3f, SimpleParam::continuous, false, "", FirstQueueing::atConstruction, ProcessorAction::reverbSetting, 4 },
    { "Matrix Reverb Damping", "MatrixReverbDamping", -1.0f, 1.0f, 0.0f, SimpleParam::continuous, false, "", FirstQueueing::atConstruction, ProcessorAction::reverbSetting, 5 },
    { "Matrix Reverb Mix", "MatrixReverbMix", 0.0f, 1.0f, 0.2f, SimpleParam::continuous, false, "", FirstQueueing::atConstruction, ProcessorAction::reverbSetting, 6 },
    { "Reference Tone", "GlobalReferenceTone", 0.0f, 1.0f, 0.0f, SimpleParam::toggle, false, "", FirstQueueing::atConstruction, ProcessorAction::referenceTone, 0 },
}};
// clang-format on
