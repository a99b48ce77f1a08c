// The folders the library file records with their times: at the most folders, and at the most bytes
// of their paths, the library file's own writer and reader keep them whole; one folder or one byte
// more and nothing is recorded, so a start rescans as it does over a library file of an earlier
// version.
#include "patches/FolderStamps.h"
#include "patches/FolderScheme.h"
#include "patches/QVJuce_UPB_MDL_Manager.h"

#include <gtest/gtest.h>

namespace
{
struct StampsCase
{
    const char* what;
    int folders;
    int pathBytes; // each folder's path; the last one's is one byte longer when `longerLast`
    bool longerLast;
    bool known;
};

// "/" and the folder's number, padded with letters to the length asked.
juce::String folderPath (int index, int bytes)
{
    const auto number = "/" + juce::String (index).paddedLeft ('0', 5);
    return number + juce::String::repeatedString ("f", bytes - number.length());
}

TEST (FolderStamps, AtTheirBoundsTheLibraryFileKeepsThemWholeAndPastThemRecordsNone)
{
    const int bytesEach = FolderStamps::mostPathBytes / 1024;
    const StampsCase cases[] = {
        {"the most folders", FolderStamps::mostFolders, 7, false, true},
        {"one folder more", FolderStamps::mostFolders + 1, 7, false, false},
        {"the most bytes of paths", 1024, bytesEach, false, true},
        {"one byte more", 1024, bytesEach, true, false},
    };
    const juce::TemporaryFile libraryFile ("library");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FolderStamps stamps;
        for (int i = 0; i < c.folders; ++i)
        {
            const int bytes = c.pathBytes + (c.longerLast && i == c.folders - 1 ? 1 : 0);
            stamps.record (juce::File (folderPath (i, bytes)), 1700000000000000000LL + i);
        }
        ASSERT_EQ (stamps.isKnown(), c.known);
        if (!c.known)
        {
            EXPECT_TRUE (stamps.toVar().isVoid()) << "nothing is written";
            continue;
        }

        juce::ValueTree library (LibraryIds::library);
        library.setProperty (LibraryIds::folderTimes, stamps.toVar(), nullptr);
        library.appendChild (juce::ValueTree (LibraryIds::record).setProperty ("name", "Pad", nullptr), nullptr);
        ASSERT_TRUE (saveCompressedTree (library, libraryFile.getFile()));

        const auto read = readLibraryFile (libraryFile.getFile());
        ASSERT_TRUE (read.hasType (LibraryIds::library)) << "the library file is read back";
        const auto readStamps = FolderStamps::fromVar (read[LibraryIds::folderTimes]);
        EXPECT_TRUE (readStamps.isKnown());
        EXPECT_TRUE (readStamps == stamps) << "every folder and time read back";
    }
}
} // namespace
