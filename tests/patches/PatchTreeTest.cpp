/*
 * Checks how a patch tree is written to XML text and read back, when a tree counts as invalid, and
 * how its metadata is converted. Tags live in two shapes: one comma-separated text in a patch, and
 * numbered properties such as "types0" in a record; splitting and joining turn one into the other,
 * and copying a record into a patch relies on the join. Most tests start from the empty patch tree
 * and change it through child handles, which share their data with the patch they came from. Files
 * go into a temporary folder that each test using one makes for itself.
 */
#include "patches/PatchTree.h"

#include "patches/PatchTestHost.h"
#include "support/TemporaryXdgFolders.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using vorda::test::TemporaryXdgFolders;

// Keeps the tree's own order of properties, so a comparison with this text also checks the order
// in which the attributes would be written.
juce::String propertyNames (const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());
    return names.joinIntoString (" ");
}

// Gives the properties as text in a map sorted by name, so two trees compare equal whatever order
// their properties were set in. A property left over or missing still makes the maps differ.
std::map<juce::String, juce::String> propertiesOf (const juce::ValueTree& tree)
{
    std::map<juce::String, juce::String> properties;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        properties[tree.getPropertyName (i).toString()] = tree[tree.getPropertyName (i)].toString();
    return properties;
}

TEST (PatchTree, AnEmptyPatchFileIsExactlyTheFrameworkWritersText)
{
    TemporaryXdgFolders folders;
    const auto file = folders.root.getChildFile ("Empty.xml");
    ASSERT_TRUE (writePatchFile (createEmptyPatchTree(), file));

    // The standard header, CR LF line ends, and the metadata wrapping before the attribute that
    // would follow more than 60 characters, its continuation under the first attribute.
    const char* expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                           "\r\n"
                           "<patch>\r\n"
                           "  <metadata name=\"\" author=\"\" collection=\"\" notes=\"\" category=\"\" types=\"\"\r\n"
                           "            timbres=\"\" favourite=\"0\" instrument=\"Vorda\"/>\r\n"
                           "  <parameter_data/>\r\n"
                           "</patch>\r\n";

    // The raw bytes are compared, so the header and the CR LF line ends are part of what must
    // match.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String (expected));
    // The text made in memory must be as long as what the file holds: writing to disk adds and
    // drops nothing.
    EXPECT_EQ (createPatchFileText (createEmptyPatchTree()).length(), bytes.toString().length());
}

TEST (PatchTree, ValuesAreWrittenAsTheFrameworksNumberTextAndReadBackFromLfFiles)
{
    TemporaryXdgFolders folders;
    auto patch = createEmptyPatchTree();
    auto data = patch.getChildWithName (PatchIds::parameterData);
    // A whole number keeps one decimal, "54.0". The float 0.64f has no exact binary form, and
    // widened to double it is 0.6399999856948853; these digits must be in the text for the value
    // to come back unchanged.
    for (const auto& [id, value] : {std::pair<const char*, double>{"a", 54.0}, {"b", static_cast<double> (0.64f)}})
    {
        juce::ValueTree param (PatchIds::param);
        param.setProperty (PatchIds::id, id, nullptr);
        param.setProperty (PatchIds::value, value, nullptr);
        data.appendChild (param, nullptr);
    }

    const auto text = createPatchFileText (patch);
    EXPECT_TRUE (text.contains ("<PARAM id=\"a\" value=\"54.0\"/>"));
    EXPECT_TRUE (text.contains ("<PARAM id=\"b\" value=\"0.6399999856948853\"/>"));

    // The writer ends lines with CR LF, so the text is rewritten with bare LF to show that the
    // reader takes both. Child 1 is the entry "b", whose value must survive to the last bit of the
    // float.
    const auto lfFile = vorda::test::writeTextFile (folders.root.getChildFile ("Lf.xml"), text.replace ("\r\n", "\n"));
    const auto read = readPatchFile (lfFile);
    ASSERT_TRUE (hasPatchStructure (read));
    EXPECT_DOUBLE_EQ (static_cast<double> (read.getChildWithName (PatchIds::parameterData).getChild (1)["value"]),
                      static_cast<double> (0.64f));
}

TEST (PatchTree, ReadingGivesNoTreeForMissingFoldersAndBrokenXml)
{
    // A missing file, a folder and XML that stops inside a tag give the same answer, an invalid
    // tree, so a caller has one check to make before using what was read.
    TemporaryXdgFolders folders;
    EXPECT_FALSE (readPatchFile (folders.root.getChildFile ("missing.xml")).isValid());
    EXPECT_FALSE (readPatchFile (folders.root).isValid());
    const auto broken = vorda::test::writeTextFile (folders.root.getChildFile ("b.xml"), "<patch><metadata name=\"x\"");
    EXPECT_FALSE (readPatchFile (broken).isValid());

    // Any root reads; only a "patch" with both children has the patch structure.
    const auto saved =
        vorda::test::writeTextFile (folders.root.getChildFile ("s.xml"), "<savedParams><PARAM/></savedParams>");
    EXPECT_TRUE (readPatchFile (saved).hasType ("savedParams"));
    EXPECT_FALSE (hasPatchStructure (readPatchFile (saved)));
}

TEST (PatchTree, InvalidityRulesAreTestedInOrder)
{
    TemporaryXdgFolders folders;
    const auto existing = vorda::test::writeTextFile (folders.root.getChildFile ("exists.xml"), "x");

    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&)> change;
        juce::String path;
        bool invalid;
    };

    // Returns a handle on the metadata inside the given patch, not a copy, so a change made
    // through it is a change of the patch.
    auto metadataOf = [] (juce::ValueTree& patch) { return patch.getChildWithName (PatchIds::metadata); };
    // An empty path stands for a patch that came from no file and skips the file check; any other
    // path must lead to an existing file, and a folder does not count. Types may be empty but must
    // be present, whereas an empty collection is already invalid.
    const Case cases[] = {
        {"complete, with an existing file", [] (juce::ValueTree&) {}, existing.getFullPathName(), false},
        {"from no file", [] (juce::ValueTree&) {}, {}, false},
        {"no tree", [] (juce::ValueTree& p) { p = {}; }, {}, true},
        {"no metadata", [metadataOf] (juce::ValueTree& p) { p.removeChild (metadataOf (p), nullptr); }, {}, true},
        {"no parameter data",
         [] (juce::ValueTree& p) { p.removeChild (p.getChildWithName (PatchIds::parameterData), nullptr); },
         {},
         true},
        {"no author",
         [metadataOf] (juce::ValueTree& p) { metadataOf (p).removeProperty (PatchIds::author, nullptr); },
         {},
         true},
        {"empty collection",
         [metadataOf] (juce::ValueTree& p) { metadataOf (p).setProperty (PatchIds::collection, "", nullptr); },
         {},
         true},
        {"no types",
         [metadataOf] (juce::ValueTree& p) { metadataOf (p).removeProperty (PatchIds::types, nullptr); },
         {},
         true},
        {"empty types text is fine",
         [metadataOf] (juce::ValueTree& p) { metadataOf (p).setProperty (PatchIds::types, "", nullptr); },
         {},
         false},
        {"a file that is not there", [] (juce::ValueTree&) {}, folders.root.getChildFile ("gone.xml").getFullPathName(),
         true},
        {"a folder", [] (juce::ValueTree&) {}, folders.root.getFullPathName(), true},
    };

    for (const auto& c : cases)
    {
        auto patch = createEmptyPatchTree();
        // The empty patch has an empty collection, which would make it invalid by itself. Filling
        // it first leaves the case's own change as the sole reason for the outcome.
        metadataOf (patch).setProperty (PatchIds::collection, "Factory", nullptr);
        c.change (patch);
        EXPECT_EQ (isInvalidPatchTree (patch, c.path), c.invalid) << c.what;
    }
}

TEST (PatchTree, SplittingNumbersEachTagAndABlankPieceLeavesAGap)
{
    struct Case
    {
        const char* list;
        std::map<juce::String, juce::String> expected;
    };
    // A blank piece uses up a number and an empty one does not: in "  Dirty , ,Warm  " the blank
    // takes 1 and "Warm" becomes timbres2, while in ",,Solo," the tag is still timbres0. Blanks
    // around a tag are trimmed.
    const Case cases[] = {
        {"Dirty,Warm,", {{"timbres0", "Dirty"}, {"timbres1", "Warm"}}},
        {"  Dirty , ,Warm  ", {{"timbres0", "Dirty"}, {"timbres2", "Warm"}}},
        {",,Solo,", {{"timbres0", "Solo"}}},
        {"", {}},
        {"a,b,c,d,e,f,g,h,i,j,k,l,",
         {{"timbres0", "a"},
          {"timbres1", "b"},
          {"timbres2", "c"},
          {"timbres3", "d"},
          {"timbres4", "e"},
          {"timbres5", "f"},
          {"timbres6", "g"},
          {"timbres7", "h"},
          {"timbres8", "i"},
          {"timbres9", "j"},
          {"timbres10", "k"},
          {"timbres11", "l"}}},
    };

    for (const auto& c : cases)
    {
        juce::ValueTree record ("Patch");
        // The whole list is set first because splitting must also remove it: the expected maps
        // hold numbered properties and no "timbres", even where the list is empty.
        record.setProperty (PatchIds::timbres, c.list, nullptr);
        splitListIntoNumberedProperties (record, c.list, PatchIds::timbres);
        EXPECT_EQ (propertiesOf (record), c.expected) << c.list;
    }
}

TEST (PatchTree, JoiningReadsTenIndexesWithGapsAndLeavesTheRest)
{
    // Index 1 is missing, yet the join goes on to index 2. The gap leaves no empty piece in the
    // list, and the numbered properties it read are removed.
    juce::ValueTree gaps ("Patch");
    gaps.setProperty ("types0", "Mono", nullptr);
    gaps.setProperty ("types2", "Lead", nullptr);
    joinNumberedProperties (gaps, PatchIds::types);
    EXPECT_EQ (propertiesOf (gaps), (std::map<juce::String, juce::String>{{"types", "Mono,Lead,"}}));

    // Splitting numbers all twelve tags, but joining reads indexes 0 to 9, so "k" and "l" stay
    // behind as types10 and types11.
    juce::ValueTree twelve ("Patch");
    splitListIntoNumberedProperties (twelve, "a,b,c,d,e,f,g,h,i,j,k,l,", PatchIds::types);
    joinNumberedProperties (twelve, PatchIds::types);
    EXPECT_EQ (propertiesOf (twelve), (std::map<juce::String, juce::String>{
                                          {"types", "a,b,c,d,e,f,g,h,i,j,"}, {"types10", "k"}, {"types11", "l"}}));

    // With nothing to join, the list is still set, as empty text. A patch without types is invalid
    // and one with empty types is not, so this matters to the check above.
    juce::ValueTree none ("Patch");
    joinNumberedProperties (none, PatchIds::timbres);
    EXPECT_EQ (propertiesOf (none), (std::map<juce::String, juce::String>{{"timbres", ""}}));
}

TEST (PatchTree, ARecordsRunTimePropertiesAndLeftoverTagsNeverReachAPatchFile)
{
    TemporaryXdgFolders folders;
    auto patch = createEmptyPatchTree();
    auto metadata = patch.getChildWithName (PatchIds::metadata);
    metadata.setProperty (PatchIds::author, "Kept", nullptr);

    juce::ValueTree record ("Patch");
    record.setProperty (PatchIds::name, "Bells", nullptr);
    record.setProperty (PatchIds::author, "", nullptr); // empty text keeps the patch's value
    record.setProperty (PatchIds::path, "/somewhere/Bells.xml", nullptr);
    record.setProperty (PatchIds::selected, true, nullptr);
    record.setProperty ("alpha", "3", nullptr);
    splitListIntoNumberedProperties (record, "a,b,c,d,e,f,g,h,i,j,k,l,", PatchIds::types);
    record.setProperty ("timbres0", "Warm", nullptr);

    // The record goes in as a copy. Its numbered tags are joined on the way, so ten of the twelve
    // types arrive as one list and the last two are left out.
    setPatchMetadataFromRecord (patch, record.createCopy());

    // "alpha" is not in the empty patch and is therefore appended at the end; the properties
    // already there keep their places.
    EXPECT_EQ (propertyNames (metadata),
               "name author collection notes category types timbres favourite instrument alpha");
    EXPECT_EQ (metadata[PatchIds::name].toString(), "Bells");
    EXPECT_EQ (metadata[PatchIds::author].toString(), "Kept");
    EXPECT_EQ (metadata[PatchIds::types].toString(), "a,b,c,d,e,f,g,h,i,j,");
    EXPECT_EQ (metadata[PatchIds::timbres].toString(), "Warm,");

    const auto text = createPatchFileText (patch);
    for (const char* leak : {"types10", "types11", "path=", "selected="})
        EXPECT_FALSE (text.contains (leak)) << leak;
}
// A patch from elsewhere may carry dozens of properties of its own before the ones the format
// names: each named one stays, whatever stands before it, and the others are cut to the bound.
TEST (PatchTree, EveryPropertyTheFormatNamesOutlivesAMetadataOfManyOwnProperties)
{
    const juce::Identifier* named[] = {&PatchIds::alpha,       &PatchIds::macroLabel1, &PatchIds::macroLabel2,
                                       &PatchIds::macroLabel3, &PatchIds::macroLabel4, &PatchIds::favourite,
                                       &PatchIds::instrument,  &PatchIds::notes};

    for (const auto* property : named)
    {
        auto patch = createEmptyPatchTree();
        auto metadata = patch.getChildWithName (PatchIds::metadata);
        // An empty patch already has some of these properties, near the front. Removing the
        // property and setting it again after the loop puts it last, behind twice as many own
        // properties as may stay.
        metadata.removeProperty (*property, nullptr);
        for (int i = 0; i < 2 * mostOtherMetadataProperties; ++i)
            metadata.setProperty ("own" + juce::String (i), i, nullptr);
        metadata.setProperty (*property, "Kept", nullptr);

        limitMetadataProperties (patch);

        EXPECT_EQ (metadata[*property].toString(), "Kept") << property->toString();
        // The own properties are kept in their order up to the bound: the one at index bound - 1
        // stays and the next is gone. The named property behind them does not use up a place.
        EXPECT_TRUE (metadata.hasProperty ("own" + juce::String (mostOtherMetadataProperties - 1)))
            << property->toString();
        EXPECT_FALSE (metadata.hasProperty ("own" + juce::String (mostOtherMetadataProperties)))
            << property->toString();
    }
}
} // namespace
