/*
 * Drives the enlarged module view: eight keys pick a page in two tab switchers, or toggle locks
 * when the edit mode parameter reads 0. A key click ends in onModuleButtonClicked, where lockMode
 * decides between writing the lock tree and reporting the zoomed module to the host before showing
 * it. Lock changes come back through lockListener, so the keys follow the tree whoever wrote it.
 * Pages must be added with addModuleTabs before showModule has any effect.
 */
#include "editor/QVJuce_VORDA_ZoomView.h"
#include "patches/ModuleLockTree.h"

#include "engine/ParameterCatalogue.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/Palette.h"

QVJuce_VORDA_ZoomView::QVJuce_VORDA_ZoomView (QVJuce_VORDA_KVOView& modules, juce::AudioProcessorValueTreeState& state)
    : kvoView (&modules), parameterState (&state),
      perInstanceState (&dynamic_cast<VordaAudioProcessor&> (state.processor).getPerInstanceState()),
      buttonOnColour (Palette::litKey)
{
    // Redrawn in full whenever a shown panel changes: buffering would only copy it.
    setBufferedToImage (false);
    setOutlineWidth (2);
    setBackgroundColour (Palette::panel);
    setOutlineColour (Palette::ink);

    // Added before the key boxes, so the boxes are drawn on top where they overlap the panels.
    for (auto* tabs : {&frontTabs, &rearTabs})
    {
        // Depth 0 hides the tab bars, leaving page changes to code alone.
        tabs->setTabBarDepth (0);
        tabs->setOutline (0);
        addAndMakeVisible (*tabs);
    }

    const auto fillBox = [this] (QVJuce_View& box, std::array<QVJuce_VORDA_ZoomImageButton, 4>& buttons, int first)
    {
        box.setBackgroundColour (Palette::ink);
        box.setOutlineWidth (0);
        addAndMakeVisible (box);
        for (int i = 0; i < 4; ++i)
        {
            auto& button = buttons[static_cast<std::size_t> (i)];
            button.setText (juce::String (first + i));
            button.setShowText (true);
            box.addAndMakeVisible (button);
            moduleButtons[static_cast<std::size_t> (first + i - 1)] = &button;
        }
    };
    // Fills moduleButtons 0 to 3, then 4 to 7; getModuleButton dereferences these pointers, so
    // both calls come before its first use.
    fillBox (lowerButtonBox, lowerButtons, 1);
    fillBox (upperButtonBox, upperButtons, 5);

    for (int k = 1; k <= numModules; ++k)
    {
        auto& button = getModuleButton (k);
        button.addActionListener (this);
        button.setModuleNumber (k);
        button.setOnColour (buttonOnColour);
        button.onRelease = [this, k] { onModuleButtonClicked (k); };
    }

    lockListener.tree = perInstanceState;
    lockListener.onPropertyChanged = [this] (juce::ValueTree& tree, const juce::Identifier& property)
    { onLockPropertyChanged (tree, property); };
    // Property changes in child trees reach a parent's listener, so this one registration covers
    // every module.
    perInstanceState->addListener (&lockListener);
    lockListener.notifyAllProperties();

    // Without this parameter lockMode stays false and the keys only zoom.
    if (auto* editMode =
            state.getParameter (ParameterCatalogue::idOf (ParameterCatalogue::HostOnlyParameter::editMode)))
    {
        editModeListener.attachToParameter (editMode);
        editModeListener.callback = [this] { onEditModeChanged (editModeListener.getValue()); };
        editModeListener.deliverValue();
    }
}

QVJuce_VORDA_ZoomView::~QVJuce_VORDA_ZoomView()
{
    // Cleared first, so no late edit mode change calls into a view being taken down.
    editModeListener.callback = nullptr;
    for (auto* button : moduleButtons)
    {
        button->onRelease = nullptr;
        button->removeActionListener (this);
    }
    // The pages belong to the modules: the switchers only let go of them.
    frontTabs.clearTabs();
    rearTabs.clearTabs();
}

QVJuce_VORDA_ZoomImageButton& QVJuce_VORDA_ZoomView::getModuleButton (int moduleNumber)
{
    // Out-of-range numbers are clamped: 0 gives key 1 and 9 gives key 8.
    return *moduleButtons[static_cast<std::size_t> (juce::jlimit (1, numModules, moduleNumber) - 1)];
}

void QVJuce_VORDA_ZoomView::actionListenerCallback (const juce::String& message)
{
    sendActionMessage (message);
}

void QVJuce_VORDA_ZoomView::addModuleTabs (QVJuce_VORDA_KVO& module)
{
    const juce::Colour transparentWhite (0x00FFFFFF);
    // The final false leaves ownership with the module, which must outlive its pages here.
    frontTabs.addTab ("Kvo " + juce::String (frontTabs.getNumTabs() + 1) + " Front", transparentWhite,
                      &module.frontPanel, false);
    rearTabs.addTab ("Kvo " + juce::String (rearTabs.getNumTabs() + 1) + " Rear", transparentWhite, &module.rearPanel,
                     false);
}

void QVJuce_VORDA_ZoomView::showModule (int moduleNumber)
{
    if (moduleNumber < 1 || moduleNumber > frontTabs.getNumTabs() || moduleNumber > rearTabs.getNumTabs())
        return;

    // A switcher adds a page only when its current page changes: walking through every page makes
    // the last selection a real change, so the panels come here even if their module took them back.
    for (int i = 0; i < numModules; ++i)
    {
        // With eight pages the walk ends on index 7. Module 3 then changes from 7 to 2; for module
        // 8 the step from 6 to 7 was already the real change.
        frontTabs.setCurrentTabIndex (std::min (i, frontTabs.getNumTabs() - 1));
        rearTabs.setCurrentTabIndex (std::min (i, rearTabs.getNumTabs() - 1));
        moduleButtons[static_cast<std::size_t> (i)]->setSelected (false);
    }

    if (!lockMode)
        getModuleButton (moduleNumber).setSelected (true);

    frontTabs.setCurrentTabIndex (moduleNumber - 1);
    rearTabs.setCurrentTabIndex (moduleNumber - 1);
}

void QVJuce_VORDA_ZoomView::setModuleLock (int moduleNumber, int lockValue)
{
    auto child = ModuleLockTree::findModule (*perInstanceState, moduleNumber);
    if (child.isValid())
        child.setProperty (ModuleLockTree::locked, lockValue, nullptr);
}

void QVJuce_VORDA_ZoomView::onModuleButtonClicked (int moduleNumber)
{
    auto& button = getModuleButton (moduleNumber);
    if (lockMode)
    {
        // The key is not latched here: the tree write returns through onLockPropertyChanged, which
        // sets it.
        setModuleLock (moduleNumber, button.isLatched() ? 0 : 1);
        return;
    }

    // The host expects a value from 0 to 1, so the plain module number is converted first.
    if (auto* zoomState =
            parameterState->getParameter (ParameterCatalogue::idOf (ParameterCatalogue::HostOnlyParameter::zoomState)))
        zoomState->setValueNotifyingHost (zoomState->convertTo0to1 (static_cast<float> (moduleNumber)));
    showModule (moduleNumber);
}

void QVJuce_VORDA_ZoomView::onLockPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != ModuleLockTree::locked)
        return;

    // Rejected before the lookup, because getModuleButton would clamp a foreign tree's number onto
    // key 1 or 8.
    const int moduleNumber = ModuleLockTree::moduleNumberOf (tree);
    if (moduleNumber < 1 || moduleNumber > numModules)
        return;

    getModuleButton (moduleNumber).setLatched (ModuleLockTree::isLocked (tree));
}

void QVJuce_VORDA_ZoomView::onEditModeChanged (float editMode)
{
    // The cast truncates, so 0.7 still counts as 0 and means lock mode.
    lockMode = static_cast<int> (editMode) == 0;
    for (auto* button : moduleButtons)
    {
        button->setLockMode (lockMode);
        if (lockMode)
            button->setSelected (false);
    }

    // Before any page exists the index is -1, which gives 0 and is clamped to key 1.
    if (!lockMode)
        getModuleButton (frontTabs.getCurrentTabIndex() + 1).setSelected (true);
}

void QVJuce_VORDA_ZoomView::resized()
{
    const int W = getWidth(), H = getHeight();
    frontTabs.setBounds (0, 0, W / 2, H);
    rearTabs.setBounds (W / 2, 0, W / 2, H);

    // For 1640 by 800 the box is 45 by 160. Its keys are 32 square, centred at heights 24, 61, 100
    // and 136 inside it.
    const int boxWidth = static_cast<int> (0.0275 * W), boxHeight = static_cast<int> (0.2 * H);
    const auto placeBox = [&] (QVJuce_View& box, std::array<QVJuce_VORDA_ZoomImageButton, 4>& buttons, double centreY)
    {
        box.setSize (boxWidth, boxHeight);
        box.setCentrePosition (W / 2, static_cast<int> (centreY * H));

        const int side = static_cast<int> (0.2 * boxHeight);
        const double rows[] = {0.15, 0.385, 0.625, 0.85};
        for (std::size_t i = 0; i < buttons.size(); ++i)
        {
            buttons[i].setSize (side, side);
            buttons[i].setCentrePosition (static_cast<int> (0.5 * boxWidth), static_cast<int> (rows[i] * boxHeight));
        }
    };
    // At height 800 the boxes centre on 500 and 300, leaving 40 pixels between them.
    placeBox (lowerButtonBox, lowerButtons, 0.625);
    placeBox (upperButtonBox, upperButtons, 0.375);
}
