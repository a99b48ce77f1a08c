#include "patches/FolderScheme.h"

#include "patches/ValueTreeBinaryCheck.h"

#include <cstdlib>

namespace
{
constexpr const char* productFolder = "/Tavrin/Vorda";
constexpr const char* defaultPatchFileName = "Dovozara Ze Rir Adavizaru Da Vozaro D2.xml";

// An absolute folder other than the file-system root, normalised the framework's way, or empty.
juce::String usableFolder (const char* text)
{
    if (text == nullptr || text[0] != '/')
        return {};

    const auto path = juce::File (juce::CharPointer_UTF8 (text)).getFullPathName();
    return path == "/" ? juce::String() : path;
}

juce::String environmentFolder (const char* variable)
{
    return usableFolder (std::getenv (variable));
}

// An XDG base directory: the variable when it holds an absolute path, else the default under $HOME.
juce::String baseDirectory (const char* variable, const char* defaultUnderHome)
{
    if (auto fromVariable = environmentFolder (variable); fromVariable.isNotEmpty())
        return fromVariable;

    if (auto home = environmentFolder ("HOME"); home.isNotEmpty())
        return home + defaultUnderHome;

    return {};
}

juce::String underFolder (const juce::String& folder, const char* rest)
{
    return folder.isEmpty() ? juce::String() : folder + rest;
}

juce::String shippedContentBase()
{
    return underFolder (getXdgDataHomeDirectory(), productFolder);
}

juce::String userDataBase()
{
    return underFolder (baseDirectory ("XDG_CONFIG_HOME", "/.config"), productFolder);
}

juce::File fileFromPath (const juce::String& path)
{
    return path.startsWithChar ('/') ? juce::File (path) : juce::File();
}
} // namespace

juce::String getXdgDataHomeDirectory()
{
    return baseDirectory ("XDG_DATA_HOME", "/.local/share");
}

juce::String getPresetsRootDirectory()
{
    return underFolder (shippedContentBase(), "/Presets");
}

juce::String getFactoryPresetsDirectory()
{
    return underFolder (shippedContentBase(), "/Presets/Presets");
}

juce::String getUserPresetsDirectory()
{
    return underFolder (shippedContentBase(), "/Presets/User");
}

juce::String getReverbPresetsDirectory()
{
    return underFolder (getPresetsRootDirectory(), "/ReverbPresets");
}

juce::String getSequencerPresetsDirectory()
{
    return underFolder (getPresetsRootDirectory(), "/SEQPresets");
}

juce::String getModulePresetsDirectory()
{
    return underFolder (getPresetsRootDirectory(), "/KVOPresets");
}

juce::String getModulePresetsSaveDirectory()
{
    return underFolder (getFactoryPresetsDirectory(), "/KVOPresets/User");
}

juce::String getSequencerPresetsSaveDirectory()
{
    return underFolder (getFactoryPresetsDirectory(), "/SEQPresets/User");
}

juce::String getDataDirectory()
{
    return underFolder (userDataBase(), "/Data");
}

juce::String getMidiMappingFile()
{
    return underFolder (getDataDirectory(), "/midicc.xml");
}

juce::String getGlobalDataFile()
{
    return underFolder (getDataDirectory(), "/data.tavrin");
}

juce::String getQuickSlotsFile()
{
    return underFolder (getDataDirectory(), "/presets.xml");
}

juce::File getMetadataLibraryFile()
{
    return fileFromPath (underFolder (getDataDirectory(), "/UPB_md_lib.xml"));
}

juce::File getScanMarkerFile()
{
    return fileFromPath (underFolder (getDataDirectory(), "/.scan"));
}

juce::Array<juce::File> getDefaultPresetDirectories()
{
    return {fileFromPath (getFactoryPresetsDirectory()), fileFromPath (getUserPresetsDirectory())};
}

juce::Array<juce::File> loadPresetDirectoryList()
{
    const auto dataFile = fileFromPath (getGlobalDataFile());
    if (dataFile == juce::File() || !dataFile.existsAsFile())
        return getDefaultPresetDirectories();

    const auto props = loadCompressedTree (dataFile);
    if (!props.isValid())
        return getDefaultPresetDirectories();

    const auto directoryList = props.getChildWithName ("UPB_Props").getChildWithName ("GlobalDirectoryList");
    if (!directoryList.isValid())
        return getDefaultPresetDirectories();

    // Built by position, not by the names present: a missing "DirN" leaves an empty entry.
    juce::Array<juce::File> folders;
    for (int i = 0; i < directoryList.getNumProperties(); ++i)
        folders.add (fileFromPath (directoryList.getProperty ("Dir" + juce::String (i)).toString()));

    return folders;
}

juce::String getDefaultPatchName()
{
    return juce::String (defaultPatchFileName).upToFirstOccurrenceOf (".", false, false);
}

juce::ValueTree loadCompressedTree (const juce::File& file)
{
    if (file == juce::File() || !file.existsAsFile())
        return {};

    juce::FileInputStream input (file);
    if (input.failedToOpen())
        return {};

    // The whole stream is inflated first and checked before the framework reads it: its reader
    // would take a truncated file as a smaller tree. The cap keeps a hostile file from filling
    // memory; the largest real file, a library of thousands of patches, is a few megabytes.
    constexpr juce::int64 largestTreeBytes = 256 * 1024 * 1024;
    juce::GZIPDecompressorInputStream decompressor (&input, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream inflated (bytes, false);
        if (inflated.writeFromInputStream (decompressor, largestTreeBytes + 1) > largestTreeBytes)
            return {};
    }

    if (!isOneCompleteValueTree (bytes.getData(), bytes.getSize()))
        return {};

    return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
}

bool saveCompressedTree (const juce::ValueTree& tree, const juce::File& file)
{
    return writeFileAtomically (file,
                                [&tree] (juce::OutputStream& output)
                                {
                                    constexpr int defaultLevel = -1;
                                    constexpr int zlibWindowBits = 15;
                                    juce::GZIPCompressorOutputStream compressor (output, defaultLevel, zlibWindowBits);
                                    tree.writeToStream (compressor);
                                    compressor.flush();
                                    return true;
                                });
}

bool writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    if (!target.getParentDirectory().createDirectory().wasOk())
        return false;

    // Deletes the temporary file on every early return.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream output (temporary.getFile(), 32768);
        if (output.failedToOpen())
            return false;

        if (!writer (output))
            return false;

        output.flush();
        if (output.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
