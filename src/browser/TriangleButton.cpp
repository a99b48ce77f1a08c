/*
 * Builds a white triangle from the box fields and sets it as the button's shape once, at
 * construction.
 */
#include "browser/TriangleButton.h"

TriangleButton::TriangleButton()
    : juce::ShapeButton ("Triangle", juce::Colour (0xFFFFFFFF), juce::Colour (0xFFFFFFFF), juce::Colour (0xFFFFFFFF))
{
    setShape (updateShape(), true, true, false);
}

TriangleButton::~TriangleButton() = default;

juce::Path TriangleButton::updateShape() const
{
    const float x = boxX, y = boxY, w = boxWidth, h = boxHeight;
    juce::Path triangle;
    // With the default box the upward triangle has its corners at (10, 45), (32.5, 25) and (55,
    // 45).
    if (pointsDown)
        triangle.addTriangle (x, y, x + w / 2.0f, y + h, x + w, y);
    else
        triangle.addTriangle (x, y + h, x + w / 2.0f, y, x + w, y + h);
    return triangle;
}
