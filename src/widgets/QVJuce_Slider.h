// The linear controls: QVJuce_Slider, a line-and-thumb slider positioned absolutely by the mouse that
// reports its gestures upward as action messages ("bg," and "eg," with its widget number, and each new
// value); QVJuce_Switch, its stepped form with a block thumb; and QVJuce_VORDA_Switch, the product's
// lever switch (a dark slot with a gripped lever) that moves on release and holds the parameter
// gesture from press to release. The orientation follows the bounds: wider than high is horizontal.
// Message thread only.
#pragma once

#include "widgets/QVJuce_View.h"

class QVJuce_Slider : public QVJuce_View
{
public:
    QVJuce_Slider() = default;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}
    void paintMidiLearnOverlay (juce::Graphics& g) override;

    bool isVertical() const noexcept { return vertical; }

protected:
    // Once painted wider than high, the control stays horizontal.
    void updateOrientation() noexcept;
    juce::String valueMessage() const;

    juce::Point<float> mouseDownPosition;
    juce::Point<float> lastDragPosition;
    bool vertical = true;

private:
    void moveTo (const juce::MouseEvent& event, bool isRelease);
};

class QVJuce_Switch : public QVJuce_Slider
{
public:
    QVJuce_Switch();

    void paint (juce::Graphics& g) override;
    void resized() override {}
};

class QVJuce_VORDA_Switch : public QVJuce_Switch
{
public:
    QVJuce_VORDA_Switch();

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    void setSlotColour (juce::Colour colour);
    // trunc(maximum + 1) - trunc(minimum), 0 when negative.
    int getPositionCount() const noexcept;
    // Where the slot and the lever are drawn, for the current size, orientation and value.
    juce::Rectangle<float> getSlotBounds() const;
    juce::Rectangle<float> getLeverBounds() const;

private:
    void paintLearnOverlay (juce::Graphics& g);

    juce::Colour slotColour{0xFF000000};
    int positionCount = 0;
};
