// The root view's actions: the action-message dispatcher with the preset dialogues and the sequence
// drag, the eleven keyboard commands, the settings window and MIDI learn.
#include "editor/QVJuce_VORDA_GUI.h"

#include "editor/SequenceMidiExport.h"
#include "engine/ParameterCatalogue.h"
#include "patches/FolderScheme.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/ActionMessages.h"
#include "widgets/EditorModalScope.h"
#include "widgets/ReplaceQuestion.h"

namespace
{
// As this code uses it, the edit mode parameter has three plain values: 0 is group editing, 1
// normal editing and 2 offset editing.
constexpr const char* editModeId = ParameterCatalogue::idOf (ParameterCatalogue::HostOnlyParameter::editMode);
constexpr const char* drumModeId = ParameterCatalogue::idOf (ParameterCatalogue::ProcessorRow::drumMode);

// The leading decimal integer (blanks skipped, optional sign), 0 without digits.
int leadingInteger (const juce::String& text)
{
    // Reading stops at the first character that is no digit, so "4,1" gives module 4.
    return text.trimStart().getIntValue();
}

juce::File existingFolderOr (const juce::String& remembered, const juce::String& fallback)
{
    // A relative or empty path is turned away before a File is made from it, since juce::File
    // expects absolute paths. The remembered folder counts only while it still exists; the
    // fallback is taken without that check, and an empty File comes back when neither path is
    // absolute.
    if (juce::File::isAbsolutePath (remembered) && juce::File (remembered).isDirectory())
        return juce::File (remembered);
    return juce::File::isAbsolutePath (fallback) ? juce::File (fallback) : juce::File();
}

// The file a save dialogue's answer stands for: the preset's extension is added when the typed name
// does not end in it (the dialogues add none), so LOAD, which lists only that extension, finds it.
juce::File withPresetExtension (const juce::File& chosen, const juce::String& extension)
{
    // The case of the extension does not matter: "Bass.KVO" stays as typed.
    if (chosen.getFileName().endsWithIgnoreCase (extension))
        return chosen;
    // The extension is appended, never swapped, so a dot inside the name survives: "Bass.v2"
    // becomes "Bass.v2.kvo" in the same folder, not "Bass.kvo".
    return chosen.getSiblingFile (chosen.getFileName() + extension);
}

constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting;
} // namespace

//==============================================================================
void QVJuce_VORDA_GUI::actionListenerCallback (const juce::String& message)
{
    if (message.isEmpty())
        return;

    namespace Message = ActionMessages;
    // The head picks the action and the fields carry its arguments. A message that matches no
    // branch below is dropped without effect.
    const auto head = Message::headOf (message);
    const auto fields = Message::fieldsOf (message);

    if (head == Message::loadPatch)
    {
        // The whole rest of the message is the path, so a comma in a folder or file name does not
        // cut it short.
        const juce::File file (fields);
        // Set before the load, so normal editing is on while the patch comes in, and stays on even
        // when the load fails.
        setParameter (editModeId, 1.0f);
        const auto result = presetFiles.loadPatchFromPath (file);
        if (result.failed())
            showFileError ("Patch Not Loaded", result);
    }
    else if (head == Message::loadReverbPreset)
    {
        // The number is read from the end of the message, not from its fields; a message that ends
        // in no digits asks for preset 0.
        const auto result = presetFiles.loadReverbPreset (message.getTrailingIntValue());
        if (result.failed())
            showFileError ("Reverb Preset Not Loaded", result);
    }
    else if (head == Message::setLearnMode)
    {
        // Only the views are switched here. setLearning is the call that also shows the CLEAR key
        // and tells the processor.
        setMidiLearnMode (true);
    }
    else if (head == Message::loadModulePreset)
    {
        loadKvoPreset (leadingInteger (fields));
    }
    else if (head == Message::loadSequencerPreset)
    {
        loadSequencerPreset();
    }
    else if (head == Message::saveModulePreset)
    {
        saveKvoPreset (leadingInteger (fields));
    }
    else if (head == Message::saveSequencerPreset)
    {
        saveSequencerPreset();
    }
    else if (head == Message::midiDrag)
    {
        exportSequenceAsMidiDrag();
    }
    else if (head == Message::zoomToModule)
    {
        mainView.zoomToModule (leadingInteger (fields));
    }
    else if (head == Message::zoomOut)
    {
        mainView.zoomOut();
    }
    else if (head == Message::slotNotice)
    {
        // Only the first comma separates title from text: the fields "Slot,One, two" give the
        // title "Slot" and the text "One, two". The callback is empty because OK is the only
        // answer.
        alertManager.showAlert ([] (int) {}, Message::firstFieldOf (message),
                                fields.fromFirstOccurrenceOf (",", false, false), &alertLookAndFeel, "OK");
    }
    else if (head == Message::showPresetName)
    {
        // Starting a timer that already runs restarts its interval, so a name that follows another
        // quickly gets the full time and not what the first one left.
        keyPatchView.parameterDisplay.showPatchName (fields);
        keyPatchView.startTimer (QVJuce_VORDA_KeyPatchView::presetNameMilliseconds);
    }
    else if (head == Message::globalFlip)
    {
        globalFlip (Message::firstFieldOf (message));
    }
    else if (message == Message::allModulesFlipped)
    {
        // This message and the next are compared whole, as they carry no fields. They bring the
        // global key into line with the modules; no module is turned from here.
        globalView.flipButton.setValue (1.0f);
    }
    else if (message == Message::notAllModulesFlipped)
    {
        globalView.flipButton.setValue (0.0f);
    }
}

// Turns all modules to one side, then repairs the zoom view, which borrows the panels of the
// module it shows and loses them when that module changes its tab.
void QVJuce_VORDA_GUI::globalFlip (const juce::String& value)
{
    // Anything but the two side numbers is ignored, an empty field included, so the tab index
    // below is always 0 (front) or 1 (rear).
    if (value != "0" && value != "1")
        return;

    const int side = value.getIntValue();
    for (auto* module : getModuleViews())
    {
        // Tab and key are set together because the module's restoreSide later returns to whichever
        // side its key holds; a key left behind would turn the module back.
        module->setCurrentTabIndex (side);
        module->flipButton.setValue (static_cast<float> (side));
        // A module the zoom view shows has just taken its panels back: the zoom view takes them again.
        if (side == 1 && mainView.isZoomed())
        {
            mainView.zoomView.showModule (mainView.zoomView.getShownModule());
            mainView.setCurrentTabIndex (1);
        }
    }

    // For the front side one repair after the loop is enough: zooming again into the module
    // already shown, once all modules have turned.
    if (side == 0 && mainView.isZoomed())
        mainView.zoomToModule (mainView.zoomView.getShownModule());
}

// The result's own message is shown to the user as it is, so whatever fails must word its error
// for a reader.
void QVJuce_VORDA_GUI::showFileError (const juce::String& title, const juce::Result& result)
{
    alertManager.showAlert ([] (int) {}, title, result.getErrorMessage(), &alertLookAndFeel, "OK");
}

//==============================================================================
PresetChooserRequest QVJuce_VORDA_GUI::chooseKvoPresetToLoad (const juce::File& startFolder)
{
    // Loading also lists .xml files, though saving does not produce them: a preset saved as
    // "Bass.xml" ends up as "Bass.xml.kvo".
    return {"Select a KVO preset to load", startFolder, "*.kvo;*.xml", openFlags};
}

PresetChooserRequest QVJuce_VORDA_GUI::chooseSequencerPresetToLoad (const juce::File& startFolder)
{
    return {"Select a sequencer preset to load", startFolder, "*.seq", openFlags};
}

PresetChooserRequest QVJuce_VORDA_GUI::chooseKvoPresetToSave (const juce::File& startFolder)
{
    // The argument is a file here, not a folder: saveKvoPreset passes the full path of the
    // proposed preset, which gives the dialogue both its folder and its name.
    return {"Save your kvo preset", startFolder, "*.kvo", saveFlags};
}

PresetChooserRequest QVJuce_VORDA_GUI::chooseSequencerPresetToSave (const juce::File& startFolder)
{
    return {"Save your sequencer preset", startFolder, "*.seq", saveFlags};
}

juce::File QVJuce_VORDA_GUI::proposedPresetFile (const juce::File& folder, const juce::String& extension) const
{
    // A save proposes a file in the folder, never the folder itself (its name would be written as a
    // preset's): named after the patch that plays, which is what the preset is taken from.
    auto name = juce::File::createLegalFileName (processorRef->getPatchManager().getCurrentPatchName().trim());
    if (name.isEmpty() || name.containsOnly ("."))
        name = "Untitled";
    return folder.getChildFile (name + extension);
}

std::unique_ptr<PresetChooser> QVJuce_VORDA_GUI::launchPresetChooser (PresetChooserRequest request,
                                                                      std::function<void (const juce::File&)> onClosed)
{
    // The functions that make the requests are static and cannot know the editor, so the owner is
    // filled in here for load and save dialogues alike. The request is a copy, so the caller's
    // stays as it was.
    request.owner = this;
    return choosers.launch (request, std::move (onClosed));
}

// Returns once the dialogue is launched; the loading happens in the callback, with the user's
// answer. The module number is captured, so the preset goes to the module whose key was pressed,
// whatever is shown by then.
void QVJuce_VORDA_GUI::loadKvoPreset (int moduleNumber)
{
    const auto start = existingFolderOr (presetFiles.getLastKvoPresetFolder(), getModulePresetsDirectory());
    // The previous dialogue is destroyed before the next one is launched. With the assignment
    // alone, the new one would be opened while the old one still existed.
    presetChooser.reset();
    presetChooser = launchPresetChooser (chooseKvoPresetToLoad (start),
                                         [this, moduleNumber] (const juce::File& file)
                                         {
                                             // An empty File is the answer of a cancelled
                                             // dialogue.
                                             if (file == juce::File())
                                                 return;
                                             // Normal mode only for a preset really loaded: a cancelled
                                             // dialogue leaves group or offset editing as it was.
                                             setParameter (editModeId, 1.0f);
                                             const auto result = presetFiles.loadKvoPreset (file, moduleNumber);
                                             // Runs after the load, because the preset can change
                                             // what the rear panel's pressure rings have to show.
                                             // It runs after a failed load too, before the alert
                                             // is raised.
                                             refreshAftertouchBindings();
                                             if (result.failed())
                                                 showFileError ("Module Preset Not Loaded", result);
                                         });
}

void QVJuce_VORDA_GUI::loadSequencerPreset()
{
    const auto start = existingFolderOr (presetFiles.getLastSequencerPresetFolder(), getSequencerPresetsDirectory());
    presetChooser.reset();
    presetChooser = launchPresetChooser (chooseSequencerPresetToLoad (start),
                                         [this] (const juce::File& file)
                                         {
                                             if (file == juce::File())
                                                 return;
                                             // Unlike a module preset, a sequencer preset leaves
                                             // the edit mode and the pressure rings as they are.
                                             const auto result = presetFiles.loadSequencerPreset (file);
                                             if (result.failed())
                                                 showFileError ("Sequencer Preset Not Loaded", result);
                                         });
}

void QVJuce_VORDA_GUI::saveKvoPreset (int moduleNumber)
{
    // Saves start where LOAD looks first, so a preset just saved is the first thing LOAD shows.
    const auto start = existingFolderOr (presetFiles.getLastKvoPresetFolder(), getModulePresetsDirectory());
    // This is the save function itself, still waiting for its file. It has to be made before the
    // dialogue opens: a knob turned while the user is typing a name must not alter what gets
    // written.
    auto held = presetFiles.holdKvoPreset (moduleNumber);
    presetChooser.reset();
    presetChooser = launchPresetChooser (chooseKvoPresetToSave (proposedPresetFile (start, ".kvo")),
                                         [this, held] (const juce::File& file)
                                         {
                                             if (file == juce::File())
                                                 return;
                                             // Both names are passed on so they can be compared.
                                             // Typing "Bass" gives the target "Bass.kvo" and the
                                             // chosen file "Bass": they differ, so an existing
                                             // "Bass.kvo" still needs a question. Typing
                                             // "Bass.kvo" makes them equal, and the dialogue has
                                             // already asked.
                                             savePresetFile (withPresetExtension (file, ".kvo"), file,
                                                             "Module Preset Not Saved", held);
                                         });
}

void QVJuce_VORDA_GUI::saveSequencerPreset()
{
    const auto start = existingFolderOr (presetFiles.getLastSequencerPresetFolder(), getSequencerPresetsDirectory());
    // Taken before the dialogue opens, for the same reason as in saveKvoPreset.
    auto held = presetFiles.holdSequencerPreset();
    presetChooser.reset();
    presetChooser = launchPresetChooser (chooseSequencerPresetToSave (proposedPresetFile (start, ".seq")),
                                         [this, held] (const juce::File& file)
                                         {
                                             if (file == juce::File())
                                                 return;
                                             savePresetFile (withPresetExtension (file, ".seq"), file,
                                                             "Sequencer Preset Not Saved", held);
                                         });
}

// The write sits in a callback because a question may have to be answered first, so the file need
// not exist when this returns. Target, title and save function are captured by copy, as the
// parameters may be gone when the answer comes.
void QVJuce_VORDA_GUI::savePresetFile (const juce::File& target, const juce::File& chosen,
                                       const juce::String& failureTitle,
                                       std::function<juce::Result (const juce::File&)> save)
{
    // The dialogue asked about the name as typed; a preset the added extension names is asked about here.
    writeAskingBeforeReplacing (
        alertManager, target, chosen,
        [this, target, failureTitle, save]
        {
            if (const auto result = save (target); result.failed())
                showFileError (failureTitle, result);
        },
        &alertLookAndFeel);
}

void QVJuce_VORDA_GUI::exportSequenceAsMidiDrag()
{
    // The drag key asks on every drag event; one gesture writes and drags the file once.
    if (midiDragGestureOpen && fileDrag.isMouseButtonDown())
        return;
    // Set before anything can fail, so a missing drag file or a failed write is not tried again on
    // each further drag event while the button stays down.
    midiDragGestureOpen = true;

    const auto file = SequenceMidiExport::getDragFile();
    if (file == juce::File())
        return;

    const auto settings = SequenceMidiExport::readSettings (*parameterState);
    const auto sequence = SequenceMidiExport::buildSequence (settings, juce::Random::getSystemRandom());
    // The drag starts only after a successful write; otherwise the receiving program could be
    // handed a file that is absent or left from an earlier drag.
    if (SequenceMidiExport::writeMidiFile (sequence, file))
        fileDrag.startDrag ({file.getFullPathName()});
}

//==============================================================================
void QVJuce_VORDA_GUI::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // Counts from the first id to the last, so the ids must stay without gaps. A command added
    // after openSettingsWindow needs the upper bound changed here and in getCommandInfo.
    for (int id = static_cast<int> (CommandID::groupedAmpEdit); id <= static_cast<int> (CommandID::openSettingsWindow);
         ++id)
        commands.add (id);
}

void QVJuce_VORDA_GUI::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    struct Command
    {
        const char* category;
        const char* name;
        const char* description;
        int key;
        int modifiers;
    };
    // The rows stand in the order of the command ids, since the lookup below goes by position. The
    // comma key serves two commands, told apart by Alt and Ctrl. The zoom row's text names module
    // 4 and has to change together with zoomCommandModule.
    static const Command commands[] = {
        {"Edit", "Grouped Amp Edit", "Edit all KVO amps with a single gesture", 'a', juce::ModifierKeys::altModifier},
        {"Edit", "Offset Mode", "Toggles offset mode on/off", 'o', juce::ModifierKeys::altModifier},
        {"Edit", "Group Mode", "Toggles group mode on/off", 'g', juce::ModifierKeys::altModifier},
        {"MIDI", "Midi Learn Mode", "Toggles midi learn mode on/off", 'm', juce::ModifierKeys::altModifier},
        {"Flip", "Flip", "Flips all KVOs", 'f', juce::ModifierKeys::altModifier},
        {"Zoom", "Zoom", "Zooms into KVO 4", 'z', juce::ModifierKeys::altModifier},
        {"Patch", "Next Patch", "Loads the next patch in the list", '.', juce::ModifierKeys::altModifier},
        {"Patch", "Prev Patch", "Loads the previous patch in the list", ',', juce::ModifierKeys::altModifier},
        {"Patch", "Open Patch Browser", "Opens the patch browser", 'l', juce::ModifierKeys::altModifier},
        {"Keyboard", "Drum Mode", "Toggles drum mode", 'd', juce::ModifierKeys::altModifier},
        {"Settings", "Open Settings Window", "Opens the settings dialogue window", ',',
         juce::ModifierKeys::ctrlModifier},
    };

    // An id outside the table leaves the result untouched; without this test, id 0 would read the
    // row before the first.
    if (commandID < static_cast<int> (CommandID::groupedAmpEdit) ||
        commandID > static_cast<int> (CommandID::openSettingsWindow))
        return;

    // Ids start at 1 and rows at 0: nextPatch, id 7, is row 6.
    const auto& command = commands[commandID - 1];
    result.setInfo (command.name, command.description, command.category, 0);
    result.addDefaultKeypress (command.key, juce::ModifierKeys (command.modifiers));
}

bool QVJuce_VORDA_GUI::perform (const InvocationInfo& info)
{
    switch (static_cast<CommandID> (info.commandID))
    {
    case CommandID::groupedAmpEdit:
        // The held Alt+A belongs to the mixers' key listeners.
        break;
    case CommandID::offsetMode:
        // Leaving offset mode leads to normal editing, not to the mode before it: from group mode
        // (0) the first press gives 2 and the second gives 1.
        setParameter (editModeId, static_cast<int> (currentPlainValue (editModeId)) == 2 ? 1.0f : 2.0f);
        break;
    case CommandID::groupMode:
        // The same scheme for group mode: from offset mode (2) the first press gives 0, the second
        // 1.
        setParameter (editModeId, static_cast<int> (currentPlainValue (editModeId)) == 0 ? 1.0f : 0.0f);
        break;
    case CommandID::midiLearnMode:
    {
        // Takes the route of a click: the key gets its new value and its handler is then called
        // with it, so the command needs no learning code of its own. A key without a handler just
        // changes its face.
        const float on = keyPatchView.learnButton.getValue() != 1.0f ? 1.0f : 0.0f;
        keyPatchView.learnButton.setValue (on);
        if (keyPatchView.learnButton.onClick)
            keyPatchView.learnButton.onClick (on);
        break;
    }
    case CommandID::flip:
    {
        // Flipping all modules by command is refused while one is zoomed; any zoom state but 0
        // counts as zoomed.
        if (static_cast<int> (zoomStateListener.getValue()) != 0)
            break;
        const bool on = globalView.flipButton.getValue() != 0.0f;
        // Goes through the dispatcher, so the command and the global key's message share one path.
        // With the key at 0, the message carries 1, the modules turn to the rear and the key is
        // then set to 1.
        actionListenerCallback (ActionMessages::compose (ActionMessages::globalFlip, on ? 0 : 1));
        globalView.flipButton.setValue (on ? 0.0f : 1.0f);
        break;
    }
    case CommandID::zoom:
        // Only the zoom state is changed here. From 0 it goes to 4; from any zoomed module, say 6,
        // it goes back to 0 and not to module 4.
        zoomStateListener.setValue (
            static_cast<int> (zoomStateListener.getValue()) != 0 ? 0.0f : static_cast<float> (zoomCommandModule));
        break;
    case CommandID::nextPatch:
        // Next and previous mean rows of the browser's list as it stands: the command moves the
        // selection and loads nothing itself.
        patchBrowser.patchList.selectNextRow (false);
        break;
    case CommandID::prevPatch:
        patchBrowser.patchList.selectPreviousRow (false);
        break;
    case CommandID::openPatchBrowser:
        if (patchBrowser.isVisible())
        {
            patchBrowser.setVisible (false);
        }
        else
        {
            // Made visible first, because toFront(true) also asks for the keyboard focus, which a
            // hidden component cannot take.
            patchBrowser.setVisible (true);
            patchBrowser.showLibraryView();
            patchBrowser.toFront (true);
        }
        break;
    case CommandID::drumMode:
        setParameter (drumModeId, currentPlainValue (drumModeId) == 0.0f ? 1.0f : 0.0f);
        break;
    case CommandID::openSettingsWindow:
        openSettingsWindow();
        break;
    default:
        break;
    }
    // True for every id, even one without an action, so the command counts as handled.
    return true;
}

//==============================================================================
std::vector<tavrin::gui::PluginSetting> QVJuce_VORDA_GUI::buildSettingsItems()
{
    // The choices are texts counted from 0, so position and value differ by two: "2" is entry 0
    // and "15" is entry 13.
    juce::StringArray seconds;
    for (int s = 2; s <= 15; ++s)
        seconds.add (juce::String (s));

    return {{{"Off", "On"}, "Allow tail-off on host transport stop", "allowTailOffOnTransportStop"},
            {{"100%", "110%", "120%", "130%", "140%", "150%"}, "Patch browser font scale", "upbFontSize"},
            {seconds, "Parameter display timer (seconds)", "parameterDisplayTimerLength"}};
}

// Sizes the dialogue from its contents, then hands it to a new window that this component owns.
void QVJuce_VORDA_GUI::openSettingsWindow()
{
    auto dialogue =
        std::make_unique<tavrin::gui::PluginSettingsDialogue> (settingsTree, buildSettingsItems(), *processorRef);
    // A provisional size: it makes the dialogue lay out its children, so the width and heights
    // read below are real ones.
    dialogue->setSize (600, 700);

    auto& content = dialogue->getSettingsWindow();
    const auto& rows = content.getSettingsComponent();
    const int audioMidiHeight =
        content.getAudioMidiSettings() != nullptr ? content.getAudioMidiSettings()->getHeight() : 0;
    // Each setting counts as two child components, and each row is followed by a gap of half its
    // height. Six children with a row height of 40 give 3 * (40 + 20) + 24 = 204, plus the audio
    // and MIDI section where there is one.
    const int contentHeight =
        rows.getNumChildComponents() / 2 * (rows.rowHeight + rows.rowHeight / 2) + audioMidiHeight + 24;
    content.setSize (content.getWidth(), contentHeight);
    // As a plugin the dialogue shrinks or grows to fit, 204 + 134 = 338 in the example above; the
    // standalone program keeps the 700 set at the start.
    if (!juce::JUCEApplicationBase::isStandaloneApp())
        dialogue->setSize (600, contentHeight + 134);
    settingsDialogueSize = {dialogue->getWidth(), dialogue->getHeight()};

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Settings";
    options.dialogBackgroundColour =
        dialogue->getDialogLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // From here the options own the dialogue and the local pointer is null, so everything that
    // reads the dialogue, its size and its colour included, must stand above this line.
    options.content.setOwned (dialogue.release());
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    // An earlier settings window is closed before the next one is created, so two never exist
    // together.
    settingsWindow.reset();
    // create() builds the window without showing it and leaves its deletion to the caller, here
    // the unique_ptr.
    settingsWindow.reset (options.create());
    if (settingsWindow != nullptr)
    {
        EditorModalScope::tieWindow (*settingsWindow, *this);
        settingsWindow->setVisible (true);
    }
}

void QVJuce_VORDA_GUI::setMidiLearnMode (bool on)
{
    auto& state = *parameterState;
    for (auto* module : getModuleViews())
    {
        // Both panels get the mode whichever side is showing, so a module flipped while learning
        // is on finds its other side ready.
        module->frontPanel.setMidiLearnMode (on, state);
        module->rearPanel.setMidiLearnMode (on, state);
    }
    upperMixer.setMidiLearnMode (on, state);
    lowerMixer.setMidiLearnMode (on, state);
    globalView.setMidiLearnMode (on, state);
    keyPatchView.setMidiLearnMode (on, state);
    getSequencerView().setMidiLearnMode (on, state);
}

// Switches the three parts of learning together: the CLEAR key, the processor and the controls.
// Calling setMidiLearnMode alone would leave the first two behind.
void QVJuce_VORDA_GUI::setLearning (bool on)
{
    keyPatchView.setClearButtonVisible (on);
    processorRef->setMidiLearnActive (on);
    setMidiLearnMode (on);
}

void QVJuce_VORDA_GUI::confirmClearAllMappings()
{
    alertManager.showAlert (
        [this] (int result)
        {
            // Answers are numbered in the order of the keys, so 0 is Yes; any other result leaves
            // the mappings alone.
            if (result != 0)
                return;
            // The processor's mappings and the numbers the controls display are separate, so both
            // have to be cleared.
            processorRef->getMidiCCHandler().clearAllMappings();
            clearAllLearnOverlays();
        },
        "Clear MIDI CC Mappings",
        "Pressing Yes will reset every current CC assignment for every parameter and you won't be able to recover "
        "them. Are you sure you want to do this? If you want to remove specific CC assignments, we suggest you press "
        "Cancel and then double click on the control to reset individual assignments.",
        &alertLookAndFeel, "Yes", "Cancel", {});
}

void QVJuce_VORDA_GUI::clearAllLearnOverlays()
{
    const auto clear = [] (QVJuce_View* control)
    {
        // A controller number of -1 means none is assigned. Controls already at -1 are skipped,
        // which saves their repaint, and the lists may contain null entries.
        if (control != nullptr && control->getMidiCCNumber() != -1)
        {
            control->setMidiCCNumber (-1);
            control->repaint();
        }
    };

    for (auto* module : getModuleViews())
    {
        for (auto* control : module->frontPanel.getControls())
            clear (control);
        for (auto* control : module->rearPanel.getControls())
            clear (control);
    }
    // The mixers clear their own controls; the other views hand out lists that are walked here.
    upperMixer.clearLearnOverlays();
    lowerMixer.clearLearnOverlays();
    for (auto* control : globalView.getLearnableControls())
        clear (control);
    for (auto* control : keyPatchView.getLearnableControls())
        clear (control);
    for (auto* control : getSequencerView().getLearnableControls())
        clear (control);
}

// Refreshes the rings of all modules, even when called after a preset load that concerned just
// one.
void QVJuce_VORDA_GUI::refreshAftertouchBindings()
{
    for (auto* module : getModuleViews())
        module->rearPanel.refreshPressureRings();
}
