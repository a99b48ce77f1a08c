/*
 * Checks how FittedLines breaks a text into lines, cuts what does not fit and centres the result.
 * Each test builds a FittedLines from a font, a text and a width, asks it for glyphs in an area
 * and reads those glyphs back: linesOf() sorts them into rows by baseline, and bounding boxes give
 * positions. The fixture's fixed-pitch font, 20 high, makes row numbers and widths easy to
 * predict.
 */
#include "widgets/FittedLines.h"

#include "widgets/EmbeddedFonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// U+2026 as its three UTF-8 bytes. The pointer type names the encoding, since a plain char pointer
// given to juce::String is taken as ASCII.
const juce::String ellipsis{juce::CharPointer_UTF8 ("\xe2\x80\xa6")};

class FittedLinesTest : public ::testing::Test
{
protected:
    // The text of each line of an arrangement whose first line lies at `top`, blank lines as empty
    // texts: glyphs are told apart by their baselines.
    juce::StringArray linesOf (juce::GlyphArrangement glyphs, float top) const
    {
        juce::StringArray lines;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            const auto& glyph = glyphs.getGlyph (i);
            // The first baseline lies one ascent below `top`, and each further line adds one font
            // height. A baseline at top + ascent + 40 gives 40 / 20 = row 2; rounding absorbs
            // small float errors.
            const auto row =
                static_cast<int> (std::lround ((glyph.getBaselineY() - font.getAscent() - top) / font.getHeight()));
            // A blank line has no glyph to announce it, so the rows skipped before this one are
            // added as empty texts here. Blank lines after the last glyph would not show up in the
            // result.
            while (lines.size() <= row)
                lines.add ({});
            lines.getReference (row) += juce::String::charToString (glyph.getCharacter());
        }
        for (auto& line : lines)
            line = line.trimEnd();
        return lines;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    // Every letter as wide as the next: a line's width is its length.
    juce::Font font{juce::Font (getMenloTypeface()).withHeight (20.0f)};
};

TEST_F (FittedLinesTest, EachLineBreakOfAnySystemStartsOneLine)
{
    struct Case
    {
        const char* what;
        juce::String text;
        juce::StringArray lines;
    };
    const Case cases[] = {
        {"Unix", "one\ntwo", {"one", "two"}},
        {"another system's", "one\r\ntwo\r\nthree", {"one", "two", "three"}},
        {"an old Mac's", "one\rtwo", {"one", "two"}},
        {"a blank line kept", "one\n\ntwo", {"one", "", "two"}},
        {"another system's blank line", "one\r\n\r\ntwo", {"one", "", "two"}},
        {"the line separator", juce::String ("one") + juce::juce_wchar (0x2028) + "two", {"one", "two"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const FittedLines lines (font, c.text, 1000.0f);
        EXPECT_EQ (lines.getNumLines(), c.lines.size());
        const float height = lines.getHeight();
        EXPECT_EQ (linesOf (lines.arrange ({0.0f, 0.0f, 1000.0f, height}), 0.0f), c.lines);
    }
}

// The last line shown says that more of the text follows, unless a view that scrolls can reach it.
TEST_F (FittedLinesTest, ALineEndsWithAnEllipsisOnlyWhereTextFollowsThatCannotBeShown)
{
    juce::StringArray sixLines;
    for (int i = 1; i <= 6; ++i)
        sixLines.add ("line " + juce::String (i));
    const FittedLines six (font, sixLines.joinIntoString ("\n"), 400.0f);
    // Past the most lines any area shows: the text's very end is cut.
    const FittedLines endless (font, juce::String::repeatedString ("x\n", 1200), 400.0f);
    const float lineHeight = font.getHeight();

    struct Case
    {
        const char* what;
        // Refers to `six` or `endless`, so that the address can later tell which text a case uses.
        const FittedLines& lines;
        int linesHigh;
        int firstLine; // -1: placed as a view that does not scroll
        int shown;
        bool endsWithEllipsis;
    };
    const Case cases[] = {
        {"all fit", six, 6, -1, 6, false},
        {"one more than fits", six, 5, -1, 5, true},
        {"scrolled to the start", six, 4, 0, 4, false},
        {"scrolled to the end", six, 4, 2, 4, false},
        {"scrolled past the end stays at it", six, 4, 9, 4, false},
        {"a cut text scrolled to its end", endless, 10, 990, 10, true},
        {"a cut text in a view that does not scroll", endless, 10, -1, 10, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::Rectangle<float> area (0.0f, 0.0f, 400.0f, lineHeight * static_cast<float> (c.linesHigh));
        auto glyphs = c.firstLine < 0 ? c.lines.arrange (area) : c.lines.arrangeFrom (area, c.firstLine);
        const auto shown = linesOf (glyphs, 0.0f);
        ASSERT_EQ (shown.size(), c.shown);
        EXPECT_EQ (shown[shown.size() - 1].endsWith (ellipsis), c.endsWithEllipsis) << shown.joinIntoString ("|");
        if (&c.lines == &six && !c.endsWithEllipsis)
        {
            EXPECT_EQ (shown[shown.size() - 1], c.firstLine > 0 ? "line 6" : "line " + juce::String (c.shown));
        }
        EXPECT_TRUE (area.contains (glyphs.getBoundingBox (0, -1, false)));
    }
}

TEST_F (FittedLinesTest, LinesAreCentredAcrossAndTheirBlockUpAndDownTheArea)
{
    const FittedLines lines (font, "short\na longer line", 400.0f);
    const juce::Rectangle<float> area (10.0f, 30.0f, 400.0f, 6.0f * font.getHeight());
    auto glyphs = lines.arrange (area);
    const auto block = glyphs.getBoundingBox (0, -1, true);
    EXPECT_NEAR (block.getY() - area.getY(), area.getBottom() - block.getBottom(), 1.0f);
    // Start index and count of each line's glyphs: "short" takes the first 5, "a longer line" the
    // next 13 with its spaces, and the line break takes none.
    for (const auto& [first, count] : {std::pair{0, 5}, std::pair{5, 13}})
    {
        const auto line = glyphs.getBoundingBox (first, count, true);
        EXPECT_NEAR (line.getX() - area.getX(), area.getRight() - line.getRight(), 1.0f);
    }
}
} // namespace
