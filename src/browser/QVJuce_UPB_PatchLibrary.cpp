/*
 * Builds the library panel: filter columns for collection, category, type and timbre, then the
 * patches and the program changes, with buttons laid over the headers. The constructor registers
 * the panel with the library, the patch manager, the search field and the lists' row trees, and
 * the destructor undoes this. A change in a row arrives at valueTreePropertyChanged, which passes
 * it to applyFilter or to a callback. showProgChange and columnFraction together decide between
 * five and six columns, and resized derives the positions from them. A removed record leads to a
 * save, a reload and the return of the lists' earlier state.
 */
#include "browser/QVJuce_UPB_PatchLibrary.h"

#include "browser/BrowserIcons.h"
#include "browser/BrowserIds.h"
#include "patches/PatchTree.h"
#include "widgets/BrowserImageButton.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"
#include "widgets/UPB_StyleSheet.h"

namespace
{
// One row per image button of the panel: where it sits with five and with six columns (fractions
// of the panel; y 0.025 and height 0.05 for all).
struct PanelButtonPlace
{
    // A width of 0 means that the button has no place in that layout; resized then gives it empty
    // bounds.
    float fiveX, fiveWidth, sixX, sixWidth;
};

constexpr PanelButtonPlace sortButtonPlace{0.955f, 0.04f, 0.7958015f, 0.0416f};
constexpr PanelButtonPlace directoryButtonPlace{0.00925f, 0.05f, 0.007708025f, 0.04f};
constexpr PanelButtonPlace refreshButtonPlace{0.124875f, 0.05f, 0.10405834f, 0.04f};
constexpr PanelButtonPlace typeAndOrPlace{0.485625f, 0.025f, 0.4046713f, 0.0208f};
constexpr PanelButtonPlace timbreAndOrPlace{0.73f * 0.925f, 0.025f, 0.73f * 0.7708025f, 0.0208f};
// Present with six columns only, since it belongs to the program change column.
constexpr PanelButtonPlace clearProgramChangesPlace{0.0f, 0.0f, 0.97f, 0.025f};

// The unit for the column widths in resized. Four filter columns of 0.925 units and a patch column
// of 1.3 make 5 units, which at 0.2 fill the panel exactly; the program change column adds a
// sixth, and 6 times 0.1666 comes just under the full width.
constexpr float fiveColumns = 0.2f;
constexpr float sixColumns = 0.1666f;
} // namespace

// viewState is moved into guiProperties, so the lists have to be given guiProperties and not the
// emptied parameter. Members are initialised in the order of their declaration, so guiProperties
// must be declared before the lists that take it.
QVJuce_UPB_PatchLibrary::QVJuce_UPB_PatchLibrary (const juce::Array<juce::File>& folders,
                                                  QVJuce_UniversalPatchManager& manager,
                                                  std::shared_ptr<juce::ValueTree> viewState, AlertManager& alerts)
    : patchManager (manager), alertManager (alerts), metadataLibrary (manager.getLibrary()),
      guiProperties (std::move (viewState)), folderList (folders),
      collectionList (BrowserIds::collectionRows, guiProperties, BrowserIds::collectionListState, manager,
                      metadataLibrary, alerts),
      categoryList (BrowserIds::categoryRows, guiProperties, BrowserIds::categoryListState, manager, metadataLibrary,
                    alerts),
      typeList (BrowserIds::typeRows, guiProperties, BrowserIds::typeListState, manager, metadataLibrary, alerts),
      timbreList (BrowserIds::timbreRows, guiProperties, BrowserIds::timbreListState, manager, metadataLibrary, alerts),
      patchList (BrowserIds::patchRows, guiProperties, BrowserIds::patchListState, manager, metadataLibrary, alerts),
      programChangeList (manager.getProgramChangeSlots(), alerts, manager), filterIndex (metadataLibrary.getLibrary())
{
    // The order counts: the and/or buttons below pass 2 for types and 3 for timbres, which are the
    // positions in this array. Those two entries also point to their and/or flags, while
    // collection and category have none.
    columns = {{{&collectionList, PatchIds::collection, false, nullptr, BrowserIds::collectionListTexts, {}, {}, {}},
                {&categoryList, PatchIds::category, false, nullptr, BrowserIds::categoryListTexts, {}, {}, {}},
                {&typeList, PatchIds::types, true, &typesAnd, BrowserIds::typeListTexts, {}, {}, {}},
                {&timbreList, PatchIds::timbres, true, &timbresAnd, BrowserIds::timbreListTexts, {}, {}, {}}}};

    sortMenu.itemHeight = 30.0f;
    metadataLibrary.addListener (this);

    const std::pair<QVJuce_UPB_ListHeader*, QVJuce_UPB_List*> filterColumns[] = {{&collectionHeader, &collectionList},
                                                                                 {&categoryHeader, &categoryList},
                                                                                 {&typeHeader, &typeList},
                                                                                 {&timbreHeader, &timbreList}};
    for (const auto& [header, list] : filterColumns)
    {
        addAndMakeVisible (*header);
        addAndMakeVisible (*list);
        list->setMultipleSelectionEnabled (true);
        list->getRowTree().addListener (this);
    }
    collectionList.focusPosition = -1;
    collectionList.addContextMenuItems();

    patchHeader.hasSearchBar = true;
    addAndMakeVisible (patchHeader);
    patchHeader.searchBar.addListener (this);
    // A view state without a stored search gives an empty text here.
    patchHeader.searchBar.setText ((*guiProperties)[BrowserIds::searchBarText].toString(), true);
    addAndMakeVisible (patchList);
    patchList.focusPosition = 1;
    patchList.getRowTree().addListener (this);

    // Without a stored choice the panel starts with five columns. columnFraction has to agree with
    // this flag before the first call of resized.
    showProgChange = static_cast<bool> (guiProperties->getProperty (BrowserIds::showProgChange, false));
    patchList.setProgramChangeMode (showProgChange);
    addAndMakeVisible (programChangeHeader);
    addAndMakeVisible (programChangeList);
    columnFraction = showProgChange ? sixColumns : fiveColumns;

    const std::pair<juce::ImageButton*, juce::Image> imageButtons[] = {
        {&sortButton, BrowserIcons::sortIcon()},
        {&directoryButton, BrowserIcons::folderIcon()},
        {&refreshButton, BrowserIcons::refreshIcon()},
        {&clearProgramChangesButton, BrowserIcons::deleteIcon()}};
    for (const auto& [button, image] : imageButtons)
    {
        setBrowserButtonImage (*button, image);
        addAndMakeVisible (*button);
    }
    buildSortMenu();
    sortButton.onClick = [this] { showSortMenu(); };
    clearProgramChangesButton.onClick = [this] { askToClearProgramChanges(); };

    auto& andOr = patchManager.getAndOrStates();
    const std::tuple<juce::TextButton*, bool*, juce::Identifier, int> andOrButtons[] = {
        {&typeAndOrButton, &typesAnd, BrowserIds::typeAndFilterState, 2},
        {&timbreAndOrButton, &timbresAnd, BrowserIds::timbreAndFilterState, 3}};
    for (const auto& [button, flag, key, column] : andOrButtons)
    {
        addAndMakeVisible (*button);
        button->setClickingTogglesState (true);
        // Anything but "and", a missing entry included, leaves the button off. No notification is
        // sent, so restoring the state does not count as a click.
        button->setToggleState (andOr[key].toString() == "and", juce::dontSendNotification);
        setAndOrButton (*button, *flag);
        // The bindings name elements of an array that ends with the constructor, so they are
        // copied into the lambda. The copied button and flag pointers lead to members of the panel
        // and stay valid as long as it does.
        button->onClick = [this, button = button, flag = flag, key = key, column = column]
        { toggleAndOr (column, *button, *flag, key); };
    }

    addAndMakeVisible (whiteBorder);
    patchManager.addListener (this);
    resized();
    initialiseColumns();
}

// Matches the listener registrations of the constructor one for one, the row trees through the
// columns array. A registration added there needs its removal here, or its source would call into
// a destroyed panel.
QVJuce_UPB_PatchLibrary::~QVJuce_UPB_PatchLibrary()
{
    metadataLibrary.removeListener (this);
    for (auto& column : columns)
        column.list->getRowTree().removeListener (this);
    patchList.getRowTree().removeListener (this);
    patchManager.removeListener (this);
    patchHeader.searchBar.removeListener (this);
}

//==============================================================================
void QVJuce_UPB_PatchLibrary::lookAndFeelChanged()
{
    // Under any other look and feel the search field keeps the font it has.
    if (dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel()) != nullptr)
        patchHeader.searchBar.applyFontToAllText (getBrowserTextFont(), false);
}

void QVJuce_UPB_PatchLibrary::paint (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::TabbedComponent::backgroundColourId));
    g.fillRect (getLocalBounds().expanded (1));
}

void QVJuce_UPB_PatchLibrary::resized()
{
    const float width = static_cast<float> (getWidth());
    const float height = static_cast<float> (getHeight());
    const float f = columnFraction;

    const int headerHeight = static_cast<int> (height * 0.1f);
    const int listHeight = static_cast<int> (height - height * 0.1f);
    // A panel 1000 wide with five columns gives filters of 185, a patch column of 260 and a
    // program change column of 200. The first five end at 1000, so the last one lies wholly beyond
    // the right edge and needs no hiding. With six columns the widths are 154, 216 and 166, which
    // end at 998.
    const int filterWidth = static_cast<int> (width * f * 0.925f);
    const int patchWidth = static_cast<int> (width * f * 1.3f);
    const int programChangeWidth = static_cast<int> (width * f);

    const std::tuple<QVJuce_UPB_ListHeader*, juce::Component*, int> placed[] = {
        {&collectionHeader, &collectionList, filterWidth},
        {&categoryHeader, &categoryList, filterWidth},
        {&typeHeader, &typeList, filterWidth},
        {&timbreHeader, &timbreList, filterWidth},
        {&patchHeader, &patchList, patchWidth},
        {&programChangeHeader, &programChangeList, programChangeWidth}};
    int x = 0;
    for (const auto& [header, list, columnWidth] : placed)
    {
        header->setBounds (x, 0, columnWidth, headerHeight);
        list->setBounds (x, headerHeight, columnWidth, listHeight);
        // Adding up the truncated widths lets each column start exactly where the one before ends,
        // with no gap from rounding.
        x += columnWidth;
    }
    // Spans the timbre list, so that the line drawn at its right side separates the filters from
    // the patches.
    whiteBorder.setBounds (timbreList.getBounds());

    const bool six = showProgChange;
    const std::pair<juce::Component*, PanelButtonPlace> buttons[] = {
        {&sortButton, sortButtonPlace},         {&directoryButton, directoryButtonPlace},
        {&refreshButton, refreshButtonPlace},   {&typeAndOrButton, typeAndOrPlace},
        {&timbreAndOrButton, timbreAndOrPlace}, {&clearProgramChangesButton, clearProgramChangesPlace}};
    for (const auto& [button, place] : buttons)
    {
        const float buttonWidth = six ? place.sixWidth : place.fiveWidth;
        if (buttonWidth <= 0.0f)
            button->setBounds ({});
        else
            button->setBoundsRelative (six ? place.sixX : place.fiveX, 0.025f, buttonWidth, 0.05f);
    }

    // Titles stay clear of the buttons over their headers: at large font scales they would collide.
    const auto spanBetween = [] (const juce::Component& header, int left, int right)
    { return juce::Range<int> (left - header.getX(), right - header.getX()); };
    // The icons are squares in the middle of their buttons.
    collectionHeader.titleSpan =
        spanBetween (collectionHeader, directoryButton.getBounds().getCentreX() + directoryButton.getHeight() / 2,
                     refreshButton.getBounds().getCentreX() - refreshButton.getHeight() / 2);
    typeHeader.titleSpan = spanBetween (typeHeader, typeHeader.getX(), typeAndOrButton.getX());
    timbreHeader.titleSpan = spanBetween (timbreHeader, timbreHeader.getX(), timbreAndOrButton.getX());
    // With five columns the clear button has empty bounds and cannot serve as a limit; the empty
    // range stands for the whole header.
    programChangeHeader.titleSpan = six ? spanBetween (programChangeHeader, programChangeHeader.getX(),
                                                       clearProgramChangesButton.getBounds().getCentreX() -
                                                           clearProgramChangesButton.getHeight() / 2)
                                        : juce::Range<int>();
    // The search field moves with the title's width, which the font scale sets.
    patchHeader.resized();
}

void QVJuce_UPB_PatchLibrary::WhiteBorder::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xFFFFFFFF));
    // The line is 2 thick and centred on this x, so 2 pixels in from the right edge keeps all of
    // it inside the component.
    const float x = static_cast<float> (getWidth() - 2);
    g.drawLine (x, 0.0f, x, static_cast<float> (getHeight()), 2.0f);
}

// The flag, the list's mode and the column fraction have to change together before the layout
// runs, because resized reads both the flag and the fraction. The choice is not written to the
// view state here.
void QVJuce_UPB_PatchLibrary::setShowProgChange (bool show)
{
    showProgChange = show;
    patchList.setProgramChangeMode (show);
    columnFraction = show ? sixColumns : fiveColumns;
    resized();
}

//==============================================================================
void QVJuce_UPB_PatchLibrary::valueTreePropertyChanged (juce::ValueTree& row, const juce::Identifier& property)
{
    if (property == BrowserIds::selected)
    {
        // The type of the parent tree tells which column the row belongs to, and the row's own
        // type is passed as the entry's name.
        applyFilter (row.getParent().getType(), row.getType().toString(),
                     static_cast<bool> (row[BrowserIds::selected]));
    }
    else if (property == BrowserIds::favourite)
    {
        if (onFavouriteChanged)
            onFavouriteChanged (row[BrowserIds::favourite].toString() == "1", row);
    }
    else if (property == BrowserIds::alpha)
    {
        if (onAlphaChanged)
            onAlphaChanged (row.hasProperty (BrowserIds::alpha) ? static_cast<int> (row[BrowserIds::alpha]) : -1, row);
    }
}

void QVJuce_UPB_PatchLibrary::askToClearProgramChanges()
{
    // The answer arrives in a callback, by which time the panel may have been deleted; the safe
    // pointer is then null and nothing is cleared.
    juce::Component::SafePointer<QVJuce_UPB_PatchLibrary> self (this);
    alertManager.presentAlert (
        [self] (int answer)
        {
            // Answer 1 leaves the assignments as they are; every other answer clears them.
            if (self != nullptr && answer != 1)
                self->programChangeList.clearAllSlots();
        },
        "WARNING", "Clear all Program Change assignments?\nThis action cannot be undone.", "Clear", "Cancel", {}, false,
        false);
}

void QVJuce_UPB_PatchLibrary::patchRecordRemoved (const juce::ValueTree&)
{
    // Taken before anything else, and as a deep copy, because a plain ValueTree assignment would
    // share the data and follow whatever the steps below write to it.
    const auto snapshot = guiProperties->createCopy();
    // Loaded again only from a file just written: a file that could not be written is older than the
    // records here, and loading it would drop the records it lacks (a patch saved since, say).
    if (!metadataLibrary.isLibraryFileBehind() && metadataLibrary.saveLibrary())
        metadataLibrary.loadLibrary();
    resetColumns();
    collectionList.selectRowAndMark (0, true);
    // Runs last, so that neither the reset nor the selection of row 0 can overwrite what it puts
    // back.
    restoreListStates (snapshot);
}
