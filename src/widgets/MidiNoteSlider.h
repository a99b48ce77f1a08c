// The patch browser's audition-note chooser: a framework slider over the MIDI notes whose face is
// drawn by the browser look in effect (drawMidiNoteSlider) and shows the note's name. Message thread.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

class MidiNoteSlider : public juce::Slider
{
public:
    MidiNoteSlider();

    void paint (juce::Graphics& g) override;
    // "C3" for 60, as the browser names notes.
    juce::String getTextFromValue (double value) override;
};
