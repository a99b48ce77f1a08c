#include "widgets/DesktopFileDialogue.h"

#include "widgets/ProgramOnPath.h"

namespace
{
// How often the message thread looks whether the dialogue has closed, as the framework's chooser does.
constexpr int closedCheckMilliseconds = 100;
// A killed dialogue program ends at once; the wait only collects it, so it leaves no zombie.
constexpr int killedProgramWaitMilliseconds = 1000;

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

// The framework's chooser treats no patterns as every file.
juce::String patternsOf (const PresetChooserRequest& request)
{
    return request.patterns.containsNonWhitespaceChars() ? request.patterns : juce::String ("*");
}

juce::StringArray zenityArguments (const PresetChooserRequest& request)
{
    const DialogueKind kind (request.flags);
    juce::StringArray arguments{"--file-selection"};
    if (kind.warnAboutOverwrite)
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

    // A name without a folder: zenity opens in the folder it runs in.
    const auto name = request.startFolder.getFileName();
    if (name.isNotEmpty())
        arguments.add ("--filename=" + name);
    return arguments;
}

juce::StringArray kdialogArguments (const PresetChooserRequest& request, juce::uint64 windowId)
{
    const DialogueKind kind (request.flags);
    juce::StringArray arguments;
    if (request.title.isNotEmpty())
        arguments.add ("--title=" + request.title);
    if (windowId != 0)
        arguments.addArray ({"--attach", juce::String (windowId)});

    if (kind.save)
        arguments.add ("--getsavefilename");
    else if (kind.chooseFolder)
        arguments.add ("--getexistingdirectory");
    else
        arguments.add ("--getopenfilename");

    const auto& start = request.startFolder;
    auto startPath = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (start.exists())
        startPath = start;
    else if (start.getParentDirectory().exists())
        startPath = start.getParentDirectory();
    else if (kind.save)
        startPath = startPath.getChildFile (start.getFileName());
    arguments.add (startPath.getFullPathName());
    arguments.add ("(" + patternsOf (request).replaceCharacter (';', ' ') + ")");
    return arguments;
}

// The window the dialogue belongs to, as the framework names it to the dialogue program.
juce::uint64 activeWindowId()
{
    if (auto* window = juce::TopLevelWindow::getActiveTopLevelWindow())
        return static_cast<juce::uint64> (reinterpret_cast<juce::pointer_sized_uint> (window->getWindowHandle()));
    return 0;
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
                                          std::function<void (const juce::File&)> onClosedToCall)
    : workingFolder (workingFolderFor (request.startFolder)), onClosed (std::move (onClosedToCall))
{
    const auto windowId = activeWindowId();

    // env gives the child its folder and WINDOWID; our own process keeps both as they are.
    juce::StringArray command{"/usr/bin/env", "-C", workingFolder.getFullPathName()};
    if (program.kind == Kind::zenity && windowId != 0)
        command.add ("WINDOWID=" + juce::String (windowId));
    command.add (program.executable.getFullPathName());
    command.addArray (program.kind == Kind::zenity ? zenityArguments (request) : kdialogArguments (request, windowId));

    // A program that could not start is a cancelled dialogue: the first check finds it ended.
    child.start (command, juce::ChildProcess::wantStdOut);
    startTimer (closedCheckMilliseconds);
}

DesktopFileDialogue::~DesktopFileDialogue()
{
    stopTimer();
    if (child.isRunning() && child.kill())
        child.waitForProcessToFinish (killedProgramWaitMilliseconds);
}

void DesktopFileDialogue::timerCallback()
{
    if (child.isRunning())
        return;
    stopTimer();

    // The answer is one line; a relative one names a file in the folder the program ran in.
    auto answer = child.readAllProcessOutput();
    while (answer.endsWithChar ('\n') || answer.endsWithChar ('\r'))
        answer = answer.dropLastCharacters (1);
    const auto chosen = answer.isEmpty() ? juce::File() : workingFolder.getChildFile (answer);

    // The callback may destroy this dialogue: nothing of it is touched afterwards.
    auto callback = std::move (onClosed);
    if (callback)
        callback (chosen);
}
