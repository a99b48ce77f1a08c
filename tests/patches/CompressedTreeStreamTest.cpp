// The library and collection files read and written a child at a time: the bytes are the framework's
// own, a file that is not whole reads as no tree, and the reader holds one child at a time.
#include "patches/CompressedTreeStream.h"

#include "patches/BinaryTreeWriter.h"
#include "patches/FolderScheme.h"
#include "support/TemporaryXdgFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using vorda::test::BinaryTreeWriter;

CompressedTreeBounds generousBounds (bool childrenLetGo = false)
{
    CompressedTreeBounds bounds;
    bounds.mostFileBytes = 64 * 1024 * 1024;
    bounds.mostChildBytes = 1024 * 1024;
    bounds.mostChildren = 100000;
    bounds.childrenLetGo = childrenLetGo;
    return bounds;
}

// A root of every kind of value and children of several shapes, nested.
juce::ValueTree sampleTree()
{
    juce::ValueTree root ("TAVRIN_COLLECTION");
    root.setProperty ("name", "Pads & Leads", nullptr);
    root.setProperty ("instrument", "Vorda", nullptr);
    root.setProperty ("count", 3, nullptr);
    root.setProperty ("ratio", 0.25, nullptr);
    root.setProperty ("list", juce::Array<juce::var>{1, "two", juce::Array<juce::var>{3.5}}, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        juce::ValueTree patch ("patch");
        juce::ValueTree metadata ("metadata");
        metadata.setProperty ("name", juce::String::fromUTF8 ("Gl\xc3\xa4s ") + juce::String (i), nullptr);
        metadata.setProperty ("notes", "<line>\r\n\"quoted\" & 'so'", nullptr);
        patch.appendChild (metadata, nullptr);
        juce::ValueTree parameters ("parameter_data");
        for (int p = 0; p < 20 * i; ++p)
            parameters.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "p" + juce::String (p), nullptr),
                                    nullptr);
        patch.appendChild (parameters, nullptr);
        root.appendChild (patch, nullptr);
    }
    root.appendChild (juce::ValueTree ("empty"), nullptr);
    return root;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

class CompressedTreeStreamTest : public ::testing::Test
{
protected:
    vorda::test::TemporaryXdgFolders folders;
    const juce::File folder = folders.root.getChildFile ("Files");

    juce::File writeChildByChild (const juce::ValueTree& tree, const juce::String& name)
    {
        const auto file = folder.getChildFile (name);
        CompressedTreeWriter writer (file);
        for (const auto& child : tree)
            EXPECT_TRUE (writer.addChild (child));
        auto root = tree.createCopy();
        root.removeAllChildren (nullptr);
        EXPECT_TRUE (writer.finish (root));
        EXPECT_EQ (writer.getChildCount(), tree.getNumChildren());
        return file;
    }
};

// Written a child at a time, the file is the one saveCompressedTree writes of the whole tree, byte
// for byte; each reader reads the other's file as the same tree. The spool goes with the writer.
TEST_F (CompressedTreeStreamTest, TheFileIsTheFrameworksFormAndReadsBothWays)
{
    const auto tree = sampleTree();
    const auto whole = folder.getChildFile ("whole.tvrdCol");
    ASSERT_TRUE (saveCompressedTree (tree, whole));
    const auto byChildren = writeChildByChild (tree, "children.tvrdCol");

    EXPECT_EQ (bytesOf (byChildren), bytesOf (whole));
    EXPECT_TRUE (loadCompressedTree (byChildren).isEquivalentTo (tree));
    EXPECT_TRUE (loadCompressedTreeByChildren (whole, generousBounds()).isEquivalentTo (tree));
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 2)
        << "the spool is gone";

    // A root without children, and the framework's form of an invalid tree.
    juce::ValueTree lonely ("MD_LIB");
    ASSERT_TRUE (saveCompressedTree (lonely, whole));
    EXPECT_TRUE (loadCompressedTreeByChildren (whole, generousBounds()).isEquivalentTo (lonely));
    ASSERT_TRUE (saveCompressedTree ({}, whole));
    EXPECT_FALSE (loadCompressedTreeByChildren (whole, generousBounds()).isValid());
}

// Whatever is wrong with a file, it reads as no tree, never as part of one, and nothing waits.
TEST_F (CompressedTreeStreamTest, AFileThatIsNotWholeOrBeyondTheBoundsReadsAsNoTree)
{
    const auto tree = sampleTree();
    juce::MemoryOutputStream form;
    tree.writeToStream (form);
    const auto file = folder.getChildFile ("cut.tvrdCol");

    // Every cut of the inflated form, and every cut of the compressed file.
    for (size_t size = 0; size < form.getDataSize(); size += 7)
    {
        ASSERT_TRUE (BinaryTreeWriter::writeBytesTo (BinaryTreeWriter::compress (form.getData(), size), file));
        ASSERT_FALSE (loadCompressedTreeByChildren (file, generousBounds()).isValid()) << size;
    }
    // A file cut after its last byte of data (in the stream's last block or its checksum) still
    // holds the whole tree and reads as it; never as part of it.
    ASSERT_TRUE (saveCompressedTree (tree, file));
    const auto compressed = bytesOf (file);
    for (size_t size = 0; size < compressed.getSize(); ++size)
    {
        ASSERT_TRUE (file.replaceWithData (compressed.getData(), size));
        const auto read = loadCompressedTreeByChildren (file, generousBounds());
        ASSERT_TRUE (!read.isValid() || read.isEquivalentTo (tree)) << size;
    }

    struct Case
    {
        const char* what;
        std::function<juce::MemoryBlock()> inflated;
        CompressedTreeBounds bounds;
    };
    const auto childBytes = [] (int size)
    {
        return BinaryTreeWriter()
            .tree ("c", 1)
            .property ("v", juce::String::repeatedString ("x", size))
            .children (0)
            .block();
    };
    auto smallChildren = generousBounds();
    smallChildren.mostChildBytes = 1000;
    auto fewChildren = generousBounds();
    fewChildren.mostChildren = 2;
    const Case cases[] = {
        {"bytes after the last child",
         [&]
         {
             auto block = form.getMemoryBlock();
             block.append ("x", 1);
             return block;
         },
         generousBounds()},
        {"fewer children than the root says",
         [&] { return BinaryTreeWriter().tree ("r", 0).children (3).leaf ("a").leaf ("b").block(); }, generousBounds()},
        {"an invalid tree among the children",
         [&]
         {
             BinaryTreeWriter writer;
             writer.tree ("r", 0).children (2).leaf ("a").stream().writeString ({});
             writer.stream().writeCompressedInt (0);
             writer.stream().writeCompressedInt (0);
             return writer.block();
         },
         generousBounds()},
        {"a child nested deeper than the check allows",
         [&]
         {
             BinaryTreeWriter writer;
             writer.tree ("r", 0).children (1);
             for (int level = 0; level <= ValueTreeBinaryLimits::deepestNesting + 1; ++level)
                 writer.tree ("n", 0).children (1);
             return writer.leaf ("end").block();
         },
         generousBounds()},
        {"a child larger than a child may be",
         [&] { return BinaryTreeWriter().tree ("r", 0).children (1).repeat (childBytes (1200)).block(); },
         smallChildren},
        {"more children than the file may hold",
         [&] { return BinaryTreeWriter().tree ("r", 0).children (3).leaf ("a").leaf ("b").leaf ("c").block(); },
         fewChildren},
    };
    for (const auto& c : cases)
    {
        const auto block = c.inflated();
        ASSERT_TRUE (
            BinaryTreeWriter::writeBytesTo (BinaryTreeWriter::compress (block.getData(), block.getSize()), file));
        EXPECT_FALSE (loadCompressedTreeByChildren (file, c.bounds).isValid()) << c.what;
    }

    // A file well within the bound that inflates past it, every child and the count within theirs:
    // the bound holds for the inflated stream as a whole.
    const auto inflating = BinaryTreeWriter().tree ("r", 0).children (200).repeat (childBytes (1000), 200).block();
    ASSERT_TRUE (
        BinaryTreeWriter::writeBytesTo (BinaryTreeWriter::compress (inflating.getData(), inflating.getSize()), file));
    auto smallFile = generousBounds();
    smallFile.mostFileBytes = static_cast<juce::int64> (inflating.getSize()) - 1;
    ASSERT_LT (file.getSize() * 10, smallFile.mostFileBytes);
    EXPECT_FALSE (loadCompressedTreeByChildren (file, smallFile).isValid());
    smallFile.mostFileBytes += 1;
    EXPECT_TRUE (loadCompressedTreeByChildren (file, smallFile).isValid()) << "a stream at its bound reads";

    // A file larger than the bound is not opened; neither is a pipe in the file's place.
    auto tight = generousBounds();
    tight.mostFileBytes = 10;
    ASSERT_TRUE (saveCompressedTree (tree, file));
    EXPECT_FALSE (loadCompressedTreeByChildren (file, tight).isValid());
    const auto pipe = folder.getChildFile ("pipe.tvrdCol");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (loadCompressedTreeByChildren (pipe, generousBounds()).isValid());
}

// The reader holds one child's bytes at a time, however large the file: 2,000 children of 10 KB
// each are read through a buffer the size of one. Children let go one by one may each bring names
// of their own; children that stay are counted together, and a file of more distinct names than
// the framework's pool should keep at once is refused.
TEST_F (CompressedTreeStreamTest, TheReaderHoldsOneChildAtATime)
{
    constexpr int children = 2000;
    const auto child = BinaryTreeWriter()
                           .tree ("child", 1)
                           .property ("text", juce::String::repeatedString ("0123456789", 1000))
                           .children (0)
                           .block();
    const auto file = folder.getChildFile ("many.tvrdCol");
    ASSERT_TRUE (
        BinaryTreeWriter().tree ("r", 0).children (children).repeat (child, children).writeCompressedTo (file));

    CompressedTreeReader reader (file, generousBounds (true));
    int read = 0;
    for (auto tree = reader.readNextChild(); tree.isValid(); tree = reader.readNextChild())
        ++read;
    EXPECT_EQ (read, children);
    EXPECT_TRUE (reader.isComplete());
    EXPECT_EQ (reader.getLargestChildBytes(), static_cast<juce::int64> (child.getSize()));
    EXPECT_GT (reader.getTally().bytes, children * static_cast<juce::int64> (child.getSize()));

    // 400 children of 100 names each that no other child has: 40,000 names in all.
    BinaryTreeWriter namesWriter;
    namesWriter.tree ("r", 0).children (400);
    for (int c = 0; c < 400; ++c)
    {
        namesWriter.tree ("child", 100);
        for (int n = 0; n < 100; ++n)
            namesWriter.property ("n" + juce::String (c * 100 + n), n);
        namesWriter.children (0);
    }
    ASSERT_TRUE (namesWriter.writeCompressedTo (file));
    EXPECT_TRUE (loadCompressedTreeByChildren (file, generousBounds (true)).isValid());
    EXPECT_FALSE (loadCompressedTreeByChildren (file, generousBounds (false)).isValid());
}
} // namespace
