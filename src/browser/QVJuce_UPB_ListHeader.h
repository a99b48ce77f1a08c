// The caption over a column of the patch browser: the column's title in the browser's button font
// on a strip a shade darker than the browser, and for the Patch column a search field in its middle
// half (the title then moves to the left, and the field starts right of it where the title is wider
// than the first quarter). The library panel, the save form and the directory menu use it. Message
// thread only.
#pragma once

#include "widgets/TextBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QVJuce_UPB_ListHeader : public juce::Component
{
public:
    explicit QVJuce_UPB_ListHeader (const juce::String& title);

    void paint (juce::Graphics& g) override;
    // Places the search field to the right of the title; owners call it again when the font scale
    // or the title's span changes, which leaves the header's size as it was.
    void resized() override;

    // Where the title's letters go, in the header's own coordinates: centred in its span, or at the
    // span's left beside the search field. Never wider than the span; titleFits says whether the
    // title needs all of that.
    juce::Rectangle<int> getTitleBounds() const;
    bool titleFits() const;

    // Set by the owner before the first layout.
    bool hasSearchBar = false;
    // Where the title may go, in the header's own x; empty: the whole width. Owners that place
    // buttons over the header keep the title clear of them.
    juce::Range<int> titleSpan;
    TextBar searchBar{true};
    juce::String title;

private:
    juce::Rectangle<int> getTitleSpanArea() const;
    juce::String getDrawnTitle() const;
    int getTitleWidth() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_UPB_ListHeader)
};
