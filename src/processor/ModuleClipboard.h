// The module clipboard: the settings of one voice module, copied from the host parameter state and
// pasted onto any module (the one copied from included) as a single undo step. Its level and pan
// stay with each module. The editor's module views call copy and paste on the message thread; the
// pasted values reach the engine through the host parameters.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class ModuleClipboard
{
public:
    static constexpr int numEntries = 68;

    // One module parameter, by its ID without "voice" + module number; an empty suffix is unused.
    struct Entry
    {
        juce::String suffix;
        float value = 0.0f;
    };

    explicit ModuleClipboard (juce::AudioProcessorValueTreeState& parameterState);

    // Message thread: takes the values the parameter state holds for module moduleNumber (1..8)
    // after bringing the state in line with the parameters. Other module numbers do nothing.
    void copy (int moduleNumber);

    // Message thread: one undo transaction that sets every copied parameter of module moduleNumber.
    // Nothing changes before the first copy.
    void paste (int moduleNumber);

    bool isValid() const noexcept { return valid; }
    const std::array<Entry, numEntries>& getEntries() const noexcept { return entries; }

private:
    juce::AudioProcessorValueTreeState& state;
    std::array<Entry, numEntries> entries;
    bool valid = false;

    JUCE_DECLARE_NON_COPYABLE (ModuleClipboard)
};
