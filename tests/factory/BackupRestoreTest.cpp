// A backup made and restored as the README's "What to back up" says: a first start in a home with the
// default XDG folders, a patch saved into User with a heart and tags, a quick slot filled with it, the
// program closed; then the two folders it names copied into an empty home (the same path, a new
// computer with the same user name; another path, another user name) and the program started there.
// Everything the musician had is back: every factory patch written and listed, the patch with its
// heart and tags, the quick slots and MONO and POLY loading their patches, and a save landing in the
// User folder of the home the program runs in; a program change plays the patch it was given. Also
// when the first start in the restored home is ended while it writes the bank, as a kill ends it.
#include "patches/ExtractionEndedEarly.h"
#include "patches/FactoryPatchExtraction.h"
#include "patches/FolderScheme.h"
#include "patches/PatchTree.h"
#include "patches/ProgramChangeSlots.h"
#include "patches/QuickSlots.h"
#include "patches/ReverbPresets.h"
#include "processor/ProcessorTestHost.h"
#include "support/TemporaryXdgFolders.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
using vorda::test::makeProcessor;

// Copies the folder whole, hidden files among them, as a musician's copy does.
void copyFolder (const juce::File& from, const juce::File& to)
{
    ASSERT_TRUE (to.createDirectory().wasOk()) << to.getFullPathName();
    for (const auto& entry : juce::RangedDirectoryIterator (from, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto target = to.getChildFile (entry.getFile().getFileName());
        if (entry.isDirectory())
            copyFolder (entry.getFile(), target);
        else
            ASSERT_TRUE (entry.getFile().copyFileTo (target)) << target.getFullPathName();
    }
}

// The folders "What to back up" names, below the home.
const juce::StringArray backedUpFolders{".local/share/Tavrin/Vorda/Presets/User", ".config/Tavrin/Vorda"};

struct RestoreCase
{
    const char* name;
    bool intoAnotherHome;
    bool oldHomeStays;         // the backup's home is still on the computer (another user's account)
    bool byAnEarlierVersion;   // its data file does not say which presets root its paths were written under
    int endedAfterChanges = 0; // a first start there ended after so many changes on the disk (0: none)
};

void PrintTo (const RestoreCase& restore, std::ostream* stream)
{
    *stream << restore.name;
}

class BackupRestore : public ::testing::TestWithParam<RestoreCase>
{
protected:
    BackupRestore()
    {
        // The default XDG folders below the home, as "What to back up" gives them.
        dataHome.unset();
        configHome.unset();
        useHome (firstHome);
    }

    void useHome (const juce::File& folder)
    {
        ASSERT_TRUE (folder.createDirectory().wasOk());
        home.set (folder.getFullPathName());
    }

    juce::ScopedJuceInitialiser_GUI framework;
    vorda::test::TemporaryXdgFolders folders;
    vorda::test::ScopedEnvironmentVariable home{"HOME"}, dataHome{"XDG_DATA_HOME"}, configHome{"XDG_CONFIG_HOME"};
    const juce::File firstHome = folders.root.getChildFile ("alice");
    const juce::File backup = folders.root.getChildFile ("backup");
};

std::vector<juce::String> factoryPatchNames()
{
    std::vector<juce::String> names;
    for (const auto& file : FactoryPatches::getCompiledInBank())
        if (const juce::String path (file.relativePath); path.startsWith ("Presets/"))
            names.push_back (path.fromLastOccurrenceOf ("/", false, false).dropLastCharacters (4));
    return names;
}

TEST_P (BackupRestore, BringsBackTheFactoryBankThePatchesTheQuickSlotsAndTheSaveLocation)
{
    const auto& restore = GetParam();
    juce::String savedFile;
    {
        auto processor = makeProcessor (48000.0, 256);
        auto& manager = processor->getPatchManager();

        // Saved from the form as the browser fills it: a heart, a collection and tags, into the save
        // location a start gives (the User row).
        auto form = manager.getCurrentMetadata().createCopy();
        form.setProperty (PatchIds::name, "Night Drive", nullptr);
        form.setProperty (PatchIds::collection, "Mine", nullptr);
        form.setProperty ("types0", "Lead", nullptr);
        form.setProperty ("timbres0", "Bright", nullptr);
        form.setProperty (PatchIds::favourite, "1", nullptr);
        ASSERT_TRUE (manager.savePatch (form, manager.getDirectoryList()[1].getFullPathName()).wasOk());
        savedFile = manager.getCurrentPatchFile();

        // M-2 takes the playing patch, as the strip's slot does.
        auto slots = processor->getParameterState().state.getChildWithName (QuickSlots::tree);
        slots.getChildWithProperty (QuickSlots::name, "m2").setProperty (QuickSlots::path, savedFile, nullptr);
        ASSERT_TRUE (QuickSlots::writeFile (QuickSlots::withoutInitMark (slots), juce::File (getQuickSlotsFile())));
        // And program change 5, as a drop on the browser's slot list assigns it.
        manager.getProgramChangeSlots()
            .getChild (4)
            .setProperty (ProgramChangeSlotIds::assignedPatch, "Night Drive", nullptr)
            .setProperty (ProgramChangeSlotIds::path, savedFile, nullptr);
    }
    for (const auto& folder : backedUpFolders)
        ASSERT_NO_FATAL_FAILURE (copyFolder (firstHome.getChildFile (folder), backup.getChildFile (folder)));
    if (restore.byAnEarlierVersion)
    {
        const auto dataFile = backup.getChildFile (backedUpFolders[1]).getChildFile ("Data/data.tavrin");
        auto props = loadCompressedTree (dataFile);
        auto browserState = props.getChildWithName ("UPB_Props");
        ASSERT_TRUE (browserState.getChildWithName ("PresetsRoot").isValid());
        browserState.removeChild (browserState.getChildWithName ("PresetsRoot"), nullptr);
        ASSERT_TRUE (saveCompressedTree (props, dataFile));
    }

    // An empty home: the same folder emptied, or another one.
    const auto restoredHome = restore.intoAnotherHome ? folders.root.getChildFile ("bob") : firstHome;
    if (!restore.oldHomeStays)
        ASSERT_TRUE (firstHome.deleteRecursively());
    useHome (restoredHome);
    for (const auto& folder : backedUpFolders)
        ASSERT_NO_FATAL_FAILURE (copyFolder (backup.getChildFile (folder), restoredHome.getChildFile (folder)));

    if (restore.endedAfterChanges > 0)
        EXPECT_TRUE (vorda::test::extractEndedAfterChange (
            restore.endedAfterChanges, FactoryPatches::getCompiledInBank(), juce::File (getPresetsRootDirectory()),
            FactoryPatches::getExtractedBankNote()));

    auto processor = makeProcessor (48000.0, 256);
    auto& manager = processor->getPatchManager();
    auto& library = manager.getLibrary();
    EXPECT_TRUE (manager.getStartNotes().isEmpty()) << manager.getStartNotes().joinIntoString ("\n\n");

    const juce::File factory (getFactoryPresetsDirectory()), user (getUserPresetsDirectory());
    ASSERT_TRUE (factory.isAChildOf (restoredHome));
    juce::StringArray unlisted;
    for (const auto& name : factoryPatchNames())
        if (!juce::File (library.findRecord (name)[PatchIds::path].toString()).isAChildOf (factory))
            unlisted.add (name);
    EXPECT_TRUE (unlisted.isEmpty()) << "factory patches not listed: " << unlisted.joinIntoString (", ");
    EXPECT_EQ (factory.findChildFiles (juce::File::findFiles, true, "*.xml").size(),
               static_cast<int> (factoryPatchNames().size()));
    int reverbPresets = 0;
    for (int number = 0; number < ReverbPresets::numberOfPresets; ++number)
        reverbPresets += ReverbPresets::getPresetFile (number).existsAsFile() ? 1 : 0;
    EXPECT_EQ (reverbPresets, ReverbPresets::numberOfPresets);

    const auto mine = library.findRecord ("Night Drive");
    ASSERT_TRUE (mine.isValid()) << "the musician's patch is not listed";
    EXPECT_EQ (mine[PatchIds::path].toString(), user.getChildFile ("Night Drive.xml").getFullPathName());
    EXPECT_TRUE (static_cast<bool> (mine[PatchIds::favourite])) << "its heart";
    EXPECT_EQ (mine[PatchIds::collection].toString(), "Mine");
    EXPECT_EQ (mine["types0"].toString(), "Lead");
    EXPECT_EQ (mine["timbres0"].toString(), "Bright");

    // Each quick slot names a file of this home that the library lists as its patch, and loads it, as
    // a click on the slot selects that record; MONO and POLY select theirs.
    const auto slots = processor->getParameterState().state.getChildWithName (QuickSlots::tree);
    ASSERT_EQ (slots.getNumChildren(), QuickSlots::numSlots);
    for (const auto& slot : slots)
    {
        const juce::File file (slot[QuickSlots::path].toString());
        const auto name = file.getFileNameWithoutExtension();
        SCOPED_TRACE (slot[QuickSlots::name].toString() + " " + file.getFullPathName());
        EXPECT_TRUE (file.isAChildOf (restoredHome) && file.existsAsFile());
        EXPECT_EQ (library.findRecord (name)[PatchIds::path].toString(), file.getFullPathName());
        EXPECT_TRUE (manager.selectPatchByName (name));
        EXPECT_EQ (manager.getCurrentPatchName(), name);
    }
    EXPECT_EQ (slots.getChildWithProperty (QuickSlots::name, "m2")[QuickSlots::path].toString(),
               user.getChildFile ("Night Drive.xml").getFullPathName());
    const auto programChange = manager.getProgramChangeSlots().getChild (4);
    EXPECT_EQ (programChange[ProgramChangeSlotIds::path].toString(),
               user.getChildFile ("Night Drive.xml").getFullPathName());
    manager.getProgramChangeReceiver().programChanged (4);
    EXPECT_EQ (manager.getCurrentPatchName(), "Night Drive") << "program change 5";
    for (const juce::String name : {"Mono", "Poly"})
    {
        EXPECT_TRUE (manager.selectPatchByName (name)) << name;
        EXPECT_EQ (manager.getCurrentPatchName(), name);
    }

    // The save location a start gives is this home's User folder, and a save lands there.
    EXPECT_EQ (manager.getDirectoryList()[0].getFullPathName(), factory.getFullPathName());
    ASSERT_EQ (manager.getDirectoryList()[1].getFullPathName(), user.getFullPathName());
    auto form = manager.getCurrentMetadata().createCopy();
    form.setProperty (PatchIds::name, "After The Move", nullptr);
    EXPECT_TRUE (manager.savePatch (form, manager.getDirectoryList()[1].getFullPathName()).wasOk());
    EXPECT_TRUE (user.getChildFile ("After The Move.xml").existsAsFile());
    EXPECT_TRUE (library.findRecord ("After The Move").isValid());
}

INSTANTIATE_TEST_SUITE_P (
    IntoAnEmptyHome, BackupRestore,
    ::testing::Values (RestoreCase{"AtTheSamePath", false, false, false},
                       RestoreCase{"AtAnotherPath", true, false, false},
                       RestoreCase{"AtAnotherPathBesideTheOldHome", true, true, false},
                       RestoreCase{"AtAnotherPathFromAnEarlierVersion", true, false, true},
                       RestoreCase{"AtAnotherPathBesideTheOldHomeFromAnEarlierVersion", true, true, true},
                       // Its record of what it writes, then 5 or 20 patch files;
                       // every patch file and two reverb presets.
                       RestoreCase{"AtTheSamePathEndedAfter20BankFiles", false, false, false, 21},
                       RestoreCase{"AtAnotherPathBesideTheOldHomeEndedAfter5BankFiles", true, true, false, 6},
                       RestoreCase{"AtAnotherPathEndedWhileWritingTheReverbPresets", true, false, false, 61}),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
