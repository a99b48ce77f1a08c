// What an instance makes of a strange file in the place of one of its data files: a damaged or
// foreign file, a file far too large, one that inflates to far too much, one nested tens of
// thousands of levels deep (in elements, in child trees or in one value of arrays), one tree of a
// hundred thousand properties, a pipe. It starts at once with the defaults, and the file is set aside
// as "<name>.bad" so that nothing the instance writes replaces what the user had.
#include "processor/VordaAudioProcessor.h"

#include "patches/FolderScheme.h"
#include "patches/GlobalDataFile.h"
#include "patches/QuickSlots.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
enum class Strange
{
    garbage,
    foreignRoot,
    pipe,
    tooLarge,
    inflatesTooFar,
    nestedTooDeep,
    valueNestedTooDeep,
    tooManyProperties
};

struct DataFileCase
{
    const char* name;
    juce::String (*path)();
    Strange kind;

    friend void PrintTo (const DataFileCase& c, std::ostream* out) { *out << c.name; }
};

// A tree nested `depth` levels deep in the framework's binary form ("a", no property, one child
// ... the innermost without children), written without the framework's recursive writer.
juce::MemoryBlock deepBinaryTree (int depth)
{
    juce::MemoryOutputStream bytes;
    for (int level = 0; level < depth; ++level)
    {
        bytes.write ("a", 2);
        bytes.writeCompressedInt (0);
        bytes.writeCompressedInt (level + 1 < depth ? 1 : 0);
    }
    return bytes.getMemoryBlock();
}

// A tree "props" whose one property is an array nested `depth` levels deep (each array holding the
// next, the innermost empty) in the framework's binary form, written without its recursive writer.
juce::MemoryBlock deepArrayValueTree (int depth)
{
    const auto compressedIntSize = [] (int value)
    {
        int size = 1;
        for (auto rest = static_cast<unsigned> (value); rest > 0; rest >>= 8)
            ++size;
        return size;
    };

    // Each level's length (its marker and content), from the innermost out.
    std::vector<int> lengths (static_cast<size_t> (depth));
    lengths[0] = 1 + compressedIntSize (0);
    for (size_t level = 1; level < lengths.size(); ++level)
        lengths[level] = 1 + compressedIntSize (1) + compressedIntSize (lengths[level - 1]) + lengths[level - 1];

    juce::MemoryOutputStream bytes;
    bytes.write ("props", 6);
    bytes.writeCompressedInt (1);
    bytes.write ("v", 2);
    for (auto level = lengths.size(); level-- > 0;)
    {
        bytes.writeCompressedInt (lengths[level]);
        bytes.writeByte (7); // an array
        bytes.writeCompressedInt (level > 0 ? 1 : 0);
    }
    bytes.writeCompressedInt (0); // no children
    return bytes.getMemoryBlock();
}

// A tree "props" of `count` properties without values.
juce::MemoryBlock manyPropertiesTree (int count)
{
    juce::MemoryOutputStream bytes;
    bytes.write ("props", 6);
    bytes.writeCompressedInt (count);
    for (int i = 0; i < count; ++i)
    {
        bytes << "p" << i;
        bytes.writeByte (0);
        bytes.writeCompressedInt (0);
    }
    bytes.writeCompressedInt (0);
    return bytes.getMemoryBlock();
}

void writeCompressed (const juce::File& file, const juce::MemoryBlock& tree)
{
    juce::FileOutputStream output (file);
    juce::GZIPCompressorOutputStream zlib (output, 9, 15);
    zlib.write (tree.getData(), tree.getSize());
}

void makeStrangeFile (const juce::File& file, Strange kind)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    switch (kind)
    {
    case Strange::garbage:
        ASSERT_TRUE (file.replaceWithText ("<not a whole file"));
        break;
    case Strange::foreignRoot:
        ASSERT_TRUE (
            file.replaceWithText ("<?xml version=\"1.0\"?>\n<ShoppingList><Item name=\"tea\"/></ShoppingList>\n"));
        break;
    case Strange::pipe:
        ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        break;
    case Strange::tooLarge:
        // A slot tree and then 100 MB of zeros, without writing them: a sparse file.
        ASSERT_TRUE (file.replaceWithText ("<PresetBrowser/>"));
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 100 * 1024 * 1024), 0);
        break;
    case Strange::nestedTooDeep:
        // XML 50,000 elements deep; the compressed tree files hold the same in their binary form.
        if (file.hasFileExtension (".xml"))
        {
            ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("<a>", 50000) +
                                               juce::String::repeatedString ("</a>", 50000)));
        }
        else
        {
            writeCompressed (file, deepBinaryTree (100000));
        }
        break;
    case Strange::valueNestedTooDeep:
        writeCompressed (file, deepArrayValueTree (400000));
        break;
    case Strange::tooManyProperties:
        writeCompressed (file, manyPropertiesTree (100000));
        break;
    case Strange::inflatesTooFar:
    {
        // A zlib stream of a few kilobytes that inflates to 64 MB of zeros.
        juce::FileOutputStream output (file);
        juce::GZIPCompressorOutputStream zlib (output, 9, 15);
        const juce::HeapBlock<char> zeros (1 << 20, true);
        for (int megabyte = 0; megabyte < 64; ++megabyte)
            zlib.write (zeros, 1 << 20);
        break;
    }
    }
}

bool isPipe (const juce::File& file)
{
    struct stat status = {};
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISFIFO (status.st_mode);
}

class ProcessorDataFiles : public ::testing::TestWithParam<DataFileCase>
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
};

TEST_P (ProcessorDataFiles, AStrangeFileIsSetAsideAndTheInstanceStartsWithTheDefaults)
{
    const auto& c = GetParam();
    const juce::File file (c.path());
    makeStrangeFile (file, c.kind);
    const auto aside = file.getSiblingFile (file.getFileName() + ".bad");
    const auto sizeBefore = file.getSize();

    {
        // An instance that opened a pipe in a data file's place would wait there for a writer.
        std::optional<vorda::test::WaitWatchdog> pipeWait;
        if (c.kind == Strange::pipe)
            pipeWait.emplace (std::string ("an instance to start beside ") + c.name,
                              [paths = std::vector<std::string>{file.getFullPathName().toStdString(),
                                                                aside.getFullPathName().toStdString()}]
                              {
                                  for (const auto& path : paths)
                                      vorda::test::releasePipeOpeners (path);
                              });
        VordaAudioProcessor processor;
        if (pipeWait.has_value())
            EXPECT_FALSE (pipeWait->hasExpired()) << "the instance waited on the pipe";

        ASSERT_TRUE (aside.exists()) << c.name;
        EXPECT_EQ (isPipe (aside), c.kind == Strange::pipe);
        if (c.kind != Strange::pipe)
            EXPECT_EQ (aside.getSize(), sizeBefore) << "set aside as it was";

        const auto& state = processor.getParameterState().state;
        EXPECT_TRUE (processor.getUserSettings().isEquivalentTo (VordaAudioProcessor::createDefaultUserSettings()));
        EXPECT_EQ (state.getChildWithName ("MidiCCMappings").getNumChildren(), 609);
        const auto slots = state.getChildWithName (QuickSlots::tree);
        EXPECT_EQ (slots.getChildWithName (QuickSlots::slot)[QuickSlots::path].toString(),
                   QuickSlots::getDefaultPatchPaths()[0]);
    }

    // What the instance wrote at its end is its own again, and the set-aside file is still there.
    EXPECT_TRUE (file.existsAsFile() && !isPipe (file)) << c.name;
    EXPECT_LT (file.getSize(), 1024 * 1024);
    EXPECT_TRUE (aside.exists());
}

INSTANTIATE_TEST_SUITE_P (
    EachDataFile, ProcessorDataFiles,
    ::testing::Values (DataFileCase{"settings damaged", getGlobalDataFile, Strange::garbage},
                       DataFileCase{"settings a pipe", getGlobalDataFile, Strange::pipe},
                       DataFileCase{"settings inflating to 64 MB", getGlobalDataFile, Strange::inflatesTooFar},
                       DataFileCase{"settings nested 100,000 deep", getGlobalDataFile, Strange::nestedTooDeep},
                       DataFileCase{"settings with a value nested 400,000 deep", getGlobalDataFile,
                                    Strange::valueNestedTooDeep},
                       DataFileCase{"settings of 100,000 properties", getGlobalDataFile, Strange::tooManyProperties},
                       DataFileCase{"quick slots of 100 MB", getQuickSlotsFile, Strange::tooLarge},
                       DataFileCase{"quick slots nested 50,000 deep", getQuickSlotsFile, Strange::nestedTooDeep},
                       DataFileCase{"quick slots a pipe", getQuickSlotsFile, Strange::pipe},
                       DataFileCase{"mappings of another program", getMidiMappingFile, Strange::foreignRoot},
                       DataFileCase{"mappings a pipe", getMidiMappingFile, Strange::pipe},
                       DataFileCase{"mappings nested 50,000 deep", getMidiMappingFile, Strange::nestedTooDeep}),
    [] (const auto& info)
    {
        return juce::String (info.param.name)
            .replaceCharacter (' ', '_')
            .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_")
            .toStdString();
    });

// Settings kept by an earlier run are read once, taken as they are, and written back at the end.
TEST (ProcessorDataFilesAtStart, StoredSettingsAndFoldersAreTakenAndNothingIsSetAside)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File file (getGlobalDataFile());
    auto settings = VordaAudioProcessor::createDefaultUserSettings();
    settings.setProperty ("upbFontSize", 3, nullptr);
    juce::ValueTree browser (GlobalDataIds::browserState);
    juce::ValueTree folders (GlobalDataIds::directoryList);
    folders.setProperty ("Dir0", "/nowhere/patches", nullptr);
    browser.appendChild (folders, nullptr);
    ASSERT_TRUE (GlobalDataFile::write (settings, browser, file));

    {
        VordaAudioProcessor processor;
        EXPECT_EQ (static_cast<int> (processor.getUserSettings()["upbFontSize"]), 3);
        EXPECT_EQ (processor.getPatchManager().getDirectoryList(),
                   juce::Array<juce::File>{juce::File ("/nowhere/patches")});
    }

    EXPECT_FALSE (file.getSiblingFile ("data.tavrin.bad").exists());
    EXPECT_EQ (static_cast<int> (GlobalDataFile::read (file).getChildWithName ("user")["upbFontSize"]), 3);
}
} // namespace
