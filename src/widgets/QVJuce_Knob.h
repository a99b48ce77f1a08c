// The rotary knob base: vertical drag (147 pixels move the value by the range's maximum), fine drag
// with Shift or near the centre, integer stepping, the gesture from press to release, a plain vector
// look and a disc-shaped learn overlay. It also holds what the product knobs draw: two rings whose
// lengths are set from outside (a linked knob, the pressure amounts) and the shared drawing steps.
// Message thread only.
#pragma once

#include "widgets/QVJuce_View.h"

class QVJuce_Knob : public QVJuce_View
{
public:
    static constexpr float pixelsForFullRange = 147.0f;

    QVJuce_Knob();

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}
    void paintMidiLearnOverlay (juce::Graphics& g) override;

    void setCentreFineMode (bool on) noexcept { centreFineMode = on; }
    void setStepDragWithModifiers (bool on) noexcept { stepDragWithModifiers = on; }
    bool isInFineMode() const noexcept { return fineMode; }

    // Ring lengths, as position offsets from the knob's own position.
    void setRingAmount (float amount);
    float getRingAmount() const noexcept { return ringAmount; }
    void setSecondRingAmount (float amount);
    float getSecondRingAmount() const noexcept { return secondRingAmount; }
    void setShowRings (bool show);
    void setShowRing (bool show);
    void setShowSecondRing (bool show);
    void setShowCap (bool show);
    void setShadeColour (juce::Colour colour);

    static constexpr juce::uint32 defaultRingColour = 0xFFECF014;
    static constexpr juce::uint32 defaultSecondRingColour = 0xFF00B2FF;
    static constexpr juce::uint32 defaultOverlapRingColour = 0xD900FF4C;

protected:
    // The product knobs' common settings (rings on, colours, value 0.5).
    void applyProductDefaults();

    // Geometry shared by the product knobs, with φ measured clockwise from 12 o'clock in radians.
    juce::Point<float> pointOnCircle (float radius, float angle) const;
    float angleForPosition (float position) const;
    // Twelve half-ellipse notches around the centre, rotated with the knob's position.
    void buildFlutePath (juce::Path& path) const;
    // Fills the ring paths; `skipZeroAmounts`: a ring of amount 0 gets no arc (the large knob).
    void buildRings (juce::Path& firstRing, juce::Path& secondRing, bool skipZeroAmounts) const;
    // The longer ring in its own colour, the shorter over it in the overlap colour when both point the
    // same way; otherwise each ring in its own colour.
    void strokeRings (juce::Graphics& g, const juce::Path& firstRing, const juce::Path& secondRing) const;
    // Three discs: cap colour, a grey rim, and a gradient from the cap colour to black.
    void paintCap (juce::Graphics& g, juce::Colour capColour);
    // The Edit Mode or alert glow in the middle of the knob; not while disabled.
    void paintHighlightGlow (juce::Graphics& g) const;
    float centreX() const noexcept { return 0.5f * static_cast<float> (getWidth()); }
    float centreY() const noexcept { return 0.5f * static_cast<float> (getHeight()); }

    float startAngle = juce::MathConstants<float>::pi * 0.75f;
    float sweepAngle = juce::MathConstants<float>::pi * 1.5f;
    juce::Point<float> mouseDownPosition;
    juce::Point<float> lastDragPosition;
    float ringAmount = 0.0f;
    float secondRingAmount = 0.0f;
    juce::Colour overlapRingColour{0x00000000};
    bool showSecondRing = false;
    juce::Colour secondRingColour{0x00000000};
    bool showRing = false;
    int ringInset = 0;
    int ringThickness = 0;
    juce::Colour ringColour{0x00000000};
    bool showCap = false;
    float capRadius = 0.0f;
    bool showRings = false;
    float edgeMargin = 0.0f;
    float pointerHalfAngle = 14.0f;
    float pointerLength = 0.0f;
    juce::Colour shadeColour{0x00000000};
    bool fineMode = false;
    float fineFactor = 0.2f;
    bool stepDragWithModifiers = false;
    int extraInset = 0;
    bool centreFineMode = false;
    int mouseDownModifiers = 0;
};
