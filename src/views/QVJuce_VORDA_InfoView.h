// The smallest about box the root view needs, until the full one replaces it: a framed box naming
// the product and the build, with "Done", which hides it. The root view adds it hidden and lays it
// out. Message thread only.
#pragma once

#include "widgets/QVJuce_VORDA_Button.h"

class QVJuce_VORDA_InfoView : public QVJuce_View
{
public:
    // wrapperName: the framework's name of the build ("Standalone", "VST3", "AAX").
    explicit QVJuce_VORDA_InfoView (const juce::String& wrapperName);

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::String& getProductLine() const noexcept { return productLine; }

    QVJuce_VORDA_Button doneButton;

private:
    juce::String productLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_VORDA_InfoView)
};
