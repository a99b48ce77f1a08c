// The desktop's file and folder dialogues as every caller opens them (PresetChooserFactory's native
// factory), with stand-ins for zenity and kdialog first on PATH. A stand-in writes down its name, the
// folder it runs in, its WINDOWID, its process and its arguments, then stays open until the test
// writes its answer into a pipe: a path, absolute or relative, or "cancel". A failing stand-in ends
// at once as a program that cannot show its dialogue does. Test thread (the message thread).
#pragma once

#include "support/TemporaryXdgFolders.h"
#include "support/WaitLimits.h"
#include "widgets/PresetChooser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorda::test
{
// The calls of this process that changed its working folder so far (chdir, fchdir), whoever made
// them: the test program counts them (DesktopFileDialogueTest.cpp).
int folderChangesSoFar();

inline std::optional<std::string> processVariable (const char* name)
{
    if (const char* value = std::getenv (name))
        return std::string (value);
    return std::nullopt;
}

// What a dialogue program found when it started.
struct DialogueRecord
{
    juce::String program;
    juce::File folder;
    juce::String windowId;
    int processId = -1;
    juce::StringArray arguments;
};

// What one dialogue did to the process, while open and after it closed, and what it answered.
struct DialogueOutcome
{
    bool opened = false, closed = false;
    juce::File workingFolderWhileOpen, workingFolderAfter;
    std::optional<std::string> windowIdWhileOpen, windowIdAfter;
    // Changes of the process's working folder from the launch to the close, however brief.
    int folderChanges = 0;
    DialogueRecord dialogue;
    juce::File chosen;
};

enum class DialogueProgram
{
    zenity,
    kdialog
};

inline const char* programName (DialogueProgram program)
{
    return program == DialogueProgram::zenity ? "zenity" : "kdialog";
}

// The framework's drawn dialogue inside the component's window, or null.
inline juce::FileChooserDialogBox* drawnDialogueIn (juce::Component& owner)
{
    auto* window = owner.getTopLevelComponent();
    for (auto* child : window->getChildren())
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (child))
            return box;
    return nullptr;
}

// Temporary folders (real paths, so the stand-in's `pwd -P` reads them as they are written here),
// the stand-ins on PATH, and the process's working folder put back afterwards whatever a dialogue
// did with it.
class DesktopDialogueRig
{
public:
    DesktopDialogueRig()
    {
        bin.createDirectory();
        userPresets.createDirectory();
        collections.createDirectory();
        elsewhere.createDirectory();
        mkfifo (answers.getFullPathName().toRawUTF8(), 0600);
        for (const auto program : {DialogueProgram::zenity, DialogueProgram::kdialog})
            writeStandIn (program);
        path.set (bin.getFullPathName() + ":" + juce::String (processVariable ("PATH").value_or ("/usr/bin:/bin")));
    }

    ~DesktopDialogueRig()
    {
        openDialogue.reset();
        startingWorkingFolder.setAsCurrentWorkingDirectory();
        root.deleteRecursively();
    }

    // Which program the factory finds: kdialog in a KDE session, zenity otherwise.
    void use (DialogueProgram program) { setKdeSession (program == DialogueProgram::kdialog); }

    void setKdeSession (bool on)
    {
        if (on)
            kdeSession.set ("true");
        else
            kdeSession.unset();
    }

    // PATH holds the stand-ins' folder alone, with the stand-ins asked for: the desktop's own
    // programs are not found.
    void provideOnly (bool zenity, bool kdialog)
    {
        for (const auto& [program, wanted] :
             {std::pair{DialogueProgram::zenity, zenity}, {DialogueProgram::kdialog, kdialog}})
        {
            if (wanted)
                writeStandIn (program);
            else
                bin.getChildFile (programName (program)).deleteFile();
        }
        path.set (bin.getFullPathName());
    }

    // The stand-in for the program ends at once, as the script's lines say, without an answer.
    void makeFail (DialogueProgram program, const juce::String& lines)
    {
        writeScript (program, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + lines + "\n");
    }

    // The desktop's own programs, found on the PATH the test program was given.
    void useTheDesktopsPrograms() { path.set (juce::String (pathAtStart.value_or ("/usr/bin:/bin"))); }

    void launch (const PresetChooserRequest& request)
    {
        closed = false;
        chosen = juce::File();
        record.deleteFile();
        openDialogue = factory->launch (request,
                                        [this] (const juce::File& file)
                                        {
                                            closed = true;
                                            chosen = file;
                                        });
    }

    bool hasStarted() const { return record.existsAsFile(); }

    bool waitUntilStarted()
    {
        return loopMessagesUntil ([this] { return hasStarted(); });
    }

    bool waitUntilClosed()
    {
        return loopMessagesUntil ([this] { return closed; });
    }

    void answer (const juce::String& text)
    {
        const WaitWatchdog watchdog ("the dialogue program to read its answer");
        const int writer = ::open (answers.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
        const auto line = (text + "\n").toStdString();
        if (writer >= 0)
        {
            [[maybe_unused]] const auto written = ::write (writer, line.data(), line.size());
            ::close (writer);
        }
    }

    // Opens the dialogue, checks the process while the stand-in holds it open, lets the stand-in
    // answer and waits for the dialogue to close.
    DialogueOutcome open (const PresetChooserRequest& request, const juce::String& answerText)
    {
        DialogueOutcome outcome;
        const auto workingFolderBefore = juce::File::getCurrentWorkingDirectory();
        const auto folderChangesBefore = folderChangesSoFar();
        launch (request);

        outcome.opened = waitUntilStarted();
        if (!outcome.opened)
            return outcome;
        outcome.workingFolderWhileOpen = juce::File::getCurrentWorkingDirectory();
        outcome.windowIdWhileOpen = processVariable ("WINDOWID");
        outcome.dialogue = readRecord();

        answer (answerText);
        outcome.closed = waitUntilClosed();
        outcome.chosen = chosen;
        openDialogue.reset();
        outcome.folderChanges = folderChangesSoFar() - folderChangesBefore;
        outcome.workingFolderAfter = juce::File::getCurrentWorkingDirectory();
        outcome.windowIdAfter = processVariable ("WINDOWID");
        // Put back, so the next dialogue shows its own move.
        workingFolderBefore.setAsCurrentWorkingDirectory();
        return outcome;
    }

    DialogueRecord readRecord() const
    {
        auto lines = juce::StringArray::fromLines (record.loadFileAsString().trimEnd());
        DialogueRecord read;
        read.program = lines[0];
        read.folder = juce::File (lines[1]);
        read.windowId = lines[2];
        read.processId = lines[3].getIntValue();
        lines.removeRange (0, 4);
        read.arguments = lines;
        return read;
    }

    // What the editor's and the browser's dialogues ask for, and the folder each must run in.
    struct Dialogue
    {
        const char* what;
        PresetChooserRequest request;
        juce::File runsIn;
    };

    std::vector<Dialogue> dialogues() const
    {
        using Browser = juce::FileBrowserComponent;
        return {
            {"Save Patch",
             {"Save Patch", userPresets.getChildFile ("My Patch"), "*.xml",
              Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting},
             userPresets},
            {"collection export",
             {"Export your collection: Pads",
              collections.getChildFile ("Pads.tvrdCol"),
              {},
              Browser::saveMode | Browser::canSelectFiles | Browser::canSelectDirectories |
                  Browser::warnAboutOverwriting},
             collections},
            {"collection import",
             {"Import a collection", collections, "*.tvrdCol", Browser::openMode | Browser::canSelectFiles},
             collections},
            {"patch folder",
             {"Add a folder", userPresets, {}, Browser::openMode | Browser::canSelectDirectories},
             userPresets},
        };
    }

    // First of the members: the folders below are made from it.
    const juce::File root = makeRealFolder();
    const juce::File bin = root.getChildFile ("bin");
    const juce::File userPresets = root.getChildFile ("Presets").getChildFile ("User");
    const juce::File collections = root.getChildFile ("Desktop");
    const juce::File elsewhere = root.getChildFile ("Elsewhere");

    bool closed = false;
    juce::File chosen;
    std::unique_ptr<PresetChooser> openDialogue;

private:
    static juce::File makeRealFolder()
    {
        const auto made = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("vorda-dialogues-" + juce::Uuid().toString());
        made.createDirectory();
        return juce::File (std::filesystem::canonical (made.getFullPathName().toStdString()).string());
    }

    // Writes down its name, where it runs, its WINDOWID, its process and its arguments, then waits
    // for its answer.
    void writeStandIn (DialogueProgram program)
    {
        writeScript (program, R"(#!/bin/sh
PATH=/usr/bin:/bin
{
    printf '%s\n' 'NAME'
    pwd -P
    printf '%s\n' "${WINDOWID-unset}"
    printf '%s\n' "$$"
    for argument in "$@"; do printf '%s\n' "$argument"; done
} > 'RECORD.part'
mv 'RECORD.part' 'RECORD'
IFS= read -r answer < 'ANSWERS'
[ "$answer" = cancel ] && exit 1
printf '%s\n' "$answer"
)");
    }

    void writeScript (DialogueProgram program, const juce::String& script)
    {
        const auto standIn = bin.getChildFile (programName (program));
        standIn.replaceWithText (script.replace ("NAME", programName (program))
                                     .replace ("RECORD", record.getFullPathName())
                                     .replace ("ANSWERS", answers.getFullPathName()),
                                 false, false, "\n");
        standIn.setExecutePermission (true);
    }

    const juce::File record = root.getChildFile ("record");
    const juce::File answers = root.getChildFile ("answers");
    const juce::File startingWorkingFolder = juce::File::getCurrentWorkingDirectory();
    const std::optional<std::string> pathAtStart = processVariable ("PATH");
    ScopedEnvironmentVariable path{"PATH"};
    ScopedEnvironmentVariable kdeSession{"KDE_FULL_SESSION"};
    std::unique_ptr<PresetChooserFactory> factory = PresetChooserFactory::createNative();
};

// The answers a dialogue program gives, and the file each means for a dialogue run in `folder`.
struct DialogueAnswer
{
    const char* what;
    juce::String text;
    juce::File meant;
};

inline std::vector<DialogueAnswer> dialogueAnswersFor (const DesktopDialogueRig& rig, const juce::File& folder)
{
    const auto absolute = rig.elsewhere.getChildFile ("Chosen Patch.xml");
    return {{"an absolute path", absolute.getFullPathName(), absolute},
            {"a relative path", "Sub Folder/Relative Patch.xml", folder.getChildFile ("Sub Folder/Relative Patch.xml")},
            {"cancel", "cancel", {}}};
}
} // namespace vorda::test
