// The one-line display of the keyboard and patch strip. At rest it shows the current patch name;
// while a control moves it shows the parameter's name and value (the value can be typed over) for the
// display time the settings give; after a quick save it shows "Patch Quick Saved", and after a save
// that did not happen the reason, for four seconds.
// Every attachment reports to it, and through it reaches the processor's MIDI-learn functions.
// Message thread only.
#pragma once

#include "widgets/PatchNameSource.h"
#include "widgets/QVJuce_View.h"
#include "widgets/TavrinAdapters.h"

class VordaAudioProcessor;

class QVJuce_TextDisplay : public QVJuce_View, public juce::Timer, public PatchNameSource::Listener
{
public:
    static constexpr int holdOffMilliseconds = 4000;
    static constexpr int quickSaveMessageMilliseconds = 4000;

    // The source may be null (no patch manager yet): the display then greets the user.
    QVJuce_TextDisplay (VordaAudioProcessor& processor, PatchNameSource* patchNameSource);
    ~QVJuce_TextDisplay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The parameter-display timer: the patch name comes back.
    void timerCallback() override;

    void patchAboutToLoad() override {}
    void patchChanged() override;
    void currentPatchSaved() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;

    // Shows a text in place of the patch name and hides a shown parameter; the timers run on.
    void showPatchName (const juce::String& name);
    // Shows a notice (a save that did not happen) in place of the patch name for as long as the quick
    // save's notice, then the patch name again.
    void showNotice (const juce::String& notice);
    // An attachment's control changed: shows the parameter and its value for the display time, unless
    // a state load is being applied (then parameters stay hidden for the hold-off time).
    void showParameterValue (const juce::String& valueText, juce::RangedAudioParameter& parameter);
    // An attachment's control was touched: the parameter becomes the target of typed values and, while
    // MIDI learn is on, the learn target.
    void setCurrentParameter (juce::RangedAudioParameter& parameter, QVJuce_View& view);
    // While MIDI learn is on, forgets the controller learned for the view's parameter.
    void clearMidiMapping (QVJuce_View& view);

    int getParameterDisplayTime() const noexcept { return parameterDisplayTime; }
    bool isHoldingOff() const noexcept { return holdOff; }
    bool isShowingParameter() const { return parameterNameLabel.isVisible(); }
    juce::RangedAudioParameter* getCurrentParameter() const noexcept { return currentParameter; }
    juce::String getPatchNameText() const { return patchNameLabel.getText(); }
    juce::String getParameterNameText() const { return parameterNameLabel.getText(); }
    juce::String getParameterValueText() const { return parameterValueLabel.getText(); }
    const juce::String& getStoredPatchName() const noexcept { return storedPatchName; }
    juce::Label& getParameterValueLabel() noexcept { return parameterValueLabel; }
    tavrin::Timer& getQuickSaveRestoreTimer() noexcept { return restoreTimer; }

private:
    void readDisplayTime();
    void applyTypedValue();
    void layOutParameterLabels();
    void fitParameterLine();
    juce::Font lineFont (const juce::String& line) const;
    // The name a notice gives way to: the stored one, else the source's current one, else the greeting.
    juce::String nameAfterNotice() const;

    VordaAudioProcessor& processor;
    PatchNameSource* patchNameSource;
    juce::ValueTree settings;
    int parameterDisplayTime = 15000;
    bool holdOff = false;
    juce::GlowEffect labelGlow;
    juce::Image backgroundPicture;
    juce::Label patchNameLabel, parameterNameLabel, parameterValueLabel;
    juce::Rectangle<int> layout;
    int nameWidth = 0;
    int laidOutNameWidth = 0;
    juce::RangedAudioParameter* currentParameter = nullptr;
    juce::String storedPatchName;
    tavrin::Timer restoreTimer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_TextDisplay)
};
