// Two instances of the instrument in two processes (two hosts, or a host and the standalone
// program) share the user's patch library file, and each keeps its own copy of the library in
// memory. Patches both save at the same moment all stay in the library, and a save of one never
// undoes what the other wrote meanwhile. The test program starts itself twice as those two
// instances (the disabled tests below are what the children run).
#include "patches/FolderScheme.h"
#include "patches/PatchTree.h"
#include "processor/VordaAudioProcessor.h"
#include "support/TemporaryXdgFolders.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using vorda::test::ScopedEnvironmentVariable;

constexpr int patchesPerInstance = 25;

// What the parent tells each child: its name, the folders the two share, where to say it is ready
// and what to wait for before saving.
constexpr const char* nameVariable = "VORDA_TEST_SAVER_NAME";
constexpr const char* homeVariable = "VORDA_TEST_SAVER_HOME";
constexpr const char* configVariable = "VORDA_TEST_SAVER_CONFIG";
constexpr const char* dataVariable = "VORDA_TEST_SAVER_DATA";
constexpr const char* startVariable = "VORDA_TEST_SAVER_START";

// The patches both instances list from their start in the stale-copy test.
constexpr int sharedPatches = 25;

juce::String environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String (value) : juce::String();
}

// Waits until the file is there (the other process makes it); whether it came within the limit.
bool waitForFile (const juce::File& file)
{
    return vorda::test::yieldUntil (
        [&file]
        {
            juce::Thread::sleep (2);
            return file.exists();
        });
}

// Starts instances A and B, each in a process of its own running the disabled test named, with this
// test's folders; once both are built and waiting, lets them go, then waits for both to pass.
void runInstancesAandB (const char* childTest)
{
    const auto shared = juce::File (getDataDirectory()).getParentDirectory();
    const auto start = shared.getChildFile ("start");
    ScopedEnvironmentVariable home (homeVariable), config (configVariable), data (dataVariable),
        startFile (startVariable), name (nameVariable);
    home.set (environment ("HOME"));
    config.set (environment ("XDG_CONFIG_HOME"));
    data.set (environment ("XDG_DATA_HOME"));
    startFile.set (start.getFullPathName());

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    std::vector<std::unique_ptr<juce::ChildProcess>> children;
    for (const char* instance : {"A", "B"})
    {
        name.set (instance);
        auto child = std::make_unique<juce::ChildProcess>();
        ASSERT_TRUE (
            child->start (juce::StringArray{self, "--gtest_also_run_disabled_tests",
                                            juce::String ("--gtest_filter=PatchLibraryProcesses.") + childTest}));
        children.push_back (std::move (child));
    }

    // Both instances are built and waiting, or one never got there: either way the start is given,
    // so neither is left waiting for it.
    EXPECT_TRUE (waitForFile (shared.getChildFile ("A.ready"))) << "instance A never said it was ready";
    EXPECT_TRUE (waitForFile (shared.getChildFile ("B.ready"))) << "instance B never said it was ready";
    ASSERT_TRUE (start.create().wasOk());

    for (auto& child : children)
    {
        // Its output ends when it does; a child that never ends is killed once the limit has passed.
        vorda::test::WaitWatchdog ended ("an instance's process to end", [&child] { child->kill(); });
        const auto output = child->readAllProcessOutput();
        EXPECT_FALSE (ended.hasExpired()) << "an instance was killed after the wait limit\n" << output;
        EXPECT_EQ (child->getExitCode(), 0u) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    }
}

// What a child runs first: this instance's folders, then its processor, built before it says it is
// ready and waits for the start.
struct ChildInstance
{
    ChildInstance()
    {
        home.set (environment (homeVariable));
        config.set (environment (configVariable));
        data.set (environment (dataVariable));
        processor = std::make_unique<VordaAudioProcessor>();
    }

    void sayReadyAndWaitForTheStart() const
    {
        ASSERT_TRUE (sharedFolder().getChildFile (name + ".ready").create().wasOk());
        ASSERT_TRUE (waitForFile (juce::File (environment (startVariable)))) << "the start never came";
    }

    static juce::File sharedFolder() { return juce::File (getDataDirectory()).getParentDirectory(); }

    const juce::String name = environment (nameVariable);
    ScopedEnvironmentVariable home{"HOME"}, config{"XDG_CONFIG_HOME"}, data{"XDG_DATA_HOME"};
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor;
};

TEST (PatchLibraryProcesses, TwoInstancesSavingAtOnceInTwoProcessesKeepEveryPatchInTheLibrary)
{
    // Both instances built and waiting: then both save at once.
    runInstancesAandB ("DISABLED_OneInstanceSavingPatches");

    juce::StringArray names;
    for (const auto& record : readLibraryFile (getMetadataLibraryFile()))
        names.add (record[PatchIds::name].toString());

    int missing = 0;
    for (const char* instance : {"A", "B"})
        for (int i = 0; i < patchesPerInstance; ++i)
            if (!names.contains (juce::String (instance) + " " + juce::String (i)))
                ++missing;
    EXPECT_EQ (missing, 0) << names.size() << " records: " << names.joinIntoString (", ");
}

// One of the two instances; runs only when the test above starts it.
TEST (PatchLibraryProcesses, DISABLED_OneInstanceSavingPatches)
{
    if (environment (nameVariable).isEmpty())
        GTEST_SKIP() << "runs as one of the processes the two-process test starts";

    ChildInstance child;
    const auto& instance = child.name;
    auto& manager = child.processor->getPatchManager();
    child.sayReadyAndWaitForTheStart();

    for (int i = 0; i < patchesPerInstance; ++i)
    {
        auto metadata = createDefaultMetadata();
        metadata.setProperty (PatchIds::name, instance + " " + juce::String (i), nullptr);
        const auto saved = manager.savePatch (metadata, getUserPresetsDirectory());
        ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    }
}

// Both instances list the same 25 patches of the collection "Old". A renames the collection and
// marks "Shared 0" a favourite; B, its copy of the library still from before, then marks "Shared
// 1" (a renamed patch), deletes "Shared 2" and saves a patch of its own, each writing the library.
// A's rename and mark survive all three, in the file and in B's own copy.
TEST (PatchLibraryProcesses, ASaveOverAStaleCopyKeepsTheRenameAndMarkAnotherInstanceWrote)
{
    for (int i = 0; i < sharedPatches; ++i)
    {
        auto patch = createEmptyPatchTree();
        auto metadata = patch.getChildWithName (PatchIds::metadata);
        metadata.setProperty (PatchIds::name, "Shared " + juce::String (i), nullptr);
        metadata.setProperty (PatchIds::collection, "Old", nullptr);
        ASSERT_TRUE (writePatchFile (
            patch, juce::File (getUserPresetsDirectory()).getChildFile ("Shared " + juce::String (i) + ".xml")));
    }

    runInstancesAandB ("DISABLED_OneInstanceOverAStaleCopy");

    const auto stored = readLibraryFile (getMetadataLibraryFile());
    juce::StringArray stillOld;
    for (const auto& record : stored)
        if (record[PatchIds::collection].toString() == "Old")
            stillOld.add (record[PatchIds::name].toString());
    EXPECT_TRUE (stillOld.isEmpty()) << stillOld.size()
                                     << " records back in the old collection: " << stillOld.joinIntoString (", ");

    const auto record = [&stored] (const char* name) { return stored.getChildWithProperty (PatchIds::name, name); };
    EXPECT_TRUE (static_cast<bool> (record ("Shared 0")[PatchIds::favourite])) << "A's mark";
    EXPECT_TRUE (static_cast<bool> (record ("Shared 1")[PatchIds::favourite])) << "B's mark";
    EXPECT_EQ (record ("Shared 1")[PatchIds::collection].toString(), "New");
    EXPECT_FALSE (record ("Shared 2").isValid()) << "B's delete";
    EXPECT_TRUE (record ("B Own").isValid()) << "B's save";
    EXPECT_EQ (stored.getNumChildren(), sharedPatches);
}

// One of the two instances of the test above; runs only when that test starts it.
TEST (PatchLibraryProcesses, DISABLED_OneInstanceOverAStaleCopy)
{
    if (environment (nameVariable).isEmpty())
        GTEST_SKIP() << "runs as one of the processes the two-process test starts";

    ChildInstance child;
    auto& manager = child.processor->getPatchManager();
    auto& library = manager.getLibrary();
    ASSERT_EQ (library.getLibrary().getNumChildren(), sharedPatches);
    child.sayReadyAndWaitForTheStart();
    const auto doneFile = ChildInstance::sharedFolder().getChildFile ("A.done");

    // As the browser marks a patch: the file rewritten, the mark set on the record, the library saved.
    const auto mark = [&library] (const juce::String& name)
    {
        auto record = library.findRecord (name);
        const juce::File file (record[PatchIds::path].toString());
        auto patch = readPatchFile (file);
        patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::favourite, true, nullptr);
        ASSERT_TRUE (writePatchFile (patch, file));
        record.setProperty (PatchIds::favourite, 1, nullptr);
        ASSERT_TRUE (library.saveLibrary());
    };

    if (child.name == "A")
    {
        // As the browser renames a collection: every file rewritten, then the records, then one save.
        for (auto record : library.getLibrary())
        {
            const juce::File file (record[PatchIds::path].toString());
            auto patch = readPatchFile (file);
            patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::collection, "New", nullptr);
            ASSERT_TRUE (writePatchFile (patch, file));
        }
        for (auto record : library.getLibrary())
            record.setProperty (PatchIds::collection, "New", nullptr);
        ASSERT_TRUE (library.saveLibrary());

        mark ("Shared 0");
        ASSERT_TRUE (doneFile.create().wasOk());
        return;
    }

    ASSERT_TRUE (waitForFile (doneFile)) << "instance A never said it was done";
    ASSERT_EQ (library.findRecord ("Shared 1")[PatchIds::collection].toString(), "Old") << "B's copy is stale";

    mark ("Shared 1");
    const auto deleted = library.deletePatch ("Shared 2");
    ASSERT_TRUE (deleted.wasOk()) << deleted.getErrorMessage();
    auto metadata = createDefaultMetadata();
    metadata.setProperty (PatchIds::name, "B Own", nullptr);
    metadata.setProperty (PatchIds::collection, "Mine", nullptr);
    const auto saved = manager.savePatch (metadata, getUserPresetsDirectory());
    ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();

    // B's own copy follows A's rename and mark too.
    EXPECT_EQ (library.findRecord ("Shared 3")[PatchIds::collection].toString(), "New");
    EXPECT_EQ (library.findRecord ("Shared 1")[PatchIds::collection].toString(), "New");
    EXPECT_TRUE (static_cast<bool> (library.findRecord ("Shared 0")[PatchIds::favourite]));
}
} // namespace
