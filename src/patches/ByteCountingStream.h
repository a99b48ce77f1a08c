// An output stream that counts the bytes written to it and keeps none: what a writer would produce,
// measured before anything is written (a data file written back, a library record in the file's
// form). The framework's XML writer asks for the position to know when a line passes its width, so
// the count is the position. Any thread; one stream per writer.
#pragma once

#include <juce_core/juce_core.h>

class ByteCountingStream final : public juce::OutputStream
{
public:
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return bytes; }
    bool write (const void*, size_t numberOfBytes) override
    {
        bytes += static_cast<juce::int64> (numberOfBytes);
        return true;
    }
    bool writeRepeatedByte (juce::uint8, size_t repetitions) override
    {
        bytes += static_cast<juce::int64> (repetitions);
        return true;
    }

private:
    juce::int64 bytes = 0;
};
