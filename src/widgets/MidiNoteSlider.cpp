/*
 * A slider in whole-note steps that leaves its drawing to the browser look and its dragging to the
 * framework.
 */
#include "widgets/MidiNoteSlider.h"

#include "widgets/QVJuce_UPB_LookAndFeel.h"

MidiNoteSlider::MidiNoteSlider() : juce::Slider (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox)
{
    setRange (lowestNote, highestNote, 1.0);
    setValue (middleC, juce::dontSendNotification);
}

void MidiNoteSlider::paint (juce::Graphics& g)
{
    // Under any other look nothing is drawn.
    if (auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel()))
        look->drawMidiNoteSlider (g, *this);
}

juce::String MidiNoteSlider::getTextFromValue (double value)
{
    static const char* const pitchClasses[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    const int note = juce::jlimit (lowestNote, highestNote, juce::roundToInt (value));
    // 60 gives index 0 and octave 60 / 12 - 2 = 3, so C3; 39 gives index 3 and octave 1, so Eb1.
    return juce::String (pitchClasses[note % 12]) + juce::String (note / 12 - 2);
}

void MidiNoteSlider::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isCtrlDown())
    {
        // Returning here keeps the framework from starting a drag with this press.
        setValue (middleC, juce::sendNotificationAsync);
        return;
    }
    juce::Slider::mouseDown (event);
}

void MidiNoteSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    setValue (middleC, juce::sendNotificationAsync);
}
