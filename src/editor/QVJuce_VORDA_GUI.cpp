/*
 * Builds the instrument's main view and keeps it in step with the processor. The constructor
 * connects views, attachments, listeners and callbacks, then starts a timer. From then on changes
 * come in as followed parameters (keyboard split and zoom), as settings properties, as button
 * callbacks, and through two processor queues that the timer empties for step lights and module
 * activity. Window size flows through resized to the child views and alerts, while the default
 * look is shared between open editors through one list. The destructor cuts the connections before
 * the views are destroyed.
 */
#include "editor/QVJuce_VORDA_GUI.h"

#include "editor/ModuleWiring.h"
#include "engine/ModuleParameterId.h"
#include "engine/ParameterCatalogue.h"
#include "engine/SimpleVoice.h"
#include "patches/SectionLockTree.h"
#include "processor/VordaAudioProcessor.h"

namespace
{
// The editors' default looks, newest last: several editors (plug-in instances) may be open at once,
// and the newest one still open is the desktop's default.
std::vector<juce::LookAndFeel*>& installedDefaultLooks()
{
    // The pointers are borrowed: each editor has to take its own out before its look is destroyed,
    // which uninstallDefaultLookAndFeel does.
    static std::vector<juce::LookAndFeel*> looks;
    return looks;
}

void announceLookAndFeelChange()
{
    auto& desktop = juce::Desktop::getInstance();
    // Counting down keeps the loop from skipping windows if one leaves the desktop while it reacts
    // to the change.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* component = desktop.getComponent (i))
            component->sendLookAndFeelChange();
}
} // namespace

// Each optional service is either lent by the caller or created here: the owning pointer is filled
// only where the caller gave none, and the reference beside it binds to whichever exists. Members
// are initialised in the order the class declares them, so the owners, and wrapperType for the
// browser, have to be declared before the members that read them.
QVJuce_VORDA_GUI::QVJuce_VORDA_GUI (VordaAudioProcessor& processor, const EditorServices& services)
    : processorRef (&processor), parameterState (&processor.getParameterState()),
      settingsTree (std::make_shared<juce::ValueTree> (processor.getUserSettings())),
      wrapperType (services.wrapperType.value_or (processor.wrapperType)),
      nativeChoosers (services.choosers == nullptr ? PresetChooserFactory::createNative() : nullptr),
      nativeFileDrag (services.fileDrag == nullptr ? ExternalFileDrag::createNative() : nullptr),
      processorPresetFiles (services.presetFiles == nullptr ? PresetFileActions::createForProcessor (processor)
                                                            : nullptr),
      choosers (services.choosers != nullptr ? *services.choosers : *nativeChoosers),
      fileDrag (services.fileDrag != nullptr ? *services.fileDrag : *nativeFileDrag),
      presetFiles (services.presetFiles != nullptr ? *services.presetFiles : *processorPresetFiles),
      // A VST3 host turns program changes into its own program lists: they never reach the instrument.
      patchBrowser (processor.getPatchManager(), std::make_unique<VORDA_UPB_StyleSheet>(),
                    wrapperType != juce::AudioProcessor::wrapperType_VST3),
      lowerMixer (1, processor, services.keyState != nullptr ? *services.keyState : KeyStateSource::framework()),
      upperMixer (2, processor, services.keyState != nullptr ? *services.keyState : KeyStateSource::framework()),
      mainView (processor, processor.getParameterState()), globalView (processor),
      keyPatchView (processor, patchBrowser), infoView (juce::AudioProcessor::getWrapperTypeDescription (wrapperType)),
      alertLookAndFeel (std::make_unique<VORDA_UPB_StyleSheet>())
{
    setWantsKeyboardFocus (true);
    setOpaque (true);
    auto& state = *parameterState;
    auto& modules = mainView.kvoView;

    coronaHandler = ModuleWiring::makeCoronaHandler (state, modules, lowerMixer, upperMixer);
    installDefaultLookAndFeel();

    processor.addActionListener (this);
    // JUCE registers a listener on the ValueTree object, not on the data it refers to, so this
    // same object is kept for the editor's life and used again to unregister.
    settingsTree->addListener (this);

    // The held Alt+A of grouped amp editing belongs to the mixers.
    addKeyListener (&upperMixer);
    addKeyListener (&lowerMixer);

    globalView.setUndoManager (state.undoManager);

    for (auto* panel : std::initializer_list<juce::Component*>{&lowerMixer, &upperMixer})
        addAndMakeVisible (panel);
    lowerMixer.addActionListener (this);
    upperMixer.addActionListener (this);
    mainView.addActionListener (this);
    addAndMakeVisible (mainView);
    // Starting bounds for a view of 1456 by 902: 152 + 1304 and 478 + 978 both make the width, 614
    // + 288 the height. resized replaces them with shares of the real size.
    lowerMixer.setBounds (0, 307, 152, 307);
    upperMixer.setBounds (0, 0, 152, 307);
    mainView.setBounds (152, 0, 1304, 614);

    for (int n = 1; n <= QVJuce_VORDA_KVOView::numModules; ++n)
        modules.getModule (n).restoreSide();

    for (auto* view : std::initializer_list<QVJuce_View*>{&globalView, &keyPatchView})
    {
        view->addActionListener (this);
        addAndMakeVisible (view);
    }
    globalView.setBounds (0, 614, 478, 288);
    keyPatchView.setBounds (478, 614, 978, 288);

    undoManager = state.undoManager;
    auto* display = &keyPatchView.parameterDisplay;
    ModuleWiring::wireModulePanels (modules, undoManager, display);
    ModuleWiring::wireMixers (state, modules, lowerMixer, upperMixer, undoManager, display);

    globalView.setUndoManager (undoManager);
    globalView.setParameterDisplay (display);
    globalView.createAttachments (state);
    keyPatchView.setUndoManager (undoManager);
    keyPatchView.createAttachments (state, display);
    auto& sequencerView = getSequencerView();
    sequencerView.setUndoManager (undoManager);
    sequencerView.setParameterDisplay (display);
    sequencerView.createAttachments (state);
    // The view gets the address and not a copy of the note, so the allocator has to outlive the
    // view.
    sequencerView.setCurrentNoteSource (&processor.getAllocator().getCurrentNote());

    // The locks are read from the state tree, not from a parameter. The sequencer view is told of
    // both, although the effects lock button sits in the key and patch view.
    const bool sequencerLocked = SectionLockTree::isLocked (state.state, SectionLockTree::sequencer);
    sequencerView.lockButton.setValue (sequencerLocked ? 1.0f : 0.0f);
    sequencerView.setSequencerLocked (sequencerLocked);
    const bool effectsLocked = SectionLockTree::isLocked (state.state, SectionLockTree::effects);
    keyPatchView.fxLockButton.setValue (effectsLocked ? 1.0f : 0.0f);
    sequencerView.setEffectsLocked (effectsLocked);

    keyPatchView.settingsButton.onClick = [this] { openSettingsWindow(); };
    keyPatchView.onProductBadgeClicked = [this]
    {
        infoView.setVisible (true);
        infoView.toFront (false);
    };
    keyPatchView.learnButton.onClick = [this] (float value) { setLearning (value != 0.0f); };
    keyPatchView.clearButton.onClick = [this] (float) { confirmClearAllMappings(); };

    // The module panels are refreshed only now that wireMixers has linked their level knobs; the
    // other views follow below.
    ModuleWiring::refreshModulePanels (modules);

    const int editMode = static_cast<int> (
        currentPlainValue (ParameterCatalogue::idOf (ParameterCatalogue::HostOnlyParameter::editMode)));
    // Mode 1 leaves the views as they were built. Mode 0 also lights the group button and mode 2
    // the offset button. A missing parameter reads as 0 and so counts as the grouped mode.
    if (editMode != 1)
    {
        mainView.setEditMode (editMode);
        if (editMode == 0)
            globalView.groupButton.setValue (1.0f);
        if (editMode == 2)
            globalView.offsetButton.setValue (1.0f);
    }

    sequencerView.refreshAttachments();
    keyPatchView.refreshAttachments();
    globalView.refreshAttachments();
    lowerMixer.refreshAttachments();
    upperMixer.refreshAttachments();

    if (auto* split = state.getParameter (ParameterCatalogue::idOf (ParameterCatalogue::ProcessorRow::keyboardSplit)))
    {
        keyboardSplitListener.attachToParameter (split);
        keyboardSplitListener.callback = [this] { keyboardSplitChanged(); };
        // The callback is set before this call, so that a value delivered here finds it and the
        // view starts out with the current split.
        keyboardSplitListener.deliverValue();
    }
    if (auto* zoomState =
            state.getParameter (ParameterCatalogue::idOf (ParameterCatalogue::HostOnlyParameter::zoomState)))
    {
        zoomStateListener.attachToParameter (zoomState);
        zoomStateListener.callback = [this] { zoomStateChanged(); };
        zoomStateListener.deliverValue();
    }

    globalView.undoButton.onClick = [this] (float) { processorRef->getPatchManager().undo(); };
    globalView.redoButton.onClick = [this] (float) { processorRef->getPatchManager().redo(); };

    // Going through tab 1 makes the second call a real change of tab, whichever tab was current
    // before.
    keyPatchView.keyboardTabs.setCurrentTabIndex (1);
    keyPatchView.keyboardTabs.setCurrentTabIndex (0);

    // A learn target is a parameter together with the knob that shows it, so the two must name the
    // same control. Each new editor sets it to this one of module 1, whatever the target was
    // before.
    processor.setMidiLearnTarget (
        state.getParameter (ModuleParameterId::compose (
            1, ParameterCatalogue::suffixOf (ParameterCatalogue::VoiceModuleRow::vco1Frequency))),
        &modules.getModule (1).frontPanel.vco1FrequencyKnob);

    // Learning belongs to the processor and outlives an editor: a new editor shows it still on.
    if (processor.getMidiCCHandler().isLearnActive())
    {
        keyPatchView.learnButton.setValue (1.0f);
        keyPatchView.setClearButtonVisible (true);
        setMidiLearnMode (true);
    }

    // Both pointers must be set before the timer starts, as timerCallback uses them without a null
    // check.
    uiEventQueue = &processor.uiEventQueue;
    moduleActivityQueue = &processor.moduleActivityQueue;
    startTimer (refreshMilliseconds);

    patchBrowser.setChooserFactory (&choosers);
    patchBrowser.onNotSaved = [this] (const juce::String& reason)
    { keyPatchView.parameterDisplay.showNotice (reason); };
    // Added after the other views, so these two lie above them, and not made visible until
    // something asks for them.
    addChildComponent (patchBrowser);
    addChildComponent (infoView);
}

QVJuce_VORDA_GUI::~QVJuce_VORDA_GUI()
{
    processorRef->removeActionListener (this);
    stopTimer();
    settingsTree->removeListener (this);

    // A held Alt+A can no longer be seen to end.
    upperMixer.endAmpEdit();
    lowerMixer.endAmpEdit();
    removeKeyListener (&upperMixer);
    removeKeyListener (&lowerMixer);

    // Nothing may call back into a view that is going: dialogues, alerts and followers first.
    presetChooser.reset();
    settingsWindow.reset();
    alertManager.clear();
    // With the callbacks emptied, a split or zoom change that still arrives finds nothing to call
    // in a half-destroyed view.
    keyboardSplitListener.callback = nullptr;
    zoomStateListener.callback = nullptr;
    lowerMixer.removeActionListener (this);
    upperMixer.removeActionListener (this);
    mainView.removeActionListener (this);
    globalView.removeActionListener (this);
    keyPatchView.removeActionListener (this);
    // The handler holds pointers to knobs of the mixers and panels and a reference to the modules,
    // so it goes while they still exist.
    coronaHandler.reset();
    uninstallDefaultLookAndFeel();
}

//==============================================================================
void QVJuce_VORDA_GUI::installDefaultLookAndFeel()
{
    installedDefaultLooks().push_back (&defaultLookAndFeel);
    juce::LookAndFeel::setDefaultLookAndFeel (&defaultLookAndFeel);
    announceLookAndFeelChange();
}

void QVJuce_VORDA_GUI::uninstallDefaultLookAndFeel()
{
    auto& looks = installedDefaultLooks();
    // Editors may close in any order. With A, B and C open, closing B leaves C as the default, and
    // closing C hands it to B. After the last one, null makes JUCE fall back to its own look.
    looks.erase (std::remove (looks.begin(), looks.end(), &defaultLookAndFeel), looks.end());
    juce::LookAndFeel::setDefaultLookAndFeel (looks.empty() ? nullptr : looks.back());
    announceLookAndFeelChange();
}

std::array<QVJuce_VORDA_KVO*, QVJuce_VORDA_KVOView::numModules> QVJuce_VORDA_GUI::getModuleViews()
{
    std::array<QVJuce_VORDA_KVO*, QVJuce_VORDA_KVOView::numModules> views{};
    for (int n = 1; n <= QVJuce_VORDA_KVOView::numModules; ++n)
        views[static_cast<std::size_t> (n - 1)] = &mainView.kvoView.getModule (n);
    return views;
}

float QVJuce_VORDA_GUI::currentPlainValue (const juce::String& id) const
{
    // JUCE keeps the value normalised from 0 to 1, and the parameter's own range turns it into the
    // plain one. An unknown id gives 0, which a caller cannot tell from a real 0.
    if (auto* parameter = parameterState->getParameter (id))
        return parameter->convertFrom0to1 (parameter->getValue());
    return 0.0f;
}

void QVJuce_VORDA_GUI::setParameter (const juce::String& id, float plainValue)
{
    // On a linear range from 0 to 4 a plain 2 is sent as 0.5. The limit keeps the result within
    // what the host accepts, and an unknown id does nothing.
    if (auto* parameter = parameterState->getParameter (id))
        parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (plainValue)));
}

//==============================================================================
void QVJuce_VORDA_GUI::keyboardSplitChanged()
{
    const bool on = keyboardSplitListener.getValue() != 0.0f;
    // With the split off the strip is still drawn, in black. paintOverChildren reads this colour,
    // hence the repaint.
    splitStripColour = juce::Colour (on ? 0xFFE0BE40 : 0xFF000000);
    repaint();
    keyPatchView.keyboard.setSplitSliderVisible (on);
}

void QVJuce_VORDA_GUI::zoomStateChanged()
{
    // The value is the number of the zoomed module, 0 for none. A 3 switches on the zoom buttons
    // of all modules, shows module 3 in the zoom view and selects tab 1; a 0 switches the buttons
    // off, goes back to tab 0 and restores the module sides.
    const int moduleNumber = static_cast<int> (zoomStateListener.getValue());
    const float zoomButtons = moduleNumber != 0 ? 1.0f : 0.0f;
    for (auto* module : getModuleViews())
    {
        module->frontPanel.zoomButton.setValue (zoomButtons);
        module->rearPanel.zoomButton.setValue (zoomButtons);
    }

    if (moduleNumber != 0)
    {
        mainView.zoomView.showModule (moduleNumber);
        mainView.setCurrentTabIndex (1);
    }
    else
    {
        mainView.setCurrentTabIndex (0);
        mainView.restoreModuleSides();
    }
    // The split strip is narrower while zoomed, so it has to be drawn anew.
    repaint();
}

//==============================================================================
void QVJuce_VORDA_GUI::resized()
{
    const int W = getWidth(), H = getHeight();
    const double w = static_cast<float> (W), h = static_cast<float> (H);

    // At 1456 by 902 the mixer column is 151 wide and the upper part 623 high, cut down from
    // 151.99 and 623.28. The other views take what is left over, so rounding leaves no gap at the
    // right or bottom edge.
    const int d = std::min (W, static_cast<int> (0.10439 * w));
    const int f = std::min (H, static_cast<int> (0.691 * h));
    const int half = f / 2;
    upperMixer.setBounds (0, 0, d, half);
    // Taking f - half gives the odd pixel to the lower mixer: 623 splits into 311 and 312.
    lowerMixer.setBounds (0, half, d, f - half);
    mainView.setBounds (d, 0, W - d, f);

    // Reads the widths set just above, so it must come after them: 1305 / 4 + 151 = 477 at a width
    // of 1456.
    const int g = std::min (W, mainView.getWidth() / 4 + lowerMixer.getWidth());
    globalView.setBounds (0, f, g, H - f);
    keyPatchView.setBounds (g, f, W - g, H - f);

    // Kept for getSplitStripBounds, which puts the strip at the seam between the two mixers.
    upperMixerWidth = upperMixer.getWidth();
    upperMixerHeight = upperMixer.getHeight();

    infoView.setSize (static_cast<int> (0.23 * w), static_cast<int> (0.22 * h));
    infoView.setCentrePosition (static_cast<int> (0.5 * w), static_cast<int> (0.6 * h));

    mainView.restoreModuleSides();
    // A resize keeps the zoom: the module shown before is shown again once the sides have been
    // restored.
    if (mainView.isZoomed())
    {
        mainView.zoomView.showModule (mainView.zoomView.getShownModule());
        mainView.setCurrentTabIndex (1);
    }

    // This area is in the view's own pixels, whereas layOutAlerts passes one in design units
    // together with the scale.
    alertManager.alertArea = alertAreaFor (W, H);
    layOutAlerts();
}

void QVJuce_VORDA_GUI::layOutAlerts()
{
    // The alerts' faces and boxes are drawn for the design size: they are laid out there and scaled
    // with the window, as the patch browser is, so a small window shows the same alert smaller
    // instead of design-size text in a small box; the manager keeps their letters readable, growing
    // the box in the smallest windows.
    const int W = getWidth(), H = getHeight();
    // At half the design width the scale is 0.5, and dividing by it gives the full design width
    // and twice the real height. A width of 0 takes scale 1, which avoids a division by zero
    // below.
    const float scale = W > 0 ? static_cast<float> (W) / designWidth : 1.0f;
    alertManager.layoutAlerts (alertAreaFor (juce::roundToInt (static_cast<float> (W) / scale),
                                             juce::roundToInt (static_cast<float> (H) / scale)),
                               scale);
}

juce::Rectangle<int> QVJuce_VORDA_GUI::alertAreaFor (int width, int height)
{
    // The horizontal inset comes from the height and the vertical one from the width.
    const int dx = juce::roundToInt (0.2f * static_cast<float> (width));
    const int dy = juce::roundToInt (0.05f * static_cast<float> (height));
    // For 1456 by 902, dx is 291 and dy is 45, which gives x 45, y 291, width 1366 and height 320.
    // In a wide, low window the insets can exceed the height: 1000 by 300 would give -100, so it
    // stops at 0.
    return {dy, dx, std::max (0, width - 2 * dy), std::max (0, height - 2 * dx)};
}

juce::Rectangle<int> QVJuce_VORDA_GUI::getSplitStripBounds() const
{
    const int width = mainView.isZoomed() ? upperMixerWidth : getWidth();
    // Zoomed, the strip spans only the mixer column. A height of 700 gives 3 pixels; below 200 it
    // comes to 0 and no strip shows.
    return {0, upperMixerHeight, width, static_cast<int> (0.005 * mainView.kvoView.getHeight())};
}

void QVJuce_VORDA_GUI::paintOverChildren (juce::Graphics& g)
{
    // This runs after the children have been painted, so the strip would otherwise cross the open
    // browser.
    if (patchBrowser.isVisible())
        return;

    // The strip runs under an alert's box (a long message's box may reach over it).
    for (const auto& alert : alertManager.getAlerts())
        if (alert->isVisible())
            g.excludeClipRegion (getLocalArea (alert.get(), alert->getLayoutBox()));

    g.setColour (splitStripColour);
    g.fillRect (getSplitStripBounds());
}

void QVJuce_VORDA_GUI::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == juce::Identifier ("isBrowserVisible"))
    {
        patchBrowser.setVisible (static_cast<bool> (tree.getProperty (property)));
        // paintOverChildren leaves the strip out while the browser shows, so both opening and
        // closing need a redraw.
        repaint();
    }
    else if (property == juce::Identifier ("upbFontSize"))
    {
        // The setting counts tenths around the normal size: 0 gives 1.0, 3 gives 1.3 and -2 gives
        // 0.8. A fraction is cut off first.
        patchBrowser.setFontScale (1.0f + 0.1f * static_cast<float> (static_cast<int> (tree.getProperty (property))));
        // The alerts' boxes and letters follow the font scale.
        layOutAlerts();
        // The browser has an alert manager of its own, which layOutAlerts does not reach.
        patchBrowser.alertManager.layoutAlerts();
    }
}

//==============================================================================
void QVJuce_VORDA_GUI::timerCallback()
{
    auto& sequencerView = getSequencerView();
    const int eventCount = uiEventQueue->popAll (uiEvents.data());
    for (int i = 0; i < eventCount; ++i)
    {
        const auto code = static_cast<UiEventCode> (uiEvents[static_cast<std::size_t> (i)]);
        // Other codes have already left the queue with popAll, so they are dropped here.
        if (code != UiEventCode::sequencerStepChanged && code != UiEventCode::transportStoppedWhileFollowing)
            continue;

        // The step the sequencer is on now, not when the code was queued.
        if (code == UiEventCode::sequencerStepChanged)
            sequencerView.showStep (processorRef->getSequencer().getCurrentStep());
        else
            sequencerView.clearStepLights();
    }

    const int activityCount = moduleActivityQueue->popAll (activityEvents.data());
    auto& modules = mainView.kvoView;
    for (int i = 0; i < activityCount; ++i)
    {
        const auto& event = activityEvents[static_cast<std::size_t> (i)];
        // Queue indices start at 0 and getModule at 1, so index 5 reaches module 6; an index out
        // of range is dropped. Events are applied in the order taken out, so the last one for a
        // module decides what it shows.
        if (event.moduleIndex >= 0 && event.moduleIndex < QVJuce_VORDA_KVOView::numModules)
            modules.getModule (event.moduleIndex + 1).showActivity (event.active);
    }
}
