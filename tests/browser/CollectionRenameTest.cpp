#include "browser/CollectionRename.h"

#include "BrowserTestRig.h"
#include "patches/PatchTree.h"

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

TEST_F (CollectionRenameTest, AnEmptyOrUnchangedNameIsRefused)
{
    CollectionRenamePlan plan;
    EXPECT_TRUE (planCollectionRename (rig.library(), "Pads", "  ", plan).failed());
    EXPECT_TRUE (planCollectionRename (rig.library(), "Pads", "Pads", plan).failed());
    EXPECT_TRUE (plan.files.isEmpty());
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
} // namespace
