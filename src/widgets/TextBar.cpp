#include "widgets/TextBar.h"

#include "widgets/BrowserImageButton.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/UPB_StyleSheet.h"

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

    return juce::TextEditor::keyPressed (key);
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
