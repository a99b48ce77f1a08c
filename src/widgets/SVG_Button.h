// A plain framework button that draws an SVG picture, one for the pressed and one for the released
// state, each recoloured from opaque black to a colour of its own. The key and patch strip uses it for
// the settings icon. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tavrin::gui
{
class SVG_Button : public juce::Button
{
public:
    SVG_Button();

    // Either picture may be null (the button then draws nothing).
    void setPictures (std::unique_ptr<juce::Drawable> downPicture, std::unique_ptr<juce::Drawable> upPicture);
    // Both pictures from one SVG document; false when it does not parse.
    bool setPicturesFromSvg (const juce::String& svgDocument);
    // Every use of opaque black becomes the down colour in the down picture and the up colour in the up
    // picture. Once recoloured, a picture has no black left: a second call changes nothing.
    void setColours (juce::Colour downColour, juce::Colour upColour);

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

    juce::Drawable* getDownPicture() const noexcept { return downPicture.get(); }
    juce::Drawable* getUpPicture() const noexcept { return upPicture.get(); }

private:
    std::unique_ptr<juce::Drawable> downPicture;
    std::unique_ptr<juce::Drawable> upPicture;
};
} // namespace tavrin::gui
