#include "browser/QVJuce_UPB_ListHeader.h"

#include "widgets/UPB_StyleSheet.h"

QVJuce_UPB_ListHeader::QVJuce_UPB_ListHeader (const juce::String& headerTitle) : title (headerTitle)
{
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
    auto area = getLocalBounds();
    if (!titleSpan.isEmpty())
        area = area.withX (titleSpan.getStart()).withWidth (titleSpan.getLength());
    if (hasSearchBar)
        g.drawText ("   " + title, area, juce::Justification::centredLeft, true);
    else
        g.drawText (title, area, juce::Justification::centred, true);
}

void QVJuce_UPB_ListHeader::resized()
{
    if (hasSearchBar)
        searchBar.setBoundsRelative (0.25f, 0.2f, 0.5f, 0.6f);
    else
        searchBar.setBounds ({});
}
