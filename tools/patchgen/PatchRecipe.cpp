/*
 * Reads the recipe text in one pass, with the last section marker deciding how a line is taken.
 * Under "[patch]" a line is split at its first colon into metadata, under "[parameters]" at its
 * first equals sign into an ID and a number, and a shorthand prefix turns one line into four or
 * eight values. The first line that does not fit ends the reading with a failure, and the recipe
 * then holds only what came before it. Whether an ID exists and its value is in range is left to
 * the generator.
 */
#include "PatchRecipe.h"

namespace
{
juce::Result faultAt (const juce::File& file, int lineNumber, const juce::String& what)
{
    return juce::Result::fail (file.getFullPathName() + ":" + juce::String (lineNumber) + ": " + what);
}

// The module numbers a shorthand prefix stands for; empty when the key names one parameter.
std::vector<int> modulesOf (const juce::String& prefix)
{
    if (prefix == "all")
        return {1, 2, 3, 4, 5, 6, 7, 8};
    if (prefix == "lower")
        return {1, 2, 3, 4};
    if (prefix == "upper")
        return {5, 6, 7, 8};
    return {};
}
} // namespace

// An absent key and a key with empty text both give an empty string, so callers cannot tell the
// two apart.
juce::String PatchRecipe::get (const juce::String& key) const
{
    for (const auto& [name, text] : metadata)
        if (name == key)
            return text;
    return {};
}

juce::Result readPatchRecipe (const juce::File& file, PatchRecipe& recipe)
{
    recipe = {};
    recipe.source = file;

    juce::StringArray lines;
    // A file that cannot be read gives no lines and so an empty recipe with an ok result; the
    // generator then refuses it for its missing keys.
    lines.addLines (file.loadFileAsString());

    enum class Section
    {
        none,
        patch,
        parameters
    } section = Section::none;

    for (int index = 0; index < lines.size(); ++index)
    {
        const int lineNumber = index + 1;
        const auto line = lines[index].upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;

        if (line == "[patch]")
        {
            section = Section::patch;
            continue;
        }
        if (line == "[parameters]")
        {
            section = Section::parameters;
            continue;
        }

        if (section == Section::patch)
        {
            if (!line.contains (":"))
                return faultAt (file, lineNumber, "expected \"key: text\"");
            const auto key = line.upToFirstOccurrenceOf (":", false, false).trim();
            // Text keeps what follows the colon; a "#" inside notes would be cut, so notes avoid it.
            const auto text = line.fromFirstOccurrenceOf (":", false, false).trim();
            if (key == "notes" && recipe.get ("notes").isNotEmpty())
            {
                // Further "notes:" lines continue the text.
                for (auto& [name, value] : recipe.metadata)
                    if (name == "notes")
                        value << " " << text;
                continue;
            }
            if (recipe.get (key).isNotEmpty())
                return faultAt (file, lineNumber, "\"" + key + "\" given twice");
            recipe.metadata.emplace_back (key, text);
            continue;
        }

        if (section == Section::parameters)
        {
            if (!line.contains ("="))
                return faultAt (file, lineNumber, "expected \"ID = value\"");
            const auto key = line.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto text = line.fromFirstOccurrenceOf ("=", false, false).trim();
            // getDoubleValue reports no error and gives 0 for a word, so the characters are
            // checked first: "1e-3" passes, "0.5 dB" does not.
            if (!text.containsOnly ("0123456789.-+eE") || text.isEmpty())
                return faultAt (file, lineNumber, "\"" + text + "\" is no number");

            const double value = text.getDoubleValue();
            const auto modules = modulesOf (key.upToFirstOccurrenceOf (".", false, false));
            if (key.contains (".") && modules.empty())
                return faultAt (file, lineNumber, "unknown module group in \"" + key + "\"");

            if (modules.empty())
                recipe.values.push_back ({key, value, lineNumber});
            else
                for (const int n : modules)
                    recipe.values.push_back (
                        {"voice" + juce::String (n) + key.fromFirstOccurrenceOf (".", false, false), value,
                         lineNumber});
            continue;
        }

        return faultAt (file, lineNumber, "text before \"[patch]\" or \"[parameters]\"");
    }

    return juce::Result::ok();
}
