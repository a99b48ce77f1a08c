// Two instances of the instrument in two processes (two hosts, or a host and the standalone
// program) share the user's patch library file, and each keeps its own copy of the library in
// memory. Patches both save at the same moment all stay in the library. The test program starts
// itself twice as those two instances (the disabled test below is what each child runs).
#include "patches/FolderScheme.h"
#include "patches/PatchTree.h"
#include "processor/VordaAudioProcessor.h"
#include "support/TemporaryXdgFolders.h"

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

juce::String environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String (value) : juce::String();
}

// Waits until the file is there; the other process makes it.
void waitForFile (const juce::File& file)
{
    while (!file.exists())
        juce::Thread::sleep (2);
}

TEST (PatchLibraryProcesses, TwoInstancesSavingAtOnceInTwoProcessesKeepEveryPatchInTheLibrary)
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
                                            "--gtest_filter=PatchLibraryProcesses.DISABLED_OneInstanceSavingPatches"}));
        children.push_back (std::move (child));
    }

    // Both instances built and waiting: then both save at once.
    waitForFile (shared.getChildFile ("A.ready"));
    waitForFile (shared.getChildFile ("B.ready"));
    ASSERT_TRUE (start.create().wasOk());

    for (auto& child : children)
    {
        const auto output = child->readAllProcessOutput();
        EXPECT_EQ (child->getExitCode(), 0u) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    }

    juce::StringArray names;
    for (const auto& record : loadCompressedTree (getMetadataLibraryFile(), largestLibraryFileBytes))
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
    const auto instance = environment (nameVariable);
    if (instance.isEmpty())
        GTEST_SKIP() << "runs as one of the processes the two-process test starts";

    ScopedEnvironmentVariable home ("HOME"), config ("XDG_CONFIG_HOME"), data ("XDG_DATA_HOME");
    home.set (environment (homeVariable));
    config.set (environment (configVariable));
    data.set (environment (dataVariable));

    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = std::make_unique<VordaAudioProcessor>();
    auto& manager = processor->getPatchManager();

    const auto shared = juce::File (getDataDirectory()).getParentDirectory();
    ASSERT_TRUE (shared.getChildFile (instance + ".ready").create().wasOk());
    waitForFile (juce::File (environment (startVariable)));

    for (int i = 0; i < patchesPerInstance; ++i)
    {
        auto metadata = createDefaultMetadata();
        metadata.setProperty (PatchIds::name, instance + " " + juce::String (i), nullptr);
        const auto saved = manager.savePatch (metadata, getUserPresetsDirectory());
        ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    }
}
} // namespace
