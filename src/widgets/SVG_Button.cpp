/*
 * Holds two separately owned pictures and draws one of them, centred in the button, according to
 * the pressed state. Colours are written into the pictures themselves, so setColours has to follow
 * setPictures: new pictures arrive with their own colours.
 */
#include "widgets/SVG_Button.h"

namespace tavrin::gui
{
SVG_Button::SVG_Button() : juce::Button ("button") {}

void SVG_Button::setPictures (std::unique_ptr<juce::Drawable> down, std::unique_ptr<juce::Drawable> up)
{
    downPicture = std::move (down);
    upPicture = std::move (up);
    repaint();
}

bool SVG_Button::setPicturesFromSvg (const juce::String& svgDocument)
{
    const auto xml = juce::parseXML (svgDocument);
    if (xml == nullptr)
        return false;

    // The document is built twice because each picture is recoloured in place. Both must succeed
    // before setPictures runs, so a failure keeps the earlier pair.
    auto down = juce::Drawable::createFromSVG (*xml);
    auto up = juce::Drawable::createFromSVG (*xml);
    if (down == nullptr || up == nullptr)
        return false;

    setPictures (std::move (down), std::move (up));
    return true;
}

void SVG_Button::setColours (juce::Colour downColour, juce::Colour upColour)
{
    if (downPicture != nullptr)
        downPicture->replaceColour (juce::Colours::black, downColour);
    if (upPicture != nullptr)
        upPicture->replaceColour (juce::Colours::black, upColour);
    repaint();
}

void SVG_Button::paintButton (juce::Graphics& g, bool, bool isDown)
{
    // One missing picture blanks both states.
    if (downPicture == nullptr || upPicture == nullptr)
        return;

    (isDown ? downPicture : upPicture)
        ->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
} // namespace tavrin::gui
