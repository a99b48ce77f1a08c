// The patch browser opens at once on a library of thousands of patches: building the editor with its
// browser and showing the browser list the library's records without listing a patch folder or
// opening a patch file on the message thread. The kernel tells what was opened (inotify), so the
// test needs no clock.
#include "browser/ListedTags.h"
#include "browser/QVJuce_UPB_PatchList.h"
#include "browser/VORDA_PatchBrowser.h"
#include "editor/VordaAudioProcessorEditor.h"
#include "patches/FolderScheme.h"
#include "patches/PatchTestHost.h"
#include "patches/PatchTree.h"
#include "processor/ProcessorTestHost.h"
#include "support/ComponentSearch.h"
#include "widgets/MainDisplay.h"
#include "widgets/PatchBrowserControl.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{
// Counts the folders listed and the files opened below some folders from its construction on, as the
// kernel reports them. Asking whether a file exists, or its size or date, opens nothing and counts
// nothing.
class PatchFolderReads
{
public:
    explicit PatchFolderReads (const juce::Array<juce::File>& roots) : descriptor (inotify_init1 (IN_NONBLOCK))
    {
        for (const auto& root : roots)
        {
            if (!root.isDirectory())
                continue;
            watch (root);
            for (const auto& folder : root.findChildFiles (juce::File::findDirectories, true))
                watch (folder);
        }
        // Listing the folders to watch them opened them: that is not the code under test.
        take();
    }

    ~PatchFolderReads()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    bool isWatching() const noexcept { return descriptor >= 0 && watchedFolders > 0; }

    struct Reads
    {
        int foldersListed = 0;
        int filesOpened = 0;
        juce::StringArray fileNames;
    };

    // What happened since the last call.
    Reads take()
    {
        Reads reads;
        alignas (inotify_event) std::array<char, 64 * 1024> events{};
        for (;;)
        {
            const auto length = ::read (descriptor, events.data(), events.size());
            if (length <= 0)
                break;
            for (std::size_t offset = 0; offset < static_cast<std::size_t> (length);)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (events.data() + offset);
                // A watched folder reports its own opening without a name (a listing), and a file
                // inside it with the file's name.
                if ((event->mask & IN_ISDIR) != 0 && event->len == 0)
                    ++reads.foldersListed;
                else if ((event->mask & IN_ISDIR) == 0 && event->len > 0)
                {
                    ++reads.filesOpened;
                    reads.fileNames.add (event->name);
                }
                offset += sizeof (inotify_event) + event->len;
            }
        }
        return reads;
    }

private:
    void watch (const juce::File& folder)
    {
        if (inotify_add_watch (descriptor, folder.getFullPathName().toRawUTF8(), IN_OPEN) >= 0)
            ++watchedFolders;
    }

    const int descriptor;
    int watchedFolders = 0;
};

TEST (PatchBrowserOpening, ThousandsOfPatchesListWithoutAFolderListedOrAPatchFileOpened)
{
    juce::ScopedJuceInitialiser_GUI framework;
    MainDisplay::ScopedOverride display (juce::Rectangle<int> (0, 0, 1920, 1080));

    // 3,000 patches in 30 folders of the user's, found by the instance's first scan when it starts.
    constexpr int folders = 30, patchesPerFolder = 100;
    const juce::File userFolder (getUserPresetsDirectory());
    for (int f = 0; f < folders; ++f)
        for (int p = 0; p < patchesPerFolder; ++p)
        {
            const auto name = "Patch " + juce::String (f * patchesPerFolder + p).paddedLeft ('0', 4);
            vorda::test::writePatch (userFolder.getChildFile ("Collection " + juce::String (f)), name + ".xml", name);
        }
    auto processor = vorda::test::makeProcessor (48000.0, 512);
    auto& manager = processor->getPatchManager();
    ASSERT_GE (manager.getLibrary().getLibrary().getNumChildren(), folders * patchesPerFolder);
    ASSERT_TRUE (manager.selectPatchByName ("Patch 1234"));
    ASSERT_FALSE (getScanMarkerFile().exists()) << "nobody asked for a rescan";

    PatchFolderReads reads (manager.getDirectoryList());
    ASSERT_TRUE (reads.isWatching());

    // The editor with its browser, then the browser shown as the "Open Patch Browser" command does.
    VordaAudioProcessorEditor editor (*processor);
    const auto afterConstruction = reads.take();
    auto* browser = vorda::test::findFirstOfClass<VORDA_PatchBrowser> (editor);
    ASSERT_NE (browser, nullptr);
    ASSERT_FALSE (browser->isVisible());
    juce::ApplicationCommandTarget::InvocationInfo openBrowser (9);
    editor.getRootView().perform (openBrowser);
    ASSERT_TRUE (browser->isVisible());
    vorda::test::runMessageLoop (200);
    const auto afterShowing = reads.take();

    auto* list = vorda::test::findFirstOfClass<QVJuce_UPB_PatchList> (*browser, true);
    ASSERT_NE (list, nullptr);
    EXPECT_GE (list->getNumRows(), folders * patchesPerFolder) << "the Patch column lists the library";
    EXPECT_EQ (list->getSelectedRow(), list->getRowTree().indexOf (list->getRowTree().getChildWithName ("Patch 1234")))
        << "and shows the current patch";

    for (const auto& [when, seen] :
         {std::pair{"building the editor", afterConstruction}, {"showing the browser", afterShowing}})
    {
        EXPECT_EQ (seen.foldersListed, 0) << when << " listed patch folders";
        EXPECT_EQ (seen.filesOpened, 0) << when
                                        << " opened patch files: " << seen.fileNames.joinIntoString (", ", 0, 10);
    }
}
} // namespace

namespace
{
// An editor over a library whose 1,600 patches bring 64 types and 64 timbres of their own each
// (204,800 distinct tags): every list of the browser shows a bounded number of them, the filter
// columns are filled in one filter pass, and the save form's lists put their selection back at the
// cost of their rows, so the opening grows with the library, not with the square of its tags.
TEST (PatchBrowserOpening, ALibraryOfManyDistinctTagsOpensWithBoundedListsAndWork)
{
    juce::ScopedJuceInitialiser_GUI framework;
    MainDisplay::ScopedOverride display (juce::Rectangle<int> (0, 0, 1920, 1080));
    auto processor = vorda::test::makeProcessor (48000.0, 512);
    auto& library = processor->getPatchManager().getLibrary().getLibrary();
    const int before = library.getNumChildren();
    for (int r = 0; r < 1600; ++r)
    {
        juce::ValueTree record (LibraryIds::record);
        record.setProperty (PatchIds::name, "Own " + juce::String (r), nullptr);
        record.setProperty (PatchIds::path, "/nowhere/Own " + juce::String (r) + ".xml", nullptr);
        record.setProperty (PatchIds::collection, "Imported", nullptr);
        record.setProperty (PatchIds::category, "Pads", nullptr);
        record.setProperty (PatchIds::favourite, "0", nullptr);
        for (int tag = 0; tag < mostNumberedTags; ++tag)
            for (const auto* list : {&PatchIds::types, &PatchIds::timbres})
                record.setProperty (list->toString() + juce::String (tag),
                                    list->toString() + " " + juce::String (r) + "-" + juce::String (tag), nullptr);
        library.appendChild (record, nullptr);
    }

    VordaAudioProcessorEditor editor (*processor);
    auto* browser = vorda::test::findFirstOfClass<VORDA_PatchBrowser> (editor);
    ASSERT_NE (browser, nullptr);
    juce::ApplicationCommandTarget::InvocationInfo openBrowser (9);
    editor.getRootView().perform (openBrowser);
    vorda::test::runMessageLoop (200);

    auto& panel = browser->library;
    EXPECT_LE (panel.filterPasses, 4);
    for (auto* list : {&panel.collectionList, &panel.categoryList, &panel.typeList, &panel.timbreList})
        EXPECT_LE (list->getNumRows(), 1 + mostListedTags) << list->getRowTree().getType().toString();
    EXPECT_GE (panel.timbreList.getNumRows(), mostListedTags);
    EXPECT_EQ (browser->patchList.getNumRows(), before + 1600);

    for (const auto& column : browser->saveForm.getTagColumns())
    {
        SCOPED_TRACE (column.property.toString().toStdString());
        const int rows = column.list.getNumRows();
        EXPECT_LE (rows, 1 + mostListedTags + BrowserIds::tagSlots);
        EXPECT_LE (column.list.work.rowsVisited, 3 * rows);
        EXPECT_LE (column.list.work.flagWrites, 8 * (BrowserIds::tagSlots + 1));
    }
    EXPECT_LE (browser->saveForm.formSlotWrites, 2000);
}
} // namespace
