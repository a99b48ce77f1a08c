// The readers of the earlier versions' presets: ".aupreset" files (a base64 block of numbered
// parameter values), the binary block at the start of an earlier plug-in state chunk, and older
// "savedParams" XML files. Each becomes a "savedParams" tree of "PARAM" {"id", "value"} children in
// plain units, named through the parameter-number table. Free functions without shared state: the
// library scan's worker, the browser's import task, a host's state thread and the message thread
// call them.
#pragma once

#include "engine/ParameterCatalogue.h"
#include "patches/ParameterIdTable.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <map>

namespace LegacyIds
{
inline const juce::Identifier savedParams{"savedParams"};
inline const juce::Identifier zoomState{ParameterCatalogue::idOf (ParameterCatalogue::HostOnlyParameter::zoomState)};
} // namespace LegacyIds

// Parameter number to value, as the pairs gave them; of a number given twice the first counts.
using LegacyNumberMap = std::map<int, float>;

// How far a conversion walks the numbers. The complete form gives every number 0 to 703 (the ten
// that the 694-number format lacks take the values those versions sounded with); the form as read
// stops where the pairs stop.
enum class LegacyConversionForm
{
    complete,
    asRead
};

// The earlier versions' data comes with exactly 694 or 704 numbers. Anything holding fewer distinct
// numbers within 0..703 is not theirs, and is neither listed, imported nor loaded.
constexpr std::size_t minimumLegacyNumbers = 694;

// Earlier state chunks: 694 pairs alone, or 704 pairs followed by an XML text.
constexpr std::size_t shortLegacyChunkSize = 5556;
constexpr std::size_t longLegacyChunkSize = 39684;
constexpr std::size_t legacyPairBlockEnd = 5636;

// The largest ".aupreset" file read: the earlier versions' files are a few tens of kilobytes.
constexpr juce::int64 maximumAupresetFileSize = 1 << 20;

// The text between the first "<data>" and the first "</data>" after it (to the end when there is
// none); empty when the file is missing, unreadable, too large or has no "<data>".
juce::String readAupresetDataText (const juce::File& file);

// The data block's bytes: tabs, line feeds and carriage returns dropped, the rest base64-decoded.
juce::MemoryBlock decodeAupresetData (const juce::String& dataText);

// RFC 4648 with the standard alphabet, padding optional; decoding stops at the first "=" or at the
// first character outside the alphabet.
juce::MemoryBlock decodeBase64 (const juce::String& text);
bool isBase64Char (juce::juce_wchar c) noexcept;

// The pairs after the 4-byte header: a big-endian signed 32-bit number, then a big-endian 32-bit
// float, 8 bytes each; a trailing fragment is ignored. Numbers outside 0..703 are dropped.
LegacyNumberMap readIndexValuePairs (const void* data, std::size_t size);

// The pairs of an earlier state chunk, up to its offset 5636 or its end; leaves the table's read
// position at 5636, where the long form's XML text begins.
LegacyNumberMap readLegacyStateBlock (ParameterIdTable& table, const void* data, std::size_t size);

// Whether the pairs can be an earlier version's: at least 694 distinct numbers within 0..703.
bool holdsLegacyParameterSet (const LegacyNumberMap& numbers) noexcept;

// The "savedParams" tree of the numbers (consumed). Numbers 18 and 19 give the zoom state;
// deactivated numbers and values that are not finite give no entry, so the reader's default stays.
juce::ValueTree createSavedParamsTree (const ParameterIdTable& table, LegacyNumberMap& numbers,
                                       LegacyConversionForm form);

void addParamChild (const juce::String& id, double value, juce::ValueTree& tree);

// An ".aupreset" file converted; an invalid tree when it holds no earlier parameter set.
juce::ValueTree convertAupresetFile (const ParameterIdTable& table, const juce::File& file, LegacyConversionForm form);

// The pairs of an earlier state chunk converted in the form as read; an invalid tree when they are
// no earlier parameter set.
juce::ValueTree convertLegacyStateBlock (ParameterIdTable& table, const void* data, std::size_t size);

// An older "savedParams" XML file as a tree; an invalid tree when it is not one, has fewer than
// nine children, or is too large to be one.
juce::ValueTree readSavedParamsFile (const juce::File& file);

// The library scan's accept function: an ".aupreset" file holding an earlier parameter set, or an
// ".xml" file whose root is "savedParams" with nine or more children. Extensions in any case.
bool isAcceptablePresetFile (const juce::File& file);

// Copies each converted entry's properties onto the "PARAM" of the same "id" in the parameter data;
// entries naming no parameter there are dropped. The parameter data keeps everything else.
void mergeSavedParamsInto (juce::ValueTree parameterData, const juce::ValueTree& savedParams);
