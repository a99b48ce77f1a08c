// What the editor asks of the world outside its components, each behind an interface that tests put
// their own in place of: the file dialogues (widgets/PresetChooser.h), the operating system's file
// drag, the processor's preset files, the keyboard's key state and the build's wrapper type. A null
// entry of EditorServices means the real thing. Message thread only.
#pragma once

#include "editor/KeyStateSource.h"
#include "widgets/PresetChooser.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

class VordaAudioProcessor;

class ExternalFileDrag
{
public:
    virtual ~ExternalFileDrag() = default;
    // Starts dragging the files out of the program; false when no drag could start.
    virtual bool startDrag (const juce::StringArray& paths) = 0;
    // A mouse button is held: the gesture that asked for the drag is still going on.
    virtual bool isMouseButtonDown() const = 0;

    // The framework's drag of files to other programs.
    static std::unique_ptr<ExternalFileDrag> createNative();
};

// The processor's preset and patch files, as the editor's actions use them.
class PresetFileActions
{
public:
    virtual ~PresetFileActions() = default;
    virtual juce::Result loadKvoPreset (const juce::File& file, int moduleNumber) = 0;
    virtual juce::Result loadSequencerPreset (const juce::File& file) = 0;
    // A module's or the sequencer's preset as it stands when Save is pressed, written into the file
    // the save dialogue answers with: what loads while the dialogue waits is not what is saved.
    using PresetWriter = std::function<juce::Result (const juce::File&)>;
    virtual PresetWriter holdKvoPreset (int moduleNumber) = 0;
    virtual PresetWriter holdSequencerPreset() = 0;
    virtual juce::Result loadReverbPreset (int index) = 0;
    virtual juce::Result loadPatchFromPath (const juce::File& file) = 0;
    // The folders of the last module and sequencer preset loads; empty before the first.
    virtual juce::String getLastKvoPresetFolder() const = 0;
    virtual juce::String getLastSequencerPresetFolder() const = 0;

    // The processor's own operations.
    static std::unique_ptr<PresetFileActions> createForProcessor (VordaAudioProcessor& processor);
};

struct EditorServices
{
    PresetChooserFactory* choosers = nullptr;
    ExternalFileDrag* fileDrag = nullptr;
    PresetFileActions* presetFiles = nullptr;
    const KeyStateSource* keyState = nullptr;
    // The build the editor belongs to; the processor's own wrapper type when not given.
    std::optional<juce::AudioProcessor::WrapperType> wrapperType;
};
