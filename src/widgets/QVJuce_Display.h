// The small LCD-like readouts: a dark face showing a value, a MIDI note name or a list entry as
// glowing text, changed by vertical dragging (10 pixels a step) or, in click mode, by a click in the
// upper or lower half. The scale display chooses one of the sequencer's 49 scales and the reverb
// display one of five reverb sizes ("lrp," and the size go up to the root view); both also offer their
// list as a pop-up menu. Message thread only.
#pragma once

#include "widgets/QVJuce_View.h"

// "C-" to "G9": pitch class (sharps, "Bb" for the tenth) and octave (number / 12 - 1, "-" for -1).
// Empty outside 0..127.
juce::String noteNameForNumber (int noteNumber);
// "OFF", then "C Maj" to "B Nat" (roots padded to two characters, sharps as "A#"). Empty outside 0..48.
juce::String scaleNameForIndex (int index);
// "1" to "5". Empty outside 0..4.
juce::String reverbSizeForIndex (int index);

class QVJuce_Display : public QVJuce_View
{
public:
    static constexpr int numScales = 49;
    static constexpr float pixelsPerStep = 10.0f;

    QVJuce_Display();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // Step-note readouts show note names (when not continuous).
    void setShowNoteNames();
    void setDragMode (bool shouldDrag) noexcept { dragMode = shouldDrag; }
    bool isInDragMode() const noexcept { return dragMode; }

    // The text the last paint drew.
    const juce::String& getDisplayText() const noexcept { return displayText; }
    // The text the value shows now.
    virtual juce::String textForValue() const;

    // The choice of the display's pop-up menu (item IDs from 1); 0 means dismissed.
    virtual void menuItemChosen (int) {}

protected:
    // The press in click mode: the upper half steps up (the list choosers invert this).
    void pressInClickMode (const juce::MouseEvent& event);
    // Shows the menu asynchronously; the choice reaches menuItemChosen while the display still exists.
    // Tests replace it to see the menu without a screen.
    virtual void showPopupMenu (juce::PopupMenu& menu, const juce::MouseEvent& event, bool attachToDisplay);
    // Sets the value, repaints and tells the listeners.
    void changeValueByUser (float newValue);
    // Draws the display text into the glowing text layer; `leftAligned` for the scale names.
    void paintGlowingText (juce::Graphics& g, float fontHeight, bool leftAligned);
    // The longest text the display may have to show: the font shrinks so that it fits.
    virtual juce::String widestText() const { return displayText; }
    // The face at the requested height, or smaller so that widestText fits the width.
    juce::Font fittedFont (float requestedHeight, float availableWidth) const;

    bool showNoteNames = false;
    bool dragMode = true;
    bool stepUp = false;
    float textHeightFraction = 0.75f;
    float glowRadius = 3.0f;
    juce::String displayText;
    juce::Font displayFont;
    juce::Point<float> mouseDownPosition;
    juce::Image textLayer;
    juce::PopupMenu menu;
};

class QVJuce_ScaleDisplay : public QVJuce_Display
{
public:
    QVJuce_ScaleDisplay();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    juce::String textForValue() const override;
    void menuItemChosen (int itemId) override;

protected:
    juce::String widestText() const override { return "C#Maj"; }
};

class QVJuce_ReverbPresetDisplay : public QVJuce_Display
{
public:
    QVJuce_ReverbPresetDisplay();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    juce::String textForValue() const override;
    void menuItemChosen (int itemId) override;

private:
    void sendSize();
};
