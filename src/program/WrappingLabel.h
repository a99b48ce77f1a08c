#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrin::gui
{
// A label whose text breaks at word boundaries (and inside a word longer than the width, such as a
// path) over as many lines as it needs, instead of squeezing or cutting it. getHeightFor says how
// tall it must be at a width for every line to show.
class WrappingLabel final : public juce::Label
{
public:
    int getHeightFor (int width) const;
    void paint (juce::Graphics&) override;

private:
    juce::GlyphArrangement arrangeText (juce::Rectangle<int> area) const;
};
} // namespace tavrin::gui
