#include "program/WrappingLabel.h"

namespace tavrin::gui
{
juce::GlyphArrangement WrappingLabel::arrangeText (juce::Rectangle<int> area) const
{
    // The look-and-feel asks for the label it measures, though it only reads it.
    const auto labelFont = getLookAndFeel().getLabelFont (const_cast<WrappingLabel&> (*this));
    const auto textArea = getBorderSize().subtractedFrom (area).toFloat();
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (labelFont, getText(), textArea.getX(), textArea.getY() + labelFont.getAscent(),
                             textArea.getWidth(), juce::Justification::left);
    return glyphs;
}

int WrappingLabel::getHeightFor (int width) const
{
    const auto glyphs = arrangeText ({width, 0});
    if (glyphs.getNumGlyphs() == 0)
        return getBorderSize().getTopAndBottom();
    return juce::roundToInt (std::ceil (glyphs.getBoundingBox (0, -1, true).getBottom())) + getBorderSize().getBottom();
}

void WrappingLabel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));
    auto glyphs = arrangeText (getLocalBounds());
    // Centred in the height it was given, as a one-line label is.
    const auto spare = getHeight() - getHeightFor (getWidth());
    glyphs.moveRangeOfGlyphs (0, -1, 0.0f, (float)std::max (0, spare / 2));
    g.setColour (findColour (textColourId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    glyphs.draw (g);
}
} // namespace tavrin::gui
