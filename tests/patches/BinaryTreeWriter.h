// Writes the framework's binary value-tree form directly, so a test can make blocks of millions of
// trees, or of shapes the framework's writer never makes, without building the trees first. Test
// thread.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vorda::test
{
class BinaryTreeWriter
{
public:
    // Room for the bytes expected, taken at once: the memory stream otherwise grows a megabyte at a
    // time, copying all it holds at each step.
    explicit BinaryTreeWriter (size_t expectedBytes = 0) { out.preallocate (expectedBytes); }

    // A tree's type and property count; its properties follow, then children().
    BinaryTreeWriter& tree (const juce::String& type, int numProperties)
    {
        out.writeString (type);
        out.writeCompressedInt (numProperties);
        return *this;
    }

    BinaryTreeWriter& property (const juce::String& name, const juce::var& value = {})
    {
        out.writeString (name);
        value.writeToStream (out);
        return *this;
    }

    BinaryTreeWriter& children (int count)
    {
        out.writeCompressedInt (count);
        return *this;
    }

    // A tree with neither properties nor children.
    BinaryTreeWriter& leaf (const juce::String& type) { return tree (type, 0).children (0); }

    // Bytes written by another writer (a whole tree, or properties), `times` over.
    BinaryTreeWriter& repeat (const juce::MemoryBlock& bytes, int times = 1)
    {
        out.preallocate (out.getDataSize() + bytes.getSize() * static_cast<size_t> (times));
        for (int i = 0; i < times; ++i)
            out.write (bytes.getData(), bytes.getSize());
        return *this;
    }

    juce::MemoryOutputStream& stream() noexcept { return out; }
    juce::MemoryBlock block() const { return out.getMemoryBlock(); }

    // The block as one zlib stream, as saveCompressedTree writes a tree (at the fastest level).
    juce::MemoryBlock compressed() const { return compress (out.getData(), out.getDataSize()); }

    static juce::MemoryBlock compress (const void* data, size_t size)
    {
        juce::MemoryOutputStream zlibStream (size / 4);
        {
            juce::GZIPCompressorOutputStream zlib (zlibStream, 1, 15);
            zlib.write (data, size);
        }
        return zlibStream.getMemoryBlock();
    }

    bool writeCompressedTo (const juce::File& file) const { return writeBytesTo (compressed(), file); }

    static bool writeBytesTo (const juce::MemoryBlock& bytes, const juce::File& file)
    {
        return file.getParentDirectory().createDirectory().wasOk() &&
               file.replaceWithData (bytes.getData(), bytes.getSize());
    }

private:
    juce::MemoryOutputStream out;
};
} // namespace vorda::test
