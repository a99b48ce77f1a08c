// Texts of an exact number of UTF-8 bytes in the shapes that cost the instrument's writers the most:
// plain words, characters beyond ASCII (the XML writer spells each as a reference of up to ten
// bytes), the characters the XML writer escapes (& < > " ' and line ends), and one word without a
// break. The round-trip tests fill every field with each of them at its bound.
#pragma once

#include <juce_core/juce_core.h>

namespace vorda::test
{
enum class TextShape
{
    asciiWords,
    nonAscii,
    escaped,
    unbrokenWord
};

struct TextShapeCase
{
    const char* what;
    TextShape shape;
};

inline constexpr TextShapeCase textShapes[] = {{"ASCII words", TextShape::asciiWords},
                                               {"non-ASCII characters", TextShape::nonAscii},
                                               {"characters the XML writer escapes", TextShape::escaped},
                                               {"one unbroken word", TextShape::unbrokenWord}};

// A text of exactly `bytes` bytes of UTF-8 in that shape (a non-ASCII text ends in ASCII letters
// where a whole character no longer fits).
inline juce::String textOfBytes (TextShape shape, int bytes)
{
    juce::StringArray pieces;
    switch (shape)
    {
    case TextShape::asciiWords:
        pieces = {"Lorem ", "ipsum ", "dolor ", "sit ", "amet, "};
        break;
    case TextShape::nonAscii:
        pieces = {juce::String::charToString (0xdf), juce::String::charToString (0x416),
                  juce::String::charToString (0x20ac), juce::String::charToString (0x1d11e)};
        break;
    case TextShape::escaped:
        pieces = {"&", "<", ">", "\"", "'", "\r", "\n"};
        break;
    case TextShape::unbrokenWord:
        pieces = {"w"};
        break;
    }

    // Built in a stream: the framework's text measures itself at every append.
    juce::MemoryOutputStream text (static_cast<size_t> (bytes) + 4);
    int used = 0;
    for (int i = 0;; ++i)
    {
        const auto& piece = pieces[i % pieces.size()];
        const auto size = static_cast<int> (piece.getNumBytesAsUTF8());
        if (used + size > bytes)
            break;
        text << piece;
        used += size;
    }
    if (used < bytes)
        text.writeRepeatedByte ('a', static_cast<size_t> (bytes - used));
    return text.toUTF8();
}

// A text of exactly `characters` characters in that shape (the patch's texts are bounded in
// characters; beyond ASCII each takes two to four bytes).
inline juce::String textOfCharacters (TextShape shape, int characters)
{
    return textOfBytes (shape, characters * 4).substring (0, characters);
}

// A path of exactly `bytes` bytes: "/" and a text of that shape.
inline juce::String pathOfBytes (TextShape shape, int bytes)
{
    return "/" + textOfBytes (shape, bytes - 1);
}

// A file below the folder whose path is the longest the system takes (4,095 bytes): folders of
// names of 250 bytes, the last one shorter, and a name of `nameBytes` (the extension included).
inline juce::File fileEndingTheLongestPath (const juce::File& folder, int nameBytes, const juce::String& extension)
{
    constexpr int longestPath = 4095;
    const auto bytesOf = [] (const juce::File& file)
    { return static_cast<int> (file.getFullPathName().getNumBytesAsUTF8()); };
    auto deepest = folder;
    while (bytesOf (deepest) + 1 + 250 + 1 + nameBytes <= longestPath)
        deepest = deepest.getChildFile (textOfBytes (TextShape::unbrokenWord, 250));
    if (const int last = longestPath - nameBytes - 1 - 1 - bytesOf (deepest); last > 0)
        deepest = deepest.getChildFile (textOfBytes (TextShape::unbrokenWord, last));
    const int stemBytes = longestPath - bytesOf (deepest) - 1 - static_cast<int> (extension.getNumBytesAsUTF8());
    return deepest.getChildFile (textOfBytes (TextShape::unbrokenWord, stemBytes) + extension);
}
} // namespace vorda::test
