// The desktop's file and folder dialogues as every caller opens them (PresetChooserFactory's native
// factory), with stand-ins for zenity and kdialog first on PATH. A stand-in writes down the folder it
// runs in, its WINDOWID and its arguments, then stays open until the test writes its answer into a
// pipe: a path, absolute or relative, or "cancel". In a host the process is the host's: its working
// folder and environment must be what they were while a dialogue is open and after it closed.
#include "support/TemporaryXdgFolders.h"
#include "support/WaitLimits.h"
#include "support/WindowEvents.h"
#include "widgets/PresetChooser.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
using vorda::test::loopMessagesUntil;
using vorda::test::ScopedEnvironmentVariable;

std::optional<std::string> processVariable (const char* name)
{
    if (const char* value = std::getenv (name))
        return std::string (value);
    return std::nullopt;
}

std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

// What a dialogue program found when it started.
struct DialogueRecord
{
    juce::File folder;
    juce::String windowId;
    juce::StringArray arguments;
};

// What one dialogue did to the process, while open and after it closed, and what it answered.
struct DialogueOutcome
{
    bool opened = false, closed = false;
    juce::File workingFolderWhileOpen, workingFolderAfter;
    std::optional<std::string> windowIdWhileOpen, windowIdAfter;
    DialogueRecord dialogue;
    juce::File chosen;
};

enum class DialogueProgram
{
    zenity,
    kdialog
};

const char* programName (DialogueProgram program)
{
    return program == DialogueProgram::zenity ? "zenity" : "kdialog";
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
    void use (DialogueProgram program)
    {
        if (program == DialogueProgram::kdialog)
            kdeSession.set ("true");
        else
            kdeSession.unset();
    }

    // Opens the dialogue, checks the process while the stand-in holds it open, lets the stand-in
    // answer and waits for the dialogue to close.
    DialogueOutcome open (const PresetChooserRequest& request, const juce::String& answer)
    {
        DialogueOutcome outcome;
        const auto workingFolderBefore = juce::File::getCurrentWorkingDirectory();
        record.deleteFile();
        openDialogue = factory->launch (request,
                                        [&outcome] (const juce::File& chosen)
                                        {
                                            outcome.closed = true;
                                            outcome.chosen = chosen;
                                        });

        outcome.opened = loopMessagesUntil ([this] { return record.existsAsFile(); });
        if (!outcome.opened)
            return outcome;
        outcome.workingFolderWhileOpen = juce::File::getCurrentWorkingDirectory();
        outcome.windowIdWhileOpen = processVariable ("WINDOWID");
        outcome.dialogue = readRecord();

        {
            const vorda::test::WaitWatchdog watchdog ("the dialogue program to read its answer");
            const int writer = ::open (answers.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
            const auto line = (answer + "\n").toStdString();
            if (writer >= 0)
            {
                [[maybe_unused]] const auto written = ::write (writer, line.data(), line.size());
                ::close (writer);
            }
        }

        loopMessagesUntil ([&outcome] { return outcome.closed; });
        openDialogue.reset();
        outcome.workingFolderAfter = juce::File::getCurrentWorkingDirectory();
        outcome.windowIdAfter = processVariable ("WINDOWID");
        // Put back, so the next dialogue shows its own move.
        workingFolderBefore.setAsCurrentWorkingDirectory();
        return outcome;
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

private:
    static juce::File makeRealFolder()
    {
        const auto made = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("vorda-dialogues-" + juce::Uuid().toString());
        made.createDirectory();
        return juce::File (std::filesystem::canonical (made.getFullPathName().toStdString()).string());
    }

    // Writes down where it runs, its WINDOWID and its arguments, then waits for its answer.
    void writeStandIn (DialogueProgram program)
    {
        const auto standIn = bin.getChildFile (programName (program));
        const juce::String script = R"(#!/bin/sh
{
    pwd -P
    printf '%s\n' "${WINDOWID-unset}"
    for argument in "$@"; do printf '%s\n' "$argument"; done
} > 'RECORD.part'
mv 'RECORD.part' 'RECORD'
IFS= read -r answer < 'ANSWERS'
[ "$answer" = cancel ] && exit 1
printf '%s\n' "$answer"
)";
        standIn.replaceWithText (
            script.replace ("RECORD", record.getFullPathName()).replace ("ANSWERS", answers.getFullPathName()), false,
            false, "\n");
        standIn.setExecutePermission (true);
    }

    DialogueRecord readRecord() const
    {
        auto lines = juce::StringArray::fromLines (record.loadFileAsString().trimEnd());
        DialogueRecord read;
        read.folder = juce::File (lines[0]);
        read.windowId = lines[1];
        lines.removeRange (0, 2);
        read.arguments = lines;
        return read;
    }

    const juce::File record = root.getChildFile ("record");
    const juce::File answers = root.getChildFile ("answers");
    const juce::File startingWorkingFolder = juce::File::getCurrentWorkingDirectory();
    ScopedEnvironmentVariable path{"PATH"};
    ScopedEnvironmentVariable kdeSession{"KDE_FULL_SESSION"};
    std::unique_ptr<PresetChooserFactory> factory = PresetChooserFactory::createNative();
    std::unique_ptr<PresetChooser> openDialogue;
};

// The answers a dialogue program gives, and the file each means for a dialogue run in `folder`.
struct DialogueAnswer
{
    const char* what;
    juce::String text;
    juce::File meant;
};

std::vector<DialogueAnswer> dialogueAnswersFor (const DesktopDialogueRig& rig, const juce::File& folder)
{
    const auto absolute = rig.elsewhere.getChildFile ("Chosen Patch.xml");
    return {{"an absolute path", absolute.getFullPathName(), absolute},
            {"a relative path", "Sub Folder/Relative Patch.xml", folder.getChildFile ("Sub Folder/Relative Patch.xml")},
            {"cancel", "cancel", {}}};
}

class DesktopDialogues : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
    DesktopDialogueRig rig;
};

TEST_F (DesktopDialogues, EveryDialogueLeavesTheWorkingFolderAndEnvironmentAsTheyWere)
{
    ScopedEnvironmentVariable windowId ("WINDOWID");
    windowId.set ("4242");
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();

    for (const auto program : {DialogueProgram::zenity, DialogueProgram::kdialog})
        for (const auto& dialogue : rig.dialogues())
            for (const auto& answer : dialogueAnswersFor (rig, dialogue.runsIn))
            {
                SCOPED_TRACE (juce::String (programName (program)) + ", " + dialogue.what + ", " + answer.what);
                rig.use (program);
                const auto outcome = rig.open (dialogue.request, answer.text);
                ASSERT_TRUE (outcome.opened) << "the dialogue program never started";
                EXPECT_EQ (pathOf (outcome.workingFolderWhileOpen), pathOf (workingFolder));
                EXPECT_EQ (outcome.windowIdWhileOpen, std::optional<std::string> ("4242"));
                EXPECT_EQ (pathOf (outcome.dialogue.folder), pathOf (dialogue.runsIn))
                    << "the dialogue runs in its start folder";
                EXPECT_TRUE (outcome.closed);
                EXPECT_EQ (pathOf (outcome.workingFolderAfter), pathOf (workingFolder));
                EXPECT_EQ (outcome.windowIdAfter, std::optional<std::string> ("4242"));
            }
}

TEST_F (DesktopDialogues, TheAnswerIsTheFileChosenARelativeOneInTheDialoguesFolder)
{
    for (const auto program : {DialogueProgram::zenity, DialogueProgram::kdialog})
        for (const auto& dialogue : rig.dialogues())
            for (const auto& answer : dialogueAnswersFor (rig, dialogue.runsIn))
            {
                SCOPED_TRACE (juce::String (programName (program)) + ", " + dialogue.what + ", " + answer.what);
                rig.use (program);
                const auto outcome = rig.open (dialogue.request, answer.text);
                ASSERT_TRUE (outcome.opened) << "the dialogue program never started";
                EXPECT_TRUE (outcome.closed);
                EXPECT_EQ (pathOf (outcome.chosen), pathOf (answer.meant));
            }
}

// The window a dialogue belongs to needs a display: without one these skip; the test command runs
// them on a virtual display of their shard's own.
class DesktopDialoguesOnScreen : public DesktopDialogues
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "needs a display";

        vorda::test::ignoreXErrors();
    }
};

// The standalone program's window is the active one when a dialogue opens from it: the dialogue
// program is told that window (zenity through WINDOWID, kdialog through --attach), and the process's
// own environment never holds it.
TEST_F (DesktopDialoguesOnScreen, TheActiveWindowIsToldToTheDialogueProgramAlone)
{
    ScopedEnvironmentVariable windowId ("WINDOWID");
    windowId.unset();
    juce::DocumentWindow window ("Vorda", juce::Colours::black, 0);
    window.setSize (400, 300);
    window.setVisible (true);
    window.grabKeyboardFocus();
    ASSERT_TRUE (loopMessagesUntil ([&window] { return juce::TopLevelWindow::getActiveTopLevelWindow() == &window; }))
        << "the window never became the active one";
    const auto id = juce::String (
        static_cast<juce::uint64> (reinterpret_cast<juce::pointer_sized_uint> (window.getWindowHandle())));

    const auto dialogue = rig.dialogues().front();
    for (const auto program : {DialogueProgram::zenity, DialogueProgram::kdialog})
    {
        SCOPED_TRACE (programName (program));
        rig.use (program);
        const auto outcome = rig.open (dialogue.request, "cancel");
        ASSERT_TRUE (outcome.opened) << "the dialogue program never started";
        if (program == DialogueProgram::zenity)
            EXPECT_EQ (outcome.dialogue.windowId, id);
        else
            EXPECT_TRUE (outcome.dialogue.arguments.joinIntoString (" ").contains ("--attach " + id))
                << outcome.dialogue.arguments.joinIntoString (" ");
        EXPECT_EQ (outcome.windowIdWhileOpen, std::nullopt);
        EXPECT_EQ (outcome.windowIdAfter, std::nullopt);
    }
}
} // namespace
