#include "browser/FileManagerReveal.h"

#include "BrowserTestRig.h"
#include "support/TemporaryXdgFolders.h"
#include "support/WaitLimits.h"
#include "support/WindowEvents.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace
{
// An opener that writes the arguments it was given, one per line, next to itself (whole, by a rename).
juce::File writeRecordingOpener (const juce::File& folder)
{
    const auto opener = folder.getChildFile ("opener");
    opener.replaceWithText ("#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"$0.part\" && "
                            "mv \"$0.part\" \"$0.args\"\n",
                            false, false, "\n");
    opener.setExecutePermission (true);
    return opener;
}

juce::String waitForArguments (const juce::File& opener)
{
    const auto record = opener.withFileExtension ("args");
    // The limit only catches an opener that never runs; on a loaded machine it can take seconds.
    const auto giveUp = juce::Time::getMillisecondCounter() + 120000;
    while (!record.existsAsFile() && juce::Time::getMillisecondCounter() < giveUp)
        juce::Thread::sleep (5);
    return record.loadFileAsString();
}

TEST (FileManagerReveal, TheFolderReachesTheOpenerAsOneArgumentThatNoShellReads)
{
    vorda::test::TemporaryXdgFolders folders;
    const auto opener = writeRecordingOpener (folders.root);

    // A folder name that a shell would act on.
    const auto folder = folders.root.getChildFile ("Pack $(touch pwned) `touch pwned` \"quoted\"");
    ASSERT_TRUE (folder.createDirectory());
    const auto patch = folder.getChildFile ("Brass.xml");
    ASSERT_TRUE (patch.replaceWithText ("<patch/>"));

    ASSERT_TRUE (FileManagerReveal::revealInFileManager (patch, opener));
    EXPECT_EQ (waitForArguments (opener), folder.getFullPathName() + "\n") << "the file's folder, whole";
    EXPECT_FALSE (folders.root.getChildFile ("pwned").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

TEST (FileManagerReveal, NothingStartsForAMissingFolderOrOpener)
{
    vorda::test::TemporaryXdgFolders folders;
    const auto opener = writeRecordingOpener (folders.root);
    EXPECT_FALSE (FileManagerReveal::revealInFileManager (folders.root.getChildFile ("gone/Brass.xml"), opener));
    EXPECT_FALSE (FileManagerReveal::revealInFileManager (folders.root, folders.root.getChildFile ("no-opener")));
    EXPECT_FALSE (opener.withFileExtension ("args").exists());
}
// A host may ignore SIGCHLD, which has the system reap its children unasked: the opener's end is
// still told as it was, an error reported and a success not.
TEST (FileManagerReveal, AHostThatIgnoresChildSignalsStillHearsHowTheOpenerEnded)
{
    juce::ScopedJuceInitialiser_GUI framework;
    vorda::test::TemporaryXdgFolders folders;
    vorda::test::ScopedEnvironmentVariable path ("PATH");
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ (sigaction (SIGCHLD, &ignore, &before), 0);

    for (const auto& desktop : vorda::test::desktopOpeners)
    {
        path.set (vorda::test::pathWithOpener (folders.root, desktop));
        FileManagerReveal::Opener opener;
        bool reported = false;
        opener.onFailed = [&reported] (const juce::File&) { reported = true; };
        opener.reveal (folders.root);
        EXPECT_TRUE (vorda::test::waitOnMessageLoopUntil ([&opener] { return !opener.isWatching(); },
                                                          vorda::test::waitLimitMilliseconds))
            << desktop.what;
        EXPECT_EQ (reported, !desktop.showsFolders) << desktop.what;
    }
    sigaction (SIGCHLD, &before, nullptr);
}

// On a busy machine the opener's answer can come many seconds after the reveal: an error that comes
// that late is reported all the same, with the file that was not shown.
TEST (FileManagerReveal, AnOpenersErrorIsHeardHoweverLateItComes)
{
    juce::ScopedJuceInitialiser_GUI framework;
    vorda::test::TemporaryXdgFolders folders;
    vorda::test::ScopedEnvironmentVariable path ("PATH");
    const vorda::test::DesktopOpener late{"no program for folders, found only after many seconds",
                                          "/bin/sleep 12; exit 4", false};
    path.set (vorda::test::pathWithOpener (folders.root, late));

    FileManagerReveal::Opener opener;
    juce::Array<juce::File> reported;
    opener.onFailed = [&reported] (const juce::File& file) { reported.add (file); };
    opener.reveal (folders.root);
    ASSERT_TRUE (vorda::test::waitOnMessageLoopUntil ([&] { return !reported.isEmpty() || !opener.isWatching(); },
                                                      vorda::test::waitLimitMilliseconds));
    ASSERT_EQ (reported.size(), 1) << "the late error is reported, once";
    EXPECT_EQ (reported.getFirst().getFullPathName().toStdString(), folders.root.getFullPathName().toStdString());
}
} // namespace
