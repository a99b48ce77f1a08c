#include "browser/ScanReport.h"
#include "patches/MessageNames.h"

#include "patches/LibraryBounds.h"
#include "patches/OrderedNames.h"
#include "patches/PatchTree.h"
#include "patches/XdgTrash.h"

namespace
{
constexpr int namesInAlertMessage = 11;

bool isBelowPresetsRoot (const juce::File& file, const juce::File& presetsRoot)
{
    return presetsRoot != juce::File() && file.isAChildOf (presetsRoot);
}

// A warning with "OK" alone about files that stay where they are: how many, what befell them, and
// their names.
ScanReportEntry warningAbout (const juce::Array<juce::File>& files, const juce::String& whatBefellThem)
{
    ScanReportEntry entry;
    entry.title = "WARNING";
    entry.message = juce::String (files.size()) + whatBefellThem + "\n\n" + joinScanDisplayNames (files);
    entry.buttons = {"OK"};
    entry.files = files;
    return entry;
}
} // namespace

juce::String scanDisplayName (const juce::File& file)
{
    const auto withoutExtension = file.getFileNameWithoutExtension();
    return withoutExtension.isNotEmpty() ? withoutExtension : file.getFileName();
}

juce::String joinScanDisplayNames (const juce::Array<juce::File>& files)
{
    juce::String names;
    int count = 0;
    for (const auto& file : files)
    {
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
                                          const juce::Array<juce::File>& keptFiles)
{
    ScanReportEntry entry;
    entry.title = "WARNING";
    entry.message = juce::String (duplicateFiles.size()) +
                    " duplicate patch(es) detected.\nOnly one version of these patches will be available.\n\n" +
                    joinScanDisplayNames (duplicateFiles);
    entry.buttons = {"OK"};
    // A file that kept its name for several duplicates is listed once: looked up, not searched for.
    NameSet keptListed;
    for (int i = 0; i < duplicateFiles.size(); ++i)
    {
        const auto kept = keptFiles[i];
        if (kept != juce::File() && keptListed.insert (kept.getFullPathName()).second)
        {
            entry.files.add (kept);
            entry.listed.add (kept);
        }
        entry.files.add (duplicateFiles.getReference (i));
    }
    return entry;
}

ScanReportEntry describeInvalidPatches (const juce::Array<juce::File>& invalidFiles, const juce::File& presetsRoot,
                                        const juce::StringArray& reasons)
{
    ScanReportEntry entry;
    entry.title = "WARNING";
    entry.files = invalidFiles;
    entry.reasons = reasons;
    for (const auto& file : invalidFiles)
        if (isBelowPresetsRoot (file, presetsRoot))
            entry.toTrash.add (file);

    const auto leftAlone = invalidFiles.size() - entry.toTrash.size();
    if (entry.toTrash.isEmpty())
    {
        entry.message = juce::String (invalidFiles.size()) +
                        " invalid patch(es) detected.\nThey are outside the Vorda preset folders and stay where "
                        "they are.\n\n" +
                        joinScanDisplayNames (invalidFiles);
        entry.buttons = {"OK"};
        return entry;
    }

    entry.message = juce::String (invalidFiles.size()) + " invalid patch(es) detected.\n";
    if (leftAlone == 0)
        entry.message << "Would you like to move these files to trash?\n\n";
    else
        entry.message << "Would you like to move the " << entry.toTrash.size()
                      << " in the Vorda preset folders to trash?\n(" << leftAlone
                      << " in other folders stay where they are.)\n\n";
    entry.message << joinScanDisplayNames (invalidFiles);
    entry.buttons = {"Yes", "No"};
    return entry;
}

ScanReportEntry describeUnreadablePatches (const juce::Array<juce::File>& unreadableFiles)
{
    return warningAbout (unreadableFiles, " patch file(s) could not be read.\nCheck that they are readable and not too "
                                          "large; they stay where they are.");
}

ScanReportEntry describeLeftOutPatches (const juce::Array<juce::File>& leftOutFiles)
{
    return warningAbout (leftOutFiles, " patch file(s) were left out of the library.\n" +
                                           LibraryBudget::describeBounds() + "\nThese files stay where they are.");
}

ScanReportEntry describePatchesOutsideListedFolders (const juce::Array<juce::File>& files)
{
    auto entry = warningAbout (files, " patch(es) left the list: their folders are not among the library's folders, "
                                      "and a rescan lists only those.\nThe files stay where they are. To list them "
                                      "again, add their folders in the directory menu (the folder button left of "
                                      "\"Collection\").");
    for (const auto& file : files)
        entry.reasons.add ("folder not listed: " + file.getParentDirectory().getFullPathName());
    return entry;
}

ScanReportEntry describePatchesKeptUnseen (const juce::Array<juce::File>& files)
{
    return warningAbout (files, " patch(es) stay listed, though their files cannot be looked at now.\nA folder on "
                                "their path may not be read; they load again once it can.");
}

juce::Array<ScanReportEntry>
buildScanReport (const juce::Array<juce::File>& duplicateFiles, const juce::Array<juce::File>& invalidFiles,
                 const juce::File& presetsRoot, const juce::Array<juce::File>& keptFiles,
                 const juce::Array<juce::File>& unreadableFiles, const juce::StringArray& invalidReasons,
                 const juce::Array<juce::File>& leftOutFiles,
                 const std::vector<QVJuce_UPB_MDL_Manager::RecordNotListed>& recordsNotListed)
{
    using Reason = QVJuce_UPB_MDL_Manager::RecordNotListed::Reason;
    juce::Array<juce::File> outside, unseen;
    for (const auto& record : recordsNotListed)
        if (record.reason == Reason::folderNotListed)
            outside.add (juce::File (record.path));
        else if (record.reason == Reason::keptUnseen)
            unseen.add (juce::File (record.path));

    juce::Array<ScanReportEntry> report;
    if (!outside.isEmpty())
        report.add (describePatchesOutsideListedFolders (outside));
    if (!duplicateFiles.isEmpty())
        report.add (describeDuplicatePatches (duplicateFiles, keptFiles));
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
    juce::Array<juce::File> kept;
    for (const auto& duplicate : library.getDuplicateFiles())
    {
        const auto patch = readPatchFileWithoutParameters (duplicate);
        const auto name = patch.getChildWithName (PatchIds::metadata)[PatchIds::name].toString();
        const auto path = library.findRecord (name)[PatchIds::path].toString();
        kept.add (name.isNotEmpty() && path.startsWithChar ('/') ? juce::File (path) : juce::File());
    }
    return kept;
}

juce::StringArray findInvalidReasons (const QVJuce_UPB_MDL_Manager& library)
{
    juce::StringArray reasons;
    for (const auto& file : library.getInvalidFiles())
        reasons.add (library.getInvalidReason (file));
    return reasons;
}

juce::Result moveInvalidFilesToTrash (const juce::Array<juce::File>& files, const juce::File& presetsRoot)
{
    juce::StringArray failures;
    for (const auto& file : files)
    {
        if (!isBelowPresetsRoot (file, presetsRoot))
        {
            failures.add (MessageNames::quotedPath (file) + ": not in the Vorda preset folders");
            continue;
        }
        if (!file.existsAsFile())
            continue;
        if (const auto moved = XdgTrash::moveToTrash (file); moved.failed())
            failures.add (MessageNames::quotedPath (file) + ": " + moved.getErrorMessage());
    }
    return failures.isEmpty() ? juce::Result::ok() : juce::Result::fail (failures.joinIntoString ("\n"));
}
