#include "patches/GlobalDataFile.h"
#include "patches/PatchTestHost.h"
#include "patches/PublishedTreeCopy.h"
#include "patches/QVJuce_UniversalPatchManager.h"
#include "support/TemporaryXdgFolders.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// The browser rescans on its worker while the user keeps selecting patches on the message thread
// and the host asks for the state (which writes the global data file) on a thread of its own.
TEST (PatchLibraryConcurrency, AWorkerScansWhileTheMessageThreadSelectsAndAHostThreadSavesGlobalData)
{
    vorda::test::PatchTestHost host;
    vorda::test::TemporaryXdgFolders folders;
    const auto factory = folders.root.getChildFile ("Factory");
    const auto user = folders.root.getChildFile ("User");
    constexpr int numberOfPatches = 40;
    for (int i = 0; i < numberOfPatches; ++i)
        vorda::test::writePatch (i % 2 == 0 ? factory : user, "P" + juce::String (i) + ".xml", "P" + juce::String (i),
                                 "<PARAM id=\"level\" value=\"" + juce::String (i / 40.0) + "\"/>");

    const auto dataFile = folders.root.getChildFile ("Data/data.tavrin");
    QVJuce_UniversalPatchManager manager (host.state, {factory, user}, {factory, user}, dataFile,
                                          folders.root.getChildFile ("Data/UPB_md_lib.xml"));
    juce::ValueTree settings ("user");
    PublishedTreeCopy publishedSettings (settings);

    std::atomic<bool> scanning{true};
    std::atomic<int> saves{0};
    std::thread worker (
        [&]
        {
            // The next scan starts once the host's thread has saved since this one began, so the
            // saves run beside the scans however the threads are scheduled.
            vorda::test::CountingTask task;
            for (int scan = 0; scan < 15; ++scan)
            {
                const int savesBefore = saves.load();
                manager.rescanDirectories (&task);
                if (!vorda::test::yieldUntil ([&] { return saves.load() > savesBefore; }))
                    break;
            }
            scanning = false;
        });

    std::thread hostThread (
        [&]
        {
            while (scanning)
            {
                GlobalDataFile::write (*publishedSettings.get(), manager.createBrowserStateForSaving(), dataFile);
                juce::ignoreUnused (manager.getCurrentPatchFile());
                ++saves;
            }
        });

    int selections = 0;
    while (scanning || selections < 10)
    {
        manager.selectPatchByName ("P" + juce::String (selections % numberOfPatches));
        manager.getPatchSortState().setProperty ("id", selections % 4 + 1, nullptr);
        manager.getProgramChangeSlots().getChild (selections % 128).setProperty ("assigned_patch", "P1", nullptr);
        settings.setProperty ("width", selections, nullptr);
        ++selections;
        vorda::test::pumpMessages (1);
    }

    vorda::test::joinWithinLimit (worker, "the worker");
    vorda::test::joinWithinLimit (hostThread, "the host's thread");
    vorda::test::pumpMessages (4); // the last scan reaches the library

    EXPECT_EQ (manager.getLibrary().getLibrary().getNumChildren(), numberOfPatches);
    EXPECT_GT (saves.load(), 0);
    EXPECT_TRUE (GlobalDataFile::read (dataFile).isValid());

    ASSERT_TRUE (manager.selectPatchByName ("P7"));
    EXPECT_EQ (manager.getCurrentPatchName(), "P7");
}
} // namespace
