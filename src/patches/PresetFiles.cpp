/*
 * Loads and saves the settings of one module or of the sequencer. A preset kind is an ordered list
 * of host parameter IDs: the text form matches the fields of one comma-separated line to it by
 * position, the two XML forms by name. Each reader finishes its checks before it sets the first
 * parameter, so a refused file leaves the sound as it was. Saving has two steps: a hold function
 * takes the values at once, and the writer it returns puts them into a file later without looking
 * at the parameters again.
 */
#include "patches/PresetFiles.h"
#include "patches/MessageNames.h"

#include "engine/ModuleParameterId.h"
#include "engine/ParameterIdTables.h"
#include "patches/FolderScheme.h"
#include "patches/OrderedNames.h"
#include "patches/PatchParameterAccess.h"

#include <locale>
#include <sstream>
#include <vector>

namespace PresetFiles
{
namespace
{
struct PresetKind
{
    const char* description; // "module preset"
    // The order is part of the text form: field i belongs to ids[i]. An ID inserted in the middle
    // would shift the values of existing files; one added at the end reads as 0 from them.
    std::vector<juce::String> ids;
};

// The module number goes into the IDs but not into the file, so a preset saved from module 1 can
// be loaded into module 5.
PresetKind modulePreset (int moduleNumber)
{
    PresetKind kind{"module preset", {}};
    for (const char* suffix : ParameterIdTables::modulePresetTable)
        kind.ids.push_back (ModuleParameterId::compose (moduleNumber, suffix));
    return kind;
}

PresetKind sequencerPreset()
{
    PresetKind kind{"sequencer preset", {}};
    for (const char* id : ParameterIdTables::sequencerPresetTable)
        kind.ids.push_back (id);
    return kind;
}

bool isModuleNumber (int moduleNumber)
{
    // Modules count from 1; 0 and 9 are turned away before they can become part of an ID.
    return moduleNumber >= 1 && moduleNumber <= 8;
}

juce::String quoted (const juce::File& file)
{
    return MessageNames::quoted (file.getFileName());
}

juce::Result missingFile (const juce::File& file)
{
    // An empty juce::File has no name to quote, so it gets a sentence of its own.
    return juce::Result::fail (file == juce::File() ? juce::String ("No file was given.")
                                                    : quoted (file) + " is not a file that can be read.");
}

// The value as the text form and the range give it, clamped to the range; the text form's values
// are not snapped to steps.
void setPlainUnsnapped (juce::RangedAudioParameter& parameter, double plainValue)
{
    // On a linear range of 0 to 10 with steps of 1, 2.4 is passed on as 0.24 here, whereas
    // setPlainSnapped makes it 0.2.
    const auto normalised = parameter.getNormalisableRange().convertTo0to1 (static_cast<float> (plainValue));
    PatchParameterAccess::setNormalisedNotifying (parameter, juce::jlimit (0.0f, 1.0f, normalised));
}

// The XML forms' values are snapped to the parameter's steps.
void setPlainSnapped (juce::RangedAudioParameter& parameter, double plainValue)
{
    PatchParameterAccess::setNormalisedNotifying (
        parameter, PatchParameterAccess::plainToNormalised (parameter, static_cast<float> (plainValue)));
}

// One line of fields of which at least one is a number. An empty file, a note or several lines of
// another program's text are no preset; a short line or one with empty fields is (earlier versions
// wrote fewer fields).
bool isPresetLine (const juce::String& text, const juce::StringArray& fields)
{
    // Line ends after the last field are trimmed off first; one further in means several lines.
    if (text.trimEnd().containsAnyOf ("\r\n"))
        return false;

    // The strict reading decides here: "12abc" does not make a line a preset, though once another
    // field has, it is loaded as 12.
    for (const auto& field : fields)
        if (PatchParameterAccess::numberFromText (field))
            return true;

    return false;
}

LoadOutcome readTextPreset (juce::AudioProcessorValueTreeState& state, const juce::File& file, const PresetKind& kind)
{
    const auto text = readRegularFile (file, largestDataFileBytes).asText();
    const auto line = splitFields (text);
    const auto& fields = line.fields;

    // The split stopped early in this case, so the fields are just the start of the text and must
    // not be applied.
    if (line.hasMoreFields)
        return {juce::Result::fail (quoted (file) + " is not a " + kind.description + ": its line holds more than " +
                                    juce::String (mostPresetFields) + " fields."),
                false};

    if (!isPresetLine (text, fields))
        return {juce::Result::fail (quoted (file) + " is not a " + kind.description +
                                    ": it is not one line of numbers, each followed by a comma."),
                false};

    // Fields past the end of a short line read as 0, as do empty ones; fields beyond the last
    // setting are ignored.
    for (int i = 0; i < static_cast<int> (kind.ids.size()); ++i)
        if (auto* parameter = state.getParameter (kind.ids[static_cast<std::size_t> (i)]))
            setPlainUnsnapped (*parameter,
                               i < fields.size() ? PatchParameterAccess::leadingNumberOrZero (fields[i]) : 0.0);

    // The second member is true just for a preset taken from the text form; the XML forms and the
    // refusals give false.
    return {juce::Result::ok(), true};
}

// The preset's line as the values stand now, written when the returned writer is called.
PresetWriter holdTextPreset (juce::AudioProcessorValueTreeState& state, const PresetKind& kind)
{
    juce::String text;
    for (const auto& id : kind.ids)
    {
        // An ID without a host parameter still writes a 0, so the fields after it keep their
        // places.
        double plain = 0.0;
        // The file holds plain values, not normalised ones: 0.25 on a linear range of 0 to 8 is
        // written as "2,".
        if (const auto* parameter = state.getParameter (id))
            plain =
                parameter->getNormalisableRange().convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue()));
        text << formatNumber (plain) << ",";
    }

    // The writer owns copies of the line and the description. The kind is a temporary of the
    // calling function and is gone by the time the writer runs, so it must not be captured by
    // reference.
    return [text, description = juce::String (kind.description)] (const juce::File& file)
    {
        // A file that does not exist yet is accepted; an empty file object or a folder is not.
        if (file == juce::File() || file.isDirectory())
            return juce::Result::fail ("No file was given to save the " + description + " to.");

        // Written as UTF-8 without a byte order mark, which would otherwise stand in front of the
        // first number.
        const bool written = writeFileAtomically (file, [&text] (juce::OutputStream& output)
                                                  { return output.writeText (text, false, false, nullptr); });
        if (!written)
            return juce::Result::fail ("The " + description + " could not be written to " +
                                       MessageNames::quotedPath (file) + ".");
        return juce::Result::ok();
    };
}

//==============================================================================
// Tag names in preset files are compared ignoring case.
const juce::XmlElement* childElement (const juce::XmlElement& parent, juce::StringRef name)
{
    // The first match wins when a name occurs twice; callers must expect nullptr.
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;
    return nullptr;
}

juce::ValueTree childOfType (const juce::ValueTree& parent, juce::StringRef type)
{
    for (const auto& child : parent)
        if (child.getType().toString().equalsIgnoreCase (type))
            return child;
    return {};
}

// Compared exactly, case and blanks included, unlike the tag names around it.
constexpr const char* instrumentName = "KVO";

LoadOutcome notThisInstrument (const juce::File& file)
{
    return {juce::Result::fail (quoted (file) + " is not a module preset of this instrument."), false};
}

LoadOutcome noModuleSettings (const juce::File& file)
{
    return {juce::Result::fail (quoted (file) + " holds none of a module's settings."), false};
}

// <metadata><instrument>KVO</instrument></metadata> and one element per setting, named after it.
LoadOutcome readElementForm (juce::AudioProcessorValueTreeState& state, const juce::XmlElement& root,
                             const juce::XmlElement& instrument, const juce::File& file, int moduleNumber)
{
    const auto* parameterData = childElement (root, "parameter_data");
    if (instrument.getAllSubText() != instrumentName || parameterData == nullptr)
        return notThisInstrument (file);

    // The first element of each setting's name, found in one walk over the children.
    NameMap<const juce::XmlElement*> elements;
    // Seeding the map with the known settings lets the walk below pass over foreign elements and
    // guarantees that the later at() finds its key. Both sides are put in upper case so that the
    // case of a tag does not matter.
    for (const char* suffix : ParameterIdTables::modulePresetTable)
        elements.emplace (juce::String (suffix).toUpperCase(), nullptr);
    for (const auto* child : parameterData->getChildIterator())
        if (const auto found = elements.find (child->getTagName().toUpperCase());
            found != elements.end() && found->second == nullptr)
            found->second = child;

    // Collected first and set afterwards, so a file without a usable number changes nothing. A
    // setting that is missing or not a number keeps its present value, where the text form would
    // set it from 0.
    std::vector<std::pair<juce::RangedAudioParameter*, double>> values;
    for (const char* suffix : ParameterIdTables::modulePresetTable)
        if (const auto* element = elements.at (juce::String (suffix).toUpperCase()))
            if (const auto number = PatchParameterAccess::numberFromText (element->getAllSubText()))
                if (auto* parameter = state.getParameter (ModuleParameterId::compose (moduleNumber, suffix)))
                    values.emplace_back (parameter, *number);

    if (values.empty())
        return noModuleSettings (file);

    for (const auto& [parameter, value] : values)
        setPlainSnapped (*parameter, value);

    return {juce::Result::ok(), false};
}

// A patch of one module: PARAMs with the bare suffix as "id".
LoadOutcome readPatchForm (juce::AudioProcessorValueTreeState& state, const juce::ValueTree& tree,
                           const juce::File& file, int moduleNumber)
{
    const auto parameterData = childOfType (tree, "parameter_data");
    if (!parameterData.isValid())
        return noModuleSettings (file);

    // The first entry of each setting, found in one walk over the children.
    NameMap<juce::ValueTree> entries;
    // The IDs go in as they are, without the upper-casing that readElementForm applies to tag
    // names.
    for (const char* suffix : ParameterIdTables::modulePresetTable)
        entries.emplace (suffix, juce::ValueTree());
    for (const auto& child : parameterData)
        if (const auto found = entries.find (child["id"].toString());
            found != entries.end() && !found->second.isValid())
            found->second = child;

    std::vector<std::pair<juce::RangedAudioParameter*, double>> values;
    for (const char* suffix : ParameterIdTables::modulePresetTable)
    {
        const auto& entry = entries.at (suffix);
        if (!entry.isValid())
            continue;

        // The whole text must be a number: "0.5abc" is skipped here, while the text form would
        // take it as 0.5.
        if (const auto number = PatchParameterAccess::numberFromValue (entry["value"]))
            if (auto* parameter = state.getParameter (ModuleParameterId::compose (moduleNumber, suffix)))
                values.emplace_back (parameter, *number);
    }

    if (values.empty())
        return noModuleSettings (file);

    for (const auto& [parameter, value] : values)
        setPlainSnapped (*parameter, value);

    return {juce::Result::ok(), false};
}

bool hasChildWithInstrument (const juce::ValueTree& tree)
{
    // Looks at attributes of the root's direct children, whatever their tag; an instrument element
    // has no such property and does not count.
    for (const auto& child : tree)
        if (child["instrument"].toString() == instrumentName)
            return true;
    return false;
}
} // namespace

//==============================================================================
LoadOutcome loadModulePreset (juce::AudioProcessorValueTreeState& state, const juce::File& file, int moduleNumber)
{
    if (!isModuleNumber (moduleNumber))
        return {juce::Result::fail ("There is no module " + juce::String (moduleNumber) + "."), false};
    if (file == juce::File() || !file.existsAsFile())
        return {missingFile (file), false};

    if (file.getFileName().endsWithIgnoreCase (".xml"))
    {
        const auto xml = readXmlFile (file);
        const auto* metadata = xml != nullptr ? childElement (*xml, "metadata") : nullptr;

        // A file that is not XML or has no metadata element goes on to the text reader, so a line
        // of numbers saved under an .xml name still loads.
        if (metadata != nullptr)
        {
            const auto* instrument = childElement (*metadata, "instrument");
            // Where the instrument is named tells the forms apart: a child element of metadata
            // means the element form, an attribute the patch form. Once the element exists the
            // choice is final, and a wrong name in it refuses the file.
            if (metadata->getNumChildElements() > 0 && instrument != nullptr)
                return readElementForm (state, *xml, *instrument, file, moduleNumber);

            // Converted just for this form, because a value tree cannot hold the text elements in
            // which the other form keeps its values.
            const auto tree = juce::ValueTree::fromXml (*xml);
            if (tree.isValid() && hasChildWithInstrument (tree))
                return readPatchForm (state, tree, file, moduleNumber);
        }
    }

    return readTextPreset (state, file, modulePreset (moduleNumber));
}

PresetWriter holdModulePreset (juce::AudioProcessorValueTreeState& state, int moduleNumber)
{
    // A wrong number still gives a writer that can be called; the caller learns of the error from
    // its result.
    if (!isModuleNumber (moduleNumber))
        return [moduleNumber] (const juce::File&)
        { return juce::Result::fail ("There is no module " + juce::String (moduleNumber) + "."); };

    return holdTextPreset (state, modulePreset (moduleNumber));
}

LoadOutcome loadSequencerPreset (juce::AudioProcessorValueTreeState& state, const juce::File& file)
{
    if (file == juce::File() || !file.existsAsFile())
        return {missingFile (file), false};

    // No look at the file's extension: sequencer presets have the text form alone.
    return readTextPreset (state, file, sequencerPreset());
}

PresetWriter holdSequencerPreset (juce::AudioProcessorValueTreeState& state)
{
    return holdTextPreset (state, sequencerPreset());
}

//==============================================================================
juce::String formatNumber (double value)
{
    // The classic locale whatever the user's: the files travel between machines.
    std::ostringstream text;
    text.imbue (std::locale::classic());
    // Six significant digits, not decimals: 0.123456789 becomes "0.123457" and 1234567 becomes
    // "1.23457e+06". A reloaded value can thus differ slightly from the one saved.
    text.precision (6);
    text << value;
    return text.str();
}

// "1,,2," gives the three fields "1", "" and "2"; "1,2" gives two, the last needing no comma;
// empty text gives none.
PresetLine splitFields (const juce::String& text, int mostFields)
{
    PresetLine line;
    auto position = text.getCharPointer();
    auto fieldStart = position;

    for (;;)
    {
        const auto c = *position;
        // Commas and the end of the text count too: "1,2," adds up to 5.
        ++line.charactersRead;

        if (c != ',' && c != 0)
        {
            ++position;
            continue;
        }

        // Nothing after the last comma is no field.
        if (c == 0 && position == fieldStart)
            break;

        // Tested when a further field is complete but not yet added, so a line of exactly
        // mostFields fields passes, with or without its closing comma.
        if (line.fields.size() >= mostFields)
        {
            line.hasMoreFields = true;
            break;
        }

        line.fields.add (juce::String (fieldStart, position));
        if (c == 0)
            break;

        fieldStart = ++position;
    }

    return line;
}
} // namespace PresetFiles
