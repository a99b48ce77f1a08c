/*
 * Turns the outcome of a rescan into entries of title, message, buttons and files, and moves
 * invalid files to the trash. buildScanReport sorts the library's records by reason and calls one
 * describe function for each kind of finding that has files; the plainer ones only pass their
 * wording to warningAbout. findFilesThatKeptTheNames and findInvalidReasons prepare two of its
 * inputs from the library, index for index with the duplicate and invalid lists, so lists and
 * inputs must come from the same scan. The presets root decides twice which files may go to the
 * trash: when the question is built and again when the files are moved.
 */
#include "browser/ScanReport.h"
#include "patches/MessageNames.h"

#include "patches/LibraryBounds.h"
#include "patches/OrderedNames.h"
#include "patches/PatchTree.h"
#include "patches/XdgTrash.h"

namespace
{
// Bounds only the names in the message text; an entry's `files` still holds every file for the
// scrollable list.
constexpr int namesInAlertMessage = 11;

// An empty root has nothing below it, so without a presets folder no file is offered to the trash
// and none is moved there. The root itself does not count as below.
bool isBelowPresetsRoot (const juce::File& file, const juce::File& presetsRoot)
{
    return presetsRoot != juce::File() && file.isAChildOf (presetsRoot);
}

// A warning with "OK" alone about files that stay where they are: how many, what befell them (said
// of one file or of several, as the count is), and their names.
ScanReportEntry warningAbout (const juce::Array<juce::File>& files, const juce::String& whatBefellIt,
                              const juce::String& whatBefellThem)
{
    // The phrases follow the count directly and so begin with a space: one file and " patch file
    // could not be read." give "1 patch file could not be read."
    ScanReportEntry entry;
    entry.title = "WARNING";
    // The blank line before the names matters to describePatchesOutsideListedFolders, which finds
    // the first "\n\n" to insert further sentences there. The phrases it passes in must therefore
    // hold single line breaks only.
    entry.message = juce::String (files.size()) + (files.size() == 1 ? whatBefellIt : whatBefellThem) + "\n\n" +
                    joinScanDisplayNames (files);
    entry.buttons = {"OK"};
    entry.files = files;
    return entry;
}
} // namespace

juce::String scanDisplayName (const juce::File& file)
{
    // Only the last extension is dropped, so "Pad 1.2.xyz" is shown as "Pad 1.2".
    const auto withoutExtension = file.getFileNameWithoutExtension();
    return withoutExtension.isNotEmpty() ? withoutExtension : file.getFileName();
}

juce::String joinScanDisplayNames (const juce::Array<juce::File>& files)
{
    juce::String names;
    int count = 0;
    for (const auto& file : files)
    {
        // Tested before a name is added: eleven files give eleven names and no "...", while twelve
        // give the same eleven and then "...".
        if (count == namesInAlertMessage)
        {
            names << "...";
            break;
        }
        names << scanDisplayName (file) << ", ";
        ++count;
    }
    return names;
}

ScanReportEntry describeDuplicatePatches (const juce::Array<juce::File>& duplicateFiles,
                                          const juce::Array<juce::File>& keptFiles,
                                          const NameMap<QVJuce_UPB_MDL_Manager::RecordNotListed>& listedUntilNow)
{
    // `files` and `reasons` grow in step here: each file added gets a reason beside it, an empty
    // one when there is nothing to say. A file added without its reason would shift the later
    // reasons onto the wrong files.
    ScanReportEntry entry;
    entry.title = "WARNING";
    entry.buttons = {"OK"};
    // A file that kept its name for several duplicates is listed once: looked up, not searched for.
    NameSet keptListed;
    // These two counts choose the extra sentences of the message and tell at the end whether any
    // reason was given at all.
    int givenBack = 0, nowHoldingOthers = 0;
    for (int i = 0; i < duplicateFiles.size(); ++i)
    {
        // An index past the end of a juce::Array yields an empty File, so a missing or shorter
        // keptFiles just means that no keeper is known for that duplicate.
        const auto kept = keptFiles[i];
        // insert reports true only for a path not seen before. Two duplicates B and C of the same
        // kept file A thus give the list A, B, C, with A once.
        if (kept != juce::File() && keptListed.insert (kept.getFullPathName()).second)
        {
            entry.files.add (kept);
            entry.listed.add (kept);
            entry.reasons.add ({});
        }
        const auto& duplicate = duplicateFiles.getReference (i);
        entry.files.add (duplicate);
        // The lookup is by full path, the key under which buildScanReport stored the record. A
        // duplicate without a record was not in the list before this rescan and gets an empty
        // reason.
        const auto record = listedUntilNow.find (duplicate.getFullPathName());
        if (record == listedUntilNow.end())
        {
            entry.reasons.add ({});
            continue;
        }

        // Its file holds the patch it was listed as, whose name went back to the file that had it
        // first; or another program rewrote it to hold a patch of a name another file has.
        const auto& name = record->second.name;
        // An empty heldName is treated like an unchanged name: the file counts as still holding
        // the patch it was listed as.
        const auto& heldName = record->second.heldName;
        const auto listedAs = "listed as " + MessageNames::quoted (name) + " until this rescan; ";
        if (heldName.isEmpty() || heldName == name)
        {
            entry.reasons.add (listedAs + "the file that had the name first has it back");
            ++givenBack;
        }
        else
        {
            entry.reasons.add (listedAs + "its file now holds the patch " + MessageNames::quoted (heldName) +
                               ", and the library already lists a patch of that name");
            ++nowHoldingOthers;
        }
    }
    // Without a single explanation the reasons would be a row of empty strings, so the list is
    // emptied and reads as "no reasons given".
    if (givenBack + nowHoldingOthers == 0)
        entry.reasons.clear();

    entry.message = MessageNames::counted (duplicateFiles.size(), "duplicate patch", "duplicate patches") +
                    " detected.\nOnly one version of these patches will be available; rename "
                    "the patch in one of them to list both.";
    // Each of the two groups is worded on its own, so with one of the first kind and three of the
    // second both a singular and a plural sentence appear. A count of zero adds nothing.
    if (givenBack == 1)
        entry.message << "\n1 of them was listed until this rescan: its name went back to the file that had it first.";
    else if (givenBack > 1)
        entry.message << "\n"
                      << givenBack
                      << " of them were listed until this rescan: their names went back to the files that had "
                         "them first.";
    if (nowHoldingOthers == 1)
        entry.message << "\n1 of them was listed under another name until this rescan: its file now holds a patch "
                         "of a name the library already lists.";
    else if (nowHoldingOthers > 1)
        entry.message << "\n"
                      << nowHoldingOthers
                      << " of them were listed under other names until this rescan: their files now hold patches "
                         "of names the library already lists.";
    // The short list names the duplicates alone; the files that kept the names appear only in
    // `files`.
    entry.message << "\n\n" << joinScanDisplayNames (duplicateFiles);
    return entry;
}

ScanReportEntry describeInvalidPatches (const juce::Array<juce::File>& invalidFiles, const juce::File& presetsRoot,
                                        const juce::StringArray& reasons)
{
    // `files` takes all invalid files in their given order, so that `reasons` stays beside them,
    // while `toTrash` takes just those below the root and has no such pairing.
    ScanReportEntry entry;
    entry.title = "WARNING";
    entry.files = invalidFiles;
    entry.reasons = reasons;
    for (const auto& file : invalidFiles)
        if (isBelowPresetsRoot (file, presetsRoot))
            entry.toTrash.add (file);

    // With five invalid files of which three are below the root, two are left alone, and the
    // question speaks of moving "the 3" and says that 2 stay.
    const auto leftAlone = invalidFiles.size() - entry.toTrash.size();
    if (entry.toTrash.isEmpty())
    {
        entry.message = MessageNames::counted (invalidFiles.size(), "invalid patch", "invalid patches") +
                        (invalidFiles.size() == 1
                             ? " detected.\nIt is outside the Vorda preset folders and stays where it is.\n\n"
                             : " detected.\nThey are outside the Vorda preset folders and stay where they are.\n\n") +
                        joinScanDisplayNames (invalidFiles);
        entry.buttons = {"OK"};
        return entry;
    }

    entry.message = MessageNames::counted (invalidFiles.size(), "invalid patch", "invalid patches") + " detected.\n";
    // Singular or plural follows the number of all invalid files here, which is also the number to
    // be moved, as none is left alone.
    if (leftAlone == 0)
        entry.message << (invalidFiles.size() == 1 ? "Would you like to move this file to trash?\n\n"
                                                   : "Would you like to move these files to trash?\n\n");
    else
        entry.message << "Would you like to move the " << entry.toTrash.size()
                      << " in the Vorda preset folders to trash?\n(" << leftAlone
                      << (leftAlone == 1 ? " in other folders stays where it is.)\n\n"
                                         : " in other folders stay where they are.)\n\n");
    // The names cover all invalid files, also those that "Yes" does not move.
    entry.message << joinScanDisplayNames (invalidFiles);
    entry.buttons = {"Yes", "No"};
    return entry;
}

ScanReportEntry describeUnreadablePatches (const juce::Array<juce::File>& unreadableFiles)
{
    return warningAbout (unreadableFiles,
                         " patch file could not be read.\nCheck that it is readable and not too large; it stays "
                         "where it is.",
                         " patch files could not be read.\nCheck that they are readable and not too large; they "
                         "stay where they are.");
}

ScanReportEntry describeLeftOutPatches (const juce::Array<juce::File>& leftOutFiles)
{
    // The limits in the text come from LibraryBudget, so the warning follows a change of the
    // bounds without an edit here.
    return warningAbout (leftOutFiles,
                         " patch file was left out of the library.\n" + LibraryBudget::describeBounds() +
                             "\nThe file stays where it is.",
                         " patch files were left out of the library.\n" + LibraryBudget::describeBounds() +
                             "\nThese files stay where they are.");
}

// Works in two steps: warningAbout builds the count, text and short list from the patches' own
// files, then the file list is built anew with reasons and with the files that now have the names.
ScanReportEntry
describePatchesOutsideListedFolders (const std::vector<QVJuce_UPB_MDL_Manager::RecordNotListed>& records,
                                     int namesNotRemembered, NamesLeftTheList::Bound namesBound)
{
    juce::Array<juce::File> files;
    for (const auto& record : records)
        files.add (juce::File (record.path));
    // The short list is made now, from the records' own paths, so the files added below never show
    // up in the message's count or names.
    auto entry = warningAbout (files,
                               " patch left the list: its folder is not among the library's folders, and a rescan "
                               "lists only those.\nThe file stays where it is. To list it again, add its folder in "
                               "the directory menu (the folder button left of \"Collection\").",
                               " patches left the list: their folders are not among the library's folders, and a "
                               "rescan lists only those.\nThe files stay where they are. To list them again, add "
                               "their folders in the directory menu (the folder button left of \"Collection\").");

    // Each patch's file, and after it the file its name lists now, if any.
    entry.files.clear();
    // Each file added gets one reason, so both lists stay parallel. A record with a detail path
    // gives two rows, its own file and the file now listed under its name; a record without one
    // gives a single row.
    for (const auto& record : records)
    {
        const juce::File file (record.path);
        entry.files.add (file);
        entry.reasons.add ("folder not listed: " + file.getParentDirectory().getFullPathName());
        if (record.detail.isEmpty())
            continue;
        entry.files.add (juce::File (record.detail));
        entry.listed.add (juce::File (record.detail));
        entry.reasons.add ("now listed as " + MessageNames::quoted (record.name) + " in place of the file above");
    }

    // `listed` received one file for each name that now lists another file, so its size is the
    // number of names taken over.
    const auto taken = entry.listed.size();
    juce::String said;
    // "Its name" fits only when a single patch left the list; one name taken among several patches
    // is worded as "1 of their names".
    if (taken == 1 && records.size() == 1)
        said << "\nIts name now lists another file, shown below it; adding its folder gives the name back.";
    else if (taken == 1)
        said << "\n1 of their names now lists another file, shown below it; adding its folder gives the name back.";
    else if (taken > 1)
        said << "\n"
             << taken
             << " of their names now list other files, each shown below its patch; adding their folders gives the "
                "names back.";
    // The bound that was reached decides the wording: a number of names, or the size of the text
    // in KB, which is the byte limit divided by 1024.
    if (namesNotRemembered > 0)
        said << "\nThe library remembers at most "
             << (namesBound == NamesLeftTheList::Bound::names
                     ? juce::String (NamesLeftTheList::mostNames) + " such names"
                     : juce::String (NamesLeftTheList::mostTextBytes / 1024) +
                           " KB of such names with their files' paths")
             << " and could not keep " << namesNotRemembered << ": those go to whichever file has them first.";
    // The first blank line is the one between text and names, so the sentences land before the
    // names. With nothing to add, the replacement equals what it replaces and the message stays
    // unchanged.
    entry.message = entry.message.replaceFirstOccurrenceOf ("\n\n", said + "\n\n");
    return entry;
}

ScanReportEntry describePatchesKeptUnseen (const juce::Array<juce::File>& files)
{
    return warningAbout (files,
                         " patch stays listed, though its file cannot be looked at now.\nA folder on its path may "
                         "not be read; it loads again once it can.",
                         " patches stay listed, though their files cannot be looked at now.\nA folder on their "
                         "path may not be read; they load again once it can.");
}

juce::Array<ScanReportEntry>
buildScanReport (const juce::Array<juce::File>& duplicateFiles, const juce::Array<juce::File>& invalidFiles,
                 const juce::File& presetsRoot, const juce::Array<juce::File>& keptFiles,
                 const juce::Array<juce::File>& unreadableFiles, const juce::StringArray& invalidReasons,
                 const juce::Array<juce::File>& leftOutFiles,
                 const std::vector<QVJuce_UPB_MDL_Manager::RecordNotListed>& recordsNotListed, int namesNotRemembered,
                 NamesLeftTheList::Bound namesBound)
{
    using Reason = QVJuce_UPB_MDL_Manager::RecordNotListed::Reason;
    // One record goes to one place by its reason: folders not listed, files kept unseen, or names
    // taken. The last are keyed by path, as describeDuplicatePatches looks up each duplicate by
    // its path.
    std::vector<QVJuce_UPB_MDL_Manager::RecordNotListed> outside;
    juce::Array<juce::File> unseen;
    NameMap<QVJuce_UPB_MDL_Manager::RecordNotListed> listedUntilNow;
    for (const auto& record : recordsNotListed)
        if (record.reason == Reason::folderNotListed)
            outside.push_back (record);
        else if (record.reason == Reason::keptUnseen)
            unseen.add (juce::File (record.path));
        else if (record.reason == Reason::nameTaken)
            listedUntilNow.emplace (record.path, record);

    // The order of these blocks is the order in which the entries are shown. A block without files
    // adds no entry, so a scan that found nothing returns an empty array.
    juce::Array<ScanReportEntry> report;
    if (!outside.empty())
        report.add (describePatchesOutsideListedFolders (outside, namesNotRemembered, namesBound));
    if (!duplicateFiles.isEmpty())
        report.add (describeDuplicatePatches (duplicateFiles, keptFiles, listedUntilNow));
    if (!invalidFiles.isEmpty())
        report.add (describeInvalidPatches (invalidFiles, presetsRoot, invalidReasons));
    if (!unreadableFiles.isEmpty())
        report.add (describeUnreadablePatches (unreadableFiles));
    if (!leftOutFiles.isEmpty())
        report.add (describeLeftOutPatches (leftOutFiles));
    if (!unseen.isEmpty())
        report.add (describePatchesKeptUnseen (unseen));
    return report;
}

juce::Array<juce::File> findFilesThatKeptTheNames (const QVJuce_UPB_MDL_Manager& library)
{
    // One entry is added for every duplicate, an empty File where nothing is found, because
    // describeDuplicatePatches pairs the two lists by index.
    juce::Array<juce::File> kept;
    for (const auto& duplicate : library.getDuplicateFiles())
    {
        // The duplicate is read again from disk for its patch name. If the metadata is missing,
        // the lookup on the invalid tree yields an empty name rather than failing.
        const auto patch = readPatchFileWithoutParameters (duplicate);
        const auto name = patch.getChildWithName (PatchIds::metadata)[PatchIds::name].toString();
        const auto path = library.findRecord (name)[PatchIds::path].toString();
        // Only an absolute path becomes a File, since juce::File expects one; an empty or relative
        // path counts as no known keeper.
        kept.add (name.isNotEmpty() && path.startsWithChar ('/') ? juce::File (path) : juce::File());
    }
    return kept;
}

juce::StringArray findInvalidReasons (const QVJuce_UPB_MDL_Manager& library)
{
    // Asked for in the order of getInvalidFiles, so reason i belongs to invalid file i.
    juce::StringArray reasons;
    for (const auto& file : library.getInvalidFiles())
        reasons.add (library.getInvalidReason (file));
    return reasons;
}

juce::Result moveInvalidFilesToTrash (const juce::Array<juce::File>& files, const juce::File& presetsRoot)
{
    // Failures are collected and the loop goes on, so one file that cannot be moved does not keep
    // the rest from the trash.
    juce::StringArray failures;
    for (const auto& file : files)
    {
        // Checked again whatever the caller passes in, and before the test for existence: a file
        // outside the folders is reported as a failure even when it is gone.
        if (!isBelowPresetsRoot (file, presetsRoot))
        {
            failures.add (MessageNames::quotedPath (file) + ": not in the Vorda preset folders");
            continue;
        }
        // A file that has disappeared since the scan needs no move and counts as done, not as a
        // failure.
        if (!file.existsAsFile())
            continue;
        if (const auto moved = XdgTrash::moveToTrash (file); moved.failed())
            failures.add (MessageNames::quotedPath (file) + ": " + moved.getErrorMessage());
    }
    return failures.isEmpty() ? juce::Result::ok() : juce::Result::fail (failures.joinIntoString ("\n"));
}
