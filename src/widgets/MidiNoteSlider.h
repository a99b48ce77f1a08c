// The patch browser's audition-note chooser: a vertical bar over the notes C1 (36) to C7 (108) whose
// face is drawn by the browser look in effect (drawMidiNoteSlider) and shows the note's name. A
// Ctrl-click or a double-click goes back to C3 (60). Message thread.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

class MidiNoteSlider : public juce::Slider
{
public:
    MidiNoteSlider();

    void paint (juce::Graphics& g) override;
    // "C3" for 60, "Eb1" for 39: sharps above C and F, flats below E, A and B.
    juce::String getTextFromValue (double value) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    static constexpr int lowestNote = 36, highestNote = 108, middleC = 60;
};
