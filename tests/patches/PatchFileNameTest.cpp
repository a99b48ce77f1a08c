#include "patches/PatchFileName.h"

#include "support/TemporaryXdgFolders.h"

#include <gtest/gtest.h>

namespace
{
TEST (PatchFileName, NamesThatWouldLeaveTheFolderOrHideTheFileAreRefused)
{
    vorda::test::TemporaryXdgFolders folders;
    const auto folder = folders.root.getChildFile ("User");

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

TEST (PatchFileName, AFolderMustBeAFullPath)
{
    EXPECT_TRUE (makePatchFileTarget ("relative/folder", "Bass").result.failed());
    EXPECT_TRUE (makePatchFileTarget ("~/folder", "Bass").result.failed());
    EXPECT_TRUE (makePatchFileTarget ("", "Bass").result.failed());
}
} // namespace
