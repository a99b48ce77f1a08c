// The compressed value-tree files that hold one root and many children (the library file, a
// collection file), read and written a child at a time. The bytes are exactly the framework's: one
// zlib stream of the root's binary form (ValueTree::writeToStream), so a file written here reads
// with loadCompressedTree and the framework's reader, and one they write reads here. A reader holds
// one child's bytes at a time, never the whole inflated file: a library of 20,000 records with long
// notes inflates to some 75 MB, a collection of 10,000 patches to some 300 MB. Each child is checked
// as the framework's reader would meet it (ValueTreeBinaryCheck, the limits taken over the whole
// file) before that reader is given it. One object per thread; any thread.
#pragma once

#include "patches/ValueTreeBinaryCheck.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

// What one read takes at most.
struct CompressedTreeBounds
{
    juce::int64 mostFileBytes = 0;  // the compressed file, and again the stream inflated
    juce::int64 mostChildBytes = 0; // one child in the binary form
    juce::int64 mostChildren = 0;
    // Set when the reader's caller lets go of each child before it asks for the next (an import
    // writes each patch and forgets it): the distinct names are then counted for each child alone,
    // and the framework's name pool lets go of unused names now and then. Otherwise the children
    // stay (the library) and the names are counted over the whole file.
    bool childrenLetGo = false;
};

class CompressedTreeReader
{
public:
    // Opens the file and reads its root: a regular file (a pipe in its place is refused at once,
    // never waited on) of at most the bound.
    CompressedTreeReader (const juce::File& file, const CompressedTreeBounds& bounds);
    ~CompressedTreeReader();

    // The root's type and properties without its children; an invalid tree when the file is
    // missing, no regular file, too large, not one zlib stream or its root is not whole.
    const juce::ValueTree& getRoot() const noexcept { return root; }
    // The children the root says it holds (at most the bound: the root is refused otherwise).
    juce::int64 getChildCount() const noexcept { return childCount; }
    // True when the root was refused for saying it holds more children than the bound.
    bool holdsTooManyChildren() const noexcept { return tooManyChildren; }

    // The next child, or an invalid tree once every child is read or the file fails: truncated,
    // corrupt, a child that is not whole or passes a bound, or bytes after the last child.
    juce::ValueTree readNextChild();
    // As readNextChild, without giving the child to the framework's reader: for a pass that only
    // checks the file. True when a child was there and whole.
    bool skipNextChild();
    int getChildrenRead() const noexcept { return childrenRead; }
    // True once every child has been read and the stream ended right after the last.
    bool isComplete() const noexcept { return complete; }
    bool hasFailed() const noexcept { return failed; }

    // How far through the compressed file the reader is, 0 to 1.
    double getProgress() const;
    // What the framework's reader was given so far, counted over the whole file.
    const ValueTreeBinaryTally& getTally() const noexcept { return tally; }
    // The most bytes one child took in memory at a time (the largest child read).
    juce::int64 getLargestChildBytes() const noexcept { return largestChildBytes; }

    class Input;

private:
    bool readRoot();
    bool takeNextChild();
    bool fail();

    CompressedTreeBounds bounds;
    std::unique_ptr<Input> input;
    juce::ValueTree root;
    juce::int64 childCount = 0;
    int childrenRead = 0;
    bool complete = false, failed = false, tooManyChildren = false;
    ValueTreeBinaryTally tally;
    std::vector<std::uint8_t> childBytes;
    juce::int64 largestChildBytes = 0;
    juce::int64 namesSincePoolLetGo = 0;

    JUCE_DECLARE_NON_COPYABLE (CompressedTreeReader)
};

// The whole tree of such a file, read a child at a time: the root with every child, or an invalid
// tree when anything of it could not be read.
juce::ValueTree loadCompressedTreeByChildren (const juce::File& file, const CompressedTreeBounds& bounds);

// Writes such a file from children given one at a time. The binary form puts the number of children
// before them, and which ones there are is known only once each has been made: each child's bytes go
// to a hidden spool file beside the target meanwhile, then the root, the count and the spool go
// through the compressor into a temporary file that is renamed over the target. The spool goes in
// every case; while it stands, it is listed in the process's record of temporary files, so the next
// start removes one a killed process left. Any thread.
class RecordedTemporaryFile;
class FileWriteStream;

class CompressedTreeWriter
{
public:
    explicit CompressedTreeWriter (juce::File target);
    ~CompressedTreeWriter();

    // False when the spool could not take the child (it is then of no use: finish writes nothing).
    bool addChild (const juce::ValueTree& child);
    int getChildCount() const noexcept { return children; }
    // The bytes of the children added, in the binary form.
    juce::int64 getChildBytes() const noexcept { return childBytes; }

    // Writes the root's type and properties (its own children, if any, are not written) and the
    // children added. False when nothing was written; the target is then as it was.
    bool finish (const juce::ValueTree& rootWithoutChildren);
    // The same into another target than the one the spool stands beside (its folder made when
    // missing): children gathered before the target was known. Once, as finish.
    bool finishInto (const juce::File& otherTarget, const juce::ValueTree& rootWithoutChildren);
    // After a failure, the system's error of the step that failed (errno), or 0 when none was
    // given; describeWriteError (FolderScheme.h) says it in words.
    int getError() const noexcept { return error; }

private:
    bool writeInto (const juce::File& otherTarget, const juce::ValueTree& rootWithoutChildren);

    juce::File target;
    std::unique_ptr<RecordedTemporaryFile> spool;
    std::unique_ptr<FileWriteStream> spoolStream;
    int children = 0;
    juce::int64 childBytes = 0;
    bool failed = false;
    int error = 0;

    JUCE_DECLARE_NON_COPYABLE (CompressedTreeWriter)
};
