// The folders the library file records with their times: at the most folders, and at the most bytes
// of their paths, the library file's own writer and reader keep them whole; one folder or one byte
// more and nothing is recorded, so a start rescans as it does over a library file of an earlier
// version.
#include "patches/FolderStamps.h"
#include "patches/FolderScheme.h"
#include "patches/OwnFolderWrites.h"
#include "patches/PatchTestHost.h"
#include "patches/QVJuce_UPB_MDL_Manager.h"
#include "patches/XdgTrash.h"
#include "support/FolderTimes.h"
#include "support/TemporaryXdgFolders.h"
#include "support/UnprivilegedUser.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <thread>

namespace
{
struct StampsCase
{
    const char* what;
    int folders;
    int pathBytes; // each folder's path; the last one's is one byte longer when `longerLast`
    bool longerLast;
    bool known;
};

// "/" and the folder's number, padded with letters to the length asked.
juce::String folderPath (int index, int bytes)
{
    const auto number = "/" + juce::String (index).paddedLeft ('0', 5);
    return number + juce::String::repeatedString ("f", bytes - number.length());
}

TEST (FolderStamps, AtTheirBoundsTheLibraryFileKeepsThemWholeAndPastThemRecordsNone)
{
    const int bytesEach = FolderStamps::mostPathBytes / 1024;
    const StampsCase cases[] = {
        {"the most folders", FolderStamps::mostFolders, 7, false, true},
        {"one folder more", FolderStamps::mostFolders + 1, 7, false, false},
        {"the most bytes of paths", 1024, bytesEach, false, true},
        {"one byte more", 1024, bytesEach, true, false},
    };
    const juce::TemporaryFile libraryFile ("library");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FolderStamps stamps;
        for (int i = 0; i < c.folders; ++i)
        {
            const int bytes = c.pathBytes + (c.longerLast && i == c.folders - 1 ? 1 : 0);
            stamps.record (juce::File (folderPath (i, bytes)), 1700000000000000000LL + i);
        }
        ASSERT_EQ (stamps.isKnown(), c.known);
        if (!c.known)
        {
            EXPECT_TRUE (stamps.toVar().isVoid()) << "nothing is written";
            continue;
        }

        juce::ValueTree library (LibraryIds::library);
        library.setProperty (LibraryIds::folderTimes, stamps.toVar(), nullptr);
        library.appendChild (juce::ValueTree (LibraryIds::record).setProperty ("name", "Pad", nullptr), nullptr);
        ASSERT_TRUE (saveCompressedTree (library, libraryFile.getFile()));

        const auto read = readLibraryFile (libraryFile.getFile());
        ASSERT_TRUE (read.hasType (LibraryIds::library)) << "the library file is read back";
        const auto readStamps = FolderStamps::fromVar (read[LibraryIds::folderTimes]);
        EXPECT_TRUE (readStamps.isKnown());
        EXPECT_TRUE (readStamps == stamps) << "every folder and time read back";
    }
}

// Two listed folders, the first with a sub-folder, each holding a patch file, made afresh for each
// case and walked as a scan walks them.
struct PatchFolderTree
{
    PatchFolderTree()
    {
        sub.createDirectory();
        other.createDirectory();
        // The walks below go as the unprivileged user: every folder on the way lets it in.
        for (const auto& folder : {root, user, sub, other})
            vorda::test::setFolderPermissions (folder, 0755);
        vorda::test::writeTextFile (sub.getChildFile ("Pad.xml"), "<patch/>");
        vorda::test::writeTextFile (other.getChildFile ("Lead.xml"), "<patch/>");
    }

    ~PatchFolderTree()
    {
        vorda::test::setFolderPermissions (sub, 0755);
        root.deleteRecursively();
    }

    FolderStamps walk (const juce::Array<juce::File>& folders) const
    {
        FolderStamps stamps;
        for (const auto& folder : folders)
            PatchFolders::listPatchFiles (folder, "*.xml", &stamps);
        return stamps;
    }
    FolderStamps walk() const { return walk (listed); }

    const juce::File root =
        vorda::test::temporaryFolderEveryUserReaches().getChildFile ("stamps-" + juce::Uuid().toString());
    const juce::File user = root.getChildFile ("User"), sub = user.getChildFile ("Pads"),
                     other = root.getChildFile ("Factory");
    const juce::Array<juce::File> listed{user, other};
};

// Only folders just as they were recorded agree with the record: a later or an earlier time, a
// folder gone or renamed, one that cannot be listed any more (or again), a listed folder the record
// lacks, each means a rescan. Where the change moved the listed folder's own time, that is put back,
// so that each case shows its own state alone.
TEST (FolderStamps, OnlyFoldersJustAsRecordedAgreeAndAnyOtherStateMeansARescan)
{
    using Step = std::function<void (PatchFolderTree&)>;
    const auto shiftTime = [] (juce::int64 by)
    { return [by] (PatchFolderTree& t) { vorda::test::setFolderTime (t.sub, vorda::test::folderTime (t.sub) + by); }; };
    const auto closed = [] (PatchFolderTree& t) { vorda::test::setFolderPermissions (t.sub, 0); };
    struct Case
    {
        const char* what;
        Step before; // the state the walk records
        Step change;
        bool recordsTheFirstListedFolderOnly;
        bool agrees;
    };
    const Case cases[] = {
        {"nothing changed", {}, {}, false, true},
        {"a later time", {}, shiftTime (1000000000), false, false},
        {"an earlier time (a backup restored)", {}, shiftTime (-1000000000), false, false},
        {"a folder gone", {}, [] (PatchFolderTree& t) { t.sub.deleteRecursively(); }, false, false},
        {"a folder renamed",
         {},
         [] (PatchFolderTree& t) { t.sub.moveFileTo (t.user.getChildFile ("Old")); },
         false,
         false},
        {"a listed folder gone", {}, [] (PatchFolderTree& t) { t.other.deleteRecursively(); }, false, false},
        {"a folder that cannot be listed now", {}, closed, false, false},
        {"a folder that could not be listed then", closed,
         [] (PatchFolderTree& t) { vorda::test::setFolderPermissions (t.sub, 0755); }, false, false},
        {"a folder that still cannot be listed", closed, {}, false, true},
        {"a listed folder the record lacks", {}, {}, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatchFolderTree tree;
        if (c.before)
            c.before (tree);
        FolderStamps stamps;
        {
            // Root lists every folder: the walk and the look go as the musician's own process.
            vorda::test::UnprivilegedUser nobody;
            ASSERT_TRUE (nobody.isActive());
            stamps = c.recordsTheFirstListedFolderOnly ? tree.walk ({tree.user}) : tree.walk();
        }
        ASSERT_TRUE (stamps.isKnown());
        const auto userTime = vorda::test::folderTime (tree.user);
        if (c.change)
            c.change (tree);
        vorda::test::setFolderTime (tree.user, userTime);

        vorda::test::UnprivilegedUser nobody;
        EXPECT_EQ (stamps.agreeWithDisk (tree.listed), c.agrees);
    }
}

// A record the library file holds that is not whole (one entry of another shape, more than the
// bounds) is trusted for none of its folders, also when all the others are right: it never agrees,
// the saves that change files keep it so, and it reads back so from what they write. A record of
// no folders at all is an earlier version's file, taken as it is.
TEST (FolderStamps, ARecordWithOneDamagedEntryIsTrustedForNoneOfItsFolders)
{
    const vorda::test::TemporaryXdgFolders xdg; // the trash the writes below may use
    juce::ignoreUnused (xdg);
    using Damage = std::function<void (juce::Array<juce::var>&)>;
    struct Case
    {
        const char* what;
        Damage damage;
    };
    const Case cases[] = {
        {"a path that is no text", [] (juce::Array<juce::var>& pairs) { pairs.set (0, 7); }},
        {"a relative path", [] (juce::Array<juce::var>& pairs) { pairs.set (0, "User/Pads"); }},
        {"a time that is no number", [] (juce::Array<juce::var>& pairs) { pairs.set (1, "soon"); }},
        {"a folder recorded twice", [] (juce::Array<juce::var>& pairs) { pairs.set (2, pairs[0]); }},
        {"a path without its time", [] (juce::Array<juce::var>& pairs) { pairs.removeLast(); }},
        {"no folders at all", [] (juce::Array<juce::var>& pairs) { pairs.clear(); }},
        {"more folders than a walk records",
         [] (juce::Array<juce::var>& pairs)
         {
             for (int i = 0; i < FolderStamps::mostFolders; ++i)
             {
                 pairs.add ("/nowhere/" + juce::String (i));
                 pairs.add (FolderStamps::missingFolder);
             }
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatchFolderTree tree;
        const auto whole = tree.walk();
        ASSERT_TRUE (whole.agreeWithDisk (tree.listed));
        auto pairs = *whole.toVar().getArray();
        c.damage (pairs);

        auto read = FolderStamps::fromVar (pairs);
        EXPECT_TRUE (read.isKnown());
        EXPECT_TRUE (read.isDamaged());
        EXPECT_FALSE (read.agreeWithDisk (tree.listed)) << "the folders are as recorded, the record is not whole";

        // A save of this instance's that changed a file keeps the record damaged, in what it writes too.
        const auto saved = tree.sub.getChildFile ("Saved.xml");
        ASSERT_TRUE (writeFileAtomically (saved, [] (juce::OutputStream& out)
                                          { return out.writeText ("<patch/>", false, false, nullptr); }));
        read.recordChangeOf (saved, tree.listed);
        EXPECT_FALSE (read.agreeWithDisk (tree.listed));
        EXPECT_TRUE (read.wouldShowChangeOf (saved, tree.listed)) << "the next start rescans";
        const auto again = FolderStamps::fromVar (read.toVar());
        EXPECT_TRUE (again.isDamaged());
        EXPECT_FALSE (again.agreeWithDisk (tree.listed));
    }

    const auto earlier = FolderStamps::fromVar ({});
    EXPECT_FALSE (earlier.isKnown());
    EXPECT_FALSE (earlier.isDamaged());
}

// After a change of this instance's own, a folder takes its new time only where every change since
// its recorded time was this instance's, and its entries as its own writes changed them (a new file
// of an import's among them, nothing of a write that failed): a file another program copied in or
// replaced before, between or beside its writes, a sub-folder another program made, or a change in
// another listed folder still shows at the next start.
TEST (FolderStamps, AnOwnWriteTakesTheFoldersNewTimeOnlyWhereNothingElseChangedIt)
{
    const vorda::test::TemporaryXdgFolders xdg; // the deletion's trash
    juce::ignoreUnused (xdg);
    const auto writeOwn = [] (const juce::File& file)
    {
        EXPECT_TRUE (writeFileAtomically (file, [] (juce::OutputStream& out)
                                          { return out.writeText ("<patch/>", false, false, nullptr); }));
        return file;
    };
    const auto writeOther = [] (const juce::File& file) { vorda::test::writeAsAnotherProgram (file, "<patch/>"); };
    // A save of its own during which another program copies a file into the same folder: after its
    // temporary file is made, before the rename.
    const auto writeOwnWhileAnotherCopies = [] (const juce::File& file, const juce::File& copied)
    {
        EXPECT_TRUE (writeFileAtomically (file,
                                          [&] (juce::OutputStream& out)
                                          {
                                              vorda::test::writeAsAnotherProgram (copied, "<patch/>");
                                              return out.writeText ("<patch/>", false, false, nullptr);
                                          }));
        return file;
    };
    // Another program replaces a file of the folder (a new file renamed over it: the same name, another
    // inode) while a save of its own writes into the folder.
    const auto writeOwnWhileAnotherReplaces = [] (const juce::File& file, const juce::File& replaced)
    {
        EXPECT_TRUE (writeFileAtomically (file,
                                          [&] (juce::OutputStream& out)
                                          {
                                              const auto before = OwnFolderWrites::entryIdentityOf (replaced);
                                              vorda::test::writeAsAnotherProgram (replaced, "<patch>new</patch>");
                                              EXPECT_NE (OwnFolderWrites::entryIdentityOf (replaced), before);
                                              return out.writeText ("<patch/>", false, false, nullptr);
                                          }));
        return file;
    };
    // A save of its own that fails at its last step, the rename (a name longer than the file system
    // takes; its temporary file, cut to fit, was made and goes again).
    const auto writeOwnFailingAtTheRename = [] (const juce::File& folder)
    {
        int error = 0;
        EXPECT_FALSE (writeFileAtomically (
            folder.getChildFile (juce::String::repeatedString ("L", 300) + ".xml"),
            [] (juce::OutputStream& out) { return out.writeText ("<patch/>", false, false, nullptr); }, &error));
        EXPECT_EQ (error, ENAMETOOLONG);
    };
    using Steps = std::function<juce::Array<juce::File> (PatchFolderTree&)>; // the files this instance changed
    struct Case
    {
        const char* what;
        Steps steps;
        bool agrees;
        std::function<void (PatchFolderTree&)> afterTheRecord = {};
    };
    const Case cases[] = {
        {"a save of its own",
         [&] (PatchFolderTree& t) { return juce::Array<juce::File>{writeOwn (t.sub.getChildFile ("Mine.xml"))}; },
         true},
        {"two saves of its own, one over the other",
         [&] (PatchFolderTree& t)
         {
             writeOwn (t.sub.getChildFile ("Mine.xml"));
             return juce::Array<juce::File>{writeOwn (t.sub.getChildFile ("Mine.xml"))};
         },
         true},
        {"a save of its own into a new sub-folder",
         [&] (PatchFolderTree& t) { return juce::Array<juce::File>{writeOwn (t.user.getChildFile ("New/Mine.xml"))}; },
         true},
        {"a new file of its own, as an import writes it",
         [&] (PatchFolderTree& t)
         {
             const auto file = t.sub.getChildFile ("Imported.xml");
             EXPECT_EQ (writeNewFileAtomically (file, [] (juce::OutputStream& out)
                                                { return out.writeText ("<patch/>", false, false, nullptr); }),
                        NewFileWrite::written);
             return juce::Array<juce::File>{file};
         },
         true},
        {"a save of its own that failed at its rename, then one that succeeded",
         [&] (PatchFolderTree& t)
         {
             writeOwnFailingAtTheRename (t.sub);
             return juce::Array<juce::File>{writeOwn (t.sub.getChildFile ("Mine.xml"))};
         },
         true},
        {"a deletion of its own",
         [&] (PatchFolderTree& t)
         {
             const auto pad = t.sub.getChildFile ("Pad.xml");
             EXPECT_TRUE (XdgTrash::moveToTrash (pad).wasOk());
             return juce::Array<juce::File>{pad};
         },
         true},
        {"another program's copy, then a save of its own",
         [&] (PatchFolderTree& t)
         {
             writeOther (t.sub.getChildFile ("Download.xml"));
             return juce::Array<juce::File>{writeOwn (t.sub.getChildFile ("Mine.xml"))};
         },
         false},
        {"a save of its own, another program's copy, another save of its own",
         [&] (PatchFolderTree& t)
         {
             writeOwn (t.sub.getChildFile ("Mine.xml"));
             writeOther (t.sub.getChildFile ("Download.xml"));
             return juce::Array<juce::File>{writeOwn (t.sub.getChildFile ("Mine.xml"))};
         },
         false},
        {"another program's new sub-folder, then a save of its own beside it",
         [&] (PatchFolderTree& t)
         {
             writeOther (t.user.getChildFile ("Unpacked/Download.xml"));
             return juce::Array<juce::File>{writeOwn (t.user.getChildFile ("Mine.xml"))};
         },
         false},
        {"another program's copy into the other listed folder, a save of its own",
         [&] (PatchFolderTree& t)
         {
             writeOther (t.other.getChildFile ("Download.xml"));
             return juce::Array<juce::File>{writeOwn (t.sub.getChildFile ("Mine.xml"))};
         },
         false},
        {"another program's copy made while a save of its own writes into the folder",
         [&] (PatchFolderTree& t)
         {
             return juce::Array<juce::File>{
                 writeOwnWhileAnotherCopies (t.sub.getChildFile ("Mine.xml"), t.sub.getChildFile ("Download.xml"))};
         },
         false},
        {"another program's replacement of a file while a save of its own writes into the folder",
         [&] (PatchFolderTree& t)
         {
             return juce::Array<juce::File>{
                 writeOwnWhileAnotherReplaces (t.sub.getChildFile ("Mine.xml"), t.sub.getChildFile ("Pad.xml"))};
         },
         false},
        {"another program's copy into a new sub-folder while a save of its own makes it",
         [&] (PatchFolderTree& t)
         {
             return juce::Array<juce::File>{writeOwnWhileAnotherCopies (t.user.getChildFile ("New/Mine.xml"),
                                                                        t.user.getChildFile ("New/Download.xml"))};
         },
         false},
        {"another program's copy into the new sub-folder of a save of its own, once recorded",
         [&] (PatchFolderTree& t) { return juce::Array<juce::File>{writeOwn (t.user.getChildFile ("New/Mine.xml"))}; },
         false, [&] (PatchFolderTree& t) { writeOther (t.user.getChildFile ("New/Download.xml")); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatchFolderTree tree;
        auto stamps = tree.walk();
        for (const auto& file : c.steps (tree))
            stamps.recordChangeOf (file, tree.listed);
        if (c.afterTheRecord)
            c.afterTheRecord (tree);
        EXPECT_EQ (stamps.agreeWithDisk (tree.listed), c.agrees);
        // What the library file keeps of them reads back to the same answer.
        EXPECT_EQ (FolderStamps::fromVar (stamps.toVar(), stamps.entriesToVar()).agreeWithDisk (tree.listed), c.agrees);
    }
}
} // namespace

// A scan lists a folder on its worker while a write of this instance goes on there on another
// thread: the listing cannot tell which of the write's changes it saw, so the folder's entries are
// recorded as unknown and the next start rescans. A listing after the write ended answers for it,
// and the write taken in afterwards is not counted twice.
TEST (FolderStampsConcurrency, AListingDuringAnOwnWriteLeavesTheFoldersEntriesUnknown)
{
    struct Case
    {
        const char* what;
        bool listedWhileWriting;
        bool agrees;
    };
    const Case cases[] = {
        {"listed while the write goes on", true, false},
        {"listed after the write ended", false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatchFolderTree tree;
        const auto written = tree.sub.getChildFile ("Mine.xml");
        juce::WaitableEvent underWay, listed;
        std::thread writer (
            [&]
            {
                EXPECT_TRUE (writeFileAtomically (written,
                                                  [&] (juce::OutputStream& out)
                                                  {
                                                      underWay.signal();
                                                      if (c.listedWhileWriting)
                                                          EXPECT_TRUE (
                                                              listed.wait (vorda::test::waitLimitMilliseconds));
                                                      return out.writeText ("<patch/>", false, false, nullptr);
                                                  }));
            });
        EXPECT_TRUE (underWay.wait (vorda::test::waitLimitMilliseconds));
        if (!c.listedWhileWriting)
            writer.join();
        auto stamps = tree.walk();
        listed.signal();
        if (writer.joinable())
            writer.join();

        const auto entries = stamps.entriesToVar();
        ASSERT_TRUE (entries.isArray());
        EXPECT_EQ (entries.getArray()->contains (tree.sub.getFullPathName()), !c.listedWhileWriting);
        stamps.recordChangeOf (written, tree.listed);
        EXPECT_EQ (stamps.agreeWithDisk (tree.listed), c.agrees);
    }
}
