// Patches whose texts stand at their bounds (patches/PatchTextBounds.h), for the round trips of the
// patch file, the state chunk and the standalone program's settings: each text in words of ASCII,
// in letters of two to four bytes, in the characters the framework's writer spells as references
// (& " ' < > line ends, a tab and a code point above U+FFFF, which it writes in ten bytes), and as
// one unbroken word. Test thread only.
#pragma once

#include "patches/PatchFileName.h"
#include "patches/PatchTextBounds.h"
#include "patches/PatchTree.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vorda::test
{
enum class TextKind
{
    asciiWords,
    nonAscii,
    escaped,
    oneWord,
    aboveBasicPlane // U+10FFFF only: the most bytes the writer spends on a character
};

inline const char* describe (TextKind kind)
{
    switch (kind)
    {
    case TextKind::asciiWords:
        return "ASCII words";
    case TextKind::nonAscii:
        return "non-ASCII letters";
    case TextKind::escaped:
        return "characters written as references";
    case TextKind::oneWord:
        return "one unbroken word";
    case TextKind::aboveBasicPlane:
        return "code points above U+FFFF";
    }
    return "";
}

// `characters` characters of the kind, its palette over and over (no commas: the tags are made of
// these too).
inline juce::String textOf (TextKind kind, int characters)
{
    const char* palette = "x";
    switch (kind)
    {
    case TextKind::asciiWords:
        palette = "Lorem ipsum dolor sit amet ";
        break;
    case TextKind::nonAscii:
        palette =
            "\xd0\x96\xd0\xb8\xd0\xb7\xd0\xbd\xd1\x8c \xc3\xa9t\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80 ";
        break;
    case TextKind::escaped:
        palette = "&\"'<>\r\n\t\xf4\x8f\xbf\xbf";
        break;
    case TextKind::oneWord:
        palette = "x";
        break;
    case TextKind::aboveBasicPlane:
        palette = "\xf4\x8f\xbf\xbf";
        break;
    }

    const auto piece = juce::String (juce::CharPointer_UTF8 (palette));
    auto remaining = characters;
    juce::MemoryOutputStream out;
    for (auto c = piece.getCharPointer(); remaining > 0; --remaining)
    {
        if (c.isEmpty())
            c = piece.getCharPointer();
        out.appendUTF8Char (c.getAndAdvance());
    }
    return out.toUTF8();
}

// The longest name of the kind: as many of its characters as fit in the name's bytes.
inline juce::String nameOf (TextKind kind)
{
    const auto text = textOf (kind, longestPatchNameBytes);
    auto end = text.getCharPointer();
    int bytes = 0;
    while (!end.isEmpty())
    {
        const auto length = static_cast<int> (juce::CharPointer_UTF8::getBytesRequiredFor (*end));
        if (bytes + length > longestPatchNameBytes)
            break;
        bytes += length;
        ++end;
    }
    return juce::String (text.getCharPointer(), end);
}

// The most tags a list may hold, each of the longest.
inline juce::String tagListOf (TextKind kind)
{
    juce::MemoryOutputStream list;
    const auto tag = textOf (kind, longestPatchText);
    for (int i = 0; i < mostNumberedTags; ++i)
        list << tag << ",";
    return list.toUTF8();
}

// A property name another program might write, of the longest a patch keeps.
inline juce::String otherPropertyName (int number)
{
    return juce::String (number).paddedLeft ('p', longestPatchText);
}

// A patch named "Bounds" in collection "Mine", with a couple of values and the given metadata.
inline juce::ValueTree boundsPatch (const std::vector<std::pair<juce::Identifier, juce::String>>& metadata)
{
    auto patch = createEmptyPatchTree();
    auto texts = patch.getChildWithName (PatchIds::metadata);
    texts.setProperty (PatchIds::name, "Bounds", nullptr);
    texts.setProperty (PatchIds::collection, "Mine", nullptr);
    for (const auto& [property, text] : metadata)
        texts.setProperty (property, text, nullptr);

    auto data = patch.getChildWithName (PatchIds::parameterData);
    for (const auto& [id, value] : {std::pair<const char*, double>{"GlobalDetune", 0.4}, {"DelayMix", 0.6}})
        data.appendChild (juce::ValueTree (PatchIds::param)
                              .setProperty (PatchIds::id, id, nullptr)
                              .setProperty (PatchIds::value, value, nullptr),
                          nullptr);
    return patch;
}

// The largest patch within the bounds: every text of the metadata at its bound in the characters the
// writer spends most bytes on, the most tags, and the most properties of another program's a patch
// keeps, each named and filled to its bound.
inline juce::ValueTree largestPatch()
{
    const auto kind = TextKind::aboveBasicPlane;
    std::vector<std::pair<juce::Identifier, juce::String>> metadata{{PatchIds::name, nameOf (kind)},
                                                                    {PatchIds::notes, textOf (kind, longestPatchNotes)},
                                                                    {PatchIds::types, tagListOf (kind)},
                                                                    {PatchIds::timbres, tagListOf (kind)}};
    for (const auto* property : {&PatchIds::author, &PatchIds::collection, &PatchIds::category, &PatchIds::favourite,
                                 &PatchIds::instrument, &PatchIds::alpha, &PatchIds::macroLabel1,
                                 &PatchIds::macroLabel2, &PatchIds::macroLabel3, &PatchIds::macroLabel4})
        metadata.emplace_back (*property, textOf (kind, longestPatchText));
    for (int i = 0; i < mostOtherMetadataProperties; ++i)
        metadata.emplace_back (otherPropertyName (i), textOf (kind, longestPatchText));
    return boundsPatch (metadata);
}
} // namespace vorda::test
