/*
 * Lays out four rotary knobs over their captions and keeps the captions in step with the selected
 * patch. The object listens to the metadata library from construction to destruction; a selection
 * arrives at patchSelected, which passes the record on to updateLabels. An async update only
 * repaints the knobs.
 */
#include "browser/QVJuce_UPB_MacroSection.h"

#include "browser/BrowserIds.h"
#include "patches/PatchTree.h"
#include "widgets/UPB_StyleSheet.h"

QVJuce_UPB_MacroSection::QVJuce_UPB_MacroSection (QVJuce_UPB_MDL_Manager& metadataLibrary) : library (metadataLibrary)
{
    library.addListener (this);
    for (int n = 1; n <= 4; ++n)
    {
        // Names and component IDs count from 1, the array from 0.
        auto& control = controls[static_cast<size_t> (n - 1)];
        addAndMakeVisible (control.knob);
        control.knob.setName ("Macro" + juce::String (n));
        control.knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        control.knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        control.knob.setRange (0.0, 1.0);
        control.knob.setComponentID (juce::String (n));

        addAndMakeVisible (control.label);
        control.label.setText ("MACRO " + juce::String (n), juce::dontSendNotification);
        control.label.setJustificationType (juce::Justification::centred);
        // withHeight replaces the 29 given before it, so the caption's height is 39 times the font
        // scale.
        control.label.setFont (juce::Font ("Oswald", "Regular", 29.0f).withHeight (39.0f * browserFontScale));
        control.label.setComponentID (juce::String (n));
    }
}

QVJuce_UPB_MacroSection::~QVJuce_UPB_MacroSection()
{
    // A queued update must not reach an object whose members are being destroyed.
    cancelPendingUpdate();
    library.removeListener (this);
}

void QVJuce_UPB_MacroSection::patchSelected (const juce::ValueTree& record)
{
    // A record that is not marked as selected is ignored, so the captions of the last selected
    // patch stay.
    if (static_cast<bool> (record[PatchIds::selected]))
        updateLabels (record);
}

void QVJuce_UPB_MacroSection::updateLabels (const juce::ValueTree& record)
{
    for (int n = 1; n <= 4; ++n)
    {
        const auto text = record[BrowserIds::macroLabel (n)].toString();
        controls[static_cast<size_t> (n - 1)].label.setText (text.isEmpty() ? "Macro " + juce::String (n) : text,
                                                             juce::dontSendNotification);
    }
}

void QVJuce_UPB_MacroSection::repaintKnobs()
{
    for (auto& control : controls)
        control.knob.repaint();
}

void QVJuce_UPB_MacroSection::paint (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (getLocalBounds().expanded (1));
}

void QVJuce_UPB_MacroSection::resized()
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // An eighth of the width: at 800 the step is 100, and the controls are centred at 100, 300,
    // 500 and 700.
    const int step = static_cast<int> (w * 0.125f);
    for (size_t n = 0; n < controls.size(); ++n)
    {
        auto& control = controls[n];
        const int x = step * (2 * static_cast<int> (n) + 1);
        // At height 100 the knob takes 0 to 80 and the caption, 20 high and centred at 87, takes
        // 77 to 97.
        const int knobSize = static_cast<int> (h * 0.8f);
        control.knob.setSize (knobSize, knobSize);
        control.knob.setCentrePosition (x, static_cast<int> (h * 0.4f));
        control.label.setSize (control.knob.getWidth(), static_cast<int> (h * 0.2f));
        control.label.setCentrePosition (x, static_cast<int> (h * 0.875f));
    }
}
