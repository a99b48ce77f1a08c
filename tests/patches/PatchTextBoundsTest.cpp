// The bounds of a patch's texts, as every entry of a patch from outside checks them: each field at
// its bound passes, one character (or tag, or byte of the name) more is refused with a message that
// names the field and the bound.
#include "patches/PatchTextBounds.h"

#include "patches/PatchTree.h"

#include <gtest/gtest.h>

namespace
{
// Repeats one character, given as its UTF-8 bytes, `count` times. The count is in characters, not
// bytes: the two bytes of "\xc3\xa9" taken 125 times are 125 characters but 250 bytes, which lets
// the cases below tell a bound on characters from the name's bound on bytes.
juce::String characters (const char* utf8, int count)
{
    return juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 (utf8)), count);
}

// Makes a list of `count` different tags: the index is padded on the left with "t" up to `length`
// characters and followed by a comma, so tags (2, 3) gives "tt0,tt1,". An index of more digits
// than `length` would not be cut.
juce::String tags (int count, int length)
{
    juce::String list;
    for (int i = 0; i < count; ++i)
        list << juce::String (i).paddedLeft ('t', length) << ",";
    return list;
}

TEST (PatchTextBounds, EachTextAtItsBoundPassesAndOneMoreIsRefusedByName)
{
    struct Case
    {
        const char* what;
        juce::Identifier property;
        juce::String text;
        const char* refusal; // empty when it passes
    };
    // The name is measured in bytes: 125 two-byte letters and an "x" make 251 and pass, 126 such
    // letters make 252 and are refused. A blank piece between commas counts as a tag while an
    // empty one does not: "Warm", the blank and 63 more make 65, one over the bound of 64, yet 500
    // bare commas before 64 tags pass.
    const Case cases[] = {
        {"notes at their bound", PatchIds::notes, characters ("x", longestPatchNotes), ""},
        {"notes at their bound above U+FFFF", PatchIds::notes, characters ("\xf0\x9f\x98\x80", longestPatchNotes), ""},
        {"notes one character more", PatchIds::notes, characters ("\xd0\x96", longestPatchNotes + 1),
         "The patch's notes hold more than 32,768 characters."},
        {"the name at 251 bytes", PatchIds::name, characters ("\xc3\xa9", 125) + "x", ""},
        {"the name one byte more", PatchIds::name, characters ("\xc3\xa9", 126),
         "The patch's name is longer than 251 bytes."},
        {"the author at its bound", PatchIds::author, characters ("&", longestPatchText), ""},
        {"the author one more", PatchIds::author, characters ("&", longestPatchText + 1),
         "The patch's author holds more than 256 characters."},
        {"the collection one more", PatchIds::collection, characters ("c", longestPatchText + 1),
         "The patch's collection holds more than 256 characters."},
        {"the category one more", PatchIds::category, characters ("c", longestPatchText + 1),
         "The patch's category holds more than 256 characters."},
        {"a macro label one more", PatchIds::macroLabel3, characters ("m", longestPatchText + 1),
         "The patch's macro label 3 holds more than 256 characters."},
        {"another program's property one more", "theirs", characters ("o", longestPatchText + 1),
         "The patch's property \"theirs\" holds more than 256 characters."},
        {"another program's property named at the bound", characters ("n", longestPatchText), "1", ""},
        {"another program's property named one longer", characters ("n", longestPatchText + 1), "1",
         "A property of the patch has a name of more than 256 characters."},
        {"the most types, each at its bound", PatchIds::types, tags (mostNumberedTags, longestPatchText), ""},
        {"one type more", PatchIds::types, tags (mostNumberedTags + 1, 3), "The patch's types hold more than 64 tags."},
        {"a type one character longer", PatchIds::types, "Bass," + tags (1, longestPatchText + 1),
         "A tag of the patch's types holds more than 256 characters."},
        {"blanks around a tag do not count", PatchIds::timbres, "  " + tags (1, longestPatchText) + "  ,Warm,", ""},
        {"empty pieces take no number", PatchIds::timbres,
         juce::String::repeatedString (",", 500) + tags (mostNumberedTags, 2), ""},
        {"a blank piece takes a number", PatchIds::timbres, "Warm, ," + tags (mostNumberedTags - 1, 2),
         "The patch's timbres hold more than 64 tags."},
    };

    for (const auto& c : cases)
    {
        auto patch = createEmptyPatchTree();
        patch.getChildWithName (PatchIds::metadata).setProperty (c.property, c.text, nullptr);
        const auto result = checkPatchTexts (patch);
        // A result that is ok has an empty message, so this one comparison covers both outcomes: a
        // passing case expects "", a refused one its exact wording.
        EXPECT_EQ (result.getErrorMessage(), juce::String (c.refusal)) << c.what;
    }

    // A patch without a metadata child has no texts to measure and passes, as the empty patch
    // does.
    EXPECT_TRUE (checkPatchTexts (juce::ValueTree (PatchIds::patch)).wasOk());
    EXPECT_TRUE (checkPatchTexts (createEmptyPatchTree()).wasOk());
}
} // namespace
