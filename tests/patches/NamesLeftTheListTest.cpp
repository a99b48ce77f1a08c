// The names that left the list with their files, as the library file keeps them: at their bounds,
// beside the record of the folders at its own, the library's reader and writer keep them whole; past
// them a name finds no room; a value of another shape reads as none.
#include "patches/NamesLeftTheList.h"

#include "patches/FolderScheme.h"
#include "patches/FolderStamps.h"
#include "patches/QVJuce_UPB_MDL_Manager.h"
#include "support/TemporaryXdgFolders.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// `prefix`, then four-byte letters and plain ones up to exactly `bytes` bytes of UTF-8.
juce::String textOfBytes (const juce::String& prefix, int bytes)
{
    auto text = prefix;
    while (static_cast<int> (text.getNumBytesAsUTF8()) + 4 <= bytes)
        text << juce::String::charToString (0x1F3B9);
    while (static_cast<int> (text.getNumBytesAsUTF8()) < bytes)
        text << "x";
    return text;
}

TEST (NamesLeftTheList, AtTheirBoundsTheLibraryKeepsThemWholeBesideItsFoldersAndPastThemANameFindsNoRoom)
{
    // The record of the folders at its bounds: the most folders, of the most bytes of paths.
    FolderStamps stamps;
    const int pathBytes = FolderStamps::mostPathBytes / FolderStamps::mostFolders;
    for (int i = 0; i < FolderStamps::mostFolders; ++i)
        stamps.record (juce::File (textOfBytes ("/" + juce::String (i).paddedLeft ('0', 4) + "/", pathBytes)),
                       1700000000000000000LL + i, static_cast<std::uint64_t> (i) * 0x9E3779B97F4A7C15ULL);
    ASSERT_TRUE (stamps.isKnown());

    struct Case
    {
        const char* what;
        int names;
        std::function<NamesLeftTheList::Entry (int)> entry;
    };
    constexpr int bytesEach = 1024;
    const Case cases[] = {
        {"the most names", NamesLeftTheList::mostNames,
         [] (int i) {
             return NamesLeftTheList::Entry{"Pad " + juce::String (i), "/p/" + juce::String (i) + ".xml"};
         }},
        {"the most bytes, in letters of four bytes", NamesLeftTheList::mostTextBytes / bytesEach,
         [] (int i)
         {
             const auto name = textOfBytes (juce::String (i).paddedLeft ('0', 4), 248);
             return NamesLeftTheList::Entry{name, textOfBytes ("/" + juce::String (i) + "/", bytesEach - 248)};
         }},
    };
    const vorda::test::TemporaryXdgFolders folders;
    const auto libraryFile = folders.root.getChildFile ("Data/UPB_md_lib.xml");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NamesLeftTheList names;
        for (int i = 0; i < c.names; ++i)
        {
            const auto entry = c.entry (i);
            ASSERT_TRUE (names.add (entry.name, entry.path)) << i;
        }
        EXPECT_FALSE (names.add ("P", "/")) << "one more finds no room";

        juce::ValueTree stored (LibraryIds::library);
        stored.setProperty (LibraryIds::folderTimes, stamps.toVar(), nullptr);
        stored.setProperty (LibraryIds::folderEntries, stamps.entriesToVar(), nullptr);
        stored.setProperty (LibraryIds::namesLeft, names.toVar(), nullptr);
        ASSERT_TRUE (saveCompressedTree (stored, libraryFile));

        // The library reads them, and its own save writes them back as they were.
        QVJuce_UPB_MDL_Manager library (libraryFile, nullptr);
        ASSERT_TRUE (library.loadLibrary());
        EXPECT_TRUE (library.getNamesLeftTheList() == names);
        ASSERT_TRUE (library.saveLibrary());
        const auto read = readLibraryFile (libraryFile);
        ASSERT_TRUE (read.hasType (LibraryIds::library)) << "the library file is read back";
        EXPECT_TRUE (NamesLeftTheList::fromVar (read[LibraryIds::namesLeft]) == names);
        EXPECT_TRUE (FolderStamps::fromVar (read[LibraryIds::folderTimes], read[LibraryIds::folderEntries]) == stamps);
    }
}

TEST (NamesLeftTheList, AValueNoWriterOfOursMakesReadsAsNoNames)
{
    const juce::Array<juce::var> whole{"Pad", "/p/Pad.xml", "Bell", "/p/Bell.xml"};
    ASSERT_EQ (NamesLeftTheList::fromVar (whole).getEntries().size(), 2u);

    using Damage = std::function<void (juce::Array<juce::var>&)>;
    const std::pair<const char*, Damage> damages[] = {
        {"a name given twice", [] (juce::Array<juce::var>& pairs) { pairs.set (2, "Pad"); }},
        {"a relative path", [] (juce::Array<juce::var>& pairs) { pairs.set (1, "p/Pad.xml"); }},
        {"a name that is no text", [] (juce::Array<juce::var>& pairs) { pairs.set (0, 7); }},
        {"a name without its path", [] (juce::Array<juce::var>& pairs) { pairs.removeLast(); }},
        {"more names than are kept",
         [] (juce::Array<juce::var>& pairs)
         {
             for (int i = 0; i < NamesLeftTheList::mostNames; ++i)
             {
                 pairs.add ("More " + juce::String (i));
                 pairs.add ("/p/More.xml");
             }
         }},
    };
    for (const auto& [what, damage] : damages)
    {
        SCOPED_TRACE (what);
        auto pairs = whole;
        damage (pairs);
        EXPECT_TRUE (NamesLeftTheList::fromVar (pairs).isEmpty());
    }
    EXPECT_TRUE (NamesLeftTheList::fromVar ("Pad").isEmpty());
}
} // namespace
