// The patch as a value tree ("patch" with "metadata" and "parameter_data"), its defaults, the
// validity test the library applies, the tag-list conversions between "Dirty,Warm," and numbered
// properties, and the reading and writing of patch files. Free functions without shared state:
// any thread may call them (the message thread, a host's state thread, the library's scan worker).
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace PatchIds
{
inline const juce::Identifier patch{"patch"};
inline const juce::Identifier metadata{"metadata"};
inline const juce::Identifier parameterData{"parameter_data"};
inline const juce::Identifier param{"PARAM"};
inline const juce::Identifier id{"id"};
inline const juce::Identifier value{"value"};

inline const juce::Identifier name{"name"};
inline const juce::Identifier author{"author"};
inline const juce::Identifier collection{"collection"};
inline const juce::Identifier notes{"notes"};
inline const juce::Identifier category{"category"};
inline const juce::Identifier types{"types"};
inline const juce::Identifier timbres{"timbres"};
inline const juce::Identifier favourite{"favourite"};
inline const juce::Identifier instrument{"instrument"};
// Written by the factory patches and the browser's save form.
inline const juce::Identifier alpha{"alpha"};
inline const juce::Identifier macroLabel1{"macro_label1"};
inline const juce::Identifier macroLabel2{"macro_label2"};
inline const juce::Identifier macroLabel3{"macro_label3"};
inline const juce::Identifier macroLabel4{"macro_label4"};

inline const juce::Identifier path{"path"};
inline const juce::Identifier selected{"selected"};
} // namespace PatchIds

// A new "metadata" tree with the nine standard properties and their defaults, in file order.
juce::ValueTree createDefaultMetadata();

// A new "patch" tree: default metadata, then an empty "parameter_data".
juce::ValueTree createEmptyPatchTree();

// True when the tree is not a patch the library may list: no tree, a missing "metadata" or
// "parameter_data", a missing standard property, an empty "collection", or a path that names no
// existing file (an empty path checks no file).
bool isInvalidPatchTree (const juce::ValueTree& patch, const juce::String& filePath);

// True for a "patch" tree that has both "metadata" and "parameter_data": the only trees a load
// accepts.
bool hasPatchStructure (const juce::ValueTree& tree);

// The numbered tags a list gives at most: nothing reads more than ten, and each property costs a
// search among those before it, so a list of a million pieces would stop a scan for hours.
constexpr int mostNumberedTags = 64;

// "Dirty, ,Warm," under "timbres" becomes timbres0 = "Dirty", timbres2 = "Warm" (a blank piece
// uses up its index); the plain "timbres" property is removed. Pieces past mostNumberedTags are
// dropped.
void splitListIntoNumberedProperties (juce::ValueTree& tree, const juce::String& tagList,
                                      const juce::Identifier& listName);

// The numbered tags 0 to 9 joined back into "Dirty,Warm," under the plain name; those ten
// numbered properties are removed. Tags numbered 10 and up are left where they are.
void joinNumberedProperties (juce::ValueTree& tree, const juce::Identifier& listName);

// True for a numbered tag property such as "types3" or "timbres12".
bool isNumberedTagProperty (const juce::Identifier& property);

// Overwrites the patch's metadata from a library record: the tags are joined first (the record is
// a copy the function may change), then every non-empty property is copied except "path",
// "selected" and numbered tags the join left behind.
void setPatchMetadataFromRecord (juce::ValueTree& patch, juce::ValueTree recordCopy);

// The XML text of a patch file: the framework's writer with its standard header, CR LF line ends
// and a line-wrap width of 60.
juce::String createPatchFileText (const juce::ValueTree& patch);

// Writes the patch file through a temporary file renamed over the target, so a failure leaves the
// old file as it was. Returns false when nothing was written, with the system's error (errno, 0
// when there was none) in errorNumber when it is given.
bool writePatchFile (const juce::ValueTree& patch, const juce::File& file, int* errorNumber = nullptr);

// The metadata properties a patch keeps besides those the format names (the nine standard ones,
// "alpha" and the four macro labels): a patch from elsewhere may carry properties of its own, but
// every save and every library record would carry them on, each a search on every write.
constexpr int mostOtherMetadataProperties = 32;

// Keeps in the patch's metadata the properties the format names and the first
// mostOtherMetadataProperties others, in their order; the rest are dropped. Every reader of a
// patch from outside (a file, a host's chunk) applies it.
void limitMetadataProperties (juce::ValueTree& patch);

// Parses a patch file into a tree, whatever its root; an invalid tree when the file is missing, a
// folder or not well-formed XML. Its metadata is limited as above.
juce::ValueTree readPatchFile (const juce::File& file);

// A patch file read to be loaded: the patch, or why the file is refused, in a message that names the
// file ("\"Pad.xml\" cannot be loaded: the patch's notes hold more than 32,768 characters.").
struct PatchFileRead
{
    juce::ValueTree patch;
    juce::Result result = juce::Result::ok();
};

// Reads a patch file as the loader takes it: a regular file of a data file's size, XML the checked
// parse reads, a "patch" tree (any root tag would do for the tree, but a load needs "metadata" and
// "parameter_data") whose texts keep within the patch text bounds. Its metadata is limited as above.
PatchFileRead readPatchFileToLoad (const juce::File& file);

// The same file as the library's scan needs it: "parameter_data" comes back without its children,
// and a file that is not well-formed gives an invalid tree. A scan of thousands of patch files
// would otherwise spend most of its time parsing hundreds of PARAM elements per file it never
// reads: they are cut from the text first wherever that gives the same document.
juce::ValueTree readPatchFileWithoutParameters (const juce::File& file);
// Its second half, for a text already read (and cut, see ParameterElementsCut.h).
juce::ValueTree parsePatchTextWithoutParameters (const juce::String& text);
