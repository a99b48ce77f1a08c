#include "widgets/TextBar.h"

#include "widgets/Palette.h"

namespace
{
juce::Path magnifierShape()
{
    juce::Path shape;
    shape.addEllipse (0.0f, 0.0f, 10.0f, 10.0f);
    shape.addEllipse (2.0f, 2.0f, 6.0f, 6.0f);
    shape.setUsingNonZeroWinding (false);
    juce::Path handle;
    handle.startNewSubPath (8.5f, 8.5f);
    handle.lineTo (14.0f, 14.0f);
    juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (handle, handle);
    shape.addPath (handle);
    return shape;
}
} // namespace

TextBar::TextBar (bool withSearchIcon)
{
    // The text (and the placeholder, drawn by the look) sits in the middle of the field's height.
    setJustification (juce::Justification::centredLeft);

    if (withSearchIcon)
    {
        const juce::Colour icon (Palette::lightText);
        searchButton = std::make_unique<juce::ShapeButton> ("search", icon.withAlpha (0.7f), icon, icon.darker (0.3f));
        searchButton->setShape (magnifierShape(), false, true, false);
        searchButton->onClick = [this]
        {
            if (onSearch)
                onSearch();
        };
        addAndMakeVisible (*searchButton);
    }
}

void TextBar::resized()
{
    if (searchButton != nullptr)
    {
        // The text stops short of the icon.
        const int side = getHeight() * 6 / 10;
        const int gap = getHeight() / 4;
        searchButton->setBounds (getWidth() - side - gap, (getHeight() - side) / 2, side, side);
        const juce::BorderSize<int> border (0, 0, 0, side + gap);
        if (getBorder() != border)
        {
            setBorder (border); // lays the text out again
            return;
        }
    }

    juce::TextEditor::resized();
}

void TextBar::setPlaceholderText (const juce::String& text)
{
    placeholderText = " " + text;
    repaint();
}
