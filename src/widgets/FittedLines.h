// A text broken into lines no wider than a given width, for texts that may hold any number of line
// breaks and words of any length (the in-editor alerts' messages): the text's own line breaks are
// kept, a line too wide is broken after its last space that fits, a word too wide between two
// letters. The lines are then placed in an area: each centred, the block centred vertically; where
// there are more lines than the area holds, either the first ones that fit, the last of them ending
// with an ellipsis, or, for a view that scrolls, those from a given line on. Nothing is ever placed
// outside the area. Message thread (fonts).
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

class FittedLines
{
public:
    FittedLines (const juce::Font& font, const juce::String& text, float width);

    int getNumLines() const noexcept { return static_cast<int> (lines.size()); }
    // The height all the lines take, one font height each.
    float getHeight() const noexcept { return static_cast<float> (lines.size()) * font.getHeight(); }
    // How many whole lines an area this high holds.
    int getNumLinesFitting (float areaHeight) const noexcept;
    // The lines that fit in the area (the area's width should be the width they were broken for),
    // the last one shown ending with an ellipsis when more text follows.
    juce::GlyphArrangement arrange (juce::Rectangle<float> area) const;
    // The lines that fit in the area from `firstLine` on, as a view that scrolls through the text
    // shows them: the lines after can be scrolled to, so only the text's very end, where it went on
    // past the most lines kept, ends with an ellipsis.
    juce::GlyphArrangement arrangeFrom (juce::Rectangle<float> area, int firstLine) const;

private:
    // One line's glyphs from x = 0 on one baseline at y = 0, and the width of its visible part.
    struct Line
    {
        juce::GlyphArrangement glyphs;
        float width = 0.0f;
    };

    // The paragraph (a text without line breaks) as lines no wider than `width`.
    void addParagraph (const juce::String& paragraph);
    void addLine (juce::GlyphArrangement& paragraph, int start, int end);
    // The line cut so that it and an ellipsis fit the width, with the ellipsis.
    Line withEllipsis (const Line& line, float areaWidth) const;
    // Lines [first, first + count) centred in the area, the last one cut with an ellipsis if asked.
    juce::GlyphArrangement arrangeLines (juce::Rectangle<float> area, int first, int count, bool ellipsisOnLast) const;

    juce::Font font;
    float width;
    std::vector<Line> lines;
    // More text followed the lines kept (beyond the most lines any area shows).
    bool cutShort = false;
};
