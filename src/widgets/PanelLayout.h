// Layout steps shared by the module panels and the mixers: sizes and centres in whole pixels from
// fractions of a view's own size (products truncated toward zero, relative bounds rounded to the
// nearest pixel with ties to even), the caption face, and the look of labels and dashed frames.
// Message thread.
#pragma once

#include "widgets/EmbeddedFonts.h"
#include "widgets/QVJuce_View.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>

namespace panel_layout
{
inline int truncated (double value) noexcept
{
    return static_cast<int> (value);
}

// Sets the size, then centres the component on the point (the framework halves sizes by integer
// division, so an odd size leans left and up).
inline void centre (juce::Component& component, int width, int height, int centreX, int centreY)
{
    component.setSize (std::max (0, width), std::max (0, height));
    component.setCentrePosition (centreX, centreY);
}

// A label of the given size, truncated to whole pixels, centred on the point.
inline void placeLabel (juce::Label& label, double width, double height, juce::Point<int> centrePoint)
{
    centre (label, truncated (width), truncated (height), centrePoint.x, centrePoint.y);
}

// Fractions of a parent of the given size, each product rounded to the nearest pixel.
inline juce::Rectangle<int> relative (int parentWidth, int parentHeight, double x, double y, double width,
                                      double height) noexcept
{
    const auto round = [] (double value) { return static_cast<int> (std::nearbyint (value)); };
    return {round (x * parentWidth), round (y * parentHeight), round (width * parentWidth),
            round (height * parentHeight)};
}

inline int centreX (const juce::Component& c) noexcept
{
    return c.getX() + c.getWidth() / 2;
}

inline int centreY (const juce::Component& c) noexcept
{
    return c.getY() + c.getHeight() / 2;
}

// The point at fractions (a, b) of a component's bounds in its parent, truncated.
inline juce::Point<int> pointOf (const juce::Component& c, double a, double b) noexcept
{
    return {truncated (c.getX() + a * c.getWidth()), truncated (c.getY() + b * c.getHeight())};
}

// Captions over a knob stand this fraction of its height higher than the panel's fractions put them,
// so a pointer turned to the top does not run into the caption's letters.
constexpr double knobCaptionRise = 0.04;

// The centre of a caption over a knob whose top is at `fraction` of its height.
inline juce::Point<int> knobCaptionCentre (const juce::Component& knob, double fraction) noexcept
{
    return {knob.getX() + knob.getWidth() / 2,
            truncated (knob.getY() + (fraction - knobCaptionRise) * knob.getHeight())};
}

inline juce::Font captionFont (double height)
{
    return juce::Font (getOptimaTypeface()).withHeight (juce::jlimit (0.1f, 10000.0f, static_cast<float> (height)));
}

// The panels' caption heights, as fractions of the panel's own height.
namespace captionHeight
{
constexpr double title = 0.045;         // panel and section titles, the mixers' labels
constexpr double caption = 0.027;       // the captions of knobs, levers and keys
constexpr double zoomedCaption = 0.025; // the same on the zoomed module, whose panels are larger
constexpr double endMark = 0.025;       // the marks at a knob's two ends
constexpr double note = 0.026;          // a note beside a title: ENV1's "(VCA)"
constexpr double mixerKey = 0.0275;     // LOCK, SOLO and MUTE under the mixers' keys
constexpr double stripCaption = 0.0375; // the captions of the global panel and the key and patch strip
constexpr double stripNotice = 0.05;    // the strip's learn notice and its effects caption
} // namespace captionHeight

// The caption face at a fraction of the panel's height.
inline juce::Font panelFont (double fraction, double panelHeight)
{
    return captionFont (fraction * panelHeight);
}

// Centred black text; the caption face comes with the first layout.
inline void styleLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colour (0xFF000000));
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    label.setBorderSize ({});
    label.setMinimumHorizontalScale (1.0f);
    label.setInterceptsMouseClicks (false, false);
}

// Each label styled with its text and added, visible, to the parent.
template <std::size_t size>
void addLabels (juce::Component& parent, std::array<juce::Label, size>& labels, const juce::StringArray& texts)
{
    for (std::size_t i = 0; i < size; ++i)
    {
        parent.addAndMakeVisible (labels[i]);
        styleLabel (labels[i], texts[static_cast<int> (i)]);
    }
}

// A dashed section frame in black on the panel colour.
inline void styleFrame (QVJuce_View& frame, juce::Colour background)
{
    frame.setDashedOutline (true);
    frame.setCornerSize (10);
    frame.setDashLength (2.0f);
    frame.setOutlineColour (juce::Colour (0xFF000000));
    frame.setBackgroundColour (background);
    // A frame is a plain container: buffering it would only repeat its children's own buffers.
    frame.setBufferedToImage (false);
}

// The frames' dash geometry and corners at a panel width.
inline void applyFrameGeometry (QVJuce_View& frame, int panelWidth)
{
    const double width = panelWidth;
    frame.setCornerSize (truncated (0.03 * width));
    frame.setDashedOutlineWidth (static_cast<float> (0.0008 * width));
    frame.setDashLength (static_cast<float> (truncated (0.015 * width)));
    frame.setDashGap (static_cast<float> (truncated (0.009 * width)));
}
} // namespace panel_layout
