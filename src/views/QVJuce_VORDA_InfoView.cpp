#include "views/QVJuce_VORDA_InfoView.h"

#include "widgets/ProductInfo.h"

QVJuce_VORDA_InfoView::QVJuce_VORDA_InfoView (const juce::String& wrapperName) : productLine ("Vorda: " + wrapperName)
{
    setBorderWidth (3);
    setOutlineColour (juce::Colour (0xFF000000));
    setText (juce::String ("Version: ") + tavrin::ProductInfo::version);
    setVisible (false);

    doneButton.setText ("Done");
    doneButton.setShowText (true);
    doneButton.setShowsPressedState();
    doneButton.onClick = [this] (float) { setVisible (false); };
    addAndMakeVisible (doneButton);
}

void QVJuce_VORDA_InfoView::paint (juce::Graphics& g)
{
    QVJuce_View::paint (g);

    const float W = static_cast<float> (getWidth()), H = static_cast<float> (getHeight());
    g.setColour (juce::Colours::black);
    g.setFont (captionFont (0.09f * H));
    g.drawFittedText (productLine, juce::Rectangle<float> (0.0f, 0.2f * H, W, 0.4f * H).toNearestInt(),
                      juce::Justification::centred, 1);
    g.drawFittedText (getText(), juce::Rectangle<float> (0.0f, 0.3f * H, W, 0.4f * H).toNearestInt(),
                      juce::Justification::centred, 1);
}

void QVJuce_VORDA_InfoView::resized()
{
    const int W = getWidth(), H = getHeight();
    doneButton.setSize (static_cast<int> (0.15 * W), static_cast<int> (0.1 * H));
    doneButton.setCentrePosition (static_cast<int> (0.5 * W), static_cast<int> (0.9 * H));
}
