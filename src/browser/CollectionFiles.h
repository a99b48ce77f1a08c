// Collection files: every patch of one collection in a single file, a zlib-compressed binary value
// tree "TAVRIN_COLLECTION" ("name", "instrument", one "patch" child per patch as its XML reads), the
// extension made from the plug-in code (".tvrdCol"). Export gathers the collection's patch files and
// writes the tree; import checks the file and writes its patches into the user folder under names
// the patch layer's name guard accepts, never over another file. Deleting a collection moves its
// patch files to the trash through the metadata library. Message thread (the library is read).
#pragma once

#include "patches/QVJuce_UPB_MDL_Manager.h"

namespace CollectionFileIds
{
inline const juce::Identifier collection{"TAVRIN_COLLECTION"};
inline const juce::Identifier name{"name"};
inline const juce::Identifier instrument{"instrument"};
inline const juce::String instrumentName{"Vorda"};
// The plug-in code the build gives the instrument (PLUGIN_CODE in CMakeLists.txt), "Tvrd".
constexpr juce::uint32 pluginCode = 0x54767264;
} // namespace CollectionFileIds

// "." + the four characters of the code in lower case + "Col": ".tvrdCol" for this instrument. The
// code's decimal text when that is four characters long, else its bytes as characters.
juce::String makeCollectionFileExtension (juce::uint32 pluginCode = CollectionFileIds::pluginCode);

// The base name of a chosen path: the file name without its extension, or the whole file name when
// that would leave nothing (".Pads"). Taken apart by the framework, so "/home/u/Desktop/Pads.xml"
// gives "Pads" whatever separators the name holds.
juce::String collectionBaseName (const juce::File& chosenPath);
// The file an export writes for a chosen path: its folder + base name + extension.
juce::File collectionFileFor (const juce::File& chosenPath, const juce::String& extension);

// The existing patch files of the collection, in the order of the saved library file (the live
// library's order when that file cannot be read), each still known to the live library by name.
juce::Array<juce::File> collectCollectionFiles (const QVJuce_UPB_MDL_Manager& library, const juce::String& collection);
// The names of the live library's records of the collection, in the same order.
juce::StringArray collectCollectionPatchNames (const QVJuce_UPB_MDL_Manager& library, const juce::String& collection);

// Writes the collection file: "name" = the base name of the target, "instrument" = "Vorda", one
// child per file that parses as XML (others are left out). Written through a temporary file; false
// when nothing could be written.
bool writeCollectionFile (const juce::Array<juce::File>& patchFiles, const juce::File& target);

// The most patches one import writes. The import runs on the message thread and each patch file
// reaches the disk before the next (a millisecond or two apiece), so the editor stands still
// meanwhile: this keeps that to a few seconds. A larger file is imported in part and the summary
// says how many were left out.
constexpr int largestImportedPatchCount = 2000;

// What an import did. errorCode is -1 when the file was taken, else 0 (another instrument), 1 (not
// a collection file), 2 (no usable user folder) or 3 (the collection exists); then nothing is written.
struct CollectionImport
{
    int errorCode = -1;
    juce::String instrument;
    juce::String collectionName;
    int imported = 0;
    int invalid = 0;
    int duplicates = 0;
    int failed = 0;             // refused names, patches that would not read back, failed writes
    int beyondLimit = 0;        // left out once largestImportedPatchCount had been written
    int namesTried = 0;         // names looked at for the written patches, free or not
    juce::StringArray failures; // why each failed one failed
    juce::Array<juce::File> written;
};

// Imports the collection file into the user folder. A patch the library knows by name is a
// duplicate and skipped; a patch whose name another patch of the file, or a file in the folder,
// already took is written under the next free "name (n)"; nothing is ever overwritten, not even a
// file another program creates meanwhile. A patch whose collection name checkCollectionName
// refuses, or whose file could not be read back (names that are no XML names, a file larger than a
// patch file may be), is counted as failed and not written; so are the patches beyond `patchLimit`.
// The rescan marker stands from the first write until the rescan after the summary has saved the
// library.
CollectionImport importCollectionFile (const juce::File& file, const QVJuce_UPB_MDL_Manager& library,
                                       const juce::File& userFolder, int patchLimit = largestImportedPatchCount);

// The error alert's message for an import that was refused (errorCode 0 to 3).
juce::String describeImportError (int errorCode, const juce::String& instrument, const juce::String& collectionName);

// The summary alert after an import: "SUCCESS" only when patches were written and none failed.
struct ImportSummaryText
{
    juce::String title;
    juce::String message;
};
ImportSummaryText describeImportSummary (const CollectionImport& outcome);
