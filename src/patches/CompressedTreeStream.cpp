#include "patches/CompressedTreeStream.h"

#include "patches/FolderScheme.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A regular file read through its own descriptor: opened without waiting, so a pipe in the file's
// place is refused before anything is read, and never read past its bound and one byte more.
class RegularFileStream : public juce::InputStream
{
public:
    static std::unique_ptr<RegularFileStream> open (const juce::File& file, juce::int64 maxBytes)
    {
        if (file == juce::File())
            return {};
        const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            return {};

        struct stat status = {};
        if (::fstat (descriptor, &status) != 0 || !S_ISREG (status.st_mode) || status.st_size > maxBytes)
        {
            ::close (descriptor);
            return {};
        }
        return std::unique_ptr<RegularFileStream> (new RegularFileStream (descriptor, status.st_size, maxBytes));
    }

    ~RegularFileStream() override { ::close (descriptor); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return ended; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

    int read (void* destination, int maxBytesToRead) override
    {
        // The file may grow meanwhile: one byte past the bound tells it did, and ends the read.
        const auto room = juce::jmin<juce::int64> (maxBytesToRead, mostBytes + 1 - position);
        if (room <= 0 || ended)
            return 0;
        for (;;)
        {
            const auto count = ::read (descriptor, destination, static_cast<size_t> (room));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
            {
                ended = true;
                readFailed = count < 0;
                return 0;
            }
            position += count;
            return static_cast<int> (count);
        }
    }

    bool isPastTheBound() const noexcept { return position > mostBytes || readFailed; }

private:
    RegularFileStream (int fileDescriptor, juce::int64 size, juce::int64 maxBytes)
        : descriptor (fileDescriptor), length (size), mostBytes (maxBytes)
    {
    }

    const int descriptor;
    const juce::int64 length, mostBytes;
    juce::int64 position = 0;
    bool ended = false, readFailed = false;
};
} // namespace

// The inflated bytes, pulled from the decompressor as the walk needs them. Holds what the walk has
// not yet taken: at most a child and a read's worth.
class CompressedTreeReader::Input
{
public:
    Input (std::unique_ptr<RegularFileStream> fileToRead, juce::int64 mostInflatedBytes)
        : file (std::move (fileToRead)), inflater (file.get(), false, juce::GZIPDecompressorInputStream::zlibFormat),
          mostBytes (mostInflatedBytes)
    {
    }

    // At least `count` bytes ready; false at the end of the stream, past the bound, or on a read error.
    bool want (size_t count)
    {
        while (available() < count)
        {
            if (start > 0)
            {
                std::memmove (buffer.data(), buffer.data() + start, available());
                end -= start;
                start = 0;
            }
            if (buffer.size() < juce::jmax (count, end + pullBytes))
                buffer.resize (juce::jmax (count, end + pullBytes));

            const auto room = static_cast<int> (juce::jmin<size_t> (buffer.size() - end, 1u << 30));
            const auto read = inflater.read (buffer.data() + end, room);
            if (read <= 0 || file->isPastTheBound())
                return false;
            end += static_cast<size_t> (read);
            inflated += read;
            if (inflated > mostBytes)
                return false;
        }
        return true;
    }

    size_t available() const noexcept { return end - start; }
    const std::uint8_t* data() const noexcept { return buffer.data() + start; }
    void take (size_t count) noexcept { start += count; }

    double getProgress() const
    {
        const auto length = file->getTotalLength();
        return length > 0 ? juce::jlimit (0.0, 1.0, static_cast<double> (file->getPosition()) / length) : 1.0;
    }

private:
    static constexpr size_t pullBytes = 65536;

    std::unique_ptr<RegularFileStream> file;
    juce::GZIPDecompressorInputStream inflater;
    const juce::int64 mostBytes;
    juce::int64 inflated = 0;
    std::vector<std::uint8_t> buffer;
    size_t start = 0, end = 0;
};

namespace
{
// Copies one tree's bytes from the input as the framework's reader would take them, never deeper
// than the check allows and never more bytes than `mostBytes`. Without recursion: a stack of the
// children still to come at each level.
class TreeBytesCopy
{
public:
    TreeBytesCopy (CompressedTreeReader::Input& source, std::vector<std::uint8_t>& destination,
                   juce::int64 mostBytesToCopy)
        : input (source), bytes (destination), mostBytes (static_cast<size_t> (mostBytesToCopy))
    {
        bytes.clear();
    }

    // The root's type and properties, with its child count given back and a count of 0 copied in
    // its place: the bytes then read as the root without children.
    bool copyRootHeader (juce::int64& childCount)
    {
        bool empty = false;
        if (!copyString (empty) || empty || !copyProperties())
            return false;
        if (!readCompressedInt (childCount, false) || childCount < 0)
            return false;
        bytes.push_back (0);
        return true;
    }

    bool copyTree()
    {
        std::vector<juce::int64> childrenToCome{1};
        while (!childrenToCome.empty())
        {
            if (childrenToCome.back() == 0)
            {
                childrenToCome.pop_back();
                continue;
            }
            --childrenToCome.back();

            // A child of no type is how the framework writes an invalid tree; its reader stops the
            // parent there, so it is never part of one of our trees.
            bool empty = false;
            juce::int64 children = 0;
            if (!copyString (empty) || empty || !copyProperties() || !readCompressedInt (children, true) ||
                children < 0)
                return false;

            if (children > 0)
            {
                if (static_cast<int> (childrenToCome.size()) > ValueTreeBinaryLimits::deepestNesting)
                    return false;
                childrenToCome.push_back (children);
            }
        }
        return true;
    }

private:
    bool copyProperties()
    {
        juce::int64 count = 0;
        if (!readCompressedInt (count, true) || count < 0)
            return false;
        for (juce::int64 i = 0; i < count; ++i)
        {
            bool empty = false;
            if (!copyString (empty) || empty || !copyValue())
                return false;
        }
        return true;
    }

    // A value is its length and that many bytes: what it holds (an array's elements) the check
    // walks once the tree's bytes are together.
    bool copyValue()
    {
        juce::int64 length = 0;
        if (!readCompressedInt (length, true) || length < 0)
            return false;
        if (static_cast<juce::uint64> (length) > mostBytes - bytes.size())
            return false;
        auto remaining = static_cast<size_t> (length);
        while (remaining > 0)
        {
            const auto chunk = juce::jmin<size_t> (remaining, 65536);
            if (!input.want (chunk))
                return false;
            append (chunk);
            remaining -= chunk;
        }
        return true;
    }

    bool copyString (bool& empty)
    {
        size_t searched = 0;
        for (;;)
        {
            const auto* data = input.data();
            if (const auto* terminator =
                    static_cast<const std::uint8_t*> (std::memchr (data + searched, 0, input.available() - searched)))
            {
                const auto length = static_cast<size_t> (terminator - data) + 1;
                empty = length == 1;
                return append (length);
            }
            searched = input.available();
            if (searched >= mostBytes - bytes.size() || !input.want (searched + 1))
                return false;
        }
    }

    // OutputStream::writeCompressedInt: a size byte (count of little-endian bytes, sign in the top
    // bit) and at most four bytes.
    bool readCompressedInt (juce::int64& value, bool copy)
    {
        if (!input.want (1))
            return false;
        const auto sizeByte = input.data()[0];
        const int count = sizeByte & 0x7f;
        if (count > 4 || !input.want (static_cast<size_t> (1 + count)))
            return false;

        std::uint32_t magnitude = 0;
        for (int i = 0; i < count; ++i)
            magnitude |= static_cast<std::uint32_t> (input.data()[1 + i]) << (8 * i);
        const auto signedMagnitude = static_cast<juce::int64> (static_cast<std::int32_t> (magnitude));
        value = (sizeByte & 0x80) != 0 ? -signedMagnitude : signedMagnitude;

        if (copy)
            return append (static_cast<size_t> (1 + count));
        input.take (static_cast<size_t> (1 + count));
        return true;
    }

    bool append (size_t count)
    {
        if (count > mostBytes - bytes.size())
            return false;
        bytes.insert (bytes.end(), input.data(), input.data() + count);
        input.take (count);
        return true;
    }

    CompressedTreeReader::Input& input;
    std::vector<std::uint8_t>& bytes;
    const size_t mostBytes;
};

// Names the children brought before the name pool lets go of those nothing holds any more (the
// pool does so itself only every half minute, and each new name moves every name it keeps).
constexpr juce::int64 childNamesBetweenPoolCollections = 4 * ValueTreeBinaryLimits::mostDistinctNames;
} // namespace

CompressedTreeReader::CompressedTreeReader (const juce::File& file, const CompressedTreeBounds& boundsToUse)
    : bounds (boundsToUse)
{
    tally.namesOfEachTree = bounds.childrenLetGo;
    if (auto stream = RegularFileStream::open (file, bounds.mostFileBytes))
        input = std::make_unique<Input> (std::move (stream), bounds.mostFileBytes);
    if (input == nullptr || !readRoot())
    {
        root = {};
        failed = true;
    }
}

CompressedTreeReader::~CompressedTreeReader() = default;

bool CompressedTreeReader::readRoot()
{
    TreeBytesCopy copy (*input, childBytes, bounds.mostChildBytes);
    if (!copy.copyRootHeader (childCount))
        return false;
    if (childCount > bounds.mostChildren)
    {
        tooManyChildren = true;
        return false;
    }
    if (!addToValueTreeBinaryTally (tally, childBytes.data(), childBytes.size()))
        return false;
    root = juce::ValueTree::readFromData (childBytes.data(), childBytes.size());
    complete = childCount == 0 && !input->want (1);
    return root.isValid() && (childCount > 0 || complete);
}

bool CompressedTreeReader::fail()
{
    failed = true;
    childBytes = {};
    return false;
}

bool CompressedTreeReader::takeNextChild()
{
    if (failed || complete || childrenRead >= childCount)
        return false;

    TreeBytesCopy copy (*input, childBytes, bounds.mostChildBytes);
    if (!copy.copyTree() || !addToValueTreeBinaryTally (tally, childBytes.data(), childBytes.size()))
        return fail();
    largestChildBytes = juce::jmax (largestChildBytes, static_cast<juce::int64> (childBytes.size()));

    ++childrenRead;
    // Nothing may follow the last child.
    if (childrenRead == childCount)
    {
        complete = !input->want (1);
        if (!complete)
            return fail();
    }
    return true;
}

bool CompressedTreeReader::skipNextChild()
{
    return takeNextChild();
}

juce::ValueTree CompressedTreeReader::readNextChild()
{
    if (!takeNextChild())
        return {};

    if (bounds.childrenLetGo)
    {
        namesSincePoolLetGo += tally.namesOfLastTree;
        if (namesSincePoolLetGo >= childNamesBetweenPoolCollections)
        {
            namesSincePoolLetGo = 0;
            juce::StringPool::getGlobalPool().garbageCollect();
        }
    }
    return juce::ValueTree::readFromData (childBytes.data(), childBytes.size());
}

double CompressedTreeReader::getProgress() const
{
    return input != nullptr ? input->getProgress() : 1.0;
}

juce::ValueTree loadCompressedTreeByChildren (const juce::File& file, const CompressedTreeBounds& bounds)
{
    CompressedTreeReader reader (file, bounds);
    auto tree = reader.getRoot();
    if (!tree.isValid())
        return {};
    // A copy of the root's properties alone: the children go straight in.
    tree = tree.createCopy();
    for (auto child = reader.readNextChild(); child.isValid(); child = reader.readNextChild())
        tree.appendChild (child, nullptr);
    return reader.isComplete() ? tree : juce::ValueTree();
}

//==============================================================================
CompressedTreeWriter::CompressedTreeWriter (juce::File targetToWrite) : target (std::move (targetToWrite))
{
    if (target == juce::File() || target.isDirectory())
    {
        error = target == juce::File() ? ENOENT : EISDIR;
        failed = true;
        return;
    }
    if (!(target.getParentDirectory().isDirectory() || target.getParentDirectory().createDirectory().wasOk()))
    {
        error = ENOENT;
        failed = true;
        return;
    }
    spool = std::make_unique<RecordedTemporaryFile> (target);
    spoolStream = std::make_unique<FileWriteStream> (spool->getFile());
    error = spoolStream->getError();
    failed = error != 0;
}

CompressedTreeWriter::~CompressedTreeWriter()
{
    spoolStream.reset();
    spool.reset(); // deletes the spool file
}

bool CompressedTreeWriter::addChild (const juce::ValueTree& child)
{
    if (failed || !child.isValid())
        return false;
    const auto before = spoolStream->getPosition();
    child.writeToStream (*spoolStream);
    error = spoolStream->getError();
    failed = error != 0;
    if (failed)
        return false;
    childBytes += spoolStream->getPosition() - before;
    ++children;
    return true;
}

bool CompressedTreeWriter::finishInto (const juce::File& otherTarget, const juce::ValueTree& rootWithoutChildren)
{
    if (failed || spoolStream == nullptr)
        return false;
    if (otherTarget == juce::File() || otherTarget.isDirectory())
    {
        error = otherTarget == juce::File() ? ENOENT : EISDIR;
        return false;
    }
    if (!(otherTarget.getParentDirectory().isDirectory() || otherTarget.getParentDirectory().createDirectory().wasOk()))
    {
        error = ENOENT;
        return false;
    }
    return writeInto (otherTarget, rootWithoutChildren);
}

bool CompressedTreeWriter::finish (const juce::ValueTree& rootWithoutChildren)
{
    return writeInto (target, rootWithoutChildren);
}

bool CompressedTreeWriter::writeInto (const juce::File& otherTarget, const juce::ValueTree& rootWithoutChildren)
{
    if (failed || spoolStream == nullptr || !rootWithoutChildren.isValid())
        return false;

    const auto spooledBytes = spoolStream->getPosition();
    const bool spooled = spoolStream->finish (false);
    error = spoolStream->getError();
    spoolStream.reset();
    if (!spooled)
        return false;

    return writeFileAtomically (
        otherTarget,
        [&] (juce::OutputStream& output)
        {
            juce::FileInputStream spooledText (spool->getFile());
            if (spooledText.failedToOpen())
                return false;

            constexpr int defaultLevel = -1;
            constexpr int zlibWindowBits = 15;
            juce::GZIPCompressorOutputStream compressor (output, defaultLevel, zlibWindowBits);
            // ValueTree::writeToStream, the children coming from the spool.
            compressor.writeString (rootWithoutChildren.getType().toString());
            compressor.writeCompressedInt (rootWithoutChildren.getNumProperties());
            for (int i = 0; i < rootWithoutChildren.getNumProperties(); ++i)
            {
                const auto name = rootWithoutChildren.getPropertyName (i);
                compressor.writeString (name.toString());
                rootWithoutChildren[name].writeToStream (compressor);
            }
            compressor.writeCompressedInt (children);
            const auto copied = compressor.writeFromInputStream (spooledText, -1);
            compressor.flush();
            return copied == spooledBytes;
        },
        &error);
}
