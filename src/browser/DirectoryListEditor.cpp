/*
 * Edits the patch manager's list of folders by row. Rows 0 and 1 are fixed places that are
 * replaced or emptied, while rows from 2 on can be added and removed. Each edit works on a copy of
 * the list and hands it back whole through setDirectoryList; a refused edit returns before that,
 * so the manager's list stays as it was. A snapshot taken earlier tells whether the list has
 * changed since.
 */
#include "browser/DirectoryListEditor.h"

#include "patches/MessageNames.h"
#include "patches/PatchFolders.h"

namespace
{
juce::String comparablePath (const juce::File& folder)
{
    // Lower case serves comparison only; the list keeps the path as chosen. "/home/u/Pads" and
    // "/home/u/pads" therefore count as one folder.
    return folder.getFullPathName().toLowerCase();
}

bool isSameFolderIgnoringCase (const juce::File& a, const juce::File& b)
{
    // Emptied rows hold juce::File() and match nothing, not even each other.
    return a != juce::File() && b != juce::File() && comparablePath (a) == comparablePath (b);
}

bool isWithinPathLength (const juce::File& folder)
{
    // The limit is in UTF-8 bytes, not characters: an "é" can take two.
    return static_cast<int> (folder.getFullPathName().getNumBytesAsUTF8()) <= DataFileTexts::longestPathBytes;
}
} // namespace

DirectoryListEditor::DirectoryListEditor (QVJuce_UniversalPatchManager& managerToEdit) : manager (managerToEdit) {}

juce::String DirectoryListEditor::missingFolderWarning (const juce::File& folder)
{
    return "The folder " + MessageNames::quotedPath (folder) +
           " is not there any more.\nThe Directory list was not changed.";
}

DirectoryListEditor::Change DirectoryListEditor::applyChosenFolder (int selectedRow, const juce::File& folder,
                                                                    bool onlyExisting)
{
    if (folder == juce::File())
        return Change::nothing;
    // A selected row from 2 on is not replaced: the folder is added at the end. With no row
    // selected (-1) the other branch appends as well, since -1 is no row to replace.
    return selectedRow >= 2 ? addBrowserDirectory (folder, onlyExisting)
                            : replaceSelectedDirectory (selectedRow, folder, onlyExisting);
}

DirectoryListEditor::Change DirectoryListEditor::addBrowserDirectory (const juce::File& folder, bool onlyExisting)
{
    auto folders = manager.getDirectoryList();
    for (const auto& listed : folders)
        if (isSameFolderIgnoringCase (listed, folder))
            return Change::alreadyListed;

    // Comes after the loop because an equal path counts as covered too; this order lets the same
    // folder answer alreadyListed.
    if (isDirectoryAlreadyCovered (folder, folders))
        return Change::covered;
    if (folders.size() >= mostListedFolders)
        return Change::full;
    if (!isWithinPathLength (folder))
        return Change::pathTooLong;
    if (onlyExisting && !folder.isDirectory())
        return Change::missing;

    // Remembered only once every check has passed, so a refused folder does not become the last
    // chosen one.
    lastChosenDirectory = folder;
    folders.add (folder);
    manager.setDirectoryList (folders);
    return Change::done;
}

DirectoryListEditor::Change DirectoryListEditor::replaceSelectedDirectory (int selectedRow, const juce::File& folder,
                                                                           bool onlyExisting)
{
    auto folders = manager.getDirectoryList();
    if (isDirectoryAlreadyCovered (folder, folders))
        return Change::covered;
    const bool replacing = juce::isPositiveAndBelow (selectedRow, folders.size());
    // Replacing a row does not lengthen the list, so it is still possible when the list is full.
    if (!replacing && folders.size() >= mostListedFolders)
        return Change::full;
    if (!isWithinPathLength (folder))
        return Change::pathTooLong;
    if (onlyExisting && !folder.isDirectory())
        return Change::missing;

    lastChosenDirectory = folder;
    if (replacing)
        folders.set (selectedRow, folder);
    else
        folders.add (folder);
    manager.setDirectoryList (folders);
    return Change::done;
}

DirectoryListEditor::Change DirectoryListEditor::removeSelectedDirectory (int selectedRow)
{
    auto folders = manager.getDirectoryList();
    if (!juce::isPositiveAndBelow (selectedRow, folders.size()))
        return Change::nothing;

    // Removing row 0 or 1 would slide the later rows up, and row 2 would land in a fixed place;
    // those two are emptied instead.
    if (selectedRow >= 2)
        folders.remove (selectedRow);
    else
        folders.set (selectedRow, juce::File());
    manager.setDirectoryList (folders);
    return Change::done;
}

void DirectoryListEditor::resetDirectories()
{
    auto folders = manager.getDirectoryList();
    const auto& defaults = manager.getDefaultDirectoryList();
    // Padding to two rows gives both set calls a row to write to. Rows from 2 on are kept.
    while (folders.size() < 2)
        folders.add (juce::File());
    folders.set (0, defaults.size() > 0 ? defaults[0] : juce::File());
    folders.set (1, defaults.size() > 1 ? defaults[1] : juce::File());
    manager.setDirectoryList (folders);
}

bool DirectoryListEditor::isDirectoryAlreadyCovered (const juce::File& folder, const juce::Array<juce::File>& folders)
{
    const auto path = comparablePath (folder);
    for (const auto& listed : folders)
    {
        // An empty path plus the separator is "/", which starts every absolute path, so one
        // emptied row would cover every folder.
        if (listed == juce::File())
            continue;
        const auto listedPath = comparablePath (listed);
        // The added separator keeps the match to whole folder names: "/home/u/Pads" covers
        // "/home/u/Pads/Bass" but not "/home/u/Pads2". A parent of a listed folder is not covered.
        if (path == listedPath || path.startsWith (listedPath + juce::File::getSeparatorString()))
            return true;
    }
    return false;
}

int DirectoryListEditor::countCompatibleFiles (const juce::File& folder)
{
    if (folder == juce::File() || !folder.isDirectory())
        return 0;
    // Counted as the library's scan lists the folder: a link back up the tree is entered once.
    return PatchFolders::listPatchFiles (folder, "*.xml").size();
}

juce::String DirectoryListEditor::rowText (int row, const juce::File& folder, bool selected)
{
    auto text = folderListRowName (row) + (row == 1 ? "       |  " : "   |  ");
    text << folder.getFullPathName();
    if (selected)
        text << "   [EDIT]";
    return text;
}

void DirectoryListEditor::snapshotDirectories()
{
    directorySnapshot = manager.getDirectoryList();
}

bool DirectoryListEditor::directoriesUnchanged() const
{
    // Compared in order, row by row: moving a folder counts as a change, while an edit that was
    // undone does not.
    return directorySnapshot == manager.getDirectoryList();
}
