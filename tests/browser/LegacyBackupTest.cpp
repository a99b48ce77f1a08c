/*
 * Checks how legacy patches are copied into a backup folder below the one the user chose, and what
 * is said when none could be copied. The fixture lays out three scanned folders in a temporary
 * tree, and the copying tests write small text files there whose contents show which source each
 * copy came from. The message test needs no files: it fills in an outcome by hand.
 */
#include "browser/LegacyBackup.h"

#include "patches/PatchTestHost.h"
#include "support/TemporaryXdgFolders.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::writeTextFile;

class LegacyBackupTest : public ::testing::Test
{
protected:
    // Must stay the first member: the paths below are initialised from its root, in order of
    // declaration.
    vorda::test::TemporaryXdgFolders folders;
    const juce::File factory = folders.root.getChildFile ("Presets/Factory");
    const juce::File user = folders.root.getChildFile ("Presets/User");
    const juce::File extra = folders.root.getChildFile ("Elsewhere/User"); // named like the user folder
    const juce::Array<juce::File> scanned{factory, user, extra};
    // Lies outside the scanned folders, so a backup into it is accepted.
    const juce::File chosen = folders.root.getChildFile ("Backups");
};

TEST_F (LegacyBackupTest, FilesOfOneNameKeepTheirFoldersAndNothingIsOverwritten)
{
    const auto a = writeTextFile (factory.getChildFile ("Pad.aupreset"), "factory pad");
    const auto b = writeTextFile (user.getChildFile ("Pad.aupreset"), "user pad");
    const auto c = writeTextFile (user.getChildFile ("Old/Pad.aupreset"), "old user pad");
    const auto d = writeTextFile (extra.getChildFile ("Pad.aupreset"), "extra pad");
    const auto backup = chosen.getChildFile ("Vorda Patch Backup");
    // Takes the name the factory patch would get, so that patch has to land in "Pad (2).aupreset".
    writeTextFile (backup.getChildFile ("Factory/Pad.aupreset"), "an earlier backup");

    // The fifth path is never written to disk. It ends up in skipped while the result stays ok,
    // which gives 4 copied and 1 skipped.
    const auto outcome =
        LegacyBackup::backupLegacyPatches ({a, b, c, d, user.getChildFile ("Gone.aupreset")}, chosen, scanned);

    ASSERT_TRUE (outcome.result.wasOk());
    EXPECT_EQ (outcome.copied, 4);
    EXPECT_EQ (outcome.skipped.size(), 1);
    EXPECT_EQ (backup.getChildFile ("Factory/Pad.aupreset").loadFileAsString(), "an earlier backup");
    EXPECT_EQ (backup.getChildFile ("Factory/Pad (2).aupreset").loadFileAsString(), "factory pad");
    EXPECT_EQ (backup.getChildFile ("User/Pad.aupreset").loadFileAsString(), "user pad");
    EXPECT_EQ (backup.getChildFile ("User/Old/Pad.aupreset").loadFileAsString(), "old user pad");
    // Two scanned folders of one name: the second's copy takes a free name.
    EXPECT_EQ (backup.getChildFile ("User/Pad (2).aupreset").loadFileAsString(), "extra pad");
    EXPECT_EQ (a.loadFileAsString(), "factory pad");
}

TEST_F (LegacyBackupTest, AFolderThatIsScannedOrInsideAScannedFolderIsRefused)
{
    const auto file = writeTextFile (user.getChildFile ("Pad.aupreset"), "user pad");
    // Three cases: the file's own scanned folder, a folder inside it that was never created, and a
    // scanned folder the file doesn't come from.
    for (const auto& folder : {user, user.getChildFile ("Sub"), factory})
    {
        SCOPED_TRACE (folder.getFullPathName());
        const auto outcome = LegacyBackup::backupLegacyPatches ({file}, folder, scanned);
        EXPECT_EQ (outcome.result.getErrorMessage(), LegacyBackup::refusedFolderMessage);
        EXPECT_EQ (outcome.copied, 0);
    }
    // A refusal has to come before the backup folder is created, or an empty one would be left
    // among the user's patches.
    EXPECT_FALSE (user.getChildFile ("Vorda Patch Backup").exists());

    // A folder that only shares a scanned folder's name is fine.
    const auto namesake = folders.root.getChildFile ("Other/User");
    EXPECT_TRUE (LegacyBackup::backupLegacyPatches ({file}, namesake, scanned).result.wasOk());
    EXPECT_TRUE (namesake.getChildFile ("Vorda Patch Backup/User/Pad.aupreset").existsAsFile());
}

// What is said when not one legacy patch could be copied agrees with their count, for one patch and
// for several.
TEST_F (LegacyBackupTest, TheCountOfLegacyPatchesAgreesWithItsNounForOneAndForSeveral)
{
    // The message quotes the backup folder itself, not the chosen folder above it.
    const auto where = "\"" + chosen.getChildFile ("Vorda Patch Backup").getFullPathName() + "\"";
    LegacyBackup::Outcome one;
    // The path only has to be an entry in the list; copied keeps its initial value.
    one.skipped.add ("/gone/Old Bell.aupreset");
    EXPECT_EQ (LegacyBackup::describeFailedBackup (one, chosen),
               "The legacy patch could not be copied into " + where +
                   ".\nConvert it without a backup, or choose another folder?");
    // Starts from a copy of the first outcome, so two more entries make three. Beyond the noun,
    // the wording also changes from "it" to "them".
    auto three = one;
    three.skipped.add ("/gone/Old Pad.aupreset");
    three.skipped.add ("/gone/Old Lead.aupreset");
    EXPECT_EQ (LegacyBackup::describeFailedBackup (three, chosen),
               "None of the 3 legacy patches could be copied into " + where +
                   ".\nConvert them without a backup, or choose another folder?");
}
} // namespace
