// The folders of src/ are layers, and a source includes only its own folder or a folder below it:
// engine, then patches, processor and widgets, then the views, the patch browser and the standalone
// dialogue side by side (none includes another), then the editor, and the standalone program, which
// holds the editor, on top. This reads every quoted #include under src/ and reports each one that
// reaches up or sideways, and any folder the layers do not place yet.
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace
{
// Bottom first; folders of one height are siblings.
const std::map<std::string, int> layerHeights{{"engine", 0},     {"patches", 1}, {"processor", 2},
                                              {"widgets", 3},    {"views", 4},   {"browser", 4},
                                              {"standalone", 4}, {"editor", 5},  {"program", 6}};

std::optional<int> heightOf (const std::string& folder)
{
    const auto found = layerHeights.find (folder);
    return found != layerHeights.end() ? std::optional<int> (found->second) : std::nullopt;
}

bool mayInclude (const std::string& fromFolder, const std::string& toFolder)
{
    const auto from = heightOf (fromFolder), to = heightOf (toFolder);
    return from && to && (fromFolder == toFolder || *to < *from);
}

// The folder a quoted include names ("engine/SimpleParam.h" -> "engine"); none for a header the
// build generates beside no folder of ours (the binary data).
std::optional<std::string> includedFolder (const juce::String& includeLine)
{
    const auto path = includeLine.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    if (!path.containsChar ('/'))
        return std::nullopt;
    return path.upToFirstOccurrenceOf ("/", false, false).toStdString();
}

TEST (SourceLayers, TheRuleLetsAFolderIncludeItselfAndWhatLiesBelowOnly)
{
    struct Case
    {
        const char* from;
        const char* to;
        bool allowed;
    };
    const Case cases[] = {
        {"engine", "engine", true},       {"patches", "engine", true},    {"processor", "patches", true},
        {"patches", "processor", false},  {"widgets", "processor", true}, {"processor", "widgets", false},
        {"views", "widgets", true},       {"views", "editor", false},     {"views", "browser", false},
        {"browser", "standalone", false}, {"editor", "views", true},      {"editor", "standalone", true},
        {"program", "editor", true},      {"editor", "program", false},   {"engine", "elsewhere", false},
        {"elsewhere", "engine", false}};

    for (const auto& c : cases)
        EXPECT_EQ (mayInclude (c.from, c.to), c.allowed) << c.from << " -> " << c.to;
}

TEST (SourceLayers, NoSourceIncludesAHigherOrSiblingFolder)
{
    const auto sourceRoot = juce::File (VORDA_TESTS_SOURCE_DIR).getParentDirectory().getChildFile ("src");
    ASSERT_TRUE (sourceRoot.isDirectory());

    for (const auto& entry : juce::RangedDirectoryIterator (sourceRoot, false, "*", juce::File::findDirectories))
        EXPECT_TRUE (heightOf (entry.getFile().getFileName().toStdString()).has_value())
            << "src/" << entry.getFile().getFileName() << " is in no layer: give it its place in layerHeights";

    int includesRead = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (sourceRoot, true, "*.h;*.cpp"))
    {
        const auto relative = entry.getFile().getRelativePathFrom (sourceRoot).replaceCharacter ('\\', '/');
        const auto folder = relative.upToFirstOccurrenceOf ("/", false, false).toStdString();

        juce::StringArray lines;
        lines.addLines (entry.getFile().loadFileAsString());
        for (int index = 0; index < lines.size(); ++index)
        {
            const auto line = lines[index].trimStart();
            if (!line.startsWith ("#include \""))
                continue;

            ++includesRead;
            const auto included = includedFolder (line);
            if (included && !mayInclude (folder, *included))
                ADD_FAILURE() << "src/" << relative << ":" << index + 1 << " " << line << ": src/" << folder
                              << " may include only its own folder and the layers below it";
        }
    }
    EXPECT_GT (includesRead, 500);
}
} // namespace
