// The product's push key: a small rounded, raised key with a grey face that lights warm yellow when on
// (or while held, for keys that show presses), optionally captioned. Its mouse behaviour is the toggle
// button's. The MIDI drag key is the same key that, while dragged, asks for the sequence to be dragged
// out as a MIDI file ("midiDrag"). Message thread only.
#pragma once

#include "widgets/QVJuce_Button.h"

class QVJuce_VORDA_Button : public QVJuce_Button
{
public:
    QVJuce_VORDA_Button();

    void paint (juce::Graphics& g) override;

    void setFaceColour (juce::Colour colour);

protected:
    juce::Colour faceColour;
};

class QVJuce_VORDA_MidiDragButton : public QVJuce_VORDA_Button, public juce::DragAndDropContainer
{
public:
    // Every drag event asks again; the receiver starts the drag once.
    void mouseDrag (const juce::MouseEvent& event) override;
};
