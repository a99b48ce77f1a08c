// The desktop's own file and folder dialogue on Linux: zenity, or kdialog in a KDE session or where
// there is no zenity, run as a child process with the arguments the framework's Linux chooser gives
// it. That chooser makes the dialogue's start folder the working folder of the whole process and
// sets WINDOWID in the process's environment, and puts neither back; in a host the process is the
// host's (Ardour, started with a relative project path, could no longer save its project). Here only
// the child runs in the start folder, with WINDOWID in its own environment (through env -C), and a
// relative answer is taken from that folder. Message thread.
#pragma once

#include "widgets/PresetChooser.h"

#include <optional>

class DesktopFileDialogue : public PresetChooser, private juce::Timer
{
public:
    enum class Kind
    {
        zenity,
        kdialog
    };

    struct Program
    {
        Kind kind;
        juce::File executable;
    };

    // The program the framework would choose, found on PATH: kdialog in a KDE session or where there
    // is no zenity, zenity otherwise; none when PATH holds neither.
    static std::optional<Program> findProgram();

    // Starts the program at once; onClosed gets the chosen file, or an empty File when the dialogue
    // was cancelled or the program could not run. A request for several files chooses one: the
    // factory's answer is one file.
    DesktopFileDialogue (const Program& program, const PresetChooserRequest& request,
                         std::function<void (const juce::File&)> onClosed);

    // Ends the program if it still runs, without calling back.
    ~DesktopFileDialogue() override;

private:
    void timerCallback() override;

    // Where the program runs: the start folder, the start file's folder, or the home folder.
    juce::File workingFolder;
    std::function<void (const juce::File&)> onClosed;
    juce::ChildProcess child;

    JUCE_DECLARE_NON_COPYABLE (DesktopFileDialogue)
};
