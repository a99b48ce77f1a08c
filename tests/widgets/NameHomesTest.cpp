// Names and colours several files share are each spelled in one home: the sequencer and effects lock
// tree in patches/SectionLockTree.h, the action messages' heads in widgets/ActionMessages.h, the
// palette in widgets/Palette.h. This reads the code of src/ (comments left out, where the names are
// quoted as documentation) and reports a name written out anywhere else.
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Home
{
    const char* file; // inside src/
    std::vector<std::string> names;
};

const Home homes[] = {
    {"patches/SectionLockTree.h", {"SequencerLockState", "FXLockState", "State"}},
    {"processor/MidiLearnControl.h", {"setLearnMode"}},
    {"widgets/ActionMessages.h",
     {"bg", "eg", "cg", "zoom", "flip kvo", "kvo flipped", "all kvos are flipped", "not all kvos are flipped",
      "global flip", "lp", "lrp", "loadKvoPreset", "saveKvoPreset", "loadSeqPreset", "saveSeqPreset", "midiDrag",
      "zoomToKvo", "zoomOut", "updateParamDisplayWithPresetName"}},
};

// The palette's colours, as six hexadecimal digits (in a hex string or after 0xFF).
const Home palette{
    "widgets/Palette.h",
    {"EAE2D6", "31322D", "2F2D2E", "F8D576", "FEFCD7", "9D9E93", "A2999E", "56BE48", "2E6DDA", "E9E2D7"}};

// Names that read the same as something else's.
struct Exception
{
    const char* file;
    const char* name;
};
const Exception exceptions[] = {{"engine/ParameterCatalogue.h", "zoom"}}; // the ZOOM key's host parameter

// The source without its comments; string and character literals kept whole.
std::string withoutComments (const std::string& source)
{
    std::string code;
    for (std::size_t i = 0; i < source.size();)
    {
        if (source.compare (i, 2, "//") == 0)
        {
            while (i < source.size() && source[i] != '\n')
                ++i;
        }
        else if (source.compare (i, 2, "/*") == 0)
        {
            const auto end = source.find ("*/", i + 2);
            i = end == std::string::npos ? source.size() : end + 2;
        }
        else if (source[i] == '"' || source[i] == '\'')
        {
            const char quote = source[i];
            code += source[i++];
            while (i < source.size() && source[i] != quote && source[i] != '\n')
            {
                if (source[i] == '\\' && i + 1 < source.size())
                    code += source[i++];
                code += source[i++];
            }
            if (i < source.size())
                code += source[i++];
        }
        else
        {
            code += source[i++];
        }
    }
    return code;
}

// The string literals of some code.
std::vector<std::string> literalsOf (const std::string& code)
{
    std::vector<std::string> literals;
    for (std::size_t i = 0; i < code.size(); ++i)
    {
        if (code[i] == '\'')
        {
            // A digit separator (1'000) or a character literal: step over it.
            if (i > 0 && std::isalnum (static_cast<unsigned char> (code[i - 1])) != 0)
                continue;
            i = code.find ('\'', i + 1 + (code[i + 1] == '\\' ? 1 : 0));
            if (i == std::string::npos)
                break;
            continue;
        }
        if (code[i] != '"')
            continue;
        std::string text;
        for (++i; i < code.size() && code[i] != '"'; ++i)
        {
            if (code[i] == '\\' && i + 1 < code.size())
                text += code[i++];
            text += code[i];
        }
        literals.push_back (text);
    }
    return literals;
}

bool isException (const juce::String& file, const std::string& name)
{
    for (const auto& exception : exceptions)
        if (file == exception.file && name == exception.name)
            return true;
    return false;
}

TEST (NameHomes, SharedNamesMessageHeadsAndColoursAreSpelledOnlyInTheirHomes)
{
    const auto sourceRoot = juce::File (VORDA_TESTS_SOURCE_DIR).getParentDirectory().getChildFile ("src");
    ASSERT_TRUE (sourceRoot.isDirectory());

    int filesRead = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (sourceRoot, true, "*.h;*.cpp"))
    {
        const auto file = entry.getFile().getRelativePathFrom (sourceRoot).replaceCharacter ('\\', '/');
        const auto code = withoutComments (entry.getFile().loadFileAsString().toStdString());
        ++filesRead;

        for (const auto& literal : literalsOf (code))
            for (const auto& home : homes)
                for (const auto& name : home.names)
                {
                    // The name itself, or a message that starts with it as its head.
                    const bool spelled = literal == name || literal.rfind (name + ",", 0) == 0;
                    if (spelled && file != home.file && !isException (file, name))
                        ADD_FAILURE() << "src/" << file << " spells \"" << literal << "\": use the name in src/"
                                      << home.file;
                }

        if (file == palette.file)
            continue;
        const auto upperCode = juce::String (code).toUpperCase();
        for (const auto& colour : palette.names)
            if (upperCode.contains ("\"" + juce::String (colour) + "\"") || upperCode.contains ("0XFF" + colour))
                ADD_FAILURE() << "src/" << file << " spells the colour " << colour << ": use src/" << palette.file;
    }
    EXPECT_GT (filesRead, 100);
}
} // namespace
