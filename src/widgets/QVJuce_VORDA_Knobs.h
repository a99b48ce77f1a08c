// The product's three knobs, drawn entirely with vector paths: the small knob (a black body with a
// fluted cap and a triangular pointer), the large knob (a lit outer disc around a dark fluted cap)
// and the large amplitude knob of the mixer panels, which glows only while its level is above 0.
// Each can show two rings beside its pointer. Message thread only.
#pragma once

#include "widgets/QVJuce_Knob.h"

class QVJuce_VORDA_SmallKnob : public QVJuce_Knob
{
public:
    QVJuce_VORDA_SmallKnob();

    void paint (juce::Graphics& g) override;
    // Ignored while disabled; otherwise also shows the value as the linked knob's ring.
    void setNormalisedValue (float newPosition) override;

    // Knobs that show this knob's value as a ring (not owned).
    void setLinkedKnob (QVJuce_Knob* knob) noexcept { linkedKnob = knob; }
    void setSecondLinkedKnob (QVJuce_Knob* knob) noexcept { secondLinkedKnob = knob; }
    void updateLinkedKnob();
    void updateSecondLinkedKnob();
    // Two curved arrows around the knob (the ±24 tuning knob).
    void setArrowDecoration();

private:
    void paintArrows (juce::Graphics& g, float bodyRadius) const;

    juce::Path flutePath, ringPath, secondRingPath;
    bool showArrows = false;
    juce::Colour knobColour;
    QVJuce_Knob* linkedKnob = nullptr;
    QVJuce_Knob* secondLinkedKnob = nullptr;
};

class QVJuce_VORDA_LargeKnob : public QVJuce_Knob
{
public:
    QVJuce_VORDA_LargeKnob();

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    // The geometry of the current size, as resized last stored it.
    struct Geometry
    {
        float width = 0, height = 0, centreX = 0, centreY = 0;
        float outerRadius = 0, innerRadius = 0, pointerRadius = 0;
        float capOuter = 0, capRim = 0, capInner = 0;
    };

    void layOut();
    void paintOuterDisc (juce::Graphics& g, int shadowRadius) const;
    void paintInnerParts (juce::Graphics& g);
    void paintPointer (juce::Graphics& g) const;

    juce::Path flutePath, ringPath, secondRingPath;
    juce::Colour capColour{0x00000000};
    Geometry geometry;
};

// The mixer panels' level knob: the large knob's look laid out at every paint, with the glow shown
// only while the level is above 0.
class QVJuce_VORDA_LargeAmpKnob : public QVJuce_VORDA_LargeKnob
{
public:
    void paint (juce::Graphics& g) override;
};
