// The root component of the editor: it owns every panel (patch browser, both mixers, the main view
// with the eight voice modules, the global controls, the keyboard and patch strip, the about box),
// builds and wires them, lays them out in proportion to its size and draws the keyboard-split strip
// over them. It follows the "user" settings tree, the keyboard split and the zoom state; it is the end
// of every action message (the dispatcher), the target of the eleven keyboard commands, the owner of
// the preset dialogues, the settings window and the in-editor alerts, and every 16 ms it drains the
// processor's editor queues into the step and activity lamps. Message thread only.
#pragma once

#include "browser/VORDA_PatchBrowser.h"
#include "editor/EditorServices.h"
#include "editor/QVJuce_VORDA_MainView.h"
#include "editor/QVJuce_VORDA_VolumePanel.h"
#include "engine/LockFreeQueue.h"
#include "processor/QueueItems.h"
#include "standalone/PluginSettingsDialogue.h"
#include "views/QVJuce_VORDA_GlobalView.h"
#include "views/QVJuce_VORDA_InfoView.h"
#include "views/QVJuce_VORDA_KeyPatchView.h"
#include "widgets/QVJuce_UPB_Alert.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"
#include "widgets/QVJuce_VORDA_AlertLF.h"
#include "widgets/QVJuce_VORDA_DefaultLookAndFeel.h"
#include "widgets/VORDA_ATCoronaHandler.h"

#include <array>
#include <memory>
#include <vector>

class VordaAudioProcessor;

class QVJuce_VORDA_GUI : public juce::Component,
                         public juce::ActionListener,
                         public juce::ApplicationCommandTarget,
                         public juce::Timer,
                         public juce::ValueTree::Listener,
                         public juce::ComponentListener
{
public:
    // Scoped, so the command names stay free for the operations they run.
    enum class CommandID : int
    {
        groupedAmpEdit = 1,
        offsetMode = 2,
        groupMode = 3,
        midiLearnMode = 4,
        flip = 5,
        zoom = 6,
        nextPatch = 7,
        prevPatch = 8,
        openPatchBrowser = 9,
        drumMode = 10,
        openSettingsWindow = 11
    };

    static constexpr int refreshMilliseconds = 16;
    static constexpr int baseWidth = 1456, baseHeight = 902;
    static constexpr float designWidth = 2551.0f;

    // The in-editor alerts' area in a root view of that size.
    static juce::Rectangle<int> alertAreaFor (int width, int height);
    // The alerts at the design size, scaled with the window and never too small to read.
    void layOutAlerts();

    explicit QVJuce_VORDA_GUI (VordaAudioProcessor& processor, const EditorServices& services = {});
    ~QVJuce_VORDA_GUI() override;

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    // The dispatcher of every action message that reaches the editor's root.
    void actionListenerCallback (const juce::String& message) override;

    // Drains the processor's step and activity queues into the lamps.
    void timerCallback() override;

    // --- keyboard commands -----------------------------------------------------------------------
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    // --- settings window and MIDI learn ----------------------------------------------------------
    static std::vector<tavrin::gui::PluginSetting> buildSettingsItems();
    void openSettingsWindow();
    void setMidiLearnMode (bool on);
    void clearAllLearnOverlays();
    void refreshAftertouchBindings();
    // The CC key's action (and the learn command's): learning on or off.
    void setLearning (bool on);
    // The CLEAR key's action: asks before every learned controller is forgotten.
    void confirmClearAllMappings();

    // --- preset dialogues and the sequence drag --------------------------------------------------
    static PresetChooserRequest chooseKvoPresetToLoad (const juce::File& startFolder);
    static PresetChooserRequest chooseSequencerPresetToLoad (const juce::File& startFolder);
    static PresetChooserRequest chooseKvoPresetToSave (const juce::File& startFolder);
    static PresetChooserRequest chooseSequencerPresetToSave (const juce::File& startFolder);
    // The file a preset save dialogue proposes in the folder: the playing patch's name, or "Untitled".
    juce::File proposedPresetFile (const juce::File& folder, const juce::String& extension) const;
    // Writes one pass of the sequence as "vorda.mid" and drags it out of the program; once per drag
    // gesture, however many drag events the gesture sends.
    void exportSequenceAsMidiDrag();

    std::array<QVJuce_VORDA_KVO*, QVJuce_VORDA_KVOView::numModules> getModuleViews();
    QVJuce_VORDA_SequencerDelayView& getSequencerView() noexcept { return keyPatchView.sequencerPanel; }
    juce::Colour getSplitStripColour() const noexcept { return splitStripColour; }
    juce::Rectangle<int> getSplitStripBounds() const;
    bool hasPresetChooser() const noexcept { return presetChooser != nullptr; }
    juce::DialogWindow* getSettingsWindow() const noexcept { return settingsWindow.get(); }
    // The size the settings dialogue was given at its last opening.
    juce::Point<int> getSettingsDialogueSize() const noexcept { return settingsDialogueSize; }
    juce::AudioProcessor::WrapperType getWrapperType() const noexcept { return wrapperType; }

    // Members other parts of the editor and the tests reach.
    VordaAudioProcessor* processorRef;
    juce::AudioProcessorValueTreeState* parameterState;
    std::shared_ptr<juce::ValueTree> settingsTree;

private:
    const juce::AudioProcessor::WrapperType wrapperType;
    std::unique_ptr<PresetChooserFactory> nativeChoosers;
    std::unique_ptr<ExternalFileDrag> nativeFileDrag;
    std::unique_ptr<PresetFileActions> processorPresetFiles;
    PresetChooserFactory& choosers;
    ExternalFileDrag& fileDrag;
    PresetFileActions& presetFiles;

public:
    std::unique_ptr<juce::DialogWindow> settingsWindow;
    VORDA_PatchBrowser patchBrowser;
    QVJuce_VORDA_VolumePanel lowerMixer;
    QVJuce_VORDA_VolumePanel upperMixer;
    QVJuce_VORDA_MainView mainView;
    QVJuce_VORDA_GlobalView globalView;
    QVJuce_VORDA_KeyPatchView keyPatchView;
    QVJuce_VORDA_InfoView infoView;
    juce::UndoManager* undoManager = nullptr;

private:
    Tavrin::AsyncAudioParameterListener keyboardSplitListener;
    int upperMixerWidth = 0, upperMixerHeight = 0;
    juce::Colour splitStripColour{0xFF000000};
    Tavrin::AsyncAudioParameterListener zoomStateListener;
    std::unique_ptr<PresetChooser> presetChooser;
    const int zoomCommandModule = 4;
    LockFreeQueue<std::int32_t>* uiEventQueue = nullptr;
    LockFreeQueue<ModuleActivityEvent>* moduleActivityQueue = nullptr;

public:
    QVJuce_VORDA_DefaultLookAndFeel defaultLookAndFeel;
    std::unique_ptr<VORDA_ATCoronaHandler> coronaHandler;
    AlertManager alertManager{this};
    QVJuce_VORDA_AlertLF alertLookAndFeel;

private:
    void zoomStateChanged();
    void keyboardSplitChanged();
    void setParameter (const juce::String& id, float plainValue);
    float currentPlainValue (const juce::String& id) const;
    void globalFlip (const juce::String& value);
    void loadKvoPreset (int moduleNumber);
    // The saves take the preset's values at the press: the dialogue's answer writes those.
    void saveKvoPreset (int moduleNumber);
    void loadSequencerPreset();
    void saveSequencerPreset();
    // Opens a preset dialogue belonging to the editor's window.
    std::unique_ptr<PresetChooser> launchPresetChooser (PresetChooserRequest request,
                                                        std::function<void (const juce::File&)> onClosed);
    // Saves a preset through `save`, saying why when it fails; asks first when `target`, the
    // chosen file with the preset's extension added, is another file that exists.
    void savePresetFile (const juce::File& target, const juce::File& chosen, const juce::String& failureTitle,
                         std::function<juce::Result (const juce::File&)> save);
    void showFileError (const juce::String& title, const juce::Result& result);
    void installDefaultLookAndFeel();
    void uninstallDefaultLookAndFeel();

    // The timer's destinations for the queues, made once so a tick never allocates.
    std::array<std::int32_t, LockFreeQueue<std::int32_t>::capacity> uiEvents{};
    std::array<ModuleActivityEvent, LockFreeQueue<ModuleActivityEvent>::capacity> activityEvents{};
    bool midiDragGestureOpen = false;
    juce::Point<int> settingsDialogueSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_VORDA_GUI)
};
