/*
 * Draws a column's caption and places the search field beside it. Painting, layout and the fit
 * test share the string from getDrawnTitle and the area from getTitleSpanArea, so the field starts
 * where the measured title ends. The title's span, the search flag and the font are read afresh on
 * each layout, and a change to them starts no layout by itself.
 */
#include "browser/QVJuce_UPB_ListHeader.h"

#include "widgets/UPB_StyleSheet.h"

#include <algorithm>
#include <cmath>

QVJuce_UPB_ListHeader::QVJuce_UPB_ListHeader (const juce::String& headerTitle) : title (headerTitle)
{
    // Opaque means nothing is painted behind the header, so paint has to fill all of it.
    setOpaque (true);
    addAndMakeVisible (searchBar);
    searchBar.setPlaceholder ("Search...");
}

void QVJuce_UPB_ListHeader::paint (juce::Graphics& g)
{
    const auto base = getLookAndFeel().findColour (juce::TabbedComponent::backgroundColourId);
    const auto darker = juce::Colour::fromRGBA (static_cast<juce::uint8> (base.getRed() * 0.8f),
                                                static_cast<juce::uint8> (base.getGreen() * 0.8f),
                                                static_cast<juce::uint8> (base.getBlue() * 0.8f), base.getAlpha());
    g.setColour (darker);
    g.fillRect (getLocalBounds().expanded (1));

    g.setColour (findColour (juce::ListBox::textColourId));
    g.setFont (getBrowserButtonFont());
    g.drawText (getDrawnTitle(), getTitleSpanArea(),
                hasSearchBar ? juce::Justification::centredLeft : juce::Justification::centred, true);
}

void QVJuce_UPB_ListHeader::resized()
{
    if (!hasSearchBar)
    {
        searchBar.setBounds ({});
        return;
    }

    // The middle half of the header, moved right where the title is wider than the first quarter
    // (at the larger font scales), so that the field never covers the title.
    const auto middle = getLocalBounds().toFloat();
    // A header 400 by 50 gives a field at x 100, y 10, 200 wide and 30 high. A title ending at 130
    // moves the left edge there and leaves the right edge at 300, so the width shrinks to 170; one
    // ending past 300 leaves a width of 0, never a negative one.
    auto bar = juce::Rectangle<float> (middle.getWidth() * 0.25f, middle.getHeight() * 0.2f, middle.getWidth() * 0.5f,
                                       middle.getHeight() * 0.6f)
                   .toNearestInt();
    const int titleRight = getTitleBounds().getRight();
    if (bar.getX() < titleRight)
        bar.setLeft (std::min (titleRight, bar.getRight()));
    searchBar.setBounds (bar);
}

juce::Rectangle<int> QVJuce_UPB_ListHeader::getTitleSpanArea() const
{
    auto area = getLocalBounds();
    if (!titleSpan.isEmpty())
        area = area.withX (titleSpan.getStart()).withWidth (titleSpan.getLength());
    return area;
}

juce::String QVJuce_UPB_ListHeader::getDrawnTitle() const
{
    // The leading spaces inset a left-aligned title, and they count in its measured width.
    return hasSearchBar ? "   " + title : title;
}

int QVJuce_UPB_ListHeader::getTitleWidth() const
{
    // Rounded up, so a text 80.2 wide reserves 81 pixels and its last letter is not cut.
    return static_cast<int> (std::ceil (getBrowserButtonFont().getStringWidthFloat (getDrawnTitle())));
}

juce::Rectangle<int> QVJuce_UPB_ListHeader::getTitleBounds() const
{
    const auto area = getTitleSpanArea();
    const int width = std::min (getTitleWidth(), area.getWidth());
    return hasSearchBar ? area.withWidth (width) : area.withSizeKeepingCentre (width, area.getHeight());
}

bool QVJuce_UPB_ListHeader::titleFits() const
{
    return getTitleWidth() <= getTitleSpanArea().getWidth();
}
