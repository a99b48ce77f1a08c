#include "browser/CollectionRename.h"

#include "BrowserTestRig.h"
#include "patches/FolderScheme.h"
#include "patches/MessageNames.h"
#include "patches/PatchFolders.h"
#include "patches/PatchTree.h"
#include "support/CaseNames.h"
#include "support/UnprivilegedUser.h"
#include "support/WaitLimits.h"

#include <optional>

namespace
{
using vorda::test::patchText;
using vorda::test::standardMetadata;
using vorda::test::writeTextFile;

struct CollectionRenameSelections : QVJuce_UPB_MDL_Manager::Listener
{
    void patchSelected (const juce::ValueTree&) override { ++selections; }
    int selections = 0;
};

class CollectionRenameTest : public ::testing::Test
{
protected:
    CollectionRenameTest()
    {
        // File names that differ from the patch names: a rename keeps the files where they are.
        writeTextFile (rig.factory.getChildFile ("a.xml"), patchText (standardMetadata ("Alpha", "Pads")));
        writeTextFile (rig.factory.getChildFile ("b.xml"), patchText (standardMetadata ("Beta", "Pads")));
        writeTextFile (rig.factory.getChildFile ("c.xml"), patchText (standardMetadata ("Gamma", "Pads")));
        writeTextFile (rig.factory.getChildFile ("d.xml"), patchText (standardMetadata ("Delta", "Leads")));
        rig.manager->rescanDirectories (nullptr);
        rig.library().addListener (&heard);
    }
    ~CollectionRenameTest() override { rig.library().removeListener (&heard); }

    juce::String collectionInFile (const juce::String& fileName) const
    {
        return readPatchFile (rig.factory.getChildFile (fileName))
            .getChildWithName (PatchIds::metadata)[PatchIds::collection]
            .toString();
    }

    vorda::test::BrowserTestRig rig{{}};
    CollectionRenameSelections heard;
};

TEST_F (CollectionRenameTest, EveryPatchFileOfTheCollectionTakesTheNewNameInPlace)
{
    CollectionRenamePlan plan;
    // A name that reads as true must select nothing.
    ASSERT_TRUE (planCollectionRename (rig.library(), "Pads", "1980s", plan).wasOk());
    ASSERT_EQ (plan.files.size(), 3);

    rewriteCollectionFiles (plan, nullptr);
    EXPECT_EQ (applyCollectionRename (plan, rig.library()), 3);

    for (const auto* file : {"a.xml", "b.xml", "c.xml"})
        EXPECT_EQ (collectionInFile (file), "1980s") << file;
    EXPECT_EQ (collectionInFile ("d.xml"), "Leads");
    EXPECT_EQ (rig.factory.findChildFiles (juce::File::findFiles, false, "*.xml").size(), 4);
    EXPECT_EQ (rig.library().findRecord ("Beta")[PatchIds::collection].toString(), "1980s");
    EXPECT_EQ (heard.selections, 0);
    EXPECT_EQ (rig.loads.loads, 0);

    // The saved library agrees, and so does a rescan.
    ASSERT_TRUE (rig.library().loadLibrary());
    EXPECT_EQ (rig.library().findRecord ("Gamma")[PatchIds::collection].toString(), "1980s");
}

TEST_F (CollectionRenameTest, AFileThatIsNoLongerAPatchIsNeitherWrittenNorRenamedInTheLibrary)
{
    CollectionRenamePlan plan;
    ASSERT_TRUE (planCollectionRename (rig.library(), "Pads", "Soft", plan).wasOk());
    writeTextFile (rig.factory.getChildFile ("b.xml"), "<notes>not a patch any more</notes>");

    rewriteCollectionFiles (plan, nullptr);
    applyCollectionRename (plan, rig.library());

    EXPECT_EQ (rig.factory.getChildFile ("b.xml").loadFileAsString(), "<notes>not a patch any more</notes>");
    EXPECT_EQ (plan.failures.size(), 1);
    EXPECT_EQ (rig.library().findRecord ("Beta")[PatchIds::collection].toString(), "Pads");
    EXPECT_EQ (rig.library().findRecord ("Alpha")[PatchIds::collection].toString(), "Soft");
}

// Each file the rename could not rewrite is named with why, in the report the musician sees.
struct UnrewritableCase
{
    const char* situation;
    const char* reason;
};

class UnrewritableFile : public CollectionRenameTest, public ::testing::WithParamInterface<UnrewritableCase>
{
};

TEST_P (UnrewritableFile, IsNamedWithWhy)
{
    const juce::String situation (GetParam().situation);
    CollectionRenamePlan plan;
    ASSERT_TRUE (planCollectionRename (rig.library(), "Pads", "Soft", plan).wasOk());
    const auto file = rig.factory.getChildFile ("b.xml");
    if (situation == "gone")
    {
        ASSERT_TRUE (file.deleteFile());
    }
    if (situation == "no longer a patch")
        writeTextFile (file, "<notes>not a patch any more</notes>");

    if (situation == "folder not writable")
    {
        ASSERT_TRUE (vorda::test::setFolderPermissions (rig.folders.root, 0755));
        ASSERT_TRUE (vorda::test::setFolderPermissions (rig.factory, 0555));
        vorda::test::UnprivilegedUser nobody;
        ASSERT_TRUE (nobody.isActive());
        rewriteCollectionFiles (plan, nullptr);
    }
    else
        rewriteCollectionFiles (plan, nullptr);
    vorda::test::setFolderPermissions (rig.factory, 0755);

    ASSERT_FALSE (plan.failures.isEmpty());
    EXPECT_EQ (plan.failures[0], MessageNames::quotedPath (
                                     situation == "folder not writable" ? rig.factory.getChildFile ("a.xml") : file) +
                                     ": " + GetParam().reason);
    EXPECT_TRUE (describeCollectionRename (plan).contains (plan.failures[0]));
}

INSTANTIATE_TEST_SUITE_P (CollectionRenameTest, UnrewritableFile,
                          ::testing::Values (UnrewritableCase{"gone", "it is not there any more"},
                                             UnrewritableCase{"no longer a patch", "it no longer reads as a patch"},
                                             UnrewritableCase{"folder not writable",
                                                              "this program may not write in its folder"}),
                          [] (const auto& testInfo) { return vorda::test::caseNameOf (testInfo.param.situation); });

TEST_F (CollectionRenameTest, AnEmptyOrUnchangedNameIsRefused)
{
    CollectionRenamePlan plan;
    EXPECT_TRUE (planCollectionRename (rig.library(), "Pads", "  ", plan).failed());
    EXPECT_TRUE (planCollectionRename (rig.library(), "Pads", "Pads", plan).failed());
    EXPECT_TRUE (plan.files.isEmpty());

    // A collection from elsewhere whose name the dialogue shows confirmed as it stands: it does not
    // join the collection its tidied name gives.
    writeTextFile (rig.factory.getChildFile ("e.xml"), patchText (standardMetadata ("Epsilon", " Far Pads ")));
    writeTextFile (rig.factory.getChildFile ("f.xml"), patchText (standardMetadata ("Zeta", "Far Pads")));
    rig.manager->rescanDirectories (nullptr);
    EXPECT_EQ (planCollectionRename (rig.library(), " Far Pads ", " Far Pads ", plan).getErrorMessage(),
               "The collection already has that name.");
    EXPECT_TRUE (plan.files.isEmpty());
}

// A collection's name goes into every one of its patch files and names its exported file: the
// rules of a patch name hold for it, and the Collection column's own rows are not taken.
TEST_F (CollectionRenameTest, ANameAPatchFileOrTheCollectionColumnCannotTakeIsRefused)
{
    for (const auto& name :
         {juce::String ("ALL"), juce::String ("Init"), juce::String ("Soft/Pads"), juce::String ("../x/y"),
          juce::String ("Soft..Pads"), juce::String ("Two\nLines"), juce::String (".hidden"),
          juce::String ("Back\\slash"), juce::String::repeatedString ("a", 300)})
    {
        SCOPED_TRACE (name.substring (0, 20));
        CollectionRenamePlan plan;
        const auto planned = planCollectionRename (rig.library(), "Pads", name, plan);
        EXPECT_TRUE (planned.failed());
        EXPECT_TRUE (planned.getErrorMessage().contains ("collection")) << planned.getErrorMessage();
        EXPECT_TRUE (plan.files.isEmpty());
    }
    EXPECT_EQ (collectionInFile ("a.xml"), "Pads");

    CollectionRenamePlan plan;
    EXPECT_TRUE (planCollectionRename (rig.library(), "Pads", "Soft Pads (1980s)", plan).wasOk());
    EXPECT_EQ (plan.files.size(), 3);
}

// As a deletion would refuse it, a rename leaves alone a record's file outside the listed folders
// (a library file copied from elsewhere, or a folder taken off the list) and says so.
TEST_F (CollectionRenameTest, ARecordsFileOutsideTheListedFoldersIsNotRewritten)
{
    const auto outside = writeTextFile (rig.folders.root.getChildFile ("Elsewhere/b.xml"),
                                        patchText (standardMetadata ("Beta", "Pads")));
    const auto before = outside.loadFileAsString();
    rig.library().findRecord ("Beta").setProperty (PatchIds::path, outside.getFullPathName(), nullptr);

    CollectionRenamePlan plan;
    ASSERT_TRUE (planCollectionRename (rig.library(), "Pads", "Soft", plan).wasOk());
    EXPECT_EQ (plan.files.size(), 2);
    rewriteCollectionFiles (plan, nullptr);
    applyCollectionRename (plan, rig.library());

    EXPECT_EQ (outside.loadFileAsString(), before);
    EXPECT_EQ (rig.library().findRecord ("Beta")[PatchIds::collection].toString(), "Pads");
    ASSERT_EQ (plan.failures.size(), 1);
    EXPECT_TRUE (plan.failures[0].startsWith (MessageNames::quotedPath (outside)));
    EXPECT_TRUE (describeCollectionRename (plan).contains (MessageNames::quotedPath (outside)));
}

// The listed folders are resolved to their real paths once for the whole collection, not once for
// each of its records: a large collection would otherwise cost a resolution of every folder per
// patch. Counted: no more resolutions than listed folders, whatever the collection's size.
TEST_F (CollectionRenameTest, TheListedFoldersAreResolvedOnceForAllTheRecords)
{
    const auto file = rig.factory.getChildFile ("a.xml").getFullPathName();
    for (int i = 0; i < 500; ++i)
    {
        auto record = vorda::test::libraryRecord ("Many " + juce::String (i), "Many", {}, {}, {});
        rig.library().getLibrary().appendChild (record.setProperty (PatchIds::path, file, nullptr), nullptr);
    }

    const auto before = PatchFolders::countFolderResolutions();
    CollectionRenamePlan plan;
    ASSERT_TRUE (planCollectionRename (rig.library(), "Many", "Lots", plan).wasOk());
    EXPECT_EQ (plan.files.size(), 500);
    EXPECT_LE (PatchFolders::countFolderResolutions() - before, rig.manager->getDirectoryList().size());
}

// The rename through its task: the files change on the worker, the library on the message thread.
class CollectionRenameConcurrency : public CollectionRenameTest
{
protected:
    ~CollectionRenameConcurrency() override { rig.owner.alerts.clear(); }
};

TEST_F (CollectionRenameConcurrency, TheTaskRewritesOnItsWorkerAndRenamesTheRecordsInItsCompletion)
{
    ThreadTasks::RenameCollectionTask task (rig.owner.alerts);
    bool finished = false;
    ASSERT_TRUE (startCollectionRename (task, rig.library(), "Pads", "Soft Pads",
                                        [&] (const CollectionRenamePlan& plan)
                                        {
                                            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
                                            EXPECT_EQ (plan.failures.size(), 0);
                                            finished = true;
                                        })
                     .wasOk());
    EXPECT_TRUE (vorda::test::pumpMessagesUntil ([&] { return finished; }, 2000));
    EXPECT_EQ (collectionInFile ("c.xml"), "Soft Pads");
    EXPECT_EQ (rig.library().findRecord ("Alpha")[PatchIds::collection].toString(), "Soft Pads");
    EXPECT_EQ (heard.selections, 0);
}

// The alert stops being modal while the job is between files: the job stops there, the files
// rewritten so far and their records take the new name, the others keep the old one, and the
// report says the rename stopped. The rescan marker stands while the files and the library differ.
TEST_F (CollectionRenameConcurrency, ARenameAskedToStopStopsRewritingAndSaysSo)
{
    ThreadTasks::RenameCollectionTask task (rig.owner.alerts);
    struct ReleaseOnStop : juce::Thread::Listener
    {
        void exitSignalSent() override { released.signal(); }
        juce::WaitableEvent released{true};
    } release;
    task.addListener (&release);
    juce::WaitableEvent firstFileDone;
    std::atomic<bool> markerWhileRenaming{false};
    task.afterEachFile = [&] (int filesDone)
    {
        if (filesDone != 1)
            return;
        markerWhileRenaming = getScanMarkerFile().existsAsFile();
        firstFileDone.signal();
        release.released.wait (vorda::test::waitLimitMilliseconds);
    };

    std::optional<CollectionRenamePlan> finished;
    ASSERT_TRUE (startCollectionRename (task, rig.library(), "Pads", "Soft",
                                        [&] (const CollectionRenamePlan& plan) { finished = plan; })
                     .wasOk());
    ASSERT_TRUE (firstFileDone.wait (vorda::test::waitLimitMilliseconds)) << "the rename never rewrote its first file";
    ASSERT_NE (task.getAlert(), nullptr);
    task.getAlert()->dismiss();
    ASSERT_TRUE (vorda::test::pumpMessagesUntil ([&] { return finished.has_value(); }, 2000));
    task.removeListener (&release);

    EXPECT_TRUE (finished->stopped);
    EXPECT_EQ (finished->rewritten.size(), 1);
    EXPECT_EQ (collectionInFile ("a.xml"), "Soft");
    EXPECT_EQ (collectionInFile ("b.xml"), "Pads");
    EXPECT_EQ (collectionInFile ("c.xml"), "Pads");
    EXPECT_EQ (rig.library().findRecord ("Alpha")[PatchIds::collection].toString(), "Soft");
    EXPECT_EQ (rig.library().findRecord ("Beta")[PatchIds::collection].toString(), "Pads");
    EXPECT_TRUE (describeCollectionRename (*finished).startsWith (
        "The rename was stopped: 1 of 3 patches was moved to \"Soft\""))
        << describeCollectionRename (*finished);
    EXPECT_TRUE (markerWhileRenaming);
    EXPECT_FALSE (getScanMarkerFile().exists()) << "the library was saved";
}

// A stopped rename counts the patches moved and the files not rewritten, each count agreeing with its
// noun and its verb, for one and for several.
TEST (CollectionRenameReport, EachCountAgreesWithItsNounForOneAndForSeveral)
{
    struct Case
    {
        int files, moved, failures;
        const char* said;
    };
    const Case cases[] = {
        {1, 0, 0, "The rename was stopped before a patch was moved to \"Soft\": the patch is still in \"Pads\"."},
        {3, 0, 1,
         "The rename was stopped before a patch was moved to \"Soft\": all 3 are still in \"Pads\".\n1 patch file "
         "could not be rewritten and stays in \"Pads\":\n\"/p/0.xml\": gone"},
        {3, 1, 2,
         "The rename was stopped: 1 of 3 patches was moved to \"Soft\", the others are still in \"Pads\".\n2 patch "
         "files could not be rewritten and stay in \"Pads\":\n\"/p/0.xml\": gone\n\"/p/1.xml\": gone"},
        {3, 2, 0, "The rename was stopped: 2 of 3 patches were moved to \"Soft\", the other is still in \"Pads\"."},
    };
    for (const auto& c : cases)
    {
        CollectionRenamePlan plan;
        plan.oldName = "Pads";
        plan.newName = "Soft";
        plan.stopped = true;
        for (int i = 0; i < c.files; ++i)
        {
            plan.files.add (juce::File ("/p/" + juce::String (i) + ".xml"));
            plan.rewritten.add (i < c.moved);
        }
        for (int i = 0; i < c.failures; ++i)
            plan.failures.add ("\"/p/" + juce::String (i) + ".xml\": gone");
        EXPECT_EQ (describeCollectionRename (plan), c.said);
    }
}
} // namespace
