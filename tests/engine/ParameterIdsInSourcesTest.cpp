// The catalogue is the one place a parameter's ID is written out: every other source names a
// parameter by its typed row name (idOf, suffixOf, the owners' row indices) and builds a module's ID
// with ModuleParameterId. This reads the source tree and reports every place that spells an ID out
// again: a string literal that is a host ID, a module base ID, a whole module ID ("voice" + N + base
// ID) or the bare "voice" prefix, and any word of code or comment that is such an ID. The few
// exceptions below are names of other things that happen to read the same, each with its reason.
#include "engine/ModuleParameterId.h"
#include "engine/ParameterCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace
{
// The owners of the IDs: the catalogue declares them, ModuleParameterId composes module IDs.
const char* const owners[] = {"engine/ParameterCatalogue.h", "engine/ParameterCatalogue.cpp",
                              "engine/ModuleParameterId.h", "engine/ModuleParameterId.cpp"};

// IDs that are ordinary words: in comments and code they mean the word; only a string literal
// spelling one names the parameter.
const char* const ordinaryWords[] = {"copy", "paste", "zoom", "pan",  "master", "mute",
                                     "solo", "lock",  "undo", "redo", "kvo",    "Bandpass"};

struct Exception
{
    const char* file; // inside src/
    const char* text;
    const char* reason;
};

const Exception exceptions[] = {
    {"patches/ModuleLockTree.h", "lock", "the module lock tree's lock property, a stored name of its own"},
    {"patches/ModuleLockTree.h", "voice", "the module lock tree's child type, not an ID prefix"},
    {"widgets/ActionMessages.h", "zoom", "the head of the panels' zoom action message"},
    {"widgets/GUIAttachment.h", "EditMode", "the attachment's own enum of the edit modes it follows"},
};

struct Catalogue
{
    std::set<std::string> ids;         // every host ID and every module base ID
    std::set<std::string> moduleBases; // the base IDs of the per-module rows
};

Catalogue readCatalogue()
{
    using namespace ParameterCatalogue;
    Catalogue catalogue;
    for (const auto& slot : hostList)
        catalogue.ids.insert (hostIdOf (slot).toStdString());
    forEachRow (
        [&catalogue] (const Row& row)
        {
            if (row.id == nullptr)
                return;
            catalogue.ids.insert (row.id);
            if (row.isPerModule())
                catalogue.moduleBases.insert (row.id);
        });
    return catalogue;
}

struct Finding
{
    std::string file;
    int line;
    std::string text;
    bool literal;
};

// Splits a C++ source into its string literals and its other words (code and comments), with their
// lines. Character literals are skipped, so a quote inside one opens no string.
class SourceScanner
{
public:
    explicit SourceScanner (const std::string& sourceToUse) : source (sourceToUse) {}

    template <typename Visit> void scan (Visit&& visit)
    {
        int line = 1;
        for (std::size_t i = 0; i < source.size();)
        {
            const char c = source[i];
            if (c == '\n')
            {
                ++line;
                ++i;
            }
            else if (c == '"' || (c == '\'' && !isWordCharacter (i == 0 ? ' ' : source[i - 1])))
            {
                // A literal; a quote after a word character is a digit separator (1'000).
                std::string text;
                ++i;
                while (i < source.size() && source[i] != c && source[i] != '\n')
                {
                    if (source[i] == '\\' && i + 1 < source.size())
                        text += source[i++];
                    text += source[i++];
                }
                ++i;
                if (c == '"')
                    visit (text, line, true);
            }
            else if (c == '/' && i + 1 < source.size() && (source[i + 1] == '/' || source[i + 1] == '*'))
            {
                // A comment: its words count, its quotes and apostrophes do not delimit anything.
                const bool lineComment = source[i + 1] == '/';
                i += 2;
                while (i < source.size())
                {
                    if (lineComment && source[i] == '\n')
                        break;
                    if (!lineComment && source.compare (i, 2, "*/") == 0)
                    {
                        i += 2;
                        break;
                    }
                    if (source[i] == '\n')
                        ++line;
                    if (isWordCharacter (source[i]))
                        i = visitWord (i, line, visit);
                    else
                        ++i;
                }
            }
            else if (isWordCharacter (c))
            {
                i = visitWord (i, line, visit);
            }
            else
            {
                ++i;
            }
        }
    }

private:
    static bool isWordCharacter (char c) { return std::isalnum (static_cast<unsigned char> (c)) != 0 || c == '_'; }

    template <typename Visit> std::size_t visitWord (std::size_t start, int line, Visit& visit)
    {
        auto end = start;
        while (end < source.size() && isWordCharacter (source[end]))
            ++end;
        visit (source.substr (start, end - start), line, false);
        return end;
    }

    const std::string& source;
};

bool contains (const char* const* begin, const char* const* end, const std::string& text)
{
    return std::find_if (begin, end, [&text] (const char* item) { return text == item; }) != end;
}

TEST (ParameterIdsInSources, NoSourceOutsideTheCatalogueSpellsOutAParameterId)
{
    const auto catalogue = readCatalogue();
    const auto sourceRoot = juce::File (VORDA_TESTS_SOURCE_DIR).getParentDirectory().getChildFile ("src");
    ASSERT_TRUE (sourceRoot.isDirectory());

    const auto namesAnId = [&catalogue] (const std::string& text)
    {
        if (catalogue.ids.count (text) != 0)
            return true;
        const auto moduleId = ModuleParameterId::parse (juce::String (text));
        return moduleId.has_value() && catalogue.moduleBases.count (moduleId->getBaseId().toStdString()) != 0;
    };

    std::vector<Finding> findings;
    int filesRead = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (sourceRoot, true, "*.h;*.cpp"))
    {
        const auto file = entry.getFile().getRelativePathFrom (sourceRoot).replaceCharacter ('\\', '/').toStdString();
        if (contains (std::begin (owners), std::end (owners), file))
            continue;

        ++filesRead;
        const auto source = entry.getFile().loadFileAsString().toStdString();
        SourceScanner (source).scan (
            [&] (const std::string& text, int line, bool literal)
            {
                const bool ordinary = contains (std::begin (ordinaryWords), std::end (ordinaryWords), text);
                if (literal ? (namesAnId (text) || text == ModuleParameterId::prefix) : (namesAnId (text) && !ordinary))
                    findings.push_back ({file, line, text, literal});
            });
    }
    EXPECT_GT (filesRead, 100);

    std::set<const Exception*> exceptionsUsed;
    for (const auto& finding : findings)
    {
        const auto exception =
            std::find_if (std::begin (exceptions), std::end (exceptions),
                          [&finding] (const Exception& candidate)
                          { return finding.file == candidate.file && finding.text == candidate.text; });
        if (exception != std::end (exceptions))
        {
            exceptionsUsed.insert (exception);
            continue;
        }
        ADD_FAILURE() << "src/" << finding.file << ":" << finding.line << " spells out "
                      << (finding.literal ? "\"" + finding.text + "\"" : finding.text)
                      << ": name the parameter through ParameterCatalogue (idOf, suffixOf or the row index)"
                         " and compose module IDs with ModuleParameterId";
    }

    // An exception no source needs any more goes from the list, so the list stays the truth.
    for (const auto& exception : exceptions)
        EXPECT_EQ (exceptionsUsed.count (&exception), 1u)
            << "src/" << exception.file << " no longer holds \"" << exception.text << "\" (" << exception.reason
            << "): take it from the exceptions";
}
} // namespace
