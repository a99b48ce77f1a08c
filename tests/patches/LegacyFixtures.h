// The earlier versions' files and chunks, built from their documented layouts: a parameter block of
// big-endian number and value pairs behind a 4-byte header; chunks of 5556 bytes (694 pairs) and
// 39684 bytes (704 pairs, then the XML text of the parameter state, zero-filled); ".aupreset" files
// with the block in base64 broken into CR LF lines; "savedParams" XML files. Test thread only.
#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace vorda::test::legacy
{
using Pairs = std::vector<std::pair<int, float>>;

// Numbers 0 to count - 1 in order, each at 0 unless the spot values give another.
inline Pairs numbered (int count, const std::map<int, float>& spots = {})
{
    Pairs pairs;
    for (int number = 0; number < count; ++number)
    {
        const auto spot = spots.find (number);
        pairs.emplace_back (number, spot != spots.end() ? spot->second : 0.0f);
    }
    return pairs;
}

inline void appendBigEndian (juce::MemoryBlock& block, juce::uint32 value)
{
    const juce::uint8 bytes[] = {static_cast<juce::uint8> (value >> 24), static_cast<juce::uint8> (value >> 16),
                                 static_cast<juce::uint8> (value >> 8), static_cast<juce::uint8> (value)};
    block.append (bytes, sizeof (bytes));
}

// The header (its content was never read) and the pairs.
inline juce::MemoryBlock pairBlock (const Pairs& pairs)
{
    juce::MemoryBlock block;
    appendBigEndian (block, 0x00000001);
    for (const auto& [number, value] : pairs)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        appendBigEndian (block, static_cast<juce::uint32> (number));
        appendBigEndian (block, bits);
    }
    return block;
}

// 694 pairs: exactly 5556 bytes.
inline juce::MemoryBlock shortChunk (const std::map<int, float>& spots)
{
    return pairBlock (numbered (694, spots));
}

// 704 pairs, then the text, then zeros up to 39684 bytes.
inline juce::MemoryBlock longChunk (const Pairs& pairs, const juce::String& tailText)
{
    auto block = pairBlock (pairs);
    block.append (tailText.toRawUTF8(), tailText.getNumBytesAsUTF8());
    block.setSize (39684, true);
    return block;
}

// The parameter state text of the versions that wrote the long chunks: controller mappings and the
// quick-slot tree naming the patch.
inline juce::String legacyTail (const juce::String& patchName,
                                const std::vector<std::pair<juce::String, int>>& mappings)
{
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<savedParams>\n  <MidiCCMappings>\n";
    for (const auto& [id, controller] : mappings)
        text << "    <Mapping ParameterID=\"" << id << "\" CCNumber=\"" << controller << "\"/>\n";
    text << "  </MidiCCMappings>\n  <PresetBrowser>\n    <Patch name=\"" << patchName
         << "\" path=\"C:\\Presets\\x.xml\"/>\n  </PresetBrowser>\n</savedParams>\n";
    return text;
}

// A property list as the earlier Audio Unit wrote it: the block in base64, 68 characters a line,
// lines ended by CR LF.
inline juce::String aupresetText (const juce::MemoryBlock& block, bool oneLine = false)
{
    const auto base64 = juce::Base64::toBase64 (block.getData(), block.getSize());
    juce::String lines;
    for (int start = 0; start < base64.length(); start += 68)
        lines << (oneLine ? "" : "\r\n\t") << base64.substring (start, start + 68);

    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<plist version=\"1.0\">\r\n<dict>\r\n\t<key>data</key>\r\n"
           "\t<data>" +
           lines + (oneLine ? "" : "\r\n\t") +
           "</data>\r\n\t<key>name</key>\r\n\t<string>x</string>\r\n</dict>\r\n</plist>\r\n";
}

// A parameter state file of the versions before patches.
inline juce::String savedParamsText (const std::vector<std::pair<juce::String, juce::String>>& params,
                                     const juce::String& rootTag = "savedParams")
{
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootTag + ">\n";
    for (const auto& [id, value] : params)
        text << "  <PARAM id=\"" << id << "\" value=\"" << value << "\"/>\n";
    return text + "</" + rootTag + ">\n";
}

inline juce::File writeFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text, false, false, nullptr);
    return file;
}
} // namespace vorda::test::legacy
