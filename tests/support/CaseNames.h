// The name a parameterised case shows in the test list, from the words that describe it: "marker
// left for the next start" becomes "marker_left_for_the_next_start".
#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace vorda::test
{
inline std::string caseNameOf (const juce::String& situation)
{
    return situation.retainCharacters ("abcdefghijklmnopqrstuvwxyz ").replace (" ", "_").toStdString();
}
} // namespace vorda::test
