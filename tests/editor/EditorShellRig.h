// The editor shell as a host opens it, for the editor tests: a prepared processor, a main display of a
// size the test chooses, and in place of the world outside the editor, preset dialogues the test
// answers, a file drag that only records, preset files that record their calls and the keys the test
// holds. Test thread (the message thread of the test).
#pragma once

#include "EditorTestRig.h"
#include "editor/VordaAudioProcessorEditor.h"
#include "patches/FolderScheme.h"
#include "patches/PatchTestHost.h"
#include "widgets/MainDisplay.h"

#include <memory>
#include <string>
#include <vector>

namespace vorda::test
{
class FakeChoosers : public PresetChooserFactory
{
public:
    struct Launched
    {
        PresetChooserRequest request;
        std::function<void (const juce::File&)> onClosed;
        bool open = true;
    };

    std::unique_ptr<PresetChooser> launch (const PresetChooserRequest& request,
                                           std::function<void (const juce::File&)> onClosed) override
    {
        auto launched = std::make_shared<Launched>();
        launched->request = request;
        launched->onClosed = std::move (onClosed);
        dialogues.push_back (launched);

        struct Handle : PresetChooser
        {
            explicit Handle (std::shared_ptr<Launched> d) : dialogue (std::move (d)) {}
            ~Handle() override { dialogue->open = false; }
            std::shared_ptr<Launched> dialogue;
        };
        return std::make_unique<Handle> (launched);
    }

    // The user closes the newest dialogue with a file (an empty File: cancelled). False when the
    // dialogue was closed already (its owner let it go).
    bool answer (const juce::File& file)
    {
        if (dialogues.empty() || !dialogues.back()->open)
            return false;
        auto dialogue = dialogues.back();
        dialogue->open = false;
        dialogue->onClosed (file);
        return true;
    }

    std::vector<std::shared_ptr<Launched>> dialogues;
};

class FakeFileDrag : public ExternalFileDrag
{
public:
    bool startDrag (const juce::StringArray& paths) override
    {
        dragged.add (paths.joinIntoString ("|"));
        return true;
    }
    bool isMouseButtonDown() const override { return buttonDown; }

    juce::StringArray dragged;
    bool buttonDown = true;
};

class RecordingPresetFiles : public PresetFileActions
{
public:
    juce::Result record (const juce::String& call)
    {
        calls.add (call);
        return result;
    }
    juce::Result loadKvoPreset (const juce::File& file, int moduleNumber) override
    {
        return record ("loadKvoPreset " + file.getFileName() + " " + juce::String (moduleNumber));
    }
    PresetWriter holdKvoPreset (int moduleNumber) override
    {
        return [this, moduleNumber] (const juce::File& file)
        { return record ("saveKvoPreset " + file.getFileName() + " " + juce::String (moduleNumber)); };
    }
    juce::Result loadSequencerPreset (const juce::File& file) override
    {
        return record ("loadSequencerPreset " + file.getFileName());
    }
    PresetWriter holdSequencerPreset() override
    {
        return [this] (const juce::File& file) { return record ("saveSequencerPreset " + file.getFileName()); };
    }
    juce::Result loadReverbPreset (int index) override { return record ("loadReverbPreset " + juce::String (index)); }
    juce::Result loadPatchFromPath (const juce::File& file) override
    {
        return record ("loadPatchFromPath " + file.getFullPathName());
    }
    juce::String getLastKvoPresetFolder() const override { return lastKvoFolder; }
    juce::String getLastSequencerPresetFolder() const override { return lastSequencerFolder; }

    juce::StringArray take()
    {
        auto taken = calls;
        calls.clear();
        return taken;
    }

    juce::StringArray calls;
    juce::Result result = juce::Result::ok();
    juce::String lastKvoFolder, lastSequencerFolder;
};

// Before the editor opens: patch files of these names in the user folder and in the library.
inline std::function<void (VordaAudioProcessor&)> addLibraryPatches (juce::StringArray names)
{
    return [names] (VordaAudioProcessor& processor)
    {
        const juce::File folder (getUserPresetsDirectory());
        juce::Array<juce::File> files;
        for (const auto& name : names)
            files.add (writePatch (folder, name + ".xml", name));
        processor.getPatchManager().getLibrary().addPatchFiles (files);
    };
}

class EditorShellRig
{
public:
    // `beforeEditorOpens` sets the processor's state before any view exists.
    explicit EditorShellRig (const std::function<void (VordaAudioProcessor&)>& beforeEditorOpens = {},
                             std::optional<juce::Rectangle<int>> userArea = juce::Rectangle<int> (0, 0, 3840, 2100))
        : processor (EditorTestRig::prepare (beforeEditorOpens)), display (userArea)
    {
    }

    EditorServices services (std::optional<juce::AudioProcessor::WrapperType> wrapper = {})
    {
        EditorServices s;
        s.choosers = &choosers;
        s.fileDrag = &fileDrag;
        s.presetFiles = &presetFiles;
        s.keyState = &keys;
        s.wrapperType = wrapper;
        return s;
    }

    VordaAudioProcessorEditor& open (std::optional<juce::AudioProcessor::WrapperType> wrapper = {})
    {
        editor = std::make_unique<VordaAudioProcessorEditor> (*processor, services (wrapper));
        return *editor;
    }

    void close() { editor.reset(); }

    QVJuce_VORDA_GUI& root() { return editor->getRootView(); }
    QVJuce_VORDA_KVO& module (int n) { return root().mainView.kvoView.getModule (n); }
    juce::AudioProcessorValueTreeState& state() { return processor->getParameterState(); }
    float plain (const juce::String& id) { return plainValue (*processor, id); }
    void set (const juce::String& id, float value) { setParameter (*processor, id, value); }

    // The message loop long enough for action messages and parameter followers to arrive.
    static void settle() { runMessageLoop (40); }

    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor;
    MainDisplay::ScopedOverride display;
    FakeChoosers choosers;
    FakeFileDrag fileDrag;
    RecordingPresetFiles presetFiles;
    FakeKeyState keys;
    std::unique_ptr<VordaAudioProcessorEditor> editor;
};
} // namespace vorda::test
