// The arrow of the browser's drop-downs: a white triangle in a box of its own, pointing up or down.
// The owner sets pointsDown, builds the shape with updateShape and sets it (fitted, proportions kept,
// no shadow). Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TriangleButton : public juce::ShapeButton
{
public:
    TriangleButton();
    ~TriangleButton() override;

    // The closed triangle in the box: apex at the top, or at the bottom when pointsDown.
    juce::Path updateShape() const;

    bool pointsDown = false;
    float boxX = 10.0f, boxY = 25.0f, boxWidth = 45.0f, boxHeight = 20.0f;
};
