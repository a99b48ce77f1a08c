// The patch browser's text field: a framework text editor that shows a placeholder while it is empty
// and, where the owner asks for one, a clear button at its right end. Return and Escape hand the
// keyboard focus back; a key with Alt types nothing; the field has no right-click menu. An owner may
// bound the text's length: typing stops there, and a longer paste is refused and reported. The save
// form, the column search and the in-editor alerts' text entry use it. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TextBar : public juce::TextEditor, public juce::AsyncUpdater
{
public:
    explicit TextBar (bool withClearButton = false);
    ~TextBar() override;

    // The longest word the field breaks over lines of its width. The framework breaks a word wider
    // than a line by laying out the rest of the word again for every line it fills, which costs the
    // square of the word's length at every layout (a word of 5,000 characters: over a second each
    // time the text was set, and the editor lays its fields out many times as it opens). A text
    // holding a longer word is shown on unbroken lines instead, scrolled sideways to the caret, and
    // costs its length. 256 is the longest a tag, an author or a macro label may be.
    static constexpr int longestWrappedWord = 256;

    // How setMaximumLength counts: characters, or the bytes of the text in UTF-8 (a file name).
    enum class LengthUnit
    {
        characters,
        utf8Bytes
    };

    // Sets the text as the framework's setText does, after choosing how it is laid out (see
    // longestWrappedWord). Owners set the text through this; the framework's own setText, reached
    // through a juce::TextEditor reference, would lay a long word out in broken lines first.
    void setText (const juce::String& newText, bool sendTextChangeMessage = true);
    // Typed, pasted and composed text: bounded by setMaximumLength, then laid out as setText lays
    // out its text.
    void insertTextAtCaret (const juce::String& textToInsert) override;

    // The most the text may hold, in that unit (0: no bound). A typed character that would pass it is
    // dropped; a longer insertion (a paste) is refused whole and onTextRefused tells the owner.
    void setMaximumLength (int most, LengthUnit unit = LengthUnit::characters);
    int getMaximumLength() const noexcept { return maximumLength; }
    std::function<void()> onTextRefused;

    // Whether the field breaks its text over lines of its width at all (true at construction). A
    // field one line high sets it false: it shows its text on one line, scrolled sideways to the
    // caret, rather than the top of a second line under the first.
    void setWrapsWords (bool shouldWrap);
    // True while the field breaks its text over lines of its width: it wraps words, and no word of
    // its text is longer than longestWrappedWord.
    bool isBreakingLines() const noexcept { return breakingLines; }
    // The length of the text's longest run of characters without white space.
    static int longestWordIn (const juce::String& text);

    void resized() override;
    // A key with Alt is one of the editor's commands, never text: it travels on to the window's key
    // mappings. Inside an alert, which holds the editor, it does nothing.
    bool keyPressed (const juce::KeyPress& key) override;
    // No entries: the field's own cut-and-paste menu would cover the browser's lists.
    void addPopupMenuItems (juce::PopupMenu&, const juce::MouseEvent*) override {}
    void performPopupMenuAction (int) override {}
    // Runs refresh: owners ask for it after a change of the browser font scale.
    void handleAsyncUpdate() override;

    // Stored with one leading space, which keeps the text off the field's rounded edge.
    void setPlaceholder (const juce::String& text);
    // The current font and colour on all of the text, the placeholder flag from the text, a repaint.
    // The text-change callback; an owner that installs its own callback calls this first.
    void refresh();

    // True while the text is empty: the look then draws the placeholder. Read from the text itself,
    // so it is right at once after every change, also after a change that sent no notification.
    bool isShowingPlaceholder() const { return isEmpty(); }
    const juce::String& getPlaceholder() const noexcept { return placeholder; }
    juce::ImageButton& getClearButton() noexcept { return clearButton; }

    // The flag as of the last refresh.
    bool showPlaceholder = true;

private:
    // Lines broken at the field's width where the text allows it (and the field wraps words), or
    // unbroken lines (which need no scroll bars: the view follows the caret). Every change of text
    // turns line breaking off before it, when the new text holds a long word, and on after it
    // otherwise, so that neither text is ever broken over lines while it holds one.
    void breakLines (bool textAllowsIt);
    static bool canBreakLinesOf (const juce::String& text);
    int lengthOf (const juce::String& text) const;

    juce::String placeholder;
    juce::ImageButton clearButton;
    int maximumLength = 0;
    LengthUnit lengthUnit = LengthUnit::characters;
    bool wrapsWords = true;
    bool breakingLines = true;
};
