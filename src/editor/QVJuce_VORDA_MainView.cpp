/*
 * Holds the overview page and the zoom page, and routes zoom and Edit Mode changes between the
 * modules, the host parameters and the processor. A zoom request is only written to the zoom
 * parameter here; the page changes when zoomToModule or zoomOut is called. Messages of other kinds
 * are passed on to this view's own listeners.
 */
#include "editor/QVJuce_VORDA_MainView.h"

#include "engine/ParameterCatalogue.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/ActionMessages.h"

QVJuce_VORDA_MainView::QVJuce_VORDA_MainView (VordaAudioProcessor& processorToUse,
                                              juce::AudioProcessorValueTreeState& state)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop), kvoView (processorToUse, state),
      zoomView (kvoView, state), processor (&processorToUse), parameterState (&state)
{
    for (int n = 1; n <= QVJuce_VORDA_KVOView::numModules; ++n)
        zoomView.addModuleTabs (kvoView.getModule (n));

    const juce::Colour transparentWhite (0x00FFFFFF);
    // The false tells the tabs not to delete the page, because both pages are members of this
    // view.
    addTab ("Multi-KVO", transparentWhite, &kvoView, false);
    addTab ("Zoom-KVO", transparentWhite, &zoomView, false);

    zoomView.addActionListener (this);
    kvoView.addActionListener (this);

    setOutline (0);
    setCurrentTabIndex (0);
    // A depth of 0 leaves the tab buttons no room, so the user cannot switch pages with them.
    setTabBarDepth (0);

    for (int n = 1; n <= QVJuce_VORDA_KVOView::numModules; ++n)
        kvoView.getModule (n).setCurrentTabIndex (1);

    // The root view applies the Edit Mode the editor opens with; this follows later changes.
    if (auto* editMode =
            state.getParameter (ParameterCatalogue::idOf (ParameterCatalogue::HostOnlyParameter::editMode)))
    {
        editModeListener.attachToParameter (editMode);
        editModeListener.callback = [this] { setEditMode (static_cast<int> (editModeListener.getValue())); };
    }
}

QVJuce_VORDA_MainView::~QVJuce_VORDA_MainView()
{
    // The callback captures this view. The tabs are cleared at the end because the pages, being
    // members, are destroyed before the TabbedComponent base.
    editModeListener.callback = nullptr;
    zoomView.removeActionListener (this);
    kvoView.removeActionListener (this);
    clearTabs();
}

void QVJuce_VORDA_MainView::actionListenerCallback (const juce::String& message)
{
    if (ActionMessages::headOf (message) != ActionMessages::zoom)
    {
        sendActionMessage (message);
        return;
    }

    // For "zoom,1,5" the trailing number is 5 and the first field "1", so the parameter is set to
    // 5. "zoom,0,5" sets it to 0, whichever module asked. Another field value changes nothing.
    const int moduleNumber = message.getTrailingIntValue();
    const auto value = ActionMessages::firstFieldOf (message);
    auto* zoomState =
        parameterState->getParameter (ParameterCatalogue::idOf (ParameterCatalogue::HostOnlyParameter::zoomState));
    if (zoomState == nullptr)
        return;

    if (value == "1")
        zoomState->setValueNotifyingHost (zoomState->convertTo0to1 (static_cast<float> (moduleNumber)));
    else if (value == "0")
        zoomState->setValueNotifyingHost (zoomState->convertTo0to1 (0.0f));
}

void QVJuce_VORDA_MainView::zoomToModule (int moduleNumber)
{
    zoomView.showModule (moduleNumber);
    setCurrentTabIndex (1);
}

void QVJuce_VORDA_MainView::zoomOut()
{
    // Page 0 comes back first, then the modules reclaim the panels that zooming had taken.
    setCurrentTabIndex (0);
    restoreModuleSides();
}

void QVJuce_VORDA_MainView::restoreModuleSides()
{
    for (int n = 1; n <= QVJuce_VORDA_KVOView::numModules; ++n)
        kvoView.getModule (n).restoreSide();
}

void QVJuce_VORDA_MainView::setEditMode (int mode)
{
    processor->setEditMode (mode);
    kvoView.setEditMode (mode);
}
