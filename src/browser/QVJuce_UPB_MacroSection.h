// The four macro knobs of the patch browser with their captions, which show the macro labels of the
// patch selected in the metadata library ("Macro 1" .. "Macro 4" when a patch has none). The knobs
// turn but are bound to nothing yet. Message thread only.
#pragma once

#include "patches/QVJuce_UPB_MDL_Manager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class QVJuce_UPB_MacroSection : public juce::Component,
                                public juce::AsyncUpdater,
                                public QVJuce_UPB_MDL_Manager::Listener
{
public:
    struct MacroControl
    {
        juce::Slider knob;
        juce::Label label;
        std::unique_ptr<juce::Component> attachment;
    };

    explicit QVJuce_UPB_MacroSection (QVJuce_UPB_MDL_Manager& library);
    ~QVJuce_UPB_MacroSection() override;

    void patchSelected (const juce::ValueTree& record) override;
    void updateLabels (const juce::ValueTree& record);
    void repaintKnobs();
    void handleAsyncUpdate() override { repaintKnobs(); }
    void paint (juce::Graphics& g) override;
    void resized() override;

    QVJuce_UPB_MDL_Manager& library;
    std::array<MacroControl, 4> controls;
};
