#include "widgets/TextBar.h"

#include "widgets/BrowserImageButton.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/UPB_StyleSheet.h"

#include <algorithm>

TextBar::TextBar (bool withClearButton) : juce::TextEditor ({}, 0)
{
    setFont (getBrowserTextFont());
    setMultiLine (true, true);
    setIndents (10, 4);
    // The text (and the placeholder, drawn by the look) sits in the middle of the field's height.
    setJustification (juce::Justification::centredLeft);

    onTextChange = [this] { refresh(); };
    onReturnKey = [this] { giveAwayKeyboardFocus(); };
    onEscapeKey = [this] { giveAwayKeyboardFocus(); };

    if (withClearButton)
    {
        setBrowserButtonImage (clearButton, EmbeddedPictures::exitIcon());
        clearButton.onClick = [this] { setText ({}, true); };
        addAndMakeVisible (clearButton);
    }
}

TextBar::~TextBar()
{
    cancelPendingUpdate();
}

void TextBar::handleAsyncUpdate()
{
    refresh();
}

void TextBar::setPlaceholder (const juce::String& text)
{
    placeholder = " " + text;
    repaint();
}

void TextBar::setText (const juce::String& newText, bool sendTextChangeMessage)
{
    const bool breaks = canBreakLinesOf (newText);
    if (!breaks)
        breakLines (false);
    juce::TextEditor::setText (newText, sendTextChangeMessage);
    if (breaks)
        breakLines (true);
}

void TextBar::insertTextAtCaret (const juce::String& textToInsert)
{
    // As the framework's multi-line editor takes it, so that the length counted is the one inserted.
    const auto text = textToInsert.replace ("\r\n", "\n");
    const auto selected = getHighlightedRegion();
    if (maximumLength > 0 && text.isNotEmpty())
    {
        const int kept = lengthUnit == LengthUnit::characters ? getTotalNumChars() - selected.getLength()
                                                              : lengthOf (getText()) - lengthOf (getHighlightedText());
        if (kept + lengthOf (text) > maximumLength)
        {
            // A typed character just does not appear; a paste says why nothing was pasted.
            if (text.length() > 1 && onTextRefused)
                onTextRefused();
            return;
        }
    }

    const auto whole = getText();
    const bool breaks =
        canBreakLinesOf (whole.substring (0, selected.getStart()) + text + whole.substring (selected.getEnd()));
    if (!breaks)
        breakLines (false);
    juce::TextEditor::insertTextAtCaret (text);
    if (breaks)
        breakLines (true);
}

void TextBar::setMaximumLength (int most, LengthUnit unit)
{
    maximumLength = std::max (0, most);
    lengthUnit = unit;
}

int TextBar::lengthOf (const juce::String& text) const
{
    return lengthUnit == LengthUnit::characters ? text.length() : static_cast<int> (text.getNumBytesAsUTF8());
}

int TextBar::longestWordIn (const juce::String& text)
{
    // White space as the framework's text editor splits its words.
    int longest = 0, run = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        run = p.isWhitespace() ? 0 : run + 1;
        longest = std::max (longest, run);
    }
    return longest;
}

bool TextBar::canBreakLinesOf (const juce::String& text)
{
    return longestWordIn (text) <= longestWrappedWord;
}

void TextBar::setWrapsWords (bool shouldWrap)
{
    wrapsWords = shouldWrap;
    breakLines (canBreakLinesOf (getText()));
}

void TextBar::breakLines (bool textAllowsIt)
{
    const bool on = wrapsWords && textAllowsIt;
    breakingLines = on;
    setMultiLine (true, on);
    setScrollbarsShown (on);
}

void TextBar::refresh()
{
    applyFontToAllText (getFont(), false);
    applyColourToAllText (findColour (juce::TextEditor::textColourId), false);
    showPlaceholder = isEmpty();
    repaint();
}

bool TextBar::keyPressed (const juce::KeyPress& key)
{
    // Ctrl with Alt is AltGr on some systems, which types characters.
    const auto modifiers = key.getModifiers();
    if (modifiers.isAltDown() && !modifiers.isCtrlDown() && key.getTextCharacter() >= ' ')
        return juce::Component::getNumCurrentlyModalComponents() > 0 && !isCurrentlyBlockedByAnotherModalComponent();

    // Typing, deleting and pasting go through insertTextAtCaret. Undo and redo bring back an earlier
    // text, which may hold a long word: it is laid out on unbroken lines until it is known.
    const auto command = juce::ModifierKeys::commandModifier;
    const bool bringsBackEarlierText = key == juce::KeyPress ('z', command, 0) ||
                                       key == juce::KeyPress ('z', command | juce::ModifierKeys::shiftModifier, 0) ||
                                       key == juce::KeyPress ('y', command, 0);
    if (!bringsBackEarlierText)
        return juce::TextEditor::keyPressed (key);

    breakLines (false);
    const bool used = juce::TextEditor::keyPressed (key);
    breakLines (canBreakLinesOf (getText()));
    return used;
}

void TextBar::resized()
{
    if (clearButton.isVisible())
    {
        clearButton.setBoundsRelative (0.85f, 0.2f, 0.1f, 0.6f);
        // The text stops short of the button.
        const juce::BorderSize<int> border (0, 0, 0, std::max (0, getWidth() - clearButton.getX()));
        if (getBorder() != border)
        {
            setBorder (border); // lays the text out again
            return;
        }
    }

    juce::TextEditor::resized();
}
