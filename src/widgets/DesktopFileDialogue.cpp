#include "widgets/DesktopFileDialogue.h"

#include "widgets/DialogueOwnerWindow.h"
#include "widgets/ProgramOnPath.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
// How often the message thread looks whether the dialogue has closed, as the framework's chooser does.
constexpr int closedCheckMilliseconds = 100;
// A killed dialogue program ends at once; the wait only collects it, so it leaves no zombie.
constexpr int killedProgramWaitMilliseconds = 1000;
// An answer is one path; a complaint about a display is a line or two. Anything past these is not read.
constexpr std::size_t mostOutputKept = 64 * 1024;
constexpr std::size_t mostErrorsKept = 16 * 1024;

bool isSet (int flags, int flag)
{
    return (flags & flag) != 0;
}

// The dialogue's flags as the desktop's programs know them: they choose files or folders, not both,
// and files come first.
struct DialogueKind
{
    explicit DialogueKind (int flags)
        : chooseFolder (isSet (flags, juce::FileBrowserComponent::canSelectDirectories) &&
                        !isSet (flags, juce::FileBrowserComponent::canSelectFiles)),
          save (isSet (flags, juce::FileBrowserComponent::saveMode)),
          warnAboutOverwrite (isSet (flags, juce::FileBrowserComponent::warnAboutOverwriting))
    {
    }

    bool chooseFolder, save, warnAboutOverwrite;
};

juce::File workingFolderFor (const juce::File& start)
{
    if (start.isDirectory())
        return start;
    if (start.getParentDirectory().exists())
        return start.getParentDirectory();
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// Where the dialogue opens, as a full path: a folder ends in a separator, so the dialogue proposes
// no name (a folder's own name proposed would be written as a file of that name); a file's name is
// the name proposed for a save, or the file chosen for an open.
juce::String startPathFor (const juce::File& start, const juce::File& folder)
{
    const auto folderPath = folder.getFullPathName().trimCharactersAtEnd ("/") + "/";
    if (start.isDirectory() || start.getFileName().isEmpty())
        return folderPath;
    return folderPath + start.getFileName();
}

// The framework's chooser treats no patterns as every file.
juce::String patternsOf (const PresetChooserRequest& request)
{
    return request.patterns.containsNonWhitespaceChars() ? request.patterns : juce::String ("*");
}

// zenity 3.44's file dialogue sets no owner from --attach or WINDOWID (its message dialogues do):
// the owner is set on its window from here. --attach is not given, as zenity 4 refuses it.
juce::StringArray zenityArguments (const PresetChooserRequest& request, const juce::String& startPath)
{
    const DialogueKind kind (request.flags);
    juce::StringArray arguments{"--file-selection"};
    if (kind.save && kind.warnAboutOverwrite)
        arguments.add ("--confirm-overwrite");
    if (request.title.isNotEmpty())
        arguments.add ("--title=" + request.title);
    if (kind.save)
        arguments.add ("--save");
    if (kind.chooseFolder)
        arguments.add ("--directory");

    const auto patterns = patternsOf (request);
    if (patterns != "*" && patterns != "*.*")
    {
        juce::StringArray tokens;
        tokens.addTokens (patterns, ";,|", "\"");
        arguments.add ("--file-filter=" + tokens.joinIntoString (" "));
    }

    arguments.add ("--filename=" + startPath);
    return arguments;
}

juce::StringArray kdialogArguments (const PresetChooserRequest& request, const juce::String& startPath,
                                    juce::uint64 ownerWindow)
{
    const DialogueKind kind (request.flags);
    juce::StringArray arguments;
    if (request.title.isNotEmpty())
        arguments.add ("--title=" + request.title);
    if (ownerWindow != 0)
        arguments.addArray ({"--attach", juce::String (ownerWindow)});

    if (kind.save)
        arguments.add ("--getsavefilename");
    else if (kind.chooseFolder)
        arguments.add ("--getexistingdirectory");
    else
        arguments.add ("--getopenfilename");

    arguments.add (startPath);
    arguments.add ("(" + patternsOf (request).replaceCharacter (';', ' ') + ")");
    return arguments;
}

// The process's environment for the child, with WINDOWID naming the owner's window when there is one.
std::vector<std::string> childEnvironment (juce::uint64 ownerWindow)
{
    static constexpr char windowIdName[] = "WINDOWID=";
    std::vector<std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        if (ownerWindow == 0 || std::strncmp (*entry, windowIdName, sizeof (windowIdName) - 1) != 0)
            variables.emplace_back (*entry);
    if (ownerWindow != 0)
        variables.push_back (windowIdName + std::to_string (ownerWindow));
    return variables;
}

std::vector<char*> pointersTo (std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back (text.data());
    pointers.push_back (nullptr);
    return pointers;
}

struct Pipe
{
    int readEnd = -1, writeEnd = -1;

    bool open()
    {
        int ends[2] = {-1, -1};
        if (pipe2 (ends, O_CLOEXEC) != 0)
            return false;
        readEnd = ends[0];
        writeEnd = ends[1];
        return fcntl (readEnd, F_SETFL, O_NONBLOCK) == 0;
    }

    void closeWriteEnd()
    {
        if (writeEnd >= 0)
            close (std::exchange (writeEnd, -1));
    }
};

void closeDescriptor (int& descriptor)
{
    if (descriptor >= 0)
        close (std::exchange (descriptor, -1));
}

// Starts the program in the folder with the environment, its output and error output into the
// pipes, its input from nowhere. The folder, the descriptors and the signals are set in the child
// alone, between its start and the program: nothing of this process changes, and the child takes
// none of its open files (a host's sockets and devices) and none of its ignored or blocked signals.
// -1 when it could not start (the folder or the program gone among the reasons).
int startProgram (std::vector<std::string> arguments, std::vector<std::string> environment, const std::string& folder,
                  const Pipe& output, const Pipe& errors)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init (&actions) != 0)
        return -1;
    if (posix_spawnattr_init (&attributes) != 0)
    {
        posix_spawn_file_actions_destroy (&actions);
        return -1;
    }

    sigset_t noSignals, everySignal;
    sigemptyset (&noSignals);
    sigfillset (&everySignal);
    const bool prepared = posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
                          posix_spawn_file_actions_adddup2 (&actions, output.writeEnd, STDOUT_FILENO) == 0 &&
                          posix_spawn_file_actions_adddup2 (&actions, errors.writeEnd, STDERR_FILENO) == 0 &&
                          posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1) == 0 &&
                          posix_spawn_file_actions_addchdir_np (&actions, folder.c_str()) == 0 &&
                          posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
                          posix_spawnattr_setsigmask (&attributes, &noSignals) == 0 &&
                          posix_spawnattr_setsigdefault (&attributes, &everySignal) == 0;

    pid_t child = -1;
    auto argumentPointers = pointersTo (arguments);
    auto environmentPointers = pointersTo (environment);
    if (!prepared || posix_spawn (&child, argumentPointers[0], &actions, &attributes, argumentPointers.data(),
                                  environmentPointers.data()) != 0)
        child = -1;

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    return static_cast<int> (child);
}

// Reads what is waiting in a non-blocking pipe, keeping up to `most` bytes; true at its end.
bool drain (int pipe, std::string& kept, std::size_t most)
{
    char buffer[4096];
    for (;;)
    {
        const auto got = read (pipe, buffer, sizeof (buffer));
        if (got > 0)
        {
            kept.append (buffer, std::min (static_cast<std::size_t> (got), most - std::min (most, kept.size())));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
}

// What GTK (zenity) and Qt (kdialog) say when they cannot reach the display; either then ends at once
// without an answer, zenity with the status of a cancel.
bool saysItCouldNotOpenTheDisplay (const std::string& errors)
{
    const auto text = juce::String (juce::CharPointer_UTF8 (errors.c_str())).toLowerCase();
    for (const auto* phrase : {"cannot open display", "can't open display", "could not connect to display",
                               "unable to open display", "failed to open display", "cannot connect to display"})
        if (text.contains (phrase))
            return true;
    return false;
}

// How a dialogue program ended, from the status the wait found (none when the host reaped the child
// itself: it ignores SIGCHLD), its answer and its error output.
enum class Ending
{
    answered,
    cancelled,
    couldNotShow
};

Ending endingOf (std::optional<int> waitStatus, const juce::String& answer, const std::string& errors)
{
    if (answer.isNotEmpty())
        return Ending::answered;
    if (waitStatus.has_value())
    {
        if (WIFSIGNALED (*waitStatus))
            return Ending::couldNotShow;
        // zenity and kdialog end a cancelled dialogue with 1 (and an OK without a choice with 0).
        if (WIFEXITED (*waitStatus) && WEXITSTATUS (*waitStatus) > 1)
            return Ending::couldNotShow;
    }
    return saysItCouldNotOpenTheDisplay (errors) ? Ending::couldNotShow : Ending::cancelled;
}

// The component's own window while it can be seen on screen; null while it is hidden or on none.
void* windowSeenIn (const juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr && isComponentWindowViewable (component) ? peer->getNativeHandle() : nullptr;
}
} // namespace

std::optional<DesktopFileDialogue::Program> DesktopFileDialogue::findProgram()
{
    const auto zenity = findProgramOnPath ("zenity");
    const auto kdialog = findProgramOnPath ("kdialog");
    const bool kdeSession =
        juce::SystemStats::getEnvironmentVariable ("KDE_FULL_SESSION", {}).equalsIgnoreCase ("true");

    if (kdialog != juce::File() && (kdeSession || zenity == juce::File()))
        return Program{Kind::kdialog, kdialog};
    if (zenity != juce::File())
        return Program{Kind::zenity, zenity};
    return std::nullopt;
}

DesktopFileDialogue::DesktopFileDialogue (const Program& program, const PresetChooserRequest& request,
                                          std::function<void (const juce::File&)> onClosedToCall,
                                          std::function<void()> onCouldNotShowToCall)
    : workingFolder (workingFolderFor (request.startFolder)), owner (request.owner),
      ownerWindow (request.owner != nullptr ? findDialogueOwnerWindow (*request.owner) : 0),
      ownerSeenIn (request.owner != nullptr ? windowSeenIn (*request.owner) : nullptr),
      onClosed (std::move (onClosedToCall)), onCouldNotShow (std::move (onCouldNotShowToCall))
{
    const auto startPath = startPathFor (request.startFolder, workingFolder);
    auto arguments = program.kind == Kind::zenity ? zenityArguments (request, startPath)
                                                  : kdialogArguments (request, startPath, ownerWindow);
    arguments.insert (0, program.executable.getFullPathName());

    std::vector<std::string> argumentTexts;
    for (const auto& argument : arguments)
        argumentTexts.push_back (argument.toStdString());

    Pipe outputs, errorOutputs;
    if (outputs.open() && errorOutputs.open())
        processId = startProgram (std::move (argumentTexts), childEnvironment (ownerWindow),
                                  workingFolder.getFullPathName().toStdString(), outputs, errorOutputs);
    programStarted = processId > 0;
    outputs.closeWriteEnd();
    errorOutputs.closeWriteEnd();
    outputPipe = outputs.readEnd;
    errorPipe = errorOutputs.readEnd;

    // A program that could not start is found at the first check, after the caller holds this
    // dialogue: the callback never comes before the launch has returned.
    startTimer (closedCheckMilliseconds);
}

DesktopFileDialogue::~DesktopFileDialogue()
{
    stopTimer();
    stopProgram();
    closeDescriptor (outputPipe);
    closeDescriptor (errorPipe);
}

void DesktopFileDialogue::stopProgram()
{
    if (processId <= 0)
        return;
    if (kill (processId, SIGKILL) == 0)
    {
        // Bounded: a host that ignores SIGCHLD has its children reaped unasked, and the wait then
        // finds no child at all.
        const auto giveUp = juce::Time::getMillisecondCounter() + killedProgramWaitMilliseconds;
        while (waitpid (processId, nullptr, WNOHANG) == 0 && juce::Time::getMillisecondCounter() < giveUp)
            juce::Thread::sleep (1);
    }
    processId = -1;
}

// A host hides a plug-in's window when the musician closes it and shows it again when it is opened,
// or makes a new window around the editor: the window manager may have let go of the dialogue's
// owner meanwhile (openbox then kept the dialogue behind the host's windows after one click).
void DesktopFileDialogue::keepAboveOwner()
{
    auto* component = owner.getComponent();
    auto* seenIn = component != nullptr ? windowSeenIn (*component) : nullptr;
    if (seenIn != nullptr && seenIn != ownerSeenIn)
    {
        if (const auto window = findDialogueOwnerWindow (*component); window != 0)
        {
            ownerWindow = window;
            keepDialogueWindowAbove (dialogueWindow, ownerWindow);
        }
    }
    ownerSeenIn = seenIn;
}

void DesktopFileDialogue::readWhatTheProgramWrote()
{
    if (outputPipe >= 0)
        drain (outputPipe, output, mostOutputKept);
    if (errorPipe >= 0)
        drain (errorPipe, errors, mostErrorsKept);
}

void DesktopFileDialogue::timerCallback()
{
    // Read as it comes, so a program that says much on its error output never waits on a full pipe.
    readWhatTheProgramWrote();

    std::optional<int> waitStatus;
    if (processId > 0)
    {
        int status = 0;
        const auto waited = waitpid (processId, &status, WNOHANG);
        if (waited == 0 || (waited < 0 && errno == EINTR))
        {
            if (dialogueWindow == 0 && ownerWindow != 0)
                dialogueWindow = makeDialogueWindowTransientFor (processId, ownerWindow);
            else if (dialogueWindow != 0)
                keepAboveOwner();
            return;
        }
        if (waited == processId)
            waitStatus = status;
        processId = -1;
        readWhatTheProgramWrote();
    }
    stopTimer();

    // The answer is one line; a relative one names a file in the folder the program ran in.
    auto answer = juce::String (juce::CharPointer_UTF8 (output.c_str()));
    while (answer.endsWithChar ('\n') || answer.endsWithChar ('\r'))
        answer = answer.dropLastCharacters (1);
    const auto ending = programStarted ? endingOf (waitStatus, answer, errors) : Ending::couldNotShow;

    // The callbacks may destroy this dialogue: nothing of it is touched afterwards.
    if (ending == Ending::couldNotShow)
    {
        if (auto callback = std::move (onCouldNotShow))
            callback();
        return;
    }
    if (auto callback = std::move (onClosed))
        callback (answer.isEmpty() ? juce::File() : workingFolder.getChildFile (answer));
}
