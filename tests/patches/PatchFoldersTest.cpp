/*
 * Builds small folder trees on disk and checks which patch files a listing finds and which paths
 * count as inside a folder. The fixture gives each test a temporary root with a patch folder below
 * it; tests fill that folder through touch and compare listings as relative paths, order included.
 * Symbolic links supply the hard cases, a cycle and a way out of the folder.
 */
#include "patches/PatchFolders.h"

#include "patches/PatchTestHost.h"
#include "support/TemporaryXdgFolders.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
class PatchFoldersTest : public ::testing::Test
{
protected:
    // Must stay declared before top, whose initialiser reads the root from it.
    vorda::test::TemporaryXdgFolders folders;
    const juce::File top = folders.root.getChildFile ("Patches");

    juce::File touch (const juce::String& relativePath)
    {
        return vorda::test::writeTextFile (top.getChildFile (relativePath), "x");
    }

    juce::StringArray relativeNames (const juce::Array<juce::File>& files) const
    {
        juce::StringArray names;
        for (const auto& file : files)
            names.add (file.getRelativePathFrom (top));
        return names;
    }
};

TEST_F (PatchFoldersTest, ListingIgnoresCaseSkipsHiddenEntriesAndKeepsAStableOrder)
{
    for (const char* path :
         {"b.xml", "A.XML", "c.txt", ".hidden.xml", ".secret/inside.xml", "sub/deep.Xml", "z.aupreset"})
        touch (path);

    // The pattern's case doesn't matter either way, and ".secret/inside.xml" is left out because
    // its folder is hidden, though its own name is not.
    EXPECT_EQ (relativeNames (PatchFolders::listPatchFiles (top, "*.xml")),
               (juce::StringArray{"A.XML", "b.xml", "sub/deep.Xml"}));
    EXPECT_EQ (relativeNames (PatchFolders::listPatchFiles (top, "*.xml;*.aupreset")),
               (juce::StringArray{"A.XML", "b.xml", "sub/deep.Xml", "z.aupreset"}));
    EXPECT_TRUE (PatchFolders::listPatchFiles (folders.root.getChildFile ("missing"), "*.xml").isEmpty());
}

TEST_F (PatchFoldersTest, ALinkBackUpTheTreeIsEnteredOnlyOnce)
{
    // The link leads from sub/loop back to the top folder, so a walk that followed it blindly
    // would list one.xml again as sub/loop/one.xml, and so on down.
    touch ("one.xml");
    touch ("sub/two.xml");
    ASSERT_EQ (
        ::symlink (top.getFullPathName().toRawUTF8(), top.getChildFile ("sub/loop").getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ (relativeNames (PatchFolders::listPatchFiles (top, "*.xml")),
               (juce::StringArray{"one.xml", "sub/two.xml"}));
}

TEST_F (PatchFoldersTest, ContainmentIsDecidedOnRealPaths)
{
    const auto inside = touch ("sub/in.xml");
    const auto outside = vorda::test::writeTextFile (folders.root.getChildFile ("elsewhere/out.xml"), "x");
    ASSERT_EQ (::symlink (outside.getParentDirectory().getFullPathName().toRawUTF8(),
                          top.getChildFile ("link").getFullPathName().toRawUTF8()),
               0);

    EXPECT_TRUE (PatchFolders::isInsideFolder (inside, top));
    EXPECT_FALSE (PatchFolders::isInsideFolder (outside, top));
    // By its text this path lies below the top folder, but the link resolves to "elsewhere". The
    // missing file below is refused too, and a folder doesn't count as inside itself.
    EXPECT_FALSE (PatchFolders::isInsideFolder (juce::File (top.getFullPathName() + "/link/out.xml"), top));
    EXPECT_FALSE (PatchFolders::isInsideFolder (top.getChildFile ("missing.xml"), top));
    EXPECT_FALSE (PatchFolders::isInsideFolder (top, top));
}
} // namespace
