/*
 * Checks how a patch name becomes an .xml file in a folder. makePatchFileTarget refuses an
 * unusable name or folder, tidyPatchName turns an unusable name into a usable one, and
 * numberedPatchName adds a number; what the last two return must also pass checkPatchName, so the
 * rules have to agree. Length counts in UTF-8 bytes: 251 for the name plus four for ".xml" makes
 * 255, the usual file name limit.
 */
#include "patches/PatchFileName.h"

#include "support/TemporaryXdgFolders.h"

#include <gtest/gtest.h>

namespace
{
TEST (PatchFileName, NamesThatWouldLeaveTheFolderOrHideTheFileAreRefused)
{
    vorda::test::TemporaryXdgFolders folders;
    const auto folder = folders.root.getChildFile ("User");

    // The last entry is one byte too long, since 252 plus ".xml" gives 256. The one before it ends
    // in DEL, a control character that lies above the printable ASCII range.
    const juce::String refused[] = {"",
                                    "../x",
                                    "a/b",
                                    "a\\b",
                                    ".",
                                    "..",
                                    ".hidden",
                                    "tab\there",
                                    "line\nbreak",
                                    juce::String ("del") + juce::String::charToString (0x7f),
                                    juce::String::repeatedString ("x", 252)};
    for (const auto& name : refused)
    {
        const auto target = makePatchFileTarget (folder.getFullPathName(), name);
        EXPECT_TRUE (target.result.failed()) << name;
        EXPECT_EQ (target.file, juce::File()) << name;
    }

    // Two dots inside a name don't lead out of the folder, and a final dot is no longer final once
    // ".xml" follows.
    const juce::String accepted[] = {"Bass 1", "a..b", juce::CharPointer_UTF8 ("Kl\xc3\xa4nge"), "Trailing.",
                                     juce::String::repeatedString ("x", 251)};
    for (const auto& name : accepted)
    {
        const auto target = makePatchFileTarget (folder.getFullPathName(), name);
        EXPECT_TRUE (target.result.wasOk()) << name;
        EXPECT_EQ (target.file.getParentDirectory(), folder) << name;
        EXPECT_EQ (target.file.getFileName(), name + ".xml");
    }
}

// A name read from a file becomes a name its own file can have; one that already can stays as it is.
TEST (PatchFileName, ANameReadFromAFileIsTidiedIntoOneAFileCanHave)
{
    const auto x = [] (int count) { return juce::String::repeatedString ("x", count); };
    const juce::String emoji = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9");
    // Separators and control characters become spaces, runs of spaces shrink to one, and leading
    // dots and outer spaces go. A cut keeps characters whole: 248 x plus the four-byte emoji is
    // 252 bytes, so the emoji goes and 248 remain. For 250 x, a slash and 5 x, the cut at 251 ends
    // on a space, which goes too.
    const std::pair<juce::String, juce::String> tidied[] = {
        {"Pads/Strings", "Pads Strings"},
        {"a\\b", "a b"},
        {"Warm\tPads", "Warm Pads"},
        {"line\nbreak", "line break"},
        {juce::String ("del") + juce::String::charToString (0x7f), "del"},
        {juce::String ("c1") + juce::String::charToString (0x85) + "x", "c1 x"},
        {"Pads / \t Strings", "Pads Strings"},
        {".Hidden", "Hidden"},
        {". . .x", "x"},
        {"../x", "x"},
        {"Pads/", "Pads"},
        {"", "Imported Patch"},
        {".", "Imported Patch"},
        {"..", "Imported Patch"},
        {"/\t\n", "Imported Patch"},
        {x (252), x (251)},
        {x (248) + emoji, x (248)},
        {x (250) + juce::String::fromUTF8 ("\xc3\xa9"), x (250)},
        {x (240) + "/" + x (20), x (240) + " " + x (10)},
        {x (250) + "/" + x (5), x (250)},
    };
    for (const auto& [name, expected] : tidied)
    {
        SCOPED_TRACE (name.quoted());
        const auto tidy = tidyPatchName (name);
        EXPECT_EQ (tidy, expected);
        EXPECT_TRUE (checkPatchName (tidy).wasOk()) << checkPatchName (tidy).getErrorMessage();
    }

    // A name that is already allowed keeps even its outer and double spaces; 247 x plus the emoji
    // is exactly 251 bytes.
    const juce::String unchanged[] = {"Bass 1",       "a..b",        juce::CharPointer_UTF8 ("Kl\xc3\xa4nge"),
                                      "Trailing.",    " Far  Pads ", x (251),
                                      x (247) + emoji};
    for (const auto& name : unchanged)
        EXPECT_EQ (tidyPatchName (name), name);
}

// The numbered names an import gives keep within a file name's bytes, the base shortened on a
// character boundary to make room for the number.
TEST (PatchFileName, ANumberedNameKeepsWithinAFileName)
{
    const auto x = [] (int count) { return juce::String::repeatedString ("x", count); };
    const juce::String emoji = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9");
    // Number 0 adds nothing. " (1)" takes four bytes and leaves 247 for the base; " (10)" leaves
    // 246. 244 x plus the emoji is 248 bytes, so the emoji goes whole. 246 x, a space and y is cut
    // to 247, and the space then at the end goes.
    const std::tuple<juce::String, int, juce::String> numbered[] = {
        {"Bass", 0, "Bass"},
        {"Bass", 1, "Bass (1)"},
        {"Bass", 12, "Bass (12)"},
        {x (251), 1, x (247) + " (1)"},
        {x (251), 10, x (246) + " (10)"},
        {x (244) + emoji, 1, x (244) + " (1)"},
        {x (246) + " y", 1, x (246) + " (1)"},
    };
    for (const auto& [base, number, expected] : numbered)
    {
        SCOPED_TRACE (base.quoted() + " " + juce::String (number));
        const auto name = numberedPatchName (base, number);
        EXPECT_EQ (name, expected);
        EXPECT_TRUE (checkPatchName (name).wasOk());
    }
}

TEST (PatchFileName, AFolderMustBeAFullPath)
{
    // The patch name is valid in each call, so the folder alone causes the failure.
    EXPECT_TRUE (makePatchFileTarget ("relative/folder", "Bass").result.failed());
    EXPECT_TRUE (makePatchFileTarget ("~/folder", "Bass").result.failed());
    EXPECT_TRUE (makePatchFileTarget ("", "Bass").result.failed());
}
} // namespace
