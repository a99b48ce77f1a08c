/*
 * Paints a one-line title centred on a filled band with a faint rule along its bottom edge; an
 * empty title leaves just the band and the rule.
 */
#include "browser/BrowserHeaderBand.h"

#include "widgets/QVJuce_UPB_LookAndFeel.h"

BrowserHeaderBand::BrowserHeaderBand (juce::String titleText) : title (std::move (titleText))
{
    // Clicks fall through to whatever lies behind the band.
    setInterceptsMouseClicks (false, false);
}

void BrowserHeaderBand::paint (juce::Graphics& g)
{
    auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel());
    const auto panel = look != nullptr ? look->getStyleSheet().getPanelColour() : juce::Colours::darkgrey;
    const auto text = look != nullptr ? look->getStyleSheet().getTextColour() : juce::Colours::white;

    g.fillAll (panel);
    g.setColour (text.withAlpha (0.25f));
    g.fillRect (getLocalBounds().removeFromBottom (1));
    if (title.isEmpty())
        return;

    auto font = getBrowserButtonFont();
    // At most 60% of the band's height: a band 20 pixels high caps the font at 12.
    font.setHeight (juce::jmin (font.getHeight(), static_cast<float> (getHeight()) * 0.6f));
    g.setFont (font);
    g.setColour (text);
    g.drawFittedText (title, getLocalBounds().reduced (getWidth() / 50, 0), juce::Justification::centred, 1, 0.8f);
}
