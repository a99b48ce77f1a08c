/*
 * Checks the functions that name the program's folders and files under the XDG base folders, and
 * those that read, write, set aside and clear away files there. Each test gets its own fixture,
 * whose TemporaryXdgFolders supplies the folders that expected paths are built from and the
 * environment variables that some tests change before asking for a path again. Write tests compare
 * what a file holds before and after, and count the folder's entries to show that no temporary
 * file stays. Tests that could block on a pipe do so under a watchdog, or in a forked child that
 * is killed when it opens the file or outlasts the wait limit.
 */
#include "patches/FolderScheme.h"

#include "support/FileSizeLimit.h"
#include "support/TemporaryXdgFolders.h"
#include "support/TextShapes.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using vorda::test::TemporaryXdgFolders;

class FolderScheme : public ::testing::Test
{
protected:
    TemporaryXdgFolders folders;

    // The two parts are joined as plain text with no separator added, so `rest` has to begin with
    // a slash.
    juce::String configPath (const char* rest) const { return folders.config.getFullPathName() + rest; }
    juce::String dataPath (const char* rest) const { return folders.data.getFullPathName() + rest; }

    // Every file below the folder, hidden ones included.
    static juce::Array<juce::File> filesBelow (const juce::File& folder)
    {
        // Sub-folders are returned as well as files, so an empty result also proves that no empty
        // folder was created.
        return folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*");
    }
};

struct PathCase
{
    const char* name;
    // A function rather than its result, so the path is worked out inside the test's loop, under
    // the environment the fixture has set up.
    juce::String (*function)();
    bool underConfig;
    const char* rest;
};

TEST_F (FolderScheme, EveryFolderAndFileNameSitsUnderItsXdgBase)
{
    const PathCase cases[] = {
        {"presets root", getPresetsRootDirectory, false, "/Tavrin/Vorda/Presets"},
        {"factory presets", getFactoryPresetsDirectory, false, "/Tavrin/Vorda/Presets/Presets"},
        {"user presets", getUserPresetsDirectory, false, "/Tavrin/Vorda/Presets/User"},
        {"reverb presets", getReverbPresetsDirectory, false, "/Tavrin/Vorda/Presets/ReverbPresets"},
        {"sequencer presets", getSequencerPresetsDirectory, false, "/Tavrin/Vorda/Presets/SEQPresets"},
        {"module presets", getModulePresetsDirectory, false, "/Tavrin/Vorda/Presets/KVOPresets"},
        {"data folder", getDataDirectory, true, "/Tavrin/Vorda/Data"},
        {"midi mapping", getMidiMappingFile, true, "/Tavrin/Vorda/Data/midicc.xml"},
        {"global data", getGlobalDataFile, true, "/Tavrin/Vorda/Data/data.tavrin"},
        {"quick slots", getQuickSlotsFile, true, "/Tavrin/Vorda/Data/presets.xml"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.function(), c.underConfig ? configPath (c.rest) : dataPath (c.rest)) << c.name;

    // These three return juce::File values, not strings, so they cannot go through the table's
    // function pointer.
    EXPECT_EQ (getMetadataLibraryFile(), juce::File (configPath ("/Tavrin/Vorda/Data/UPB_md_lib.xml")));
    EXPECT_EQ (getScanMarkerFile(), juce::File (configPath ("/Tavrin/Vorda/Data/.scan")));
    // The order is part of the check: the factory folder comes first and the user folder second.
    EXPECT_EQ (getDefaultPresetDirectories(),
               (juce::Array<juce::File>{juce::File (dataPath ("/Tavrin/Vorda/Presets/Presets")),
                                        juce::File (dataPath ("/Tavrin/Vorda/Presets/User"))}));
}

TEST_F (FolderScheme, UnsetOrRelativeXdgValuesFallBackToTheDefaultsUnderHome)
{
    const auto home = folders.home.getFullPathName();

    folders.configVariable.unset();
    folders.dataVariable.set ("relative/data");
    EXPECT_EQ (getGlobalDataFile(), home + "/.config/Tavrin/Vorda/Data/data.tavrin");
    EXPECT_EQ (getPresetsRootDirectory(), home + "/.local/share/Tavrin/Vorda/Presets");

    // No shell expands the tilde here, so this is a relative path like "relative/data" above and
    // has to be ignored in the same way.
    folders.configVariable.set ("~/elsewhere");
    folders.dataVariable.set ("");
    EXPECT_EQ (getMidiMappingFile(), home + "/.config/Tavrin/Vorda/Data/midicc.xml");
    EXPECT_EQ (getUserPresetsDirectory(), home + "/.local/share/Tavrin/Vorda/Presets/User");
}

TEST_F (FolderScheme, FollowsTheEnvironmentOnEveryCall)
{
    // The folder is never created, as only the name is checked. A path remembered from an earlier
    // call would still point below the fixture's first config folder.
    const auto other = folders.root.getChildFile ("other");
    folders.configVariable.set (other.getFullPathName());
    EXPECT_EQ (getQuickSlotsFile(), other.getFullPathName() + "/Tavrin/Vorda/Data/presets.xml");
}

TEST_F (FolderScheme, WithoutAHomeFolderNothingIsNamedAndNothingIsWritten)
{
    // An empty base joined to "/Tavrin/Vorda/..." would name a folder at the root of the file
    // system. The machine may already have one, so the test compares its presence before and after
    // instead of demanding that it be absent.
    const juce::File rootProductFolder ("/Tavrin");
    const bool existedBefore = rootProductFolder.exists();

    for (const char* home : {"", "relative", "/"})
    {
        folders.configVariable.unset();
        folders.dataVariable.unset();
        if (*home == '\0')
            folders.homeVariable.unset();
        else
            folders.homeVariable.set (home);

        EXPECT_TRUE (getGlobalDataFile().isEmpty()) << home;
        EXPECT_TRUE (getPresetsRootDirectory().isEmpty()) << home;
        EXPECT_TRUE (getReverbPresetsDirectory().isEmpty()) << home;
        EXPECT_EQ (getMetadataLibraryFile(), juce::File()) << home;
        // Both positions stay in the list as empty files, so code that indexes the defaults still
        // finds two entries.
        EXPECT_EQ (getDefaultPresetDirectories(), (juce::Array<juce::File>{juce::File(), juce::File()})) << home;
        EXPECT_EQ (loadPresetDirectoryList(), getDefaultPresetDirectories()) << home;
        EXPECT_FALSE (saveCompressedTree (juce::ValueTree ("props"), getMetadataLibraryFile())) << home;
        EXPECT_FALSE (loadCompressedTree (getMetadataLibraryFile()).isValid()) << home;
    }

    EXPECT_EQ (rootProductFolder.exists(), existedBefore);
}

TEST_F (FolderScheme, DefaultPatchNameIsTheFactoryPatchFileNameWithoutExtension)
{
    EXPECT_EQ (getDefaultPatchName(), "Dovozara Ze Rir Adavizaru Da Vozaro D2");
    // The dots in the folder names show that only the file name's own extension is cut: taking the
    // whole path up to its first dot would give "/opt/some".
    folders.dataVariable.set ("/opt/some.folder/with.dots");
    EXPECT_EQ (getDefaultPatchName(), "Dovozara Ze Rir Adavizaru Da Vozaro D2");
}

// The content depends on the count alone, so two trees made with the same count are equivalent.
// The count also sets the size on disk, which the overwrite test uses with 500 and 2 children.
juce::ValueTree sampleTree (int children)
{
    juce::ValueTree tree ("props");
    tree.setProperty ("name", "Brass Pad", nullptr);
    tree.setProperty ("level", 0.25, nullptr);
    tree.setProperty ("on", true, nullptr);
    for (int i = 0; i < children; ++i)
        tree.appendChild (juce::ValueTree ("Patch").setProperty ("path", "/some/patch" + juce::String (i), nullptr),
                          nullptr);
    return tree;
}

TEST_F (FolderScheme, CompressedTreeRoundTripsAndCreatesItsFolder)
{
    // Nothing in this test creates the Data folder beforehand, so the save has to make it.
    const auto file = getMetadataLibraryFile();
    const auto tree = sampleTree (20);

    ASSERT_TRUE (saveCompressedTree (tree, file));
    EXPECT_TRUE (loadCompressedTree (file).isEquivalentTo (tree));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (static_cast<unsigned char> (bytes[0]), 0x78u); // zlib header, no gzip wrapper

    // Everything went under the user-data base; the shipped-content base stays untouched.
    EXPECT_TRUE (filesBelow (folders.data).isEmpty());
    EXPECT_TRUE (filesBelow (folders.home).isEmpty());
}

TEST_F (FolderScheme, SavingOverALongerFileLeavesOnlyTheNewStream)
{
    const auto file = juce::File (getGlobalDataFile());
    const auto reference = folders.root.getChildFile ("reference.bin");
    ASSERT_TRUE (saveCompressedTree (sampleTree (2), reference));

    ASSERT_TRUE (saveCompressedTree (sampleTree (500), file));
    ASSERT_TRUE (saveCompressedTree (sampleTree (2), file));

    // The same two-child tree written to an unused name gives the size to expect. Had the
    // 500-child file been overwritten without being shortened, its tail would make this file
    // larger, and loading alone could miss that because a zlib stream marks its own end.
    EXPECT_EQ (file.getSize(), reference.getSize());
    EXPECT_TRUE (loadCompressedTree (file).isEquivalentTo (sampleTree (2)));
}

TEST_F (FolderScheme, AnInvalidTreeIsWrittenReadablyAndReadsBackInvalid)
{
    const auto file = juce::File (getGlobalDataFile());
    ASSERT_TRUE (saveCompressedTree ({}, file));
    EXPECT_TRUE (file.existsAsFile());
    // The save succeeded, yet the result is invalid, just as for a missing file in the next test.
    // A caller cannot tell the two apart from the loaded tree.
    EXPECT_FALSE (loadCompressedTree (file).isValid());
}

TEST_F (FolderScheme, FoldersMissingFilesAndGarbageReadAsInvalidTrees)
{
    const auto folder = folders.root.getChildFile ("a-folder");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto garbage = folders.root.getChildFile ("garbage.bin");
    ASSERT_TRUE (garbage.replaceWithText ("not a zlib stream at all"));

    EXPECT_FALSE (loadCompressedTree (folder).isValid());
    EXPECT_FALSE (loadCompressedTree (folders.root.getChildFile ("missing")).isValid());
    EXPECT_FALSE (loadCompressedTree (garbage).isValid());
    EXPECT_FALSE (saveCompressedTree (sampleTree (1), folder));
    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (FolderScheme, AFailedWriteLeavesTheOldFileIntactAndNoTemporaryBehind)
{
    const auto file = juce::File (getGlobalDataFile());
    ASSERT_TRUE (saveCompressedTree (sampleTree (3), file));
    const auto before = file.loadFileAsString();

    // A writer that stops half-way, as a crash or a full disk would.
    const bool written = writeFileAtomically (file,
                                              [] (juce::OutputStream& output)
                                              {
                                                  output.writeString ("half a file");
                                                  // The writer's return value is its only report of
                                                  // failure: the bytes already written do not count
                                                  // once it returns false.
                                                  return false;
                                              });

    EXPECT_FALSE (written);
    EXPECT_EQ (file.loadFileAsString(), before);
    // The search does not ask to ignore hidden files, so a temporary file with a leading dot would
    // raise this count to 2.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

// A disk that takes only part of the content (here the file size limit) reports no error on the
// stream: the write must still fail rather than put a cut-short file in place of the old one.
TEST_F (FolderScheme, AWriteTheDiskTakesOnlyPartOfFailsAndLeavesTheOldFile)
{
    const auto file = juce::File (getGlobalDataFile());
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("the old content"));
    const auto fresh = file.getSiblingFile ("fresh.tavrin");
    // Ten digits a hundred times make 1,000 bytes, well over the 200 given to the limit below, so
    // neither write can finish while it holds.
    const juce::String longText = juce::String::repeatedString ("0123456789", 100);
    const auto writeLongText = [&longText] (juce::OutputStream& output)
    { return output.writeText (longText, false, false, nullptr); };

    {
        // The limit lives only in this inner block. It has to be gone before the last write of the
        // test, which puts the same text into the same file and must succeed.
        vorda::test::FileSizeLimit limit (200);
        ASSERT_TRUE (limit.isActive());
        EXPECT_FALSE (writeFileAtomically (file, writeLongText));
        EXPECT_EQ (writeNewFileAtomically (fresh, writeLongText), NewFileWrite::failed);
    }

    EXPECT_EQ (file.loadFileAsString(), "the old content");
    EXPECT_FALSE (fresh.exists());
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
    EXPECT_TRUE (writeFileAtomically (file, writeLongText)) << "without the limit the same write succeeds";
    EXPECT_EQ (file.loadFileAsString(), longText);
}

// A file the system takes a name for is written whatever that name, also of the longest a file name
// may be (255 bytes) in every shape, or with an extension as long, or ending the longest path the
// system takes (4,095 bytes): its temporary file takes a name of its own that the system takes too,
// and no temporary file stays behind.
TEST_F (FolderScheme, FilesOfTheLongestNamesAreWrittenThroughTheirTemporaryFiles)
{
    using vorda::test::textOfBytes;
    const auto folder = juce::File (getModulePresetsDirectory());
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // Unlike writeString, writeText adds no terminating zero, so the file holds just these six
    // bytes and can be compared directly.
    const auto content = [] (juce::OutputStream& output) { return output.writeText ("0.5,1,", false, false, nullptr); };

    juce::Array<juce::File> targets;
    // 251 bytes of text and the 4 of ".kvo" make 255, the longest name.
    for (const auto& shape : vorda::test::textShapes)
        targets.add (folder.getChildFile (textOfBytes (shape.shape, 251) + ".kvo"));
    // Here nearly the whole name is extension: "a." takes 2 bytes and the text after the dot 253,
    // again 255. A temporary name that kept the extension whole would have no room left for
    // anything of its own.
    targets.add (folder.getChildFile ("a." + textOfBytes (vorda::test::TextShape::nonAscii, 253)));
    targets.add (vorda::test::fileEndingTheLongestPath (folder, 100, ".kvo"));

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.getFileName().substring (0, 24));
        // Guards the test's own data: a target that fell short of both limits would pass without
        // proving anything.
        ASSERT_TRUE (target.getFileName().getNumBytesAsUTF8() == 255u ||
                     target.getFullPathName().getNumBytesAsUTF8() == 4095u);
        // Taken from each target because the one ending the longest path need not lie directly in
        // `folder`.
        const auto folderOfTarget = target.getParentDirectory();
        EXPECT_TRUE (writeFileAtomically (target, content));
        EXPECT_EQ (target.loadFileAsString(), "0.5,1,");
        // writeNewFileAtomically creates a file only where none is, so the first write's result
        // has to go before the second function is tried.
        ASSERT_TRUE (target.deleteFile());
        EXPECT_EQ (writeNewFileAtomically (target, content), NewFileWrite::written);
        EXPECT_EQ (target.loadFileAsString(), "0.5,1,");
        ASSERT_TRUE (target.deleteFile());
        EXPECT_EQ (folderOfTarget.getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
    }
}

// A new file is created only where none is, even when another program creates one after the name
// was checked: its file stays as it is, and the write says the name is taken.
TEST_F (FolderScheme, ANewFileNeverReplacesOneThatAppearedWhileItWasWritten)
{
    const auto folder = juce::File (getUserPresetsDirectory());
    const auto target = folder.getChildFile ("Imported.xml");

    struct Case
    {
        const char* what;
        bool otherProgramWritesFirst;
        NewFileWrite expected;
        const char* content;
    };
    const Case cases[] = {{"a free name", false, NewFileWrite::written, "ours"},
                          {"a name taken during the write", true, NewFileWrite::nameTaken, "theirs"}};

    for (const auto& testCase : cases)
    {
        // Each case has to start with a free name, and the case before leaves a file behind.
        target.deleteFile();
        const auto outcome = writeNewFileAtomically (target,
                                                     [&] (juce::OutputStream& output)
                                                     {
                                                         // The callback runs while the write is under way, so
                                                         // a file created here stands for another program's
                                                         // that appears after the name was found free.
                                                         if (testCase.otherProgramWritesFirst)
                                                             target.replaceWithText ("theirs");
                                                         return output.writeString ("ours");
                                                     });

        EXPECT_EQ (outcome, testCase.expected) << testCase.what;
        // writeString ends its text with a zero byte while replaceWithText does not. Trimming
        // zeros lets "ours" and "theirs" be compared in the same way.
        EXPECT_EQ (target.loadFileAsString().trimCharactersAtEnd (juce::String::charToString (0)), testCase.content)
            << testCase.what;
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1)
            << testCase.what;
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0)
            << testCase.what << ": no temporary file is left";
    }

    // This relies on the last case of the loop, which leaves "theirs" in place. The writer reports
    // success without writing, so a wrong replacement would show as an empty file.
    EXPECT_EQ (writeNewFileAtomically (target, [] (juce::OutputStream&) { return true; }), NewFileWrite::nameTaken);
    EXPECT_EQ (target.loadFileAsString().trimCharactersAtEnd (juce::String::charToString (0)), "theirs");
}

// A zlib stream that inflates to `inflatedBytes` of zeros: a few kilobytes for megabytes.
juce::MemoryBlock zlibOfZeros (size_t inflatedBytes)
{
    juce::MemoryBlock compressed;
    {
        // The inner block ends both streams before the result is returned. The compressor is
        // destroyed first, as it was declared last, and hands its remaining bytes to `output`,
        // which then cuts the memory block to the size used.
        juce::MemoryOutputStream output (compressed, false);
        juce::GZIPCompressorOutputStream zlib (output, 9, 15);
        const juce::HeapBlock<char> zeros (65536, true);
        // The last piece may be shorter: 100,000 bytes would go out as 65,536 and then 34,464. The
        // 3 MiB asked for below is 48 full pieces.
        for (size_t written = 0; written < inflatedBytes; written += 65536)
            zlib.write (zeros, std::min<size_t> (65536, inflatedBytes - written));
    }
    return compressed;
}

TEST_F (FolderScheme, APipeIsRefusedAtOnceAndNoFileIsReadPastItsCap)
{
    // Opening a pipe for reading waits for a writer: nothing here may wait at all.
    const auto pipe = folders.root.getChildFile ("pipe");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    {
        const auto path = pipe.getFullPathName().toStdString();
        // The callback keeps its own copy of the path. Whether the time ran out is asked at the
        // end of the block, after all three readers have been tried.
        vorda::test::WaitWatchdog opened ("the readers to pass the pipe by",
                                          [path] { vorda::test::releasePipeOpeners (path); });
        EXPECT_EQ (readRegularFile (pipe, 1024).outcome, FileBytes::Outcome::notRegularFile);
        EXPECT_FALSE (loadCompressedTree (pipe).isValid());
        EXPECT_EQ (readXmlFile (pipe), nullptr);
        EXPECT_FALSE (opened.hasExpired()) << "a reader waited on the pipe";
    }

    const auto large = folders.root.getChildFile ("large.xml");
    // The file is 3 + 2,000 + 4 = 2,007 bytes, over the cap of 1,000 and under that of 4,000, so
    // the same content is refused once and parsed once.
    ASSERT_TRUE (large.replaceWithText ("<a>" + juce::String::repeatedString ("x", 2000) + "</a>"));
    EXPECT_EQ (readRegularFile (large, 1000).outcome, FileBytes::Outcome::tooLarge);
    EXPECT_EQ (readXmlFile (large, 1000), nullptr);
    EXPECT_NE (readXmlFile (large, 4000), nullptr);

    // A small file that inflates past the cap is refused too, whatever its size on the disk.
    const auto bomb = folders.root.getChildFile ("bomb");
    const auto bombBytes = zlibOfZeros (3 * 1024 * 1024);
    ASSERT_TRUE (bomb.replaceWithData (bombBytes.getData(), bombBytes.getSize()));
    // Shows that the file on disk is far below the 1 MiB cap passed next, so the refusal can only
    // come from the 3 MiB it inflates to.
    EXPECT_LT (bomb.getSize(), 64 * 1024);
    EXPECT_FALSE (loadCompressedTree (bomb, 1024 * 1024).isValid());

    EXPECT_EQ (readRegularFile (folders.root.getChildFile ("missing"), 10).outcome, FileBytes::Outcome::missing);
    // A folder is reported as missing, not as notRegularFile like the pipe above.
    EXPECT_EQ (readRegularFile (folders.root, 10).outcome, FileBytes::Outcome::missing);
}

// What became of keepFileAside run by an ordinary user.
struct KeepAsideAttempt
{
    bool opened = false; // the file was opened: had it been a pipe, the open would have waited
    // The -1 stays when the setup or the fork fails, and when the child is killed by a signal,
    // since it then has no exit code.
    int exitStatus = -1; // 0: nothing was kept aside; 1: it was; 2: the user could not be taken on
    bool hung = false;   // the child neither ended nor opened the file within the wait limit
};

bool anOpenWasSeen (int watch)
{
    // The buffer is aligned for inotify_event because records are read from it in place through a
    // cast pointer.
    alignas (inotify_event) char events[4096];
    bool opened = false;
    // The watch is non-blocking, so once its queue is empty the read fails and ends the loop
    // instead of waiting.
    for (ssize_t length; (length = ::read (watch, events, sizeof (events))) > 0;)
        for (ssize_t at = 0; at < length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (events + at);
            opened = opened || (event->mask & IN_OPEN) != 0;
            // Records vary in length: a fixed header is followed by `len` bytes of name, so the
            // next one starts after both.
            at += static_cast<ssize_t> (sizeof (inotify_event) + event->len);
        }
    return opened;
}

// Runs keepFileAside in a child process, as "nobody" when the tests run as root (whom no folder
// refuses), while every open of the file is watched. The child's end and an open are both events:
// whichever comes first ends the wait, so an open that would hang shows instead.
KeepAsideAttempt keepAsideAsOrdinaryUser (const juce::File& file)
{
    KeepAsideAttempt attempt;
    const auto* nobody = ::getpwnam ("nobody");
    const int watch = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    int ended[2] = {-1, -1};
    // If any part of the setup fails, the untouched attempt is returned. Its exit status of -1
    // fails the caller's check for 0, so a broken setup cannot pass as a good result. The watch is
    // in place before the fork, so no open by the child can be missed.
    if (nobody == nullptr || watch < 0 || ::pipe (ended) != 0 ||
        ::inotify_add_watch (watch, file.getFullPathName().toRawUTF8(), IN_OPEN) < 0)
        return attempt;
    // The ids are copied at once because getpwnam returns storage that a later lookup may
    // overwrite.
    const uid_t user = nobody->pw_uid;
    const gid_t group = nobody->pw_gid;

    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close (ended[0]);
        // The user id has to change last: once it is no longer root's, the process may not change
        // its groups. A child that is not root skips all this and runs as the current user. It
        // leaves through _exit, so none of the test program's exit handlers run twice.
        if (::geteuid() == 0 && (::setgroups (0, nullptr) != 0 || ::setresgid (group, group, group) != 0 ||
                                 ::setresuid (user, user, user) != 0))
            ::_exit (2);
        ::_exit (keepFileAside (file) == juce::File() ? 0 : 1);
    }
    ::close (ended[1]);

    // The child never writes to the pipe. Its exit closes the last write end, and poll reports
    // that hang-up on `ended[0]`. This works only because the parent has already closed its own
    // copy of the write end.
    pollfd events[] = {{watch, POLLIN, 0}, {ended[0], POLLIN, 0}};
    int ready = -1;
    // A signal can interrupt poll, which is then called again with the full time limit. If the
    // fork failed, poll is never called and `ready` stays -1, which does not count as hung.
    while (child > 0 && (ready = ::poll (events, 2, vorda::test::waitLimitMilliseconds)) < 0 && errno == EINTR)
    {
    }
    attempt.hung = child > 0 && ready == 0;
    attempt.opened = anOpenWasSeen (watch);
    // The kill has to come before waitpid, which would otherwise wait for ever on a child stuck in
    // an open. A child that ended by itself is left alone, so its exit code survives.
    if ((attempt.opened || attempt.hung) && child > 0)
        ::kill (child, SIGKILL);
    int status = 0;
    if (child > 0 && ::waitpid (child, &status, 0) == child && WIFEXITED (status))
        attempt.exitStatus = WEXITSTATUS (status);
    ::close (ended[0]);
    ::close (watch);
    return attempt;
}

// Setting a file aside is a rename within its folder and nothing else. Where the folder refuses the
// rename (the user may not write to it), the file stays where it is, never opened: a copy tried in
// the rename's place opened a pipe there and waited on it for ever.
TEST_F (FolderScheme, AFileTheFolderWillNotLetGoIsLeftUnopened)
{
    const auto folder = folders.root.getChildFile ("settings");
    const auto file = folder.getChildFile ("Vorda.settings");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // The other user must be able to pass through the root folder. Otherwise the attempt would
    // fail on the way to the file, not at the rename this test is about.
    ASSERT_EQ (::chmod (folders.root.getFullPathName().toRawUTF8(), 0755), 0);

    struct Case
    {
        const char* what;
        // Returns 0 on success, as mkfifo does, so both ways of making the file share one check.
        std::function<int()> make;
    };
    // Both open to every user: the framework's move copies what it may write to.
    const Case cases[] = {
        {"a file", [&] { return file.replaceWithText ("<PROPERTIES>") ? 0 : -1; }},
        {"a pipe", [&] { return ::mkfifo (file.getFullPathName().toRawUTF8(), 0666); }},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        ASSERT_EQ (testCase.make(), 0);
        // The process's umask can remove bits from the mode given at creation, so the mode is set
        // again explicitly.
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0666), 0);
        // Without write permission on the folder no entry in it can be renamed, while 0555 still
        // lets every user list and enter it. This has to follow the making of the file, which
        // needs that permission.
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
        {
            // A writer holds the pipe open, so an open for reading returns (and shows) at once.
            const int writer = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            // This open happens before keepAsideAsOrdinaryUser places its watch, so it is not
            // mistaken for one by the child.
            ASSERT_GE (writer, 0);
            const auto attempt = keepAsideAsOrdinaryUser (file);
            ::close (writer);

            EXPECT_FALSE (attempt.hung) << "the child neither ended nor opened the file";
            EXPECT_FALSE (attempt.opened);
            EXPECT_EQ (attempt.exitStatus, 0) << "1: set aside although the folder refuses; 2: no ordinary user";
        }
        EXPECT_TRUE (file.exists());
        // Folders are counted too, so a copy or a renamed file under any other name would show
        // here.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

        // Write permission has to return before the file can be deleted and the next case can
        // create its own.
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
        ASSERT_TRUE (file.deleteFile());
    }
}

TEST_F (FolderScheme, StaleTemporaryFilesOfInterruptedWritesGoAndYoungOnesStay)
{
    const auto folder = juce::File (getDataDirectory());
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto hourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

    auto make = [&folder] (const char* name, juce::Time modified)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText ("x");
        // Set after the content, because writing the file would move its time back to now.
        file.setLastModificationTime (modified);
        return file;
    };
    const auto staleData = make (".data_temp1a2b3c4d.tavrin", hourAgo);
    const auto staleLibrary = make (".UPB_md_lib_tempffffff01.xml", hourAgo);
    const auto staleNote = make (".factory-bank_temp42", hourAgo);
    // Its name has the same form as the three stale ones. Only its age keeps it.
    const auto writing = make (".presets_temp9e8d7c6b.xml", juce::Time::getCurrentTime());
    // These three are old enough but named otherwise: the first has no "_temp", the second no
    // leading dot, and in the third "_temp" runs on into "orary" where the stale names have
    // hexadecimal digits.
    const auto lockFile = make (".UPB_md_lib.xml.lock", hourAgo);
    const auto notTemporary = make ("data_temp1234.tavrin", hourAgo);
    const auto otherName = make (".notes_temporary.txt", hourAgo);

    EXPECT_EQ (removeStaleTemporaryFiles (folder), 3);
    for (const auto& gone : {staleData, staleLibrary, staleNote})
        EXPECT_FALSE (gone.exists()) << gone.getFileName();
    for (const auto& kept : {writing, lockFile, notTemporary, otherName})
        EXPECT_TRUE (kept.exists()) << kept.getFileName();
}

TEST_F (FolderScheme, AWriteIntoAFolderThatCannotBeMadeFailsCleanly)
{
    // A plain file in the parent's place stops the folder from being made even for root, whom
    // permissions would not hold back.
    const auto blocker = folders.root.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should be"));

    EXPECT_FALSE (saveCompressedTree (sampleTree (1), blocker.getChildFile ("data.tavrin")));
    EXPECT_EQ (blocker.loadFileAsString(), "a file where a folder should be");
}

struct DirectoryListCase
{
    const char* name;
    std::function<juce::ValueTree()> makeProps; // null: no data file at all
    std::function<juce::Array<juce::File>()> expected;
};

TEST_F (FolderScheme, PresetDirectoryListIsReadByPositionWithDefaultsWhenAbsent)
{
    const auto withList = [] (std::function<void (juce::ValueTree&)> fill)
    {
        // `fill` is captured by value because the returned function runs long after withList has
        // ended.
        return [fill]
        {
            juce::ValueTree props ("props");
            juce::ValueTree upb ("UPB_Props");
            juce::ValueTree list ("GlobalDirectoryList");
            fill (list);
            upb.appendChild (list, nullptr);
            props.appendChild (upb, nullptr);
            return props;
        };
    };
    const auto defaults = [] { return getDefaultPresetDirectories(); };

    // A missing data file, UPB_Props or GlobalDirectoryList gives the defaults. A list that is
    // present but empty is taken at its word and gives no folders.
    const DirectoryListCase cases[] = {
        {"no data file", nullptr, defaults},
        {"no UPB_Props", [] { return juce::ValueTree ("props"); }, defaults},
        {"no GlobalDirectoryList",
         []
         {
             juce::ValueTree props ("props");
             props.appendChild (juce::ValueTree ("UPB_Props"), nullptr);
             return props;
         },
         defaults},
        {"empty list", withList ([] (juce::ValueTree&) {}), [] { return juce::Array<juce::File>(); }},
        {"Dir0 and Dir2 only",
         withList (
             [] (juce::ValueTree& list)
             {
                 list.setProperty ("Dir0", "/patches/a", nullptr);
                 list.setProperty ("Dir2", "/patches/c", nullptr);
             }),
         [] {
             // Two properties give two positions, Dir0 and Dir1. Dir1 is absent and becomes an
             // empty file, while Dir2 lies past the end and "/patches/c" is not returned.
             return juce::Array<juce::File>{juce::File ("/patches/a"), juce::File()};
         }},
    };

    for (const auto& c : cases)
    {
        const auto dataFile = juce::File (getGlobalDataFile());
        // Each case starts without the file of the case before, so a case with no makeProps really
        // finds none.
        dataFile.deleteFile();
        if (c.makeProps)
        {
            ASSERT_TRUE (saveCompressedTree (c.makeProps(), dataFile)) << c.name;
        }

        EXPECT_EQ (loadPresetDirectoryList(), c.expected()) << c.name;
    }
}
} // namespace
