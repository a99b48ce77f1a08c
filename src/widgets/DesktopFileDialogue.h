// The desktop's own file and folder dialogue on Linux: zenity, or kdialog in a KDE session or where
// there is no zenity, run as a child process. The framework's Linux chooser makes the dialogue's
// start folder the working folder of the whole process and sets WINDOWID in the process's
// environment, and puts neither back; in a host the process is the host's (Ardour, started with a
// relative project path, could no longer save its project). Here the child alone is started in the
// start folder, with WINDOWID in its own environment: our process never changes folder, not even
// for the moment of the start. The program is told the start as a full path, a relative answer is
// taken from the start folder, and the dialogue's window is made transient for the window of the
// component the request came from, again each time that window is shown after it was hidden (a
// host's plug-in window closed and opened). Message thread.
#pragma once

#include "widgets/PresetChooser.h"

#include <optional>
#include <string>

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

    // The program found on PATH: kdialog in a KDE session or where there is no zenity, zenity
    // otherwise; none when PATH holds neither.
    static std::optional<Program> findProgram();

    // Starts the program at once. onClosed gets the chosen file, or an empty File when the dialogue
    // was cancelled. When the program could not show a dialogue (it could not be started, or it
    // ended without an answer by a signal, with a status no dialogue ends with, or saying it could
    // not open the display, as zenity and kdialog do without a usable display) onCouldNotShow is
    // called instead. A request for several files chooses one: the factory's answer is one file.
    DesktopFileDialogue (const Program& program, const PresetChooserRequest& request,
                         std::function<void (const juce::File&)> onClosed, std::function<void()> onCouldNotShow);

    // Ends the program if it still runs, without calling back.
    ~DesktopFileDialogue() override;

private:
    void timerCallback() override;
    void keepAboveOwner();
    void readWhatTheProgramWrote();
    void stopProgram();

    // Where the program runs: the start folder, the start file's folder, or the home folder.
    juce::File workingFolder;
    // The component the dialogue came from, the window it belongs to (0: none), the component's own
    // window when it was last seen on screen (null while hidden), and the program's window (0 until it
    // shows).
    juce::Component::SafePointer<juce::Component> owner;
    juce::uint64 ownerWindow = 0;
    void* ownerSeenIn = nullptr;
    juce::uint64 dialogueWindow = 0;
    std::function<void (const juce::File&)> onClosed;
    std::function<void()> onCouldNotShow;

    int processId = -1;
    bool programStarted = false;
    int outputPipe = -1, errorPipe = -1;
    // The answer and what the program said on its error output, each up to a bound.
    std::string output, errors;

    JUCE_DECLARE_NON_COPYABLE (DesktopFileDialogue)
};
