/*
 * Runs the strip with the patch row, the keyboard switches, the parameter display and the
 * sequencer and effects keys, above a lower area that shows either the keyboard or the sequencer
 * panel. The constructor builds the controls and lists the parameter-bound ones in rows;
 * createAttachments() later ties those rows to their parameters. Patch keys act on the browser or
 * the patch manager, and the view listens to the browser's components so that BROWSE and SAVE
 * follow what is visible. Listeners registered on outside objects are taken off again in the
 * destructor.
 */
#include "views/QVJuce_VORDA_KeyPatchView.h"

#include "engine/ParameterCatalogue.h"
#include "patches/FactoryPatchExtraction.h"
#include "patches/SectionLockTree.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/Palette.h"
#include "widgets/PanelLayout.h"

using namespace panel_layout;
using ParameterCatalogue::AllocatorRow;
using ParameterCatalogue::ProcessorRow;

namespace
{
// Fill of the keyboard section, repeated on the four levers inside it so that they show no box of
// their own.
constexpr juce::uint32 keyboardSectionColour = 0xFF212123;

// Captions on the dark strip are white; inside the keyboard section they take the panel colour.
void styleStripCaption (juce::Label& label, const juce::String& text, juce::Colour colour = juce::Colours::white)
{
    styleLabel (label, text);
    label.setColour (juce::Label::textColourId, colour);
}

// Called after the panel's controls have been updated, so a lock is shown even when there is no
// child to store it in.
void writeSectionLock (juce::ValueTree& parameterTree, const juce::Identifier& section, bool locked)
{
    // Without its child the lock lives only in the controls: the tree is not this view's to extend.
    if (parameterTree.getChildWithName (section).isValid())
        SectionLockTree::setLocked (parameterTree, section, locked, nullptr);
}
} // namespace

QVJuce_VORDA_KeyPatchView::QVJuce_VORDA_KeyPatchView (VordaAudioProcessor& processorToUse, PatchBrowserControl& browser)
    : keyboard (processorToUse.getKeyboardState(), processorToUse.getParameterState()), sequencerPanel (processorToUse),
      patchNameSource (processorToUse.getPatchManager()), parameterDisplay (processorToUse, &patchNameSource),
      processor (processorToUse), parameterState (processorToUse.getParameterState()),
      userSettings (processorToUse.getUserSettings()), patchBrowser (browser)
{
    setBufferedToImage (false);
    setWantsKeyboardFocus (true);
    setBackgroundColour (getStripColour());
    setOutlineWidth (0);

    // A depth of 0 hides the tab bar: the pages are switched by viewSwitchButton through
    // showLowerArea().
    keyboardTabs.setTabBarDepth (0);
    keyboardTabs.setOutline (0);

    styleFrame (keyboardSection, juce::Colour (keyboardSectionColour));
    addAndMakeVisible (keyboardSection);
    for (auto* lever : {&voiceModeSwitch, &unisonSwitch, &polyCycleSwitch, &splitSwitch})
    {
        lever->setBackgroundColour (juce::Colour (keyboardSectionColour));
        lever->setOutlineWidth (0);
    }
    // Values 0 to 2 cover the three captions around this lever, POLY, MONO and LEGATO; it is also
    // laid out wider than the others.
    voiceModeSwitch.setMaximum (2.0f);

    // The order matters: resized() unpacks keyboardCaptions by position, so text 6, RESET, must be
    // the seventh name there. A text added or moved here has to be matched in that list.
    const juce::StringArray keyboardTexts{"KEYBOARD", "POLY",  "MONO",       "LEGATO", "UNISON",
                                          "ON",       "RESET", "CONTINUOUS", "SPLIT",  "ON"};
    for (std::size_t i = 0; i < keyboardCaptions.size(); ++i)
    {
        styleStripCaption (keyboardCaptions[i], keyboardTexts[static_cast<int> (i)], Palette::panel);
        keyboardSection.addAndMakeVisible (keyboardCaptions[i]);
    }

    addAndMakeVisible (parameterDisplay);
    // Added without being made visible; setUpTempoDisplay() shows it, and its caption, in the
    // standalone program only.
    addChildComponent (tempoDisplay);

    // The number in the string counts from 1 while the slots count from 0, so slot 0 gets "m1".
    for (int slot = 0; slot < QuickSlots::numSlots; ++slot)
        quickSlotButtons[static_cast<std::size_t> (slot)] =
            std::make_unique<QVJuce_VORDA_PatchRecallButton> (parameterState, "m" + juce::String (slot + 1));
    for (auto* button : {&monoButton, &polyButton, &prevButton, &nextButton, &clearButton})
        button->setShowsPressedState();
    const juce::StringArray rowTexts{"BROWSE", "SAVE", "MONO", "POLY", "M-1", "M-2", "M-3", "M-4", "PREV", "NEXT"};
    // The quick slot buttons must exist by now, because getPatchRowButtons() copies their raw
    // pointers and the loop below dereferences them. The texts above follow the order of that
    // array.
    const auto rowButtons = getPatchRowButtons();
    for (std::size_t i = 0; i < rowButtons.size(); ++i)
    {
        rowButtons[i]->setBorderWidth (2);
        addAndMakeVisible (*rowButtons[i]);
        styleStripCaption (patchRowCaptions[i], rowTexts[static_cast<int> (i)]);
        addAndMakeVisible (patchRowCaptions[i]);
    }

    // The lamp only shows whether the sequencer runs: a click on it would put it out while it runs.
    sequencerLed.setBackgroundColour (juce::Colour (keyboardSectionColour));
    sequencerLed.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (sequencerLed);
    for (auto* button : {&learnButton, &clearButton})
    {
        button->setBorderWidth (2);
        addAndMakeVisible (*button);
    }

    viewSwitchButton.setMirrored (true);
    viewSwitchButton.setBorderWidth (3);
    viewSwitchButton.setOutlineWidth (1);
    viewSwitchButton.setValue (0.0f);
    viewSwitchButton.setBackgroundColour (Palette::knob);
    viewSwitchButton.setForegroundColour (colourFromHexString ("A68700"));
    viewSwitchButton.setOnColour (Palette::litCorner);
    addAndMakeVisible (viewSwitchButton);

    settingsButton.setName ("button");
    settingsButton.setPicturesFromSvg (EmbeddedPictures::settingsIconSvg());
    settingsButton.setColours (juce::Colour (0xFFB5B5B1), juce::Colour (0xFFB5B5B1));
    addAndMakeVisible (settingsButton);

    styleStripCaption (displayCaption, "PARAMETER DISPLAY");
    styleStripCaption (tempoCaption, "BPM");
    styleStripCaption (patchCaption, "PATCH");
    // The caption lies across the horizontal line of the bracket that paint() draws. Its opaque
    // background covers the line there, so the word stands in a gap.
    patchCaption.setColour (juce::Label::backgroundColourId, getStripColour());
    styleStripCaption (sequencerCaption, "SEQUENCER");
    styleStripCaption (sequencerOnCaption, "ON");
    styleStripCaption (fxCaption, "FX");
    styleStripCaption (fxOnCaption, "ON");
    styleStripCaption (fxLockCaption, "LOCK");
    styleStripCaption (viewSwitchCaption, "SEQ/FX");
    styleStripCaption (learnCaption, "CC");
    styleStripCaption (clearCaption, "CLEAR");
    for (auto* label : {&displayCaption, &patchCaption, &sequencerCaption, &sequencerOnCaption, &fxCaption,
                        &fxOnCaption, &fxLockCaption, &viewSwitchCaption, &learnCaption, &clearCaption})
        addAndMakeVisible (*label);
    addChildComponent (tempoCaption);

    // The badges stand behind the controls: they are drawn first and take no clicks.
    ledImages.loadImages();
    // The pictures can be fetched only after loadImages() above.
    makerLogo.setImage (ledImages.getImage (2), juce::RectanglePlacement::centred);
    productBadge.setImage (ledImages.getImage (1), juce::RectanglePlacement::centred);
    for (auto* badge : {&makerLogo, &productBadge})
    {
        badge->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*badge);
        badge->toBack();
    }
    // The loop above switched clicks off for both badges; this one takes them back, because
    // mouseUp() waits for a click on it. The second argument concerns its children, which stay out
    // of it.
    productBadge.setInterceptsMouseClicks (true, false);
    productBadge.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    productBadge.addMouseListener (this, false);

    // The rows point to member controls and are the source for three things: the child components
    // added here, the MIDI learn list, and the attachments made later.
    rows = makeRows();
    ControlRows::addControls (rows, *this);
    for (auto* button : {&sequencerOnButton, &fxOnButton, &fxLockButton})
        button->setBorderWidth (2);
    learnableControls = ControlRows::controlsListed (rows, ControlRows::Lists::learnable);

    browseButton.onClick = [this] (float) { browseClicked(); };
    // The callback is given only the button's new value, so Ctrl is read from the keyboard at the
    // moment of the click.
    saveButton.onClick = [this] (float)
    { saveClicked (juce::ModifierKeys::getCurrentModifiersRealtime().isCtrlDown()); };
    // The factory patches "Mono" and "Poly", also when their files are gone.
    monoButton.onClick = [this] (float) { FactoryPatches::selectFactoryPatch (processor.getPatchManager(), "Mono"); };
    polyButton.onClick = [this] (float) { FactoryPatches::selectFactoryPatch (processor.getPatchManager(), "Poly"); };
    prevButton.onClick = [this] (float) { patchBrowser.selectPreviousPatch(); };
    nextButton.onClick = [this] (float) { patchBrowser.selectNextPatch(); };
    viewSwitchButton.onClick = [this] (float page) { showLowerArea (static_cast<int> (page)); };
    fxLockButton.onClick = [this] (float on) { setFxLocked (on != 0.0f); };
    sequencerPanel.lockButton.onClick = [this] (float on) { setSequencerLocked (on != 0.0f); };
    // The flag has to change before resized(), which lays the panel out again, and the repaint
    // comes last.
    sequencerPanel.zoomButton.onClick = [this] (float on)
    {
        sequencerPanel.zoomed = on != 0.0f;
        sequencerPanel.resized();
        sequencerPanel.repaint();
    };

    // Messages from these buttons, the quick slots and the sequencer panel arrive in
    // actionListenerCallback(), which sends them on to this view's own listeners.
    for (auto* button : std::initializer_list<juce::ActionBroadcaster*>{&monoButton, &polyButton})
        button->addActionListener (this);
    for (auto& button : quickSlotButtons)
        button->addActionListener (this);
    sequencerPanel.addActionListener (this);

    // CLEAR and its caption start hidden and are shown together by setClearButtonVisible().
    setClearButtonVisible (false);
    if (juce::JUCEApplicationBase::isStandaloneApp())
        setUpTempoDisplay();

    // The last argument, false, leaves ownership with this view: both pages are members, and the
    // tab component must not delete them. Their order gives the indices used by showLowerArea(), 0
    // for the keyboard and 1 for the sequencer.
    keyboardTabs.addTab ("Keyboard", Palette::ink, &keyboard, false);
    keyboardTabs.addTab ("Sequencer", Palette::panel, &sequencerPanel, false);
    addAndMakeVisible (keyboardTabs);

    // From here on componentVisibilityChanged() hears when one of these three is shown or hidden.
    // They belong to the browser that was passed in, so the destructor has to remove the listener
    // from each.
    patchBrowser.getBrowserComponent().addComponentListener (this);
    patchBrowser.getSaveFormComponent().addComponentListener (this);
    patchBrowser.getLibraryComponent().addComponentListener (this);
    // Registered with the desktop and not with a component, so it also hears presses that a modal
    // component keeps from SAVE.
    juce::Desktop::getInstance().addGlobalMouseListener (&blockedQuickSave);
}

// First cuts the paths by which outside objects could still call into this view: the desktop's
// mouse listener, the timer, the browser's components and the two parameter callbacks that capture
// this. The attachments go next, while the controls they refer to still exist, and the tabs let go
// of their pages last.
QVJuce_VORDA_KeyPatchView::~QVJuce_VORDA_KeyPatchView()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (&blockedQuickSave);
    stopTimer();
    productBadge.removeMouseListener (this);
    patchBrowser.getBrowserComponent().removeComponentListener (this);
    patchBrowser.getSaveFormComponent().removeComponentListener (this);
    patchBrowser.getLibraryComponent().removeComponentListener (this);
    tempoSyncListener.callback = nullptr;
    sequencerOnListener.callback = nullptr;
    sequencerPanel.removeActionListener (this);
    monoButton.removeActionListener (this);
    polyButton.removeActionListener (this);
    for (auto& button : quickSlotButtons)
        button->removeActionListener (this);
    attachments.clear();
    keyboardTabs.clearTabs();
}

// Builds the table that ties controls to parameters. A row bound as single gets a GUIAttachment in
// createAttachments(), and a row listed as learnable goes into learnableControls. A new strip
// parameter usually needs only a row here. The lock key has a row without a parameter, since its
// state goes to the section lock tree.
ControlRows::Rows QVJuce_VORDA_KeyPatchView::makeRows()
{
    using ControlRows::Binding;
    namespace Lists = ControlRows::Lists;
    ControlRows::Rows made;

    // In the order MIDI learn reaches them.
    made.emplace_back (voiceModeSwitch)
        .in (keyboardSection)
        .bound (Binding::single, ParameterCatalogue::idOf (AllocatorRow::keyboardMode))
        .listed (Lists::learnable);
    made.emplace_back (splitSwitch)
        .in (keyboardSection)
        .bound (Binding::single, ParameterCatalogue::idOf (ProcessorRow::keyboardSplit))
        .listed (Lists::learnable);
    made.emplace_back (polyCycleSwitch)
        .in (keyboardSection)
        .bound (Binding::single, ParameterCatalogue::idOf (AllocatorRow::continuousRotation))
        .listed (Lists::learnable);
    made.emplace_back (unisonSwitch)
        .in (keyboardSection)
        .bound (Binding::single, ParameterCatalogue::idOf (AllocatorRow::unison))
        .listed (Lists::learnable);
    made.emplace_back (sequencerOnButton)
        .bound (Binding::single, ParameterCatalogue::idOf (ProcessorRow::sequencerOn))
        .listed (Lists::learnable);
    // Value 1: delay and reverb run.
    made.emplace_back (fxOnButton)
        .bound (Binding::single, ParameterCatalogue::idOf (ProcessorRow::delayBypass))
        .listed (Lists::learnable);
    // Learn mode shows "--" on it and keeps it from switching the lock.
    made.emplace_back (fxLockButton).listed (Lists::learnable);
    return made;
}

// The shared order of the patch row, from left to right: captions and layout both index by it. The
// pointers are not owned, and the four slots must already have been made.
std::array<QVJuce_View*, QVJuce_VORDA_KeyPatchView::numPatchRowButtons> QVJuce_VORDA_KeyPatchView::getPatchRowButtons()
{
    return {&browseButton,
            &saveButton,
            &monoButton,
            &polyButton,
            quickSlotButtons[0].get(),
            quickSlotButtons[1].get(),
            quickSlotButtons[2].get(),
            quickSlotButtons[3].get(),
            &prevButton,
            &nextButton};
}

// Darkens the style sheet's background by a fifth and leaves its alpha alone: a red of 0.5 becomes
// 0.4.
juce::Colour QVJuce_VORDA_KeyPatchView::getStripColour() const
{
    const auto base = styleSheet.getBackgroundColour();
    return juce::Colour::fromFloatRGBA (base.getFloatRed() * 0.8f, base.getFloatGreen() * 0.8f,
                                        base.getFloatBlue() * 0.8f, base.getFloatAlpha());
}

//==============================================================================
void QVJuce_VORDA_KeyPatchView::setUpTempoDisplay()
{
    tempoShown = true;
    tempoCaption.setVisible (true);
    tempoDisplay.setBackgroundColour (juce::Colours::teal.withBrightness (0.3f));
    tempoDisplay.setOutlineColour (juce::Colours::black);
    tempoDisplay.setForegroundColour (juce::Colours::white);
    tempoDisplay.setVisible (true);

    // The attachment for this display is made later, in createAttachments(), so the current tempo
    // is filled in by hand. getValue() is normalised to 0 to 1 and has to be converted to the
    // parameter's own range before it is shown.
    if (auto* tempo = parameterState.getParameter (ParameterCatalogue::idOf (ProcessorRow::tempo)))
        tempoDisplay.setValue (tempo->convertFrom0to1 (tempo->getValue()));

    if (auto* dawSync = parameterState.getParameter (ParameterCatalogue::idOf (ProcessorRow::sequencerSync)))
    {
        tempoSyncListener.attachToParameter (dawSync);
        tempoSyncListener.callback = [this] { updateTempoDisplayText(); };
        // Called once directly so that the display starts in the right mode without waiting for
        // the parameter to change.
        updateTempoDisplayText();
    }
}

void QVJuce_VORDA_KeyPatchView::updateTempoDisplayText()
{
    // A value other than 0 puts the display in sync mode; the repaint makes the change visible at
    // once.
    tempoDisplay.setSyncMode (tempoSyncListener.getValue() != 0.0f);
    tempoDisplay.repaint();
}

void QVJuce_VORDA_KeyPatchView::createAttachments (juce::AudioProcessorValueTreeState& state,
                                                   QVJuce_TextDisplay* display)
{
    // The old attachments go first, so a second call does not leave two on one control. The ids
    // are assigned next because the loop below reads row.parameter; here each id is used
    // unchanged.
    attachments.clear();
    ControlRows::assignParameterIds (rows, [] (const juce::String& id) { return id; });

    // Read once and handed to each attachment, so the undo manager must be set on this view before
    // the call.
    auto* undo = getUndoManager();
    // An id the state does not know is skipped without a message: its control stays on the panel
    // but moves no parameter.
    const auto attach = [&] (const char* id, QVJuce_View& control)
    {
        if (auto* parameter = state.getParameter (id))
            attachments.push_back (std::make_unique<GUIAttachment> (*parameter, control, undo, display));
    };
    for (auto& row : rows)
        if (row.binding == ControlRows::Binding::single)
            attach (row.parameter.toRawUTF8(), *row.control);
    // The split slider belongs to the keyboard component and has no row, so it is attached by
    // name.
    attach (ParameterCatalogue::idOf (ProcessorRow::splitNote), keyboard.splitSlider);
    // In every build, though only the standalone program shows the display.
    attach (ParameterCatalogue::idOf (ProcessorRow::tempo), tempoDisplay);

    if (auto* sequencerOn = state.getParameter (ParameterCatalogue::idOf (ProcessorRow::sequencerOn)))
    {
        // The lamp is lit by the parameter and not by the button, so it also follows changes that
        // come from elsewhere. The callback must be set before deliverValue(), which passes on the
        // current value to start with.
        sequencerOnListener.attachToParameter (sequencerOn);
        sequencerOnListener.callback = [this] { sequencerLed.setValue (sequencerOnListener.getValue()); };
        sequencerOnListener.deliverValue();
    }
}

// Makes each attached control read its parameter again, for use after values have changed
// underneath them.
void QVJuce_VORDA_KeyPatchView::refreshAttachments()
{
    for (auto& attachment : attachments)
        attachment->refreshFromParameter();
}

void QVJuce_VORDA_KeyPatchView::clearShownControllerNumbers()
{
    // A number of -1 means that none is shown. Controls already at -1 are passed over, which saves
    // their repaint.
    for (auto* control : learnableControls)
        if (control->getMidiCCNumber() != -1)
        {
            control->setMidiCCNumber (-1);
            control->repaint();
        }
}

//==============================================================================
void QVJuce_VORDA_KeyPatchView::setSequencerLocked (bool locked)
{
    // The panel's controls change first, then the stored lock, which is written only if the tree
    // has a child for this section.
    sequencerPanel.setSequencerLocked (locked);
    writeSectionLock (parameterState.state, SectionLockTree::sequencer, locked);
}

// Works like setSequencerLocked(), for the effects section. It runs from the LOCK key beside FX on
// the strip.
void QVJuce_VORDA_KeyPatchView::setFxLocked (bool locked)
{
    sequencerPanel.setEffectsLocked (locked);
    writeSectionLock (parameterState.state, SectionLockTree::effects, locked);
}

void QVJuce_VORDA_KeyPatchView::browseClicked()
{
    const bool browserShown = patchBrowser.getBrowserComponent().isVisible();
    // With the browser hidden the setting becomes true; with the library already showing it
    // becomes false, so a second press on BROWSE asks for closing. With the save form showing it
    // is left alone, since the press only changes the view. The visibility is read before
    // showLibraryView(), which may alter it.
    if (!browserShown || !patchBrowser.getSaveFormComponent().isVisible())
        userSettings.setProperty ("isBrowserVisible", !browserShown, nullptr);
    patchBrowser.showLibraryView();
}

// The button has already toggled when this runs, so its state before the click is the opposite of
// its value now: a reading of 1 means it was dark, and a quick save puts it back to 0.
void QVJuce_VORDA_KeyPatchView::saveClicked (bool quickSaveHeld)
{
    if (quickSaveHeld)
    {
        // A quick save leaves SAVE as it was before this click, unless the browser showed itself to
        // say why nothing was saved: the keys then tell the view it shows.
        const float before = saveButton.getValue() == 0.0f ? 1.0f : 0.0f;
        auto& browser = patchBrowser.getBrowserComponent();
        // Remembered for the comparison after quickSave(). If the browser's visibility changed
        // meanwhile, componentVisibilityChanged() sets the keys from the new state, and restoring
        // the old value would undo that.
        const bool browserWasShown = browser.isVisible();
        patchBrowser.quickSave();
        if (browser.isVisible() == browserWasShown)
            saveButton.setValue (before);
        return;
    }

    // The mirror image of browseClicked(): the setting turns true from a hidden browser, false
    // when the save form is already showing, and stays as it is when the press only leaves the
    // library for the form.
    const bool browserShown = patchBrowser.getBrowserComponent().isVisible();
    if (!browserShown || patchBrowser.getSaveFormComponent().isVisible())
        userSettings.setProperty ("isBrowserVisible", !browserShown, nullptr);
    patchBrowser.showSaveView();
}

void QVJuce_VORDA_KeyPatchView::BlockedQuickSave::mouseDown (const juce::MouseEvent& event)
{
    // The framework hands a press that a modal alert kept from its component to the global listeners
    // alone: a Ctrl-press on SAVE behind one of the browser's alerts is a quick save asked for while
    // the browser is busy, and the browser says that nothing was saved.
    auto& save = strip.saveButton;
    auto* pressed = event.eventComponent;
    // The press may land on a child of SAVE as well as on SAVE itself. The last condition matters
    // because an unblocked press already reaches saveClicked() through the button, and without it
    // one Ctrl-click would save twice.
    if (pressed == nullptr || (pressed != &save && !save.isParentOf (pressed)) || !event.mods.isCtrlDown() ||
        !save.isCurrentlyBlockedByAnotherModalComponent())
        return;

    // Only an alert inside the browser counts. Behind any other modal component the press is
    // ignored.
    auto* modal = juce::Component::getCurrentlyModalComponent();
    if (modal != nullptr && strip.patchBrowser.getBrowserComponent().isParentOf (modal))
        strip.patchBrowser.quickSave();
}

void QVJuce_VORDA_KeyPatchView::setClearButtonVisible (bool shouldBeVisible)
{
    clearButton.setVisible (shouldBeVisible);
    clearCaption.setVisible (shouldBeVisible);
}

// Page 0 is the keyboard and page 1 the sequencer, in the order the constructor added the tabs;
// the limit keeps the index within those two.
void QVJuce_VORDA_KeyPatchView::showLowerArea (int page)
{
    // Only what is shown changes: the keyboard keeps its held keys and the sound goes on.
    keyboardTabs.setCurrentTabIndex (juce::jlimit (0, 1, page));
    // The caption names the page the key leads to, not the one showing: on the sequencer page it
    // reads KBD.
    viewSwitchCaption.setText (page == 1 ? "KBD" : "SEQ/FX", juce::dontSendNotification);
}

// Relays messages from the buttons and the sequencer panel, so an outside listener need register
// only with this view.
void QVJuce_VORDA_KeyPatchView::actionListenerCallback (const juce::String& message)
{
    sendActionMessage (message);
}

void QVJuce_VORDA_KeyPatchView::setMidiLearnMode (bool on, juce::AudioProcessorValueTreeState& state)
{
    // Goes through the learnable rows in the order makeRows() lists them, including the lock key
    // that has no parameter.
    for (auto* control : learnableControls)
        control->setMidiLearnMode (on, state);
}

void QVJuce_VORDA_KeyPatchView::mouseUp (const juce::MouseEvent& event)
{
    // This view receives its own mouse releases here as well as those of the badge it listens to,
    // so the source has to be checked. The callback may be left empty.
    if (event.eventComponent == &productBadge && onProductBadgeClicked != nullptr)
        onProductBadgeClicked();
}

void QVJuce_VORDA_KeyPatchView::timerCallback()
{
    stopTimer();
}

// Keeps the BROWSE and SAVE keys and the stored setting in line with what the browser shows. A
// change of the browser itself sets both keys from its state; a change of the save form or the
// library lights one key and puts the other out.
void QVJuce_VORDA_KeyPatchView::componentVisibilityChanged (juce::Component& component)
{
    auto& browser = patchBrowser.getBrowserComponent();
    auto& saveForm = patchBrowser.getSaveFormComponent();
    auto& library = patchBrowser.getLibraryComponent();

    if (&component == &browser)
    {
        // The setting follows the browser however it was shown or hidden (a key command shows it
        // directly): BROWSE and SAVE then read a setting that tells the truth.
        userSettings.setProperty ("isBrowserVisible", browser.isVisible(), nullptr);
        // Shown without its keys (Alt+L, an alert that needs it), the key of the view it shows
        // lights all the same.
        const bool saveShown = browser.isVisible() && saveForm.isVisible();
        // isVisible() tells only of a component's own flag, so the form can count as visible
        // inside a hidden browser. Both keys therefore also ask for the browser: hidden, it leaves
        // both dark.
        const bool libraryShown = browser.isVisible() && !saveForm.isVisible();
        browseButton.setValue (libraryShown ? 1.0f : 0.0f);
        saveButton.setValue (saveShown ? 1.0f : 0.0f);
    }
    else if (&component == &saveForm)
    {
        // The form and the library take turns, so showing the form lights SAVE and darkens BROWSE,
        // and hiding it does the reverse.
        saveButton.setValue (saveForm.isVisible() ? 1.0f : 0.0f);
        browseButton.setValue (saveForm.isVisible() ? 0.0f : 1.0f);
    }
    else if (&component == &library)
    {
        browseButton.setValue (library.isVisible() ? 1.0f : 0.0f);
        saveButton.setValue (library.isVisible() ? 0.0f : 1.0f);
    }
}

//==============================================================================
void QVJuce_VORDA_KeyPatchView::paint (juce::Graphics& g)
{
    fillBackground (getLocalBounds(), g);

    // The bracket under the display that the patch row hangs from.
    const auto d = parameterDisplay.getBounds().toFloat();
    // The path is a member and would gather another bracket with each repaint if it were not
    // cleared. For a display at x 290, 420 wide and 95 high, the line runs from 298.4 to 701.6,
    // 109.25 below the display's top, and its ends hang down to 118.75.
    displayBracket.clear();
    displayBracket.startNewSubPath (d.getX() + 0.02f * d.getWidth(), d.getY() + 1.25f * d.getHeight());
    displayBracket.lineTo (d.getX() + 0.02f * d.getWidth(), d.getY() + 1.15f * d.getHeight());
    displayBracket.lineTo (d.getX() + 0.98f * d.getWidth(), d.getY() + 1.15f * d.getHeight());
    displayBracket.lineTo (d.getX() + 0.98f * d.getWidth(), d.getY() + 1.25f * d.getHeight());
    g.setColour (juce::Colour (0xFF808080));
    g.strokePath (displayBracket, juce::PathStrokeType (1.0f));
}

// Places everything as fractions of the width W and height H. The order counts, since many
// positions are read from components placed earlier: the switches use the section's size, the
// patch row hangs from the display, the sequencer keys line up with the patch row, and captions
// read the bounds of their controls.
void QVJuce_VORDA_KeyPatchView::resized()
{
    const double W = getWidth(), H = getHeight();

    // The keyboard section and its frame.
    centre (keyboardSection, truncated (0.225 * W), truncated (0.325 * H), truncated (0.16 * W), truncated (0.2 * H));
    // Corner, line and dashes scale with the strip's width, like the frame itself.
    keyboardSection.setCornerSize (truncated (0.01 * W));
    keyboardSection.setDashedOutlineWidth (static_cast<float> (0.0002666 * W));
    keyboardSection.setDashLength (static_cast<float> (truncated (0.00375 * W)));
    keyboardSection.setDashGap (static_cast<float> (truncated (0.00225 * W)));

    const auto captionFont = panelFont (captionHeight::stripCaption, H);
    const auto sectionTitleFont = panelFont (0.06, H);
    const auto rowTitleFont = panelFont (captionHeight::stripNotice, H);
    const int captionWidth = truncated (0.332 * H), captionHigh = truncated (0.04 * H);
    const auto placeCaption = [&] (juce::Label& label, double x, double y)
    {
        label.setFont (captionFont);
        centre (label, captionWidth, captionHigh, truncated (x), truncated (y));
    };
    // Measured from the control's bounds, so the control must be placed first. For one 40 high at
    // y 100 the caption is centred at 152, 12 under its lower edge; captionAbove would centre it
    // at 94.
    const auto captionBelow = [&] (juce::Label& label, const juce::Component& c)
    { placeCaption (label, c.getX() + c.getWidth() / 2, c.getY() + 1.3 * c.getHeight()); };
    const auto captionAbove = [&] (juce::Label& label, const juce::Component& c)
    { placeCaption (label, c.getX() + c.getWidth() / 2, c.getY() - 0.15 * c.getHeight()); };
    const auto middleY = [] (const juce::Component& c) { return c.getY() + c.getHeight() / 2.0; };

    // The badges: width below 0 becomes 0.
    const int logoWidth = truncated (0.26 * W), logoInset = truncated (0.03 * W);
    // The inset is taken off both sides: at a width of 1000 the logo's 260 shrink to 200, from 770
    // to 970. The product badge below follows the same pattern.
    makerLogo.setBounds (truncated (W) - logoWidth + logoInset, 0, std::max (0, logoWidth - 2 * logoInset),
                         truncated (0.3 * H));
    const int badgeWidth = truncated (0.145 * W), badgeInset = truncated (0.034 * W);
    productBadge.setBounds (truncated (W) - badgeWidth + badgeInset, 0, std::max (0, badgeWidth - 2 * badgeInset),
                            truncated (0.55 * H));

    // The four keyboard switches and their position captions.
    const double bw = keyboardSection.getWidth(), bh = keyboardSection.getHeight();
    // The levers are children of the keyboard section, so their positions are fractions of its
    // size, while their own sizes follow the whole strip's height.
    const int switchHigh = truncated (0.08 * H), twoWide = truncated (0.14 * H);
    voiceModeSwitch.setBounds (truncated (0.175 * bw), truncated (0.45 * bh - 0.04 * H), truncated (3 * 0.07 * H),
                               switchHigh);
    centre (unisonSwitch, twoWide, switchHigh, truncated (0.775 * bw), truncated (0.45 * bh));
    // Set by its left edge, the same 0.175 as voiceModeSwitch, because the two differ in width and
    // would not line up if centred. Taking off 0.04 H, half the lever's height, centres it on the
    // row of splitSwitch.
    polyCycleSwitch.setBounds (truncated (0.175 * bw), truncated (0.85 * bh - 0.04 * H), twoWide, switchHigh);
    centre (splitSwitch, twoWide, switchHigh, truncated (0.775 * bw), truncated (0.85 * bh));

    // The names are bound by position to the texts set in the constructor, so both lists must keep
    // the same order and length.
    auto& [keyboardTitle, polyCaption, monoCaption, legatoCaption, unisonCaption, unisonOnCaption, resetCaption,
           continuousCaption, splitCaption, splitOnCaption] = keyboardCaptions;
    keyboardTitle.setFont (sectionTitleFont);
    centre (keyboardTitle, truncated (bw), truncated (0.2 * bh), truncated (0.5 * bw), truncated (0.1 * bh));
    const auto& v = voiceModeSwitch;
    placeCaption (polyCaption, v.getX() - 0.175 * v.getWidth(), middleY (v));
    placeCaption (legatoCaption, v.getX() + 1.275 * v.getWidth(), middleY (v));
    captionAbove (monoCaption, v);
    captionAbove (unisonCaption, unisonSwitch);
    placeCaption (unisonOnCaption, unisonSwitch.getX() + 1.175 * unisonSwitch.getWidth(), middleY (unisonSwitch));
    const auto& p = polyCycleSwitch;
    placeCaption (resetCaption, p.getX() - 0.3 * p.getWidth(), middleY (p));
    // Uses the width of the wider lever v on purpose of position: both levers start at the same x,
    // so CONTINUOUS lands nearly under LEGATO.
    placeCaption (continuousCaption, p.getX() + 1.215 * v.getWidth(), middleY (p));
    captionAbove (splitCaption, splitSwitch);
    placeCaption (splitOnCaption, splitSwitch.getX() + 1.175 * splitSwitch.getWidth(), middleY (splitSwitch));

    // The parameter display, the tempo and the patch row below them.
    centre (parameterDisplay, truncated (0.42 * W), truncated (0.095 * H), truncated (W / 2), truncated (0.11 * H));
    centre (tempoDisplay, truncated (0.04 * W), truncated (0.095 * H), truncated (0.74 * W), truncated (0.11 * H));
    const auto& d = parameterDisplay;
    // S is a button's side and R the gap. Ten buttons and nine gaps take 0.66 + 0.342 = 1.002 of
    // the display's width, so the row spans it almost exactly. At a width of 420 they are 27.72
    // and 15.96, and the centres lie 43.68 apart.
    const double S = 0.066 * d.getWidth(), R = 0.038 * d.getWidth();
    const int U = truncated (0.8 * S);

    const int sectionHigh = keyboardSection.getHeight();
    // A quarter of the height the keyboard section leaves free. At a height of 800 the section
    // takes 160 and the band is 160, which puts CLEAR at y 175, under LEARN at 15.
    const int band = std::min (truncated (H), truncated ((H - sectionHigh) * 0.25));
    learnButton.setBounds (12, 15, U, U);
    clearButton.setBounds (12, band + 15, U, U);
    captionBelow (learnCaption, learnButton);
    captionBelow (clearCaption, clearButton);

    const auto rowButtons = getPatchRowButtons();
    for (std::size_t i = 0; i < rowButtons.size(); ++i)
    {
        // The half in i + 0.5 turns a left edge into a centre: the first button is centred half a
        // side in from the display's left edge.
        centre (*rowButtons[i], truncated (S), truncated (S), truncated (d.getX() + S * (i + 0.5) + R * i),
                truncated (d.getY() + 1.82 * d.getHeight()));
        captionBelow (patchRowCaptions[i], *rowButtons[i]);
    }
    placeCaption (displayCaption, d.getX() + d.getWidth() / 2, d.getY() - 0.2 * d.getHeight());
    placeCaption (tempoCaption, tempoDisplay.getX() + tempoDisplay.getWidth() / 2,
                  tempoDisplay.getY() - 0.2 * tempoDisplay.getHeight());
    // Not done through placeCaption(), because this caption is half as wide: its background should
    // cover only a short piece of the bracket.
    patchCaption.setFont (captionFont);
    centre (patchCaption, truncated (0.166 * H), captionHigh, d.getX() + d.getWidth() / 2,
            truncated (d.getY() + 1.19 * d.getHeight()));

    // The control row: sequencer, effects and the corner key.
    const int y0 = truncated (0.38 * H);
    // M-4 was placed by the loop above, and the sequencer's ON key is centred under it. The lamp
    // takes its place from PREV in the same way, so this part has to stay after the patch row.
    const auto& fourthSlot = *quickSlotButtons[3];
    centre (sequencerOnButton, U, U, fourthSlot.getX() + fourthSlot.getWidth() / 2, y0);
    centre (sequencerLed, U, U, truncated (prevButton.getX() + 0.4 * prevButton.getWidth()), y0);
    sequencerCaption.setFont (rowTitleFont);
    centre (sequencerCaption, truncated (0.664 * H), truncated (0.08 * H), truncated (0.545 * W), y0);
    sequencerOnCaption.setFont (captionFont);
    centre (sequencerOnCaption, truncated (0.166 * H), captionHigh,
            truncated (sequencerOnButton.getX() + 1.5 * sequencerOnButton.getWidth()),
            truncated (middleY (sequencerOnButton)));

    centre (fxOnButton, U, U, truncated (0.74 * W), y0);
    centre (fxLockButton, U, U, truncated (0.785 * W), y0);
    // The FX title and the captions after it are offset from their keys in multiples of the key
    // size U, so the spacing grows with the keys.
    fxCaption.setFont (rowTitleFont);
    centre (fxCaption, truncated (0.664 * H), truncated (0.08 * H), truncated (fxOnButton.getX() - 0.8 * U), y0);
    placeCaption (fxOnCaption, fxOnButton.getX() + 1.4 * U, y0);
    placeCaption (fxLockCaption, fxLockButton.getX() + 1.8 * U, y0);

    const int cornerSide = truncated (0.85 * S);
    centre (viewSwitchButton, cornerSide, cornerSide, truncated (0.9875 * W), y0);
    viewSwitchCaption.setFont (captionFont);
    // The caption stands to the left of its key, which sits too near the right edge to leave room
    // beside it.
    centre (viewSwitchCaption, truncated (0.6 * 0.332 * H), captionHigh,
            truncated (viewSwitchButton.getX() - 1.1 * viewSwitchButton.getWidth()), y0);

    centre (settingsButton, U, U, truncated (0.9875 * W), truncated (0.05 * H));

    // Starts at 0.43 of the height and takes the remaining 0.57, under the control row centred at
    // 0.38. Both pages share this area.
    keyboardTabs.setBounds (0, truncated (0.43 * H), truncated (W), truncated (0.57 * H));
}
