#include "widgets/MidiNoteSlider.h"

#include "widgets/QVJuce_UPB_LookAndFeel.h"

MidiNoteSlider::MidiNoteSlider() : juce::Slider (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox)
{
    setRange (0.0, 127.0, 1.0);
    setValue (60.0, juce::dontSendNotification);
}

void MidiNoteSlider::paint (juce::Graphics& g)
{
    if (auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel()))
        look->drawMidiNoteSlider (g, *this);
}

juce::String MidiNoteSlider::getTextFromValue (double value)
{
    return juce::MidiMessage::getMidiNoteName (juce::jlimit (0, 127, juce::roundToInt (value)), true, true, 3);
}
