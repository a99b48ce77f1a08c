// The operating system's file and folder dialogues behind an interface that tests put their own in
// place of: the editor's preset dialogues and the patch browser's folder and file choosers go through
// a PresetChooserFactory. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A file or folder dialogue on screen. Destroying it closes the dialogue without calling back.
class PresetChooser
{
public:
    virtual ~PresetChooser() = default;
};

// What a dialogue shows: its title, the file or folder it starts at (a file: the name it proposes in
// that file's folder), the file patterns, the framework's chooser flags (open or save, files or
// folders, warn before overwriting), and the component it was opened from: the dialogue belongs to
// that component's window and stays above it (null: to no window).
struct PresetChooserRequest
{
    juce::String title;
    juce::File startFolder;
    juce::String patterns;
    int flags = 0;
    juce::Component* owner = nullptr;
};

class PresetChooserFactory
{
public:
    virtual ~PresetChooserFactory() = default;
    // Shows the dialogue; onClosed gets the chosen file, or an empty File when the user cancelled,
    // on the message thread after the dialogue closed.
    virtual std::unique_ptr<PresetChooser> launch (const PresetChooserRequest& request,
                                                   std::function<void (const juce::File&)> onClosed) = 0;

    // The desktop's dialogues (zenity or kdialog, see DesktopFileDialogue), which leave the process's
    // working folder and environment as they are; the framework's drawn dialogue, inside the owner's
    // window, where there are none or the one found could not show its dialogue.
    static std::unique_ptr<PresetChooserFactory> createNative();
};
