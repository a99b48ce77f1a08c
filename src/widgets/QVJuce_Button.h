// The toggle button every button of the editor derives from: it turns its value between 0 and 1 on
// release, tells its onClick callback and its listeners, holds the parameter gesture from press to
// release and draws a plain framed face. Also the diagonal button (a right-angled triangle in one
// corner of its bounds) and its product form, a voice module's flip corner, which steps its value
// and reports it upward as "flip kvo,". Message thread only.
#pragma once

#include "widgets/QVJuce_View.h"

#include <functional>

class QVJuce_Button : public QVJuce_View
{
public:
    QVJuce_Button() = default;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    void setOnColour (juce::Colour colour);
    void setLitColour (juce::Colour colour);
    // The face follows the press instead of the value.
    void setShowsPressedState();
    bool isPressed() const noexcept { return pressed; }
    void setPressedForDrawing (bool isDown);

    // Called after every toggle (and by LEDs on press and release) with the new value.
    std::function<void (float)> onClick;

protected:
    // Whether the face shows "on": the value at its maximum, or the press when showing presses.
    bool looksOn() const noexcept;
    // Releases that do not toggle (disabled, learn mode) still close a gesture the press opened.
    void abandonPress();
    // The step buttons' release: the next value, back to the minimum after the maximum.
    void stepValue();

    bool pressed = false;
    bool showsValue = true;
    juce::Colour onColour{0xFF000000};
    juce::Colour litColour{0x00000000};
};

class QVJuce_DiagonalButton : public QVJuce_Button
{
public:
    QVJuce_DiagonalButton();

    void paint (juce::Graphics& g) override;

    // Not mirrored: the right angle at the top left; mirrored: at the bottom right.
    void setMirrored (bool shouldMirror);

protected:
    bool mirrored = false;
};

// A voice module's flip corner: each release steps the value and sends "flip kvo," and the value to
// the module, which turns to its other panel.
class QVJuce_VORDA_KvoFlipDiagonalButton : public QVJuce_DiagonalButton
{
public:
    void mouseUp (const juce::MouseEvent& event) override;
};
