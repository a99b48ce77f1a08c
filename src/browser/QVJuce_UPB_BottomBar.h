// The strip along the bottom of the patch browser: the buttons of its three views (Prev, Next,
// Random, Audition with its note, Prog Change, Close, Save, Clear Boxes), shown per view. The bar
// only shows them; the browser installs what each does. "Save" reads "Quick Save" while the pointer
// moves over it with Ctrl held. VORDA_PatchBrowser_BottomBar is the instrument's layout. Message
// thread only.
#pragma once

#include "widgets/MidiNoteSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QVJuce_UPB_BottomBar : public juce::Component
{
public:
    class AltButton : public juce::TextButton
    {
    public:
        AltButton() : juce::TextButton ("Save") {}
        void mouseMove (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        bool quickSaveArmed = false;
    };

    // The VST3 plug-in's hosts keep program changes to themselves: it has no "Prog Change".
    explicit QVJuce_UPB_BottomBar (bool offersProgramChange = true);

    void paint (juce::Graphics& g) override;
    void resized() override;
    virtual void showLibraryButtons();
    virtual void showSaveButtons();
    virtual void showDirectoryButtons();

    juce::TextButton prevButton{"Prev"}, nextButton{"Next"}, initPatchButton{"Init Patch"}, closeButton{"Close"},
        randomButton{"Random"}, auditionButton{"Audition"};
    MidiNoteSlider noteSlider;
    juce::TextButton programChangeButton;
    AltButton saveButton;
    juce::TextButton clearBoxesButton{"Clear Boxes"};

protected:
    // Prev and Next at x (fractions of the bar).
    void placeButtons (float prevX, float nextX);

private:
    bool offersProgramChange;
};

class VORDA_PatchBrowser_BottomBar : public QVJuce_UPB_BottomBar
{
public:
    explicit VORDA_PatchBrowser_BottomBar (bool offersProgramChange = true);
    void resized() override;
};
