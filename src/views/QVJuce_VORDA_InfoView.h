// The about box: the product and its build (standalone program, VST3 or AAX plug-in), the version,
// the maker's logo, a link to the manual shipped with the program, and "Done", which hides it. The
// root view keeps it hidden over the editor and shows it when the strip's product badge is clicked.
// Message thread only.
#pragma once

#include "widgets/QVJuce_VORDA_Button.h"

#include <memory>

class QVJuce_VORDA_InfoView : public QVJuce_View
{
public:
    // wrapperName: the framework's name of the build ("Standalone", "VST3", "AAX").
    explicit QVJuce_VORDA_InfoView (const juce::String& wrapperName);

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::String& getProductLine() const noexcept { return productLine; }
    // The manual's page beside the program: a local file, never a network address.
    static juce::URL manualPage();

    juce::HyperlinkButton webLink;
    QVJuce_VORDA_Button doneButton;

private:
    std::unique_ptr<juce::Drawable> makerLogoDrawable;
    juce::String productLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_VORDA_InfoView)
};
