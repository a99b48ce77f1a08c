#include "browser/VORDA_PatchBrowser.h"

#include "widgets/QVJuce_UPB_LookAndFeel.h"

QVJuce_UniversalPatchBrowser::QVJuce_UniversalPatchBrowser (QVJuce_UniversalPatchManager& manager,
                                                            std::unique_ptr<UPB_StyleSheet> sheet)
    : patchList (manager), patchManager (manager), styleSheet (std::move (sheet))
{
    setVisible (false);
    setOpaque (true);
    setWantsKeyboardFocus (true);
    for (auto* view : {&library, &saveForm})
    {
        view->setInterceptsMouseClicks (false, false);
        addChildComponent (*view);
    }
    library.setVisible (true);
}

QVJuce_UniversalPatchBrowser::~QVJuce_UniversalPatchBrowser()
{
    alertManager.clear();
}

void QVJuce_UniversalPatchBrowser::paint (juce::Graphics& g)
{
    g.fillAll (styleSheet->getBackgroundColour());

    const auto area = getLocalBounds().reduced (getWidth() / 40, getHeight() / 20);
    g.setColour (styleSheet->getPanelColour());
    g.fillRoundedRectangle (area.toFloat(), static_cast<float> (getHeight()) * 0.01f);

    auto text = area.reduced (area.getWidth() / 30, area.getHeight() / 12);
    g.setColour (styleSheet->getTextColour());
    g.setFont (getBrowserButtonFont());
    g.drawText (saveForm.isVisible() ? "SAVE PATCH" : "PATCH BROWSER",
                text.removeFromTop (juce::roundToInt (getBrowserButtonFont().getHeight() * 1.5f)),
                juce::Justification::centredLeft, true);

    g.setFont (getBrowserTextFont());
    const auto current = patchManager.getCurrentPatchName();
    g.drawText ("Current patch: " + (current.isEmpty() ? juce::String ("none") : current),
                text.removeFromTop (juce::roundToInt (getBrowserTextFont().getHeight() * 1.6f)),
                juce::Justification::centredLeft, true);
    g.setColour (styleSheet->getTextColour().withAlpha (0.6f));
    g.drawText (juce::String (patchList.getPatchNames().size()) + " patches in the library",
                text.removeFromTop (juce::roundToInt (getBrowserTextFont().getHeight() * 1.6f)),
                juce::Justification::centredLeft, true);
}

void QVJuce_UniversalPatchBrowser::resized()
{
    library.setBounds (getLocalBounds());
    saveForm.setBounds (getLocalBounds());
    alertManager.layoutAlerts();
}

void QVJuce_UniversalPatchBrowser::showLibraryView()
{
    saveMenuVisible = false;
    addCollectionVisible = false;
    saveForm.setVisible (false);
    repaint();
}

void QVJuce_UniversalPatchBrowser::showSaveView()
{
    saveMenuVisible = true;
    addCollectionVisible = false;
    saveForm.setVisible (true);
    repaint();
}

void QVJuce_UniversalPatchBrowser::setFontScale (float scale)
{
    if (dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel()) != nullptr)
        browserFontScale = juce::jlimit (1.0f, 1.5f, scale);

    setDisplayTransform (displayTransform);
    repaint();
}

void QVJuce_UniversalPatchBrowser::setDisplayTransform (const juce::AffineTransform& transform)
{
    displayTransform = transform;
}

VORDA_PatchBrowser::VORDA_PatchBrowser (QVJuce_UniversalPatchManager& manager, std::unique_ptr<UPB_StyleSheet> sheet)
    : QVJuce_UniversalPatchBrowser (manager, std::move (sheet))
{
}
