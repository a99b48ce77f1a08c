// The action messages the editor's controls and views send upward: comma-separated texts whose first
// field, the head, names the action. Each head is spelled here once, for the controls that send it and
// the containers that act on it, with the helpers that build and take apart a message. Message thread.
#pragma once

#include "processor/MidiLearnControl.h"

#include <juce_core/juce_core.h>

namespace ActionMessages
{
// A control's gesture with its widget number: begun ("bg,"), ended ("eg,"), and a press or release
// of a lamp ("cg," value "," number). They travel up and are ignored there.
inline constexpr const char* gestureBegin = "bg";
inline constexpr const char* gestureEnd = "eg";
inline constexpr const char* lampGesture = "cg";

// A module's ZOOM key ("zoom," value); the module adds its number, the main view acts on it.
inline constexpr const char* zoom = "zoom";
// A module's flip corner ("flip kvo," side), consumed by its module, which answers "kvo flipped".
inline constexpr const char* flipModule = "flip kvo";
inline constexpr const char* moduleFlipped = "kvo flipped";
// What the all-modules view makes of "kvo flipped" for the global FLIP button.
inline constexpr const char* allModulesFlipped = "all kvos are flipped";
inline constexpr const char* notAllModulesFlipped = "not all kvos are flipped";
// The global FLIP button ("global flip," side).
inline constexpr const char* globalFlip = "global flip";

// To the root view: a patch file by path ("lp," path), a reverb preset by index ("lrp," index),
// the module preset dialogues with the module number, the sequencer preset dialogues, the sequence
// dragged out as a MIDI file, zooming by number and out, and a preset name for the parameter display.
inline constexpr const char* loadPatch = "lp";
inline constexpr const char* loadReverbPreset = "lrp";
inline constexpr const char* loadModulePreset = "loadKvoPreset";
inline constexpr const char* saveModulePreset = "saveKvoPreset";
inline constexpr const char* loadSequencerPreset = "loadSeqPreset";
inline constexpr const char* saveSequencerPreset = "saveSeqPreset";
inline constexpr const char* midiDrag = "midiDrag";
inline constexpr const char* zoomToModule = "zoomToKvo";
inline constexpr const char* zoomOut = "zoomOut";
inline constexpr const char* showPresetName = "updateParamDisplayWithPresetName";
// A quick slot that could not do what it was asked ("slotNotice," title "," text): the root view
// shows the text in an alert.
inline constexpr const char* slotNotice = "slotNotice";
// From the processor: learning is on again after a patch change.
inline constexpr const char* setLearnMode = midiLearnResumedMessage;

// The head, a comma and the fields joined by commas: compose (zoom, 1) is "zoom,1", compose
// (loadSequencerPreset) is "loadSeqPreset,".
template <typename... Fields> juce::String compose (const char* head, const Fields&... fields)
{
    juce::String message (head);
    message << ",";
    bool first = true;
    [[maybe_unused]] const auto append = [&message, &first] (const juce::String& field)
    {
        message << (first ? "" : ",") << field;
        first = false;
    };
    (append (juce::String (fields)), ...);
    return message;
}

// The message up to its first comma (all of it without one).
inline juce::String headOf (const juce::String& message)
{
    return message.upToFirstOccurrenceOf (",", false, false);
}

// Everything after the head's comma, commas included (empty without one).
inline juce::String fieldsOf (const juce::String& message)
{
    return message.fromFirstOccurrenceOf (",", false, false);
}

// The first field after the head.
inline juce::String firstFieldOf (const juce::String& message)
{
    return fieldsOf (message).upToFirstOccurrenceOf (",", false, false);
}
} // namespace ActionMessages
