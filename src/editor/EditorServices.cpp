/*
 * Supplies the working implementations behind two of the editor's interfaces: file drags go to
 * JUCE's drag container and the mouse state, preset and patch calls go straight to the processor.
 * The factories at the end return them as interface pointers owned by the caller, so the concrete
 * classes stay private here.
 */
#include "editor/EditorServices.h"

#include "processor/VordaAudioProcessor.h"

namespace
{
class NativeExternalFileDrag : public ExternalFileDrag
{
public:
    bool startDrag (const juce::StringArray& paths) override
    {
        // The false means the receiving program may copy the files but not move them away.
        return juce::DragAndDropContainer::performExternalDragDropOfFiles (paths, false, nullptr, [] {});
    }

    bool isMouseButtonDown() const override
    {
        // The realtime query asks the system for the buttons' present state instead of relying on
        // the last mouse event handled.
        return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
    }
};

class ProcessorPresetFiles : public PresetFileActions
{
public:
    // Only a reference is kept, so the processor must outlive this object.
    explicit ProcessorPresetFiles (VordaAudioProcessor& processorToUse) : processor (processorToUse) {}

    juce::Result loadKvoPreset (const juce::File& file, int moduleNumber) override
    {
        return processor.loadKvoPreset (file, moduleNumber);
    }
    PresetWriter holdKvoPreset (int moduleNumber) override { return processor.holdKvoPreset (moduleNumber); }
    juce::Result loadSequencerPreset (const juce::File& file) override { return processor.loadSequencerPreset (file); }
    PresetWriter holdSequencerPreset() override { return processor.holdSequencerPreset(); }
    juce::Result loadReverbPreset (int index) override { return processor.loadReverbPreset (index); }
    juce::Result loadPatchFromPath (const juce::File& file) override { return processor.loadPatchFromPath (file); }
    juce::String getLastKvoPresetFolder() const override { return processor.lastKvoPresetFolder; }
    juce::String getLastSequencerPresetFolder() const override { return processor.lastSequencerPresetFolder; }

private:
    VordaAudioProcessor& processor;
};
} // namespace

std::unique_ptr<ExternalFileDrag> ExternalFileDrag::createNative()
{
    return std::make_unique<NativeExternalFileDrag>();
}

std::unique_ptr<PresetFileActions> PresetFileActions::createForProcessor (VordaAudioProcessor& processor)
{
    return std::make_unique<ProcessorPresetFiles> (processor);
}
