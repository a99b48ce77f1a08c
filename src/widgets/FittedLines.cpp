/*
 * Breaks a text into lines no wider than a given width and places them, centred both ways, in an
 * area. The constructor does the breaking: it splits the text into paragraphs, addParagraph finds
 * the breaks from measured glyphs, and addLine stores each line starting at x 0 on baseline 0. The
 * arrange methods then pick the lines to show, and arrangeLines moves copies of them into the
 * area, so one object can serve areas of different sizes. cutShort carries the news that text was
 * dropped while breaking to the arranging, which marks it with an ellipsis.
 */
#include "widgets/FittedLines.h"

#include "patches/MessageNames.h"

#include <cmath>

namespace
{
// No area shows more lines than this; a text of more is kept to these (and the last one shown says
// that more followed), so a text of a million line breaks costs what a long one does.
constexpr int mostLines = 1000;

bool isLineBreak (juce::juce_wchar c)
{
    return c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The text's paragraphs, split at every kind of line break ("\r\n" is one), other control characters
// (tabs among them) as spaces. Each paragraph is copied once, so a long text costs in proportion.
juce::StringArray paragraphsOf (const juce::String& text)
{
    juce::StringArray paragraphs;
    auto start = text.getCharPointer();
    for (auto p = start;;)
    {
        // Taken before the character is read, so the break itself stays out of the paragraph.
        // "a\r\nb" gives "a" and "b"; an empty text gives one empty paragraph.
        const auto end = p;
        if (p.isEmpty())
        {
            paragraphs.add (MessageNames::asOneLine (juce::String (start, end)));
            return paragraphs;
        }
        const auto c = p.getAndAdvance();
        if (!isLineBreak (c))
            continue;

        paragraphs.add (MessageNames::asOneLine (juce::String (start, end)));
        if (c == '\r' && *p == '\n')
            ++p;
        start = p;
        // Stops at one paragraph more than the limit, 1001, so that the constructor still meets
        // one it has no room for and sets cutShort.
        if (paragraphs.size() > mostLines)
            return paragraphs;
    }
}

const juce::String& ellipsis()
{
    static const juce::String text{juce::CharPointer_UTF8 ("\xe2\x80\xa6")};
    return text;
}
} // namespace

FittedLines::FittedLines (const juce::Font& fontToUse, const juce::String& text, float widthToFit)
    : font (fontToUse), width (widthToFit)
{
    if (width <= 0.0f)
        return;

    for (const auto& paragraph : paragraphsOf (text))
    {
        if (static_cast<int> (lines.size()) >= mostLines)
        {
            cutShort = true;
            break;
        }
        addParagraph (paragraph);
    }

    // Blank lines before and after the text would only move it off the centre.
    const auto isBlank = [] (const Line& line) { return line.glyphs.getNumGlyphs() == 0; };
    // The blank lines at the end go first; a text of nothing but blank lines is empty after that,
    // and the search from the front finds nothing to do.
    while (!lines.empty() && isBlank (lines.back()))
        lines.pop_back();
    std::size_t firstShown = 0;
    while (firstShown < lines.size() && isBlank (lines[firstShown]))
        ++firstShown;
    lines.erase (lines.begin(), lines.begin() + static_cast<std::ptrdiff_t> (firstShown));
    if (lines.size() > static_cast<std::size_t> (mostLines))
    {
        lines.resize (static_cast<std::size_t> (mostLines));
        cutShort = true;
    }
}

void FittedLines::addParagraph (const juce::String& paragraph)
{
    // A blank paragraph keeps a line without glyphs, so the gap between its neighbours survives.
    if (paragraph.trim().isEmpty())
    {
        lines.emplace_back();
        return;
    }

    // The whole paragraph is laid out once as a single line, and the breaks are then found from
    // the glyphs' positions in it.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, paragraph, 0.0f, 0.0f);
    const int count = glyphs.getNumGlyphs();

    int start = 0;
    while (start < count && static_cast<int> (lines.size()) < mostLines)
    {
        // Positions run on from the paragraph's start, so a line's width is measured from its own
        // first glyph. With glyphs 10 wide and a width of 50, "abc defgh" overflows at "e" (right
        // edge 60) and breaks after the space; "defgh", exactly 50 wide, then fits on the next
        // line.
        const float left = glyphs.getGlyph (start).getLeft();
        int breakAfterWord = -1;
        bool wordSeen = false;
        int end = count;
        for (int i = start; i < count; ++i)
        {
            const auto& glyph = glyphs.getGlyph (i);
            if (glyph.isWhitespace())
            {
                // Only a space after a word is a place to break; breaking at the spaces that open
                // a paragraph would give a line with nothing on it. Spaces are not tested against
                // the width, since addLine trims them from the line's end.
                if (wordSeen)
                    breakAfterWord = i + 1;
                continue;
            }
            // A line holds at least one letter, however narrow the width.
            if (glyph.getRight() - left > width && i > start)
            {
                // A word too long for a line of its own has no break before it and is cut at the
                // glyph that overflows. Either way end lies past start, so the loop moves on.
                end = breakAfterWord > start ? breakAfterWord : i;
                break;
            }
            wordSeen = true;
        }

        addLine (glyphs, start, end);
        start = end;
        while (start < count && glyphs.getGlyph (start).isWhitespace())
            ++start;
    }
    // Glyphs are left over only when the limit on lines ended the loop.
    if (start < count)
        cutShort = true;
}

void FittedLines::addLine (juce::GlyphArrangement& paragraph, int start, int end)
{
    // Trailing spaces would count in the width and push the centred line to the left.
    while (end > start && paragraph.getGlyph (end - 1).isWhitespace())
        --end;

    Line line;
    for (int i = start; i < end; ++i)
        line.glyphs.addGlyph (paragraph.getGlyph (i));
    if (end > start)
    {
        const float left = paragraph.getGlyph (start).getLeft();
        line.glyphs.moveRangeOfGlyphs (0, -1, -left, 0.0f);
        line.width = paragraph.getGlyph (end - 1).getRight() - left;
    }
    lines.push_back (std::move (line));
}

// Drops glyphs from the end until the dots fit after the last one left. With an area 100 wide,
// dots 10 wide and right edges at 88 and 96, the glyph ending at 96 goes (106) and the one at 88
// stays, giving a width of 98. If no glyph can stay, the dots stand alone.
FittedLines::Line FittedLines::withEllipsis (const Line& line, float areaWidth) const
{
    juce::GlyphArrangement dots;
    dots.addLineOfText (font, ellipsis(), 0.0f, 0.0f);
    const float dotsWidth = dots.getNumGlyphs() > 0 ? dots.getGlyph (dots.getNumGlyphs() - 1).getRight() : 0.0f;

    Line cut = line;
    float end = 0.0f;
    for (int last = cut.glyphs.getNumGlyphs() - 1; last >= 0; --last)
    {
        const auto& glyph = cut.glyphs.getGlyph (last);
        if (!glyph.isWhitespace() && glyph.getRight() + dotsWidth <= areaWidth)
        {
            end = glyph.getRight();
            break;
        }
        cut.glyphs.removeRangeOfGlyphs (last, 1);
    }
    dots.moveRangeOfGlyphs (0, -1, end, 0.0f);
    cut.glyphs.addGlyphArrangement (dots);
    cut.width = end + dotsWidth;
    return cut;
}

int FittedLines::getNumLinesFitting (float areaHeight) const noexcept
{
    const float lineHeight = font.getHeight();
    if (lineHeight <= 0.0f || areaHeight <= 0.0f)
        return 0;
    // A hair of tolerance: an area made to hold n lines holds them despite rounding.
    return static_cast<int> (std::floor (areaHeight / lineHeight + 0.001f));
}

juce::GlyphArrangement FittedLines::arrange (juce::Rectangle<float> area) const
{
    const int shown = std::min (getNumLinesFitting (area.getHeight()), getNumLines());
    return arrangeLines (area, 0, shown, shown < getNumLines() || cutShort);
}

juce::GlyphArrangement FittedLines::arrangeFrom (juce::Rectangle<float> area, int firstLine) const
{
    const int fitting = std::min (getNumLinesFitting (area.getHeight()), getNumLines());
    const int first = juce::jlimit (0, getNumLines() - fitting, firstLine);
    return arrangeLines (area, first, fitting, cutShort && first + fitting == getNumLines());
}

juce::GlyphArrangement FittedLines::arrangeLines (juce::Rectangle<float> area, int first, int count,
                                                  bool ellipsisOnLast) const
{
    juce::GlyphArrangement arranged;
    const float lineHeight = font.getHeight();
    if (count <= 0 || area.isEmpty() || lineHeight <= 0.0f)
        return arranged;

    const float top = area.getY() + std::max (0.0f, area.getHeight() - static_cast<float> (count) * lineHeight) * 0.5f;
    for (int i = 0; i < count; ++i)
    {
        const auto& whole = lines[static_cast<std::size_t> (first + i)];
        const auto line = ellipsisOnLast && i == count - 1 ? withEllipsis (whole, area.getWidth()) : whole;
        auto glyphs = line.glyphs;
        float lineWidth = line.width;
        // Only a single letter wider than the whole area is squeezed.
        if (lineWidth > area.getWidth())
        {
            glyphs.stretchRangeOfGlyphs (0, -1, area.getWidth() / lineWidth);
            lineWidth = area.getWidth();
        }
        // Glyphs are placed by their baseline, hence the ascent. The minimum keeps the last line
        // from passing the bottom when the rounding tolerance let it in.
        glyphs.moveRangeOfGlyphs (0, -1, area.getX() + (area.getWidth() - lineWidth) * 0.5f,
                                  std::min (top + static_cast<float> (i) * lineHeight, area.getBottom() - lineHeight) +
                                      font.getAscent());
        arranged.addGlyphArrangement (glyphs);
    }
    return arranged;
}
