// The on-screen keyboard of the key and patch strip: 49 keys, MIDI notes 36 to 84, played with the
// mouse into the processor's keyboard state on channel 1, under a thin split slider that marks the
// keyboard-split key with a triangle. While Drum Mode is on, a "DRUM MODE" mark stands above the
// keys 48 to 55 (seen while the split slider is hidden). Message thread; the keyboard state hands
// the notes to the audio thread.
#pragma once

#include "processor/AsyncAudioParameterListener.h"
#include "widgets/QVJuce_Slider.h"

#include <juce_audio_utils/juce_audio_utils.h>

class QVJuce_VORDA_Keyboard : public QVJuce_View
{
public:
    // The split slider: its value is the split note, marked by a triangle pointing down at the key.
    class kboardSplit : public QVJuce_Slider
    {
    public:
        kboardSplit();

        void paint (juce::Graphics& g) override;

        // Where the triangle's tip lies: the start of a white split key, or the right edge of the
        // black key below a white key that has one on its left.
        float getTriangleTipX() const;

        QVJuce_VORDA_Keyboard* owner = nullptr;
    };

    static constexpr int lowestNote = 36;
    static constexpr int highestNote = 84;
    // C2 to C6: four octaves of seven and the top C.
    static constexpr int numWhiteKeys = 29;
    static constexpr int midiChannel = 1;
    static constexpr juce::uint32 markColour = 0xFFB59A32;

    QVJuce_VORDA_Keyboard (juce::MidiKeyboardState& keyboardState, juce::AudioProcessorValueTreeState& parameterState);
    // Releases the notes this keyboard holds (a key still pressed when the editor closes), and only
    // those: notes of other sources sound on.
    ~QVJuce_VORDA_Keyboard() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void setSplitSliderVisible (bool shouldBeVisible);
    // Drum Mode is exactly on (the mark is drawn).
    bool showsDrumModeMark() const;
    // The mark's area in the top strip.
    juce::Rectangle<float> getDrumModeMarkArea() const;

    juce::MidiKeyboardComponent& getKeyboardComponent() noexcept { return keyboardComponent; }
    // The key width that fills the widget: (width / 48) x 1.69, or less where the last key would
    // stand outside.
    static float keyWidthFor (int width);

    kboardSplit splitSlider;

private:
    juce::MidiKeyboardState* keyboardState;
    juce::MidiKeyboardComponent keyboardComponent;
    Tavrin::AsyncAudioParameterListener drumModeListener;
    juce::AudioProcessorValueTreeState* parameterState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_VORDA_Keyboard)
};
