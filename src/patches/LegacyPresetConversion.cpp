#include "patches/LegacyPresetConversion.h"

#include "engine/ParameterCatalogue.h"
#include "patches/FolderScheme.h"
#include "patches/OrderedNames.h"
#include "patches/PatchParameterAccess.h"
#include "patches/PatchTree.h"
#include "patches/XmlDepthCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr std::size_t headerSize = 4;
constexpr std::size_t pairSize = 8;

constexpr int zoomFlagNumber = 18;
constexpr int zoomedModuleNumber = 19;
constexpr int lastShortFormNumber = 693;

// Older "savedParams" files hold some 750 short children; anything far larger is not one.
constexpr juce::int64 maximumSavedParamsFileSize = 4 << 20;

using ParameterCatalogue::idOf;
using ParameterCatalogue::ProcessorRow;

// The ten numbers the 694-number format lacks sounded with these values in the versions that wrote it.
struct FixedValue
{
    const char* id;
    double value;
};
constexpr FixedValue shortFormDefaults[] = {
    {idOf (ProcessorRow::reverbSplit), 1.0},
    {idOf (ProcessorRow::reverbPreDelay), 0.1},
    {idOf (ProcessorRow::reverbSize), 0.2},
    {idOf (ProcessorRow::reverbDecay), 0.5},
    {idOf (ProcessorRow::reverbModulationFrequency), 1.0},
    {idOf (ProcessorRow::reverbModulationDepth), 0.3},
    {idOf (ProcessorRow::reverbDamping), 0.0},
    {idOf (ProcessorRow::reverbMix), 0.0},
    {idOf (ProcessorRow::vintage), 0.0},
};

juce::int32 readBigEndianInt (const juce::uint8* bytes) noexcept
{
    return static_cast<juce::int32> (juce::ByteOrder::bigEndianInt (bytes));
}

float readBigEndianFloat (const juce::uint8* bytes) noexcept
{
    const auto bits = juce::ByteOrder::bigEndianInt (bytes);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

LegacyNumberMap readPairs (const juce::uint8* bytes, std::size_t end)
{
    LegacyNumberMap numbers;
    for (std::size_t offset = headerSize; offset + pairSize <= end; offset += pairSize)
    {
        const int number = readBigEndianInt (bytes + offset);
        if (number < 0 || number >= ParameterIdTable::numberOfEntries)
            continue;
        numbers.emplace (number, readBigEndianFloat (bytes + offset + 4));
    }
    return numbers;
}

int base64Digit (juce::juce_wchar c) noexcept
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<int> (c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<int> (c - 'a') + 26;
    if (c >= '0' && c <= '9')
        return static_cast<int> (c - '0') + 52;
    return c == '+' ? 62 : 63;
}

LegacyNumberMap readAupresetPairs (const juce::File& file)
{
    const auto bytes = decodeAupresetData (readAupresetDataText (file));
    return readIndexValuePairs (bytes.getData(), bytes.getSize());
}

} // namespace

//==============================================================================
// ".aupreset" files, written by the Audio Unit of the earlier versions: a property list whose
// "<data>" entry holds the parameter block in base64, broken into lines.
juce::String readAupresetDataText (const juce::File& file)
{
    const auto content = readRegularFile (file, maximumAupresetFileSize);
    if (!content.wasRead())
        return {};

    const auto text = content.asText();
    const int start = text.indexOf ("<data>");
    if (start < 0)
        return {};

    const auto kept = text.substring (start + 6);
    const int end = kept.indexOf ("</data>");
    return end < 0 ? kept : kept.substring (0, end);
}

juce::MemoryBlock decodeAupresetData (const juce::String& dataText)
{
    return decodeBase64 (dataText.removeCharacters ("\t\n\r"));
}

bool isBase64Char (juce::juce_wchar c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

juce::MemoryBlock decodeBase64 (const juce::String& text)
{
    juce::MemoryOutputStream out;
    juce::uint32 group = 0;
    int digits = 0;

    for (auto c : text)
    {
        if (c == '=' || !isBase64Char (c))
            break;

        group = (group << 6) | static_cast<juce::uint32> (base64Digit (c));
        if (++digits == 4)
        {
            out.writeByte (static_cast<char> ((group >> 16) & 0xff));
            out.writeByte (static_cast<char> ((group >> 8) & 0xff));
            out.writeByte (static_cast<char> (group & 0xff));
            group = 0;
            digits = 0;
        }
    }

    // Three characters left carry two bytes, two carry one, one carries nothing.
    if (digits == 3)
    {
        out.writeByte (static_cast<char> ((group >> 10) & 0xff));
        out.writeByte (static_cast<char> ((group >> 2) & 0xff));
    }
    else if (digits == 2)
    {
        out.writeByte (static_cast<char> ((group >> 4) & 0xff));
    }

    return out.getMemoryBlock();
}

LegacyNumberMap readIndexValuePairs (const void* data, std::size_t size)
{
    if (data == nullptr)
        return {};
    return readPairs (static_cast<const juce::uint8*> (data), size);
}

// The earlier chunks: 694 pairs filling 5556 bytes, or 704 pairs up to offset 5636 with the XML
// text of the earlier parameter state behind them. The block never reads past either end.
LegacyNumberMap readLegacyStateBlock (ParameterIdTable& table, const void* data, std::size_t size)
{
    auto numbers = readIndexValuePairs (data, std::min (size, legacyPairBlockEnd));
    table.readPosition = legacyPairBlockEnd;
    return numbers;
}

bool holdsLegacyParameterSet (const LegacyNumberMap& numbers) noexcept
{
    // The map holds only numbers within 0..703, each once.
    return numbers.size() >= minimumLegacyNumbers;
}

void addParamChild (const juce::String& id, double value, juce::ValueTree& tree)
{
    juce::ValueTree child (PatchIds::param);
    child.setProperty (PatchIds::id, id, nullptr);
    child.setProperty (PatchIds::value, value, nullptr);
    tree.appendChild (child, nullptr);
}

juce::ValueTree createSavedParamsTree (const ParameterIdTable& table, LegacyNumberMap& numbers,
                                       LegacyConversionForm form)
{
    juce::ValueTree tree (LegacyIds::savedParams);
    bool zoomed = false;
    int zoomedModule = -1;

    const bool anyBeyondShortForm = !numbers.empty() && numbers.rbegin()->first > lastShortFormNumber;
    const bool complete = form == LegacyConversionForm::complete;
    const int lastWalked =
        complete && !anyBeyondShortForm ? lastShortFormNumber : ParameterIdTable::numberOfEntries - 1;

    for (int number = 0; number <= lastWalked; ++number)
    {
        const float value = numbers.emplace (number, 0.0f).first->second;

        if (number == zoomFlagNumber && value == 1.0f)
        {
            zoomed = true;
        }
        else if (number == zoomedModuleNumber)
        {
            // Truncated toward zero; a value no module number can come from leaves the zoom unset.
            if (std::isfinite (value) && std::abs (value) < 1.0e6f)
                zoomedModule = static_cast<int> (value);
        }
        else if (!table.isDeactivated (number) && std::isfinite (value))
        {
            addParamChild (table.getId (number), static_cast<double> (value), tree);
        }

        if (!complete && numbers.size() == static_cast<std::size_t> (number) + 1)
            break;
    }

    if (complete && !anyBeyondShortForm)
        for (const auto& fixed : shortFormDefaults)
            addParamChild (fixed.id, fixed.value, tree);

    numbers.clear();
    addParamChild (LegacyIds::zoomState.toString(), zoomed ? zoomedModule : 0, tree);
    return tree;
}

juce::ValueTree convertAupresetFile (const ParameterIdTable& table, const juce::File& file, LegacyConversionForm form)
{
    auto numbers = readAupresetPairs (file);
    if (!holdsLegacyParameterSet (numbers))
        return {};
    return createSavedParamsTree (table, numbers, form);
}

juce::ValueTree convertLegacyStateBlock (ParameterIdTable& table, const void* data, std::size_t size)
{
    auto numbers = readLegacyStateBlock (table, data, size);
    if (!holdsLegacyParameterSet (numbers))
        return {};
    return createSavedParamsTree (table, numbers, LegacyConversionForm::asRead);
}

// "savedParams" files: the parameter state of the versions before patches, saved whole as XML.
juce::ValueTree readSavedParamsFile (const juce::File& file)
{
    const auto content = readRegularFile (file, maximumSavedParamsFileSize);
    if (!content.wasRead())
        return {};

    // A library scan asks this of every ".xml" file, and nearly all are patches: the outer element
    // alone rules them out, before the whole document (hundreds of parameters) is parsed. The
    // framework's parser reads that element the same way in both passes, so the answer is the one a
    // whole parse would give. Even that element is read only through the check: the framework
    // expands a document type's entities in its attributes, some into themselves until the stack
    // is gone.
    const auto text = content.asText();
    const auto outer = parseOuterXmlElementWithinDepth (text);
    if (outer == nullptr || outer->getTagName() != LegacyIds::savedParams.toString())
        return {};

    const auto element = parseXmlWithinDepth (text);
    const auto tree = element != nullptr ? juce::ValueTree::fromXml (*element) : juce::ValueTree();
    if (!tree.hasType (LegacyIds::savedParams) || tree.getNumChildren() <= 8)
        return {};
    return tree;
}

bool isAcceptablePresetFile (const juce::File& file)
{
    if (file.hasFileExtension (".aupreset"))
        return holdsLegacyParameterSet (readAupresetPairs (file));

    if (file.hasFileExtension (".xml"))
        return readSavedParamsFile (file).isValid();

    return false;
}

void mergeSavedParamsInto (juce::ValueTree parameterData, const juce::ValueTree& savedParams)
{
    // By ID once, rather than a search of some 700 children for each of some 700 entries.
    NameMap<juce::ValueTree> byId;
    for (auto child : parameterData)
        if (child.hasType (PatchIds::param))
            byId.emplace (child[PatchIds::id].toString(), child);

    for (const auto& entry : savedParams)
    {
        // An entry that is no number would leave the parameter where the sound before had it.
        if (!PatchParameterAccess::numberFromValue (entry[PatchIds::value]).has_value())
            continue;

        const auto found = byId.find (entry[PatchIds::id].toString());
        if (found != byId.end())
            found->second.copyPropertiesFrom (entry, nullptr);
    }
}
