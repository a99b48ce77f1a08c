#include "browser/VORDA_PatchBrowser.h"

#include "browser/BrowserIds.h"
#include "patches/PatchTree.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"

namespace
{
const juce::Identifier sortModeId{"id"};
constexpr int defaultSortMode = 4;

int readInt (const juce::var& value, int fallback)
{
    return value.isVoid() ? fallback : static_cast<int> (value);
}
} // namespace

QVJuce_UniversalPatchBrowser::QVJuce_UniversalPatchBrowser (QVJuce_UniversalPatchManager& manager,
                                                            std::unique_ptr<UPB_StyleSheet> sheet)
    : patchManager (manager), styleSheet (std::move (sheet)), guiProperties (takeGuiProperties (manager)),
      patchList (BrowserIds::patchRows, guiProperties, BrowserIds::patchListState, manager, manager.getLibrary(),
                 alertManager),
      programChangeList (manager.getProgramChangeSlots(), alertManager, manager),
      libraryRecords (manager.getLibrary().getLibrary())
{
    setVisible (false);
    setOpaque (true);
    setWantsKeyboardFocus (true);

    addAndMakeVisible (patchList);
    addChildComponent (programChangeList);
    for (auto* button : {&prevButton, &nextButton, &randomButton, &programChangeButton, &closeButton})
        addAndMakeVisible (*button);

    prevButton.onClick = [this] { patchList.selectPreviousRow (false); };
    nextButton.onClick = [this] { patchList.selectNextRow (false); };
    randomButton.onClick = [this] { patchList.selectRandomPatch(); };
    programChangeButton.setClickingTogglesState (true);
    programChangeButton.onClick = [this] { toggleProgramChangeColumn(); };
    closeButton.onClick = [this] { setVisible (false); };
    // The first click loaded the patch; the second closes the browser on it.
    patchList.onRowDoubleClicked = [this] { closeButton.triggerClick(); };

    refreshPatchRows();
    libraryRecords.addListener (this);
    patchManager.addListener (this);

    // A reopened editor finds the column as it was left.
    if (static_cast<bool> ((*guiProperties)[BrowserIds::showProgChange]))
        toggleProgramChangeColumn();

    selectCurrentPatchRecord();
}

QVJuce_UniversalPatchBrowser::~QVJuce_UniversalPatchBrowser()
{
    // Questions still open answer nothing once the lists they would act on are going.
    alertManager.clear();
    cancelPendingUpdate();
    patchManager.removeListener (this);
    libraryRecords.removeListener (this);
}

std::shared_ptr<juce::ValueTree> QVJuce_UniversalPatchBrowser::takeGuiProperties (QVJuce_UniversalPatchManager& manager)
{
    if (auto kept = manager.getBrowserViewState(); kept != nullptr && kept->isValid())
        return kept;

    auto created = std::make_shared<juce::ValueTree> (BrowserIds::guiProperties);
    created->setProperty (BrowserIds::showProgChange, false, nullptr);
    created->setProperty (BrowserIds::patchListState, juce::Array<juce::var> ({-1}), nullptr);
    manager.setBrowserViewState (created);
    return created;
}

//==============================================================================
juce::Rectangle<int> QVJuce_UniversalPatchBrowser::headerArea() const
{
    return {0, 0, getWidth(), static_cast<int> (getHeight() * 0.2f)};
}

juce::Rectangle<int> QVJuce_UniversalPatchBrowser::viewArea() const
{
    const int top = static_cast<int> (getHeight() * 0.2f);
    return {0, top, getWidth(), static_cast<int> (getHeight() * 0.9f) - top};
}

juce::Rectangle<int> QVJuce_UniversalPatchBrowser::barArea() const
{
    const int top = static_cast<int> (getHeight() * 0.9f);
    return {0, top, getWidth(), getHeight() - top};
}

juce::Rectangle<int> QVJuce_UniversalPatchBrowser::columnHeaderArea (const juce::Component& list) const
{
    const auto view = viewArea();
    return {list.getX(), view.getY(), list.getWidth(), list.getY() - view.getY()};
}

void QVJuce_UniversalPatchBrowser::paint (juce::Graphics& g)
{
    const auto background = findColour (juce::ResizableWindow::backgroundColourId);
    g.fillAll (background);

    const auto text = styleSheet->getTextColour();
    const auto header = headerArea().reduced (getWidth() / 40, 0);
    g.setColour (text);
    g.setFont (getBrowserButtonFont());
    g.drawText ("PATCH BROWSER", header.withHeight (header.getHeight() / 2), juce::Justification::bottomLeft, true);

    g.setFont (getBrowserTextFont());
    const auto current = patchManager.getCurrentPatchName();
    g.drawText ("Current patch: " + (current.isEmpty() ? juce::String ("none") : current),
                header.withTrimmedTop (header.getHeight() / 2).withTrimmedBottom (header.getHeight() / 8),
                juce::Justification::centredLeft, true);
    g.setColour (text.withAlpha (0.6f));
    g.drawText (juce::String (patchList.getNumRows()) + " patches in the library", header,
                juce::Justification::centredRight, true);

    // Column headers, in the look of the library's: a darker strip with the title in the button face.
    const auto stripColour = juce::Colour::fromFloatRGBA (
        background.getFloatRed() * 0.8f, background.getFloatGreen() * 0.8f, background.getFloatBlue() * 0.8f, 1.0f);
    g.setFont (getBrowserButtonFont());
    for (const juce::Component* list :
         {static_cast<const juce::Component*> (&patchList), static_cast<const juce::Component*> (&programChangeList)})
    {
        if (!list->isVisible())
            continue;
        const auto area = columnHeaderArea (*list);
        g.setColour (stripColour);
        g.fillRect (area);
        g.setColour (text);
        g.drawText (list == &patchList ? "   Patch" : "Program Change", area,
                    list == &patchList ? juce::Justification::centredLeft : juce::Justification::centred, true);
    }

    g.setColour (findColour (juce::ListBox::outlineColourId));
    g.fillRect (0, viewArea().getY() - 1, getWidth(), 2);
    g.fillRect (0, barArea().getY() - 1, getWidth(), 2);
}

void QVJuce_UniversalPatchBrowser::resized()
{
    const auto view = viewArea();
    const int headerHeight = static_cast<int> (view.getHeight() * 0.1f);
    const int listTop = view.getY() + headerHeight;
    const int listHeight = view.getBottom() - listTop;

    // The Patch column as wide as the library panel makes it; the slots beside it while shown.
    const int patchWidth = static_cast<int> (getWidth() * 0.26f);
    const int slotWidth = static_cast<int> (getWidth() * 0.1666f);
    const int left = (getWidth() - patchWidth - (showProgChange ? slotWidth : 0)) / 2;
    patchList.setBounds (left, listTop, patchWidth, listHeight);
    programChangeList.setBounds (left + patchWidth, listTop, slotWidth, listHeight);

    // The list was laid out anew: the current patch stays in sight.
    if (patchList.getNumSelectedRows() > 0)
        patchList.scrollToEnsureRowIsOnscreen (patchList.getSelectedRow());

    // The bottom bar's buttons in a row, all as wide as the longest caption asks (at least a twelfth
    // of the width), the gaps between them a fortieth.
    const auto bar = barArea();
    juce::Array<juce::TextButton*> buttons{&prevButton, &nextButton, &randomButton};
    if (programChangeButton.isVisible())
        buttons.add (&programChangeButton);
    buttons.add (&closeButton);
    const int buttonHeight = static_cast<int> (bar.getHeight() * 0.7f);
    const int gap = getWidth() / 40;
    int buttonWidth = getWidth() / 12;
    for (auto* button : buttons)
        buttonWidth = std::max (buttonWidth, getLookAndFeel().getTextButtonWidthToFitText (*button, buttonHeight));
    int x = (getWidth() - buttons.size() * buttonWidth - (buttons.size() - 1) * gap) / 2;
    for (auto* button : buttons)
    {
        button->setBounds (x, bar.getCentreY() - buttonHeight / 2, buttonWidth, buttonHeight);
        x += buttonWidth + gap;
    }

    alertManager.layoutAlerts();
    repaint();
}

//==============================================================================
void QVJuce_UniversalPatchBrowser::showLibraryView()
{
    saveMenuVisible = false;
    addCollectionVisible = false;
}

void QVJuce_UniversalPatchBrowser::setFontScale (float scale)
{
    if (dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel()) != nullptr)
        browserFontScale = juce::jlimit (1.0f, 1.5f, scale);

    patchList.triggerAsyncUpdate();
    programChangeList.triggerAsyncUpdate();
    setDisplayTransform (displayTransform);
    repaint();
}

void QVJuce_UniversalPatchBrowser::setDisplayTransform (const juce::AffineTransform& transform)
{
    displayTransform = transform;
    programChangeList.setDisplayTransform (transform);
}

void QVJuce_UniversalPatchBrowser::toggleProgramChangeColumn()
{
    showProgChange = !showProgChange;
    patchList.setProgramChangeMode (showProgChange);
    programChangeList.setVisible (showProgChange);
    programChangeButton.setToggleState (showProgChange, juce::dontSendNotification);

    // While the slots are shown a click marks rows instead of loading them: no row looks chosen.
    if (showProgChange)
        patchList.refreshSelection (true);
    else
        patchList.showPatch ({});

    guiProperties->setProperty (BrowserIds::showProgChange, showProgChange, nullptr);
    resized();
}

void QVJuce_UniversalPatchBrowser::setProgramChangeAvailable (bool available)
{
    if (!available && showProgChange)
        toggleProgramChangeColumn();
    programChangeButton.setVisible (available);
    resized();
}

void QVJuce_UniversalPatchBrowser::selectCurrentPatchRecord()
{
    auto& library = patchManager.getLibrary();
    const auto name = patchManager.getCurrentPatchName();
    if (name.isEmpty() || !library.selectPatch (name, false))
        return;

    patchList.patchSelected (library.findRecord (name));
}

void QVJuce_UniversalPatchBrowser::refreshPatchRows()
{
    patchList.clearRows();
    for (const auto& record : libraryRecords)
    {
        const auto name = record[PatchIds::name].toString();
        if (name.isEmpty())
            continue;
        patchList.addPatchRow (name, record[PatchIds::path].toString(), readInt (record[BrowserIds::favourite], 0),
                               readInt (record[BrowserIds::alpha], -1));
    }
    patchList.setSortMode (readInt (patchManager.getPatchSortState()[sortModeId], defaultSortMode));
    repaint();
}

void QVJuce_UniversalPatchBrowser::handleAsyncUpdate()
{
    refreshPatchRows();
}

void QVJuce_UniversalPatchBrowser::patchChanged (QVJuce_UniversalPatchManager&)
{
    repaint (headerArea());
}

VORDA_PatchBrowser::VORDA_PatchBrowser (QVJuce_UniversalPatchManager& manager, std::unique_ptr<UPB_StyleSheet> sheet)
    : QVJuce_UniversalPatchBrowser (manager, std::move (sheet))
{
}
