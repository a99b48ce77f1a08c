// The desktop's file and folder dialogues as every caller opens them, with stand-ins for zenity and
// kdialog (DesktopDialogueRig.h). In a host the process is the host's: its working folder and
// environment must be what they were while a dialogue is open and after it closed, and never move,
// not even for the moment a dialogue program starts (a host's thread reading it then would find
// another folder). Every request is answered by a dialogue the musician sees: the desktop's own, or
// the drawn one where there is none or the desktop's cannot show its dialogue.
#include "DesktopDialogueRig.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>

namespace
{
std::atomic<int> folderChanges{0};

template <typename Function> Function* nextDefinitionOf (const char* name)
{
    return reinterpret_cast<Function*> (dlsym (RTLD_NEXT, name));
}
} // namespace

// Every change of this program's working folder passes here first (the program's own definitions
// come before the C library's), whoever asks for it: the framework, the standard library, a dialogue.
extern "C" int chdir (const char* path) noexcept
{
    ++folderChanges;
    static auto* const next = nextDefinitionOf<int (const char*)> ("chdir");
    return next (path);
}

extern "C" int fchdir (int descriptor) noexcept
{
    ++folderChanges;
    static auto* const next = nextDefinitionOf<int (int)> ("fchdir");
    return next (descriptor);
}

int vorda::test::folderChangesSoFar()
{
    return folderChanges.load();
}

namespace
{
using namespace vorda::test;

std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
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

// A folder moved and moved back around the program's start leaves the folder as it was before and
// after: only the moves themselves show it.
TEST_F (DesktopDialogues, NoDialogueMovesTheProcessFolderEvenForTheMomentItsProgramStarts)
{
    for (const auto program : {DialogueProgram::zenity, DialogueProgram::kdialog})
        for (const auto& dialogue : rig.dialogues())
        {
            SCOPED_TRACE (juce::String (programName (program)) + ", " + dialogue.what);
            rig.use (program);
            const auto outcome = rig.open (dialogue.request, "cancel");
            ASSERT_TRUE (outcome.opened) << "the dialogue program never started";
            EXPECT_EQ (outcome.folderChanges, 0);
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

// Each program is told the dialogue the request describes: a save that asks before it replaces a
// file, files or folders, and where it opens as a full path. A save starting in a folder proposes no
// name (the folder's own name proposed would be written as the file "KVOPresets.kvo").
TEST_F (DesktopDialogues, EachProgramIsAskedForTheDialogueTheRequestDescribes)
{
    using Browser = juce::FileBrowserComponent;
    auto dialogues = rig.dialogues();
    const PresetChooserRequest saveInAFolder{"Save your kvo preset", rig.elsewhere, "*.kvo",
                                             Browser::saveMode | Browser::warnAboutOverwriting};
    dialogues.push_back ({"a save starting in a folder", saveInAFolder, rig.elsewhere});

    const auto folder = [] (const juce::File& f) { return f.getFullPathName() + "/"; };
    const auto user = rig.userPresets.getFullPathName(), desktop = rig.collections.getFullPathName();
    struct Expected
    {
        juce::StringArray zenity, kdialog;
    };
    const Expected expected[] = {
        {{"--file-selection", "--confirm-overwrite", "--title=Save Patch", "--save", "--file-filter=*.xml",
          "--filename=" + user + "/My Patch"},
         {"--title=Save Patch", "--getsavefilename", user + "/My Patch", "(*.xml)"}},
        {{"--file-selection", "--confirm-overwrite", "--title=Export your collection: Pads", "--save",
          "--filename=" + desktop + "/Pads.tvrdCol"},
         {"--title=Export your collection: Pads", "--getsavefilename", desktop + "/Pads.tvrdCol", "(*)"}},
        {{"--file-selection", "--title=Import a collection", "--file-filter=*.tvrdCol",
          "--filename=" + folder (rig.collections)},
         {"--title=Import a collection", "--getopenfilename", folder (rig.collections), "(*.tvrdCol)"}},
        {{"--file-selection", "--title=Add a folder", "--directory", "--filename=" + folder (rig.userPresets)},
         {"--title=Add a folder", "--getexistingdirectory", folder (rig.userPresets), "(*)"}},
        {{"--file-selection", "--confirm-overwrite", "--title=Save your kvo preset", "--save", "--file-filter=*.kvo",
          "--filename=" + folder (rig.elsewhere)},
         {"--title=Save your kvo preset", "--getsavefilename", folder (rig.elsewhere), "(*.kvo)"}},
    };
    ASSERT_EQ (dialogues.size(), std::size (expected));

    for (std::size_t i = 0; i < dialogues.size(); ++i)
        for (const auto program : {DialogueProgram::zenity, DialogueProgram::kdialog})
        {
            SCOPED_TRACE (juce::String (programName (program)) + ", " + dialogues[i].what);
            rig.use (program);
            const auto outcome = rig.open (dialogues[i].request, "cancel");
            ASSERT_TRUE (outcome.opened) << "the dialogue program never started";
            EXPECT_EQ (outcome.dialogue.arguments,
                       program == DialogueProgram::zenity ? expected[i].zenity : expected[i].kdialog);
        }
}

// kdialog in a KDE session, zenity elsewhere, kdialog where there is no zenity, and the drawn
// dialogue inside the window the request came from where there is neither.
TEST_F (DesktopDialogues, TheDesktopsOwnDialogueOpensAndTheDrawnOneWhereThereIsNone)
{
    struct Case
    {
        bool zenity, kdialog, kdeSession;
        const char* opens; // the program's name, or "drawn"
    };
    const Case cases[] = {
        {true, true, false, "zenity"}, {true, true, true, "kdialog"},  {false, true, false, "kdialog"},
        {true, false, true, "zenity"}, {false, false, false, "drawn"}, {false, false, true, "drawn"},
    };

    juce::Component owner;
    owner.setSize (900, 700);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("zenity ") + (c.zenity ? "on" : "not on") + " PATH, kdialog " +
                      (c.kdialog ? "on" : "not on") + " PATH, " + (c.kdeSession ? "a KDE session" : "no KDE session"));
        rig.provideOnly (c.zenity, c.kdialog);
        rig.setKdeSession (c.kdeSession);
        auto request = rig.dialogues().front().request;
        request.owner = &owner;
        rig.launch (request);

        const juce::String opens (c.opens);
        if (opens == "drawn")
        {
            auto* drawn = drawnDialogueIn (owner);
            ASSERT_NE (drawn, nullptr) << "no dialogue opened";
            EXPECT_EQ (drawn->getName(), "Save Patch");
            EXPECT_TRUE (drawn->isCurrentlyModal()) << "the editor under it takes no input while it waits";
        }
        else
        {
            ASSERT_TRUE (loopMessagesUntil ([&] { return rig.hasStarted() || drawnDialogueIn (owner) != nullptr; }));
            ASSERT_EQ (drawnDialogueIn (owner), nullptr) << "the drawn dialogue opened in place of " << c.opens;
            EXPECT_EQ (rig.readRecord().program, opens);
            rig.answer ("cancel");
            EXPECT_TRUE (rig.waitUntilClosed());
        }
        rig.openDialogue.reset();
        EXPECT_EQ (drawnDialogueIn (owner), nullptr) << "closed with its chooser";
    }
}

// A dialogue let go with its chooser (the editor closed, the plug-in removed) ends its program: no
// dialogue stays on the screen to answer nobody, and none is left behind when the host goes on.
TEST_F (DesktopDialogues, ADialogueLetGoWithItsChooserEndsItsProgram)
{
    // True once the program has ended, whoever collected it.
    const auto hasEnded = [] (int processId)
    {
        const auto waited = ::waitpid (processId, nullptr, WNOHANG);
        return waited == processId || (waited < 0 && errno == ECHILD);
    };
    for (const auto program : {DialogueProgram::zenity, DialogueProgram::kdialog})
    {
        SCOPED_TRACE (programName (program));
        rig.use (program);
        rig.launch (rig.dialogues().front().request);
        ASSERT_TRUE (rig.waitUntilStarted()) << "the dialogue program never started";
        const auto processId = rig.readRecord().processId;
        ASSERT_GT (processId, 0);

        rig.openDialogue.reset();
        const bool ended = loopMessagesUntil ([&] { return hasEnded (processId); });
        EXPECT_TRUE (ended) << "the dialogue program still runs";
        if (!ended)
            ::kill (processId, SIGKILL);
        EXPECT_FALSE (rig.closed) << "a dialogue let go answers nobody";
    }
}

// zenity without a usable display says so on its error output and ends as a cancelled dialogue
// does; a broken program ends with an error status or a signal. The musician then gets the drawn
// dialogue; a dialogue cancelled, with whatever the program said besides, is only cancelled.
TEST_F (DesktopDialogues, AProgramThatCannotShowItsDialogueGivesWayToTheDrawnOne)
{
    struct Case
    {
        const char* what;
        const char* script;
        bool couldNotShow;
    };
    const Case cases[] = {
        {"no usable display",
         "printf '\\n(zenity:1): Gtk-WARNING **: 05:00:00.000: cannot open display: :9\\n' >&2\nexit 1", true},
        {"an error status", "printf 'zenity: something went wrong\\n' >&2\nexit 255", true},
        {"a signal", "kill -KILL $$", true},
        {"a cancel", "exit 1", false},
        {"a cancel with the desktop's usual warnings",
         "printf '(zenity:1): dconf-WARNING **: failed to commit changes to dconf\\n' >&2\nexit 1", false},
    };

    juce::Component owner;
    owner.setSize (900, 700);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.use (DialogueProgram::zenity);
        rig.makeFail (DialogueProgram::zenity, c.script);
        auto request = rig.dialogues().front().request;
        request.owner = &owner;
        rig.launch (request);

        ASSERT_TRUE (loopMessagesUntil ([&] { return rig.closed || drawnDialogueIn (owner) != nullptr; }))
            << "the program's end was never taken in";
        if (c.couldNotShow)
        {
            EXPECT_FALSE (rig.closed) << "answered as if the musician had cancelled";
            ASSERT_NE (drawnDialogueIn (owner), nullptr);
            EXPECT_EQ (drawnDialogueIn (owner)->getName(), "Save Patch");
        }
        else
        {
            EXPECT_EQ (rig.chosen, juce::File());
            EXPECT_EQ (drawnDialogueIn (owner), nullptr);
        }
        rig.openDialogue.reset();
    }
}
} // namespace
