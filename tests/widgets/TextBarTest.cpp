// The browser's text field: what laying out a long word costs it, counted in characters measured and
// placed, and the bound on the text's length where the text is typed or pasted in.
#include "widgets/TextBar.h"
#include "widgets/CountingTypeface.h"
#include "widgets/EmbeddedFonts.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using vorda::test::CountingTypeface;

class TextBarTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
};

// A field as wide as the save form's name field, drawing with a face that counts its work.
struct CountedBar
{
    CountedBar()
    {
        bar.setFont (face->font (29.0f));
        bar.applyFontToAllText (face->font (29.0f), true);
        bar.setSize (600, 60);
        face->take();
    }

    CountingTypeface::Ptr face = new CountingTypeface (getBrowserTextTypeface());
    TextBar bar{false};
};

void press (TextBar& bar, const juce::KeyPress& key)
{
    bar.keyPressed (key);
}

// Each thing the editor does to a field as it opens and as the musician uses it, on one word of
// 5,000 and of 10,000 characters: twice the word costs about twice the work, never four times (the
// framework breaks a word wider than a line by laying out the rest of it again for every line).
TEST_F (TextBarTest, LayingOutOneLongWordCostsInProportionToItsLength)
{
    using Step = std::function<void (TextBar&, const juce::String&)>;
    const std::pair<const char*, Step> steps[] = {
        {"the text set", [] (TextBar& bar, const juce::String& word) { bar.setText (word, true); }},
        {"a resize", [] (TextBar& bar, const juce::String&) { bar.setSize (bar.getWidth() - 40, bar.getHeight()); }},
        {"the font applied again", [] (TextBar& bar, const juce::String&) { bar.refresh(); }},
        {"a paint",
         [] (TextBar& bar, const juce::String&)
         {
             juce::Image image (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
             juce::Graphics g (image);
             bar.paintEntireComponent (g, true);
         }},
        {"the word deleted and brought back by undo",
         [] (TextBar& bar, const juce::String&)
         {
             press (bar, juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
             press (bar, juce::KeyPress (juce::KeyPress::deleteKey));
             press (bar, juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
         }},
    };

    const juce::String shortWord = juce::String::repeatedString ("x", 5000);
    const juce::String longWord = shortWord + shortWord;
    CountedBar withShortWord, withLongWord;
    withShortWord.bar.setText ("x", true);
    withLongWord.bar.setText ("x", true);
    for (const auto& [what, step] : steps)
    {
        SCOPED_TRACE (what);
        withShortWord.face->take();
        step (withShortWord.bar, shortWord);
        const auto shortWork = withShortWord.face->take();
        withLongWord.face->take();
        step (withLongWord.bar, longWord);
        const auto longWork = withLongWord.face->take();

        EXPECT_LE (longWork, 2.5 * static_cast<double> (shortWork)) << shortWork << " then " << longWork;
        EXPECT_LE (longWork, 40 * longWord.length());
        EXPECT_EQ (withLongWord.bar.getText(), longWord) << "the field keeps every character";
    }
}

// Text of ordinary words, and of words as long as a tag may be, is still broken over lines, unless
// the field keeps to one line.
TEST_F (TextBarTest, WordsNoLongerThanATagBreakOverLines)
{
    CountedBar counted;
    auto& bar = counted.bar;
    const auto tagLong = juce::String::repeatedString ("y", TextBar::longestWrappedWord);
    for (const auto& text : {juce::String::repeatedString ("Warm pad with a slow swell. ", 200),
                             juce::String::repeatedString (tagLong + " ", 40)})
    {
        bar.setText (text, true);
        EXPECT_TRUE (bar.isBreakingLines());
        EXPECT_GT (bar.getTextHeight(), 10 * bar.getFont().getHeight()) << "laid out over many lines";
        EXPECT_LE (bar.getTextWidth(), bar.getWidth());
        EXPECT_EQ (bar.getText(), text);
    }

    bar.setText (tagLong + "y", true);
    EXPECT_FALSE (bar.isBreakingLines());
    bar.setText ("Bass", true);
    EXPECT_TRUE (bar.isBreakingLines());

    // A field one line high keeps its text on that line.
    bar.setWrapsWords (false);
    const auto prose = juce::String::repeatedString ("Warm pad with a slow swell. ", 20);
    bar.setText (prose, true);
    EXPECT_FALSE (bar.isBreakingLines());
    EXPECT_LT (bar.getTextHeight(), 2 * bar.getFont().getHeight());
    EXPECT_EQ (bar.getText(), prose);
}

struct BoundCase
{
    const char* what;
    TextBar::LengthUnit unit;
    int most;
    // In UTF-8: the text before the keys (the caret at its end), the characters typed one at a time,
    // what the field holds then, and the text then inserted at once over the whole text.
    const char* start;
    const char* typed;
    const char* afterTyping;
    const char* pasted;
    bool pasteRefused;
};

TEST_F (TextBarTest, TypingStopsAtTheBoundAndALongerPasteIsRefusedAndReported)
{
    const auto bytes = TextBar::LengthUnit::utf8Bytes;
    const auto characters = TextBar::LengthUnit::characters;
    const BoundCase cases[] = {
        {"characters, typed to the bound", characters, 6, "Pad", "Lead", "PadLea", "Chord", false},
        {"characters, a paste past it", characters, 6, "", "Bass", "Bass", "Strings", true},
        {"bytes of UTF-8, an accented letter takes two", bytes, 6, "Br",
         "\xc3\xa9"
         "ass",
         "Br\xc3\xa9"
         "as",
         "Cr\xc3\xa8mes", true},
        {"bytes of UTF-8, a paste that fits", bytes, 6, "", "ab", "ab",
         "\xc3\xa9"
         "t\xc3\xa9",
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TextBar bar;
        bar.setSize (400, 40);
        bar.setMaximumLength (c.most, c.unit);
        int refusals = 0;
        bar.onTextRefused = [&refusals] { ++refusals; };
        bar.setText (juce::String::fromUTF8 (c.start), false);
        bar.moveCaretToEnd();

        for (const auto character : juce::String::fromUTF8 (c.typed))
            press (bar, juce::KeyPress (0, {}, character));
        const auto afterTyping = juce::String::fromUTF8 (c.afterTyping);
        EXPECT_EQ (bar.getText(), afterTyping);
        EXPECT_EQ (refusals, 0) << "typing just stops";

        bar.setHighlightedRegion ({0, bar.getTotalNumChars()});
        bar.insertTextAtCaret (juce::String::fromUTF8 (c.pasted));
        EXPECT_EQ (bar.getText(), c.pasteRefused ? afterTyping : juce::String::fromUTF8 (c.pasted));
        EXPECT_EQ (refusals, c.pasteRefused ? 1 : 0);
    }
}
} // namespace
