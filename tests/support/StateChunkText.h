// A plug-in state chunk made from a state's XML text as any writer may have made it, for tests that
// hand a host's project to the instrument. Any thread.
#pragma once

#include <juce_core/juce_core.h>

namespace vorda::test
{
// "VC2!", the text's length, the text, a zero byte: the framework's binary form of an XML state.
inline juce::MemoryBlock chunkOfText (const juce::String& text)
{
    juce::MemoryOutputStream chunk;
    chunk.writeInt (0x21324356);
    chunk.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
    chunk.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    chunk.writeByte (0);
    return chunk.getMemoryBlock();
}
} // namespace vorda::test
