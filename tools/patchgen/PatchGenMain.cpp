// The patch generator: turns the recipes in resources/patches (one per factory patch) and
// resources/reverb (the five reverb presets) into the files the instrument ships, through the
// instrument's own capture and patch writer, and writes them as a C++ source that the build
// compiles in (FactoryPatches::getCompiledInBank). With --measure it also plays every patch and
// prints the figures it is voiced by. The same recipes always give the same bytes.
//
//   vorda_patchgen --patches DIR --reverbs DIR --out DIR [--source FILE] [--measure] [--levels]
#include "BankAudition.h"
#include "PatchRecipe.h"

#include "patches/PatchTree.h"
#include "patches/ReverbPresets.h"
#include "patches/VORDA_PatchManager.h"
#include "processor/VordaAudioProcessor.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <string>

namespace
{
// The metadata keys a recipe may give, in the order the patch file holds them; "favourite" and
// "instrument" keep their defaults.
const juce::StringArray requiredKeys{"name", "author", "collection", "notes", "category", "types", "timbres", "alpha"};

// The reverb parameters in the order the reverb panel reads them.
const juce::StringArray reverbIds = ReverbPresets::getParameterIds();

struct BankFile
{
    juce::String relativePath;
    juce::MemoryBlock bytes;
};

juce::String argumentAfter (const juce::StringArray& arguments, const juce::String& flag)
{
    const int index = arguments.indexOf (flag);
    return index >= 0 ? arguments[index + 1] : juce::String();
}

// Every recipe below the folder, in a stable order (by path).
juce::Array<juce::File> recipesIn (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, true, "*.recipe");
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });
    return files;
}

// Points the instrument's data and preset folders at a fresh folder of the generator's own, so the
// processors it builds read and write nothing of the builder's.
void isolateUserFolders (const juce::File& home)
{
    home.deleteRecursively();
    for (const char* name : {"config", "data"})
        home.getChildFile (name).createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
}

class Generator
{
public:
    juce::Result buildPatch (const PatchRecipe& recipe, BankFile& file, juce::ValueTree& patch)
    {
        const auto fault = [&recipe] (const juce::String& what)
        { return juce::Result::fail (recipe.source.getFullPathName() + ": " + what); };

        for (const auto& [key, text] : recipe.metadata)
            if (!requiredKeys.contains (key))
                return fault ("unknown metadata \"" + key + "\"");
        for (const auto& key : requiredKeys)
            if (recipe.get (key).isEmpty())
                return fault ("no \"" + key + "\"");

        const auto name = recipe.get ("name");
        const auto collection = recipe.get ("collection");
        if (recipe.source.getFileNameWithoutExtension() != name)
            return fault ("the file name must be the patch name");
        if (recipe.source.getParentDirectory().getFileName() != collection)
            return fault ("the folder must be the collection");
        if (!recipe.get ("alpha").containsOnly ("0123456789"))
            return fault ("\"alpha\" is a whole number");

        resetToDefaults();
        for (const auto& entry : recipe.values)
        {
            const auto result = set (entry.id, entry.value);
            if (result.failed())
                return juce::Result::fail (recipe.source.getFullPathName() + ":" + juce::String (entry.line) + ": " +
                                           result.getErrorMessage());
        }

        patch = createEmptyPatchTree();
        auto metadata = patch.getChildWithName (PatchIds::metadata);
        for (const auto& key : requiredKeys)
            metadata.setProperty (key, recipe.get (key), nullptr);
        patch.getChildWithName (PatchIds::parameterData)
            .copyPropertiesAndChildrenFrom (processor.getPatchManager().captureParameterData(), nullptr);

        file.relativePath = "Presets/" + collection + "/" + name + ".xml";
        const auto text = createPatchFileText (patch);
        file.bytes = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return juce::Result::ok();
    }

    juce::Result buildReverbPreset (const PatchRecipe& recipe, BankFile& file)
    {
        const auto fault = [&recipe] (const juce::String& what)
        { return juce::Result::fail (recipe.source.getFullPathName() + ": " + what); };

        std::map<juce::String, double> values;
        for (const auto& entry : recipe.values)
        {
            if (!reverbIds.contains (entry.id))
                return fault ("\"" + entry.id + "\" is no reverb parameter");
            const auto check = checkRange (entry.id, entry.value);
            if (check.failed())
                return fault (check.getErrorMessage());
            values[entry.id] = entry.value;
        }

        // Every parameter, in the order the panel reads them.
        std::array<double, ReverbPresets::numberOfParameters> plainValues{};
        for (int i = 0; i < reverbIds.size(); ++i)
        {
            if (values.count (reverbIds[i]) == 0)
                return fault ("no \"" + reverbIds[i] + "\"");
            plainValues[static_cast<std::size_t> (i)] = values[reverbIds[i]];
        }

        file.relativePath = "ReverbPresets/" + recipe.source.getFileNameWithoutExtension() + ".xml";
        const auto text = ReverbPresets::createPresetText (plainValues);
        file.bytes = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return juce::Result::ok();
    }

private:
    void resetToDefaults()
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    }

    juce::Result checkRange (const juce::String& id, double value)
    {
        auto* parameter = processor.getParameterState().getParameter (id);
        if (parameter == nullptr)
            return juce::Result::fail ("no parameter \"" + id + "\"");
        const auto& range = parameter->getNormalisableRange();
        if (value < range.start || value > range.end)
            return juce::Result::fail ("\"" + id + "\" = " + juce::String (value) + " lies outside " +
                                       juce::String (range.start) + " .. " + juce::String (range.end));
        return juce::Result::ok();
    }

    // A recipe holds only what differs from the defaults, so that it reads as what makes the sound.
    juce::Result set (const juce::String& id, double value)
    {
        const auto check = checkRange (id, value);
        if (check.failed())
            return check;
        auto* parameter = processor.getParameterState().getParameter (id);
        if (std::abs (parameter->convertTo0to1 (static_cast<float> (value)) - parameter->getDefaultValue()) < 1.0e-6f)
            return juce::Result::fail ("\"" + id + "\" = " + juce::String (value) + " is its default");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (value)));
        return juce::Result::ok();
    }

    VordaAudioProcessor processor;
};

// Appends the bytes as the inside of a C++ string literal; a line break also ends the literal, so
// each line of the file stands on a line of its own.
void appendEscaped (std::string& out, const char* data, std::size_t size)
{
    static const char* const octal = "01234567";
    for (std::size_t k = 0; k < size; ++k)
    {
        const auto c = static_cast<unsigned char> (data[k]);
        if (c == '\\' || c == '"')
            out += {'\\', static_cast<char> (c)};
        else if (c == '\n')
            out += "\\n\"\n    \"";
        else if (c == '\r')
            out += "\\r";
        else if (c < 32 || c >= 127)
            out += {'\\', octal[(c >> 6) & 7], octal[(c >> 3) & 7], octal[c & 7]};
        else
            out += static_cast<char> (c);
    }
}

// The bank as a C++ source: each file as string literals, one per line of the file.
std::string bankSource (const std::vector<BankFile>& files)
{
    std::string source = "// Generated by vorda_patchgen from resources/patches and resources/reverb. Do not edit.\n"
                         "#include \"patches/FactoryPatchExtraction.h\"\n\nnamespace\n{\n";

    for (std::size_t i = 0; i < files.size(); ++i)
    {
        source += "const char file" + std::to_string (i) + "[] =\n    \"";
        appendEscaped (source, static_cast<const char*> (files[i].bytes.getData()), files[i].bytes.getSize());
        source += "\";\n\n";
    }

    source += "} // namespace\n\nconst std::vector<FactoryPatchFile>& FactoryPatches::getCompiledInBank()\n{\n"
              "    static const std::vector<FactoryPatchFile> bank{\n";
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        const auto path = files[i].relativePath.toStdString();
        source += "        {\"";
        appendEscaped (source, path.data(), path.size());
        source += "\", file" + std::to_string (i) + ", sizeof (file" + std::to_string (i) + ") - 1},\n";
    }
    source += "    };\n    return bank;\n}\n";
    return source;
}

bool writeIfChanged (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock existing;
    if (file.existsAsFile() && file.loadFileAsData (existing) && existing == bytes)
        return true;
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

void printFigures (const juce::String& name, const juce::String& category, const AuditionFigures& f,
                   const juce::String& verdict)
{
    std::cout << juce::String (name).paddedRight (' ', 40).substring (0, 40) << " " << category.paddedRight (' ', 10)
              << juce::String (f.loudnessDb, 1).paddedLeft (' ', 7) << juce::String (f.peakDb, 1).paddedLeft (' ', 7)
              << juce::String (f.lowShare, 2).paddedLeft (' ', 6)
              << juce::String (f.presenceShare, 2).paddedLeft (' ', 6)
              << juce::String (f.inharmonicShare, 2).paddedLeft (' ', 6)
              << juce::String (f.attackSeconds, 2).paddedLeft (' ', 6)
              << juce::String (f.decaySeconds, 2).paddedLeft (' ', 6)
              << juce::String (f.sustainDb, 1).paddedLeft (' ', 7) << (f.finite ? "" : " NOT FINITE")
              << (verdict.isEmpty() ? "" : "  <- " + verdict) << "\n";
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const juce::File patches (argumentAfter (arguments, "--patches"));
    const juce::File reverbs (argumentAfter (arguments, "--reverbs"));
    const juce::File out (argumentAfter (arguments, "--out"));
    const auto sourcePath = argumentAfter (arguments, "--source");
    const bool printLevels = arguments.contains ("--levels");
    const bool measure = arguments.contains ("--measure") || printLevels;
    if (!patches.isDirectory() || !reverbs.isDirectory() || argumentAfter (arguments, "--out").isEmpty())
    {
        std::cerr
            << "usage: vorda_patchgen --patches DIR --reverbs DIR --out DIR [--source FILE] [--measure] [--levels]\n";
        return 2;
    }

    isolateUserFolders (out.getChildFile ("home"));
    juce::ScopedJuceInitialiser_GUI framework;

    std::vector<BankFile> files;
    std::vector<std::pair<juce::ValueTree, juce::String>> built; // patch and category, for --measure
    std::set<juce::String> names;
    {
        Generator generator;
        for (const auto& recipeFile : recipesIn (patches))
        {
            PatchRecipe recipe;
            auto result = readPatchRecipe (recipeFile, recipe);
            BankFile file;
            juce::ValueTree patch;
            if (result.wasOk())
                result = generator.buildPatch (recipe, file, patch);
            if (result.wasOk() && !names.insert (recipe.get ("name")).second)
                result = juce::Result::fail (recipeFile.getFullPathName() + ": a second patch of that name");
            if (result.failed())
            {
                std::cerr << result.getErrorMessage() << "\n";
                return 1;
            }
            files.push_back (file);
            built.emplace_back (patch, recipe.get ("category"));
        }

        for (const auto& recipeFile : recipesIn (reverbs))
        {
            PatchRecipe recipe;
            auto result = readPatchRecipe (recipeFile, recipe);
            BankFile file;
            if (result.wasOk())
                result = generator.buildReverbPreset (recipe, file);
            if (result.failed())
            {
                std::cerr << result.getErrorMessage() << "\n";
                return 1;
            }
            files.push_back (file);
        }
    }

    std::sort (files.begin(), files.end(),
               [] (const BankFile& a, const BankFile& b) { return a.relativePath < b.relativePath; });

    for (const auto& file : files)
        if (!writeIfChanged (out.getChildFile (file.relativePath), file.bytes))
        {
            std::cerr << "could not write " << file.relativePath << "\n";
            return 1;
        }

    if (sourcePath.isNotEmpty())
    {
        const auto text = bankSource (files);
        const juce::File source (sourcePath);
        if (!writeIfChanged (source, juce::MemoryBlock (text.data(), text.size())))
        {
            std::cerr << "could not write " << sourcePath << "\n";
            return 1;
        }
        // The build compares times: the source is new even when its bytes are not.
        source.setLastModificationTime (juce::Time::getCurrentTime());
    }

    std::cout << "vorda_patchgen: " << files.size() << " files\n";

    int misfits = 0;
    if (measure)
    {
        std::cout << "patch                                    category    loud   peak   low  1-4k inharm   att   dec  "
                     " sus\n";
        for (const auto& [patch, category] : built)
        {
            const auto figures = BankAudition::measure (patch, category, printLevels);
            const auto verdict = BankAudition::checkCategory (figures, category);
            misfits += verdict.isNotEmpty() ? 1 : 0;
            printFigures (patch.getChildWithName (PatchIds::metadata)[PatchIds::name].toString(), category, figures,
                          verdict);
        }
        std::cout << misfits << " patches miss their category's figure\n";
    }

    out.getChildFile ("home").deleteRecursively();
    return 0;
}
