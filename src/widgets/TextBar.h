// The patch browser's text field: a framework text editor with a placeholder shown while it is empty
// and, where the browser wants one, a search-icon button at its right end. The in-editor alerts use
// it without the icon for their text entry. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class TextBar : public juce::TextEditor
{
public:
    explicit TextBar (bool withSearchIcon = false);

    void resized() override;

    // Stored with one leading space, which keeps the text off the field's rounded edge.
    void setPlaceholderText (const juce::String& text);
    const juce::String& getPlaceholderText() const noexcept { return placeholderText; }
    // True while the text is empty (the look-and-feel then draws the placeholder). Read from the
    // text itself, so it is right at once after every change, also before the editor's change
    // message arrives.
    bool isShowingPlaceholder() const { return isEmpty(); }

    juce::Button* getSearchButton() const noexcept { return searchButton.get(); }
    std::function<void()> onSearch;

private:
    juce::String placeholderText;
    std::unique_ptr<juce::ShapeButton> searchButton;
};
