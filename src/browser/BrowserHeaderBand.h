// A titled band over or under a browser panel, drawn in the browser look's panel colour with the
// title in its button font: the directory menu's "DIRECTORIES TO USE" and the collection panel's
// "IMPORT/EXPORT COLLECTION", and the empty bands their buttons sit on. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrowserHeaderBand : public juce::Component
{
public:
    explicit BrowserHeaderBand (juce::String titleText = {});

    void paint (juce::Graphics& g) override;

    const juce::String& getTitle() const noexcept { return title; }

private:
    juce::String title;
};
