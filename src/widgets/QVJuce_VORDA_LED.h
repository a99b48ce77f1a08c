// The product's round indicator lamp, drawn from the LED strip (off and on frames) over a soft dark
// halo. As an indicator its owner sets its value; as a momentary push lamp it is on while held, calls
// onClick with 1 and 0, and reports every press and release as "cg," + value + "," + widget number.
// Each LED owns an image set; the pictures are shared through the image cache. Message thread only.
#pragma once

#include "widgets/LedImageSet.h"
#include "widgets/QVJuce_ImageButton.h"

class QVJuce_VORDA_LED : public QVJuce_VORDA_ImageButton
{
public:
    QVJuce_VORDA_LED();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;

    const LedImageSet& getImageSet() const noexcept { return imageSet; }

private:
    void sendState();

    LedImageSet imageSet;
};
