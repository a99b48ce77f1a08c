// Texts that hash alike, for tests of the containers that hold texts read from files (names, paths,
// tags). Each text is a row of blocks, one of a pair for each bit of its index; both blocks of a
// pair leave the hash in the same state, so every text of as many blocks hashes to the same value
// and a hash set of them is a list. Test thread.
#pragma once

#include <juce_core/juce_core.h>

namespace vorda::test
{
// The framework's own text hash (a polynomial over code points, multiplier 101) takes "A" then
// U+0100 and "B" then U+009B alike. Up to 31 blocks after the prefix.
inline juce::String frameworkHashCollidingText (int index, int blocks, const juce::String& prefix = "Patch ")
{
    const juce::String first = juce::String ("A") + juce::String::charToString (0x100);
    const juce::String second = juce::String ("B") + juce::String::charToString (0x9b);
    juce::String text (prefix);
    for (int block = 0; block < blocks; ++block)
        text += ((index >> block) & 1) != 0 ? second : first;
    return text;
}

// 64-bit FNV-1a over the UTF-8 bytes, from its usual offset and with no prefix: pairs of
// eleven-character blocks found by a collision search, each pair from the state the blocks before
// it leave. Up to 16 blocks.
inline juce::String bytesHashCollidingText (int index, int blocks)
{
    static const char* const pairs[][2] = {
        {"3C27mxAmVNJ", "qEnXqUtzRXJ"}, {"Pk42FicGENC", "EFUv3sZ1nwH"}, {"NCarSeaHcEH", "PCUvlXSNL2P"},
        {"q_rNiase9zI", "zx12vwDDlGC"}, {"oqlq49CpgNA", "txR8ByJXcGD"}, {"B872bF-6hXL", "1I9y_N49gVO"},
        {"svmXadSeUtJ", "szsyT7j-X4C"}, {"VEByL_z2WuA", "l8Hbn03igSF"}, {"SF6pmJAy8sP", "EhCx1zt-YWE"},
        {"iMSzdJlpL6M", "bXR-5eP3w8A"}, {"-FZvW4fRF_E", "11Ezs0ibw_I"}, {"rDp4rGkF1xD", "a5R5XOF8frI"},
        {"GBxjil7R8cJ", "4xpSKNEvBbO"}, {"r46UgvMi7kE", "EXjNkSzJ9JC"}, {"MSoYmWJhYUC", "1cKsRgnyQTN"},
        {"rMI3cEMuLrP", "gl1mgwVA9qM"},
    };
    jassert (blocks <= static_cast<int> (std::size (pairs)));
    juce::String text;
    for (int block = 0; block < blocks; ++block)
        text += pairs[block][((index >> block) & 1) != 0 ? 1 : 0];
    return text;
}
} // namespace vorda::test
