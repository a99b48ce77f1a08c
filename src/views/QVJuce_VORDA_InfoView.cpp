/*
 * Shows a hidden-by-default box with a picture, two centred lines of text, a link and a button
 * that hides it again. The constructor fixes the texts, paint() draws them as fractions of the
 * current size, and resized() places the two child components below them.
 */
#include "views/QVJuce_VORDA_InfoView.h"

#include "widgets/EmbeddedFonts.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/ProductInfo.h"

QVJuce_VORDA_InfoView::QVJuce_VORDA_InfoView (const juce::String& wrapperName) : productLine ("Vorda: " + wrapperName)
{
    setBorderWidth (3);
    setOutlineColour (juce::Colour (0xFF000000));
    // The version is kept as the view's own text, which paint() reads back with getText().
    setText (juce::String ("Version: ") + tavrin::ProductInfo::version);
    setVisible (false);

    auto logo = std::make_unique<juce::DrawableImage>();
    logo->setImage (EmbeddedPictures::ledSetPicture (2, false));
    makerLogoDrawable = std::move (logo);

    webLink.setButtonText ("Vorda manual");
    webLink.setURL (manualPage());
    webLink.setFont (juce::Font (getOptimaTypeface()).withHeight (15.0f), true, juce::Justification::centred);
    addAndMakeVisible (webLink);

    doneButton.setText ("Done");
    doneButton.setShowText (true);
    doneButton.setTextColour (juce::Colours::black);
    doneButton.setShowsPressedState();
    doneButton.onClick = [this] (float) { setVisible (false); };
    addAndMakeVisible (doneButton);
}

juce::URL QVJuce_VORDA_InfoView::manualPage()
{
    // The program's folder: the standalone program's own, or the plug-in bundle's binary folder.
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    // In a plug-in the folder is that of the plug-in's binary, not of the host, so the README must
    // be installed there.
    return juce::URL (folder.getChildFile ("README.md"));
}

void QVJuce_VORDA_InfoView::paint (juce::Graphics& g)
{
    QVJuce_View::paint (g);

    const float W = static_cast<float> (getWidth()), H = static_cast<float> (getHeight());
    if (makerLogoDrawable != nullptr)
        makerLogoDrawable->drawWithin (g, {0.5f * W - 0.1f * W, 0.15f * H - 0.1f * H, 0.2f * W, 0.2f * H},
                                       juce::RectanglePlacement::centred, 1.0f);

    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (0.09f * H));
    // The two text boxes overlap, but each line is centred in its own: at a height of 300 the
    // lines sit at 120 and 150 with a 27 high font, so they stay apart.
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
    // The font is taken from the button's height, so the size must be set first.
    doneButton.setFont (
        juce::Font (getMenloTypeface()).withHeight (0.8f * static_cast<float> (doneButton.getHeight())));

    const int linkHeight = static_cast<int> (0.13 * H);
    webLink.setBounds (0, static_cast<int> (0.7 * H) - linkHeight / 2, W, linkHeight);
}
