// The patch browser's text field: a framework text editor that shows a placeholder while it is empty
// and, where the owner asks for one, a clear button at its right end. Return and Escape hand the
// keyboard focus back; a key with Alt types nothing; the field has no right-click menu. The save
// form, the column search and the in-editor alerts' text entry use it. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TextBar : public juce::TextEditor, public juce::AsyncUpdater
{
public:
    explicit TextBar (bool withClearButton = false);
    ~TextBar() override;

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
    juce::String placeholder;
    juce::ImageButton clearButton;
};
