// Two stepping choosers of the voice module's rear panel: the LFO wave display (draws the six wave
// shapes) and the pressure-destination display (a four-letter name, with a pop-up menu of the five
// destinations). Both show chevrons where the value can still step; a click in the upper half steps
// to the previous value, in the lower half to the next. Message thread only.
#pragma once

#include "widgets/QVJuce_Display.h"

// "FILT", "AMPL", "MOD1", "MOD2", "LFOR"; empty outside 0..4.
juce::String pressureDestinationName (int index);

class QVJuce_VORDA_WaveDisplay : public QVJuce_Display
{
public:
    QVJuce_VORDA_WaveDisplay();

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

protected:
    // Frame, chevrons and (through addContent) the content, all strokes of one growing path, glowing.
    void paintChooserFace (juce::Graphics& g, float chevronThickness);
    // Adds the content to the path and draws it into the text layer.
    virtual void addContent (juce::Path& path, juce::Graphics& layer);

private:
    void addWaveShape (juce::Path& path) const;
};

class QVJuce_VORDA_AftertouchDisplay : public QVJuce_VORDA_WaveDisplay
{
public:
    QVJuce_VORDA_AftertouchDisplay();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    juce::String textForValue() const override;
    void menuItemChosen (int itemId) override;

protected:
    void addContent (juce::Path& path, juce::Graphics& layer) override;
    juce::String widestText() const override { return "MOD1"; }

private:
    juce::Rectangle<float> textArea() const;
};
