// The library panel's filter cascade, its search and the AND/OR switches of the tag columns.
#include "browser/QVJuce_UPB_PatchLibrary.h"

#include "browser/BrowserIds.h"
#include "patches/PatchTree.h"

// Gives the position in columns of the list whose row tree has this type, or -1 when no filter
// column owns it. The Patch column is not in that array, so its rows come out as -1.
int QVJuce_UPB_PatchLibrary::columnOfRowTree (const juce::Identifier& rowTreeType) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].list->getRowTree().getType() == rowTreeType)
            return static_cast<int> (i);
    return -1;
}

// Takes the selection as texts, since a row's text is the type name of its node. A selected index
// without a row behind it is skipped, so the result can be shorter than the selection.
juce::StringArray QVJuce_UPB_PatchLibrary::selectedTexts (int column) const
{
    const auto& list = *columns[static_cast<size_t> (column)].list;
    juce::StringArray texts;
    for (const int row : list.getSelectedRowIndices())
        if (const auto child = list.getRowTree().getChild (row); child.isValid())
            texts.add (child.getType().toString());
    return texts;
}

void QVJuce_UPB_PatchLibrary::applyFilter (const juce::Identifier& listType, const juce::String&, bool)
{
    const int column = columnOfRowTree (listType);
    // Patch rows, and the rows a running pass puts into the later columns, change no stage.
    if (column < 0 || filterDepth > 0)
        return;
    // Only runFilterPass fills applied and only resetColumns empties it. After a reset even "ALL"
    // therefore counts as a new choice and runs a pass.
    if (selectedTexts (column) == columns[static_cast<size_t> (column)].applied)
        return;
    runFilterPass (column);
}

// Narrows the stage of the column before this one, or all records for column 0, by the texts in
// applied. The earlier stage must be up to date, so callers work from left to right.
QVJuce_UPB_PatchLibrary::Stage QVJuce_UPB_PatchLibrary::filterColumnStage (int index)
{
    const auto& column = columns[static_cast<size_t> (index)];
    // A column without an AND switch has a null andMode and takes the "any of them" way.
    const bool allTags = column.andMode != nullptr && *column.andMode;
    return filterIndex.filter (index == 0 ? filterIndex.allRecords() : columns[static_cast<size_t> (index - 1)].stage,
                               index, column.applied, allTags);
}

void QVJuce_UPB_PatchLibrary::refreshStages()
{
    // The stages hold record numbers of the index: after the library changed they are taken again
    // from the choices they were made of (the columns themselves stay as they are).
    if (stageGeneration == filterIndex.getGeneration())
        return;
    // The stages are remade in ascending order because each one reads its predecessor. They use
    // applied rather than the lists' present selection, so a change not yet applied does not slip
    // in here.
    stageGeneration = filterIndex.getGeneration();
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i].stage = filterColumnStage (static_cast<int> (i));
}

void QVJuce_UPB_PatchLibrary::runFilterPass (int firstColumn)
{
    // Refilling a later list raises selection events that come back into applyFilter, and the
    // raised depth makes it return at once. The setter puts the old depth back on leaving.
    const juce::ScopedValueSetter<int> nested (filterDepth, filterDepth + 1);
    ++filterPasses;
    // The loop below renews only the stages from firstColumn on. The stages before it must first
    // be brought to the index's generation, or its first step would read old record numbers.
    refreshStages();

    // A change in Category, column 1, leaves Collection alone: stage 1 is made and Types refilled,
    // then stage 2 is made and Timbres refilled, then stage 3 is made, which the Patch column
    // lists.
    for (size_t i = static_cast<size_t> (firstColumn); i < columns.size(); ++i)
    {
        auto& column = columns[i];
        // Read inside the loop, because the previous turn has just refilled this column and so
        // changed what is selected in it.
        column.applied = selectedTexts (static_cast<int> (i));
        juce::Array<juce::var> texts;
        for (const auto& text : column.applied)
            texts.add (text);
        // Stored as texts and not row numbers, so that putBackSelection finds the same choices
        // after rows have moved.
        guiProperties->setProperty (column.textsKey, texts, nullptr);

        column.stage = filterColumnStage (static_cast<int> (i));

        if (i + 1 < columns.size())
            columns[i + 1].list->setRows (
                filterIndex.collectValues (column.stage, static_cast<int> (i + 1), columns[i + 1].keptListed));
    }
    if (restoringColumns)
        patchListStale = true;
    else
        rebuildPatchList (true);
}

// Runs several column restores as one change: passes inside restore only set patchListStale, and
// the Patch column is built once afterwards. When no pass ran, it is not rebuilt at all.
void QVJuce_UPB_PatchLibrary::restoreColumnsThen (const std::function<void()>& restore)
{
    {
        const juce::ScopedValueSetter<bool> restoring (restoringColumns, true);
        restore();
    }
    // The exchange also clears the flag, so a later restore without a pass does not rebuild
    // because of this one.
    if (std::exchange (patchListStale, false))
        rebuildPatchList (true);
}

//==============================================================================
void QVJuce_UPB_PatchLibrary::rebuildPatchList (bool fromStages)
{
    auto& rows = patchList.getRowTree();
    // The rows are reused nodes. They have to leave the tree before they are appended again in the
    // new order, as appending a node that is still a child would not move it. The cache and the
    // name map keep them alive meanwhile.
    rows.removeAllChildren (nullptr);
    patchList.triggerAsyncUpdate();

    const bool wholeLibrary = !fromStages || searchWholeLibrary;
    // The last stage is used as record numbers just below, so it must belong to the index's
    // current generation.
    refreshStages();
    const auto shown = filterIndex.listPatches (wholeLibrary ? filterIndex.allRecords() : columns.back().stage,
                                                searchActive ? searchText : juce::String(), patchList.sortMode);

    const auto& records = filterIndex.getRecords();
    if (patchRowGeneration != filterIndex.getGeneration())
        takePatchRowsForIndex();

    for (const int index : shown)
    {
        const auto& record = records[static_cast<std::size_t> (index)];
        auto& row = patchRowCache[static_cast<std::size_t> (record.nameKey)];
        if (!row.isValid())
        {
            // Reached once per name key after the library changed. The map may still hold the row
            // from an earlier generation; both handles then refer to the same node, and later
            // turns find it by number without a text lookup.
            auto& named = patchRowsByName[record.name];
            if (!named.isValid())
                named = juce::ValueTree (record.name);
            row = named;
        }
        // A reused row still carries what was set on it when it was last listed, so selection and
        // drag marks are dropped here.
        row.removeProperty (BrowserIds::selected, nullptr);
        row.removeProperty (BrowserIds::multiDrag, nullptr);
        row.setProperty (BrowserIds::path, record.path, nullptr);
        row.setProperty (BrowserIds::favourite, record.favourite, nullptr);
        // A negative alpha means none. The property is then removed rather than stored, since the
        // row's drawing asks only whether it is present.
        if (record.alpha >= 0)
            row.setProperty (BrowserIds::alpha, record.alpha, nullptr);
        else
            row.removeProperty (BrowserIds::alpha, nullptr);
        rows.appendChild (row, nullptr);
    }
    // The index listed the rows in the sort order already.
    patchList.takeSortedRows (patchList.sortMode);
}

void QVJuce_UPB_PatchLibrary::takePatchRowsForIndex()
{
    // Rows are made once per patch name and reused, also after the library changed: making ten
    // thousand of them would cost more than the rest of a rebuild. Names the library lost are let go
    // once they would double the rows kept.
    const auto& records = filterIndex.getRecords();
    patchRowGeneration = filterIndex.getGeneration();
    // Name keys belong to one generation, so all handles by key start empty and rebuildPatchList
    // fills them as rows are shown.
    patchRowCache.assign (records.size(), {});
    // With 1000 records up to 2064 names are kept, and the 2065th starts the clean-up. The added
    // 64 keeps a small library from cleaning up over a few names.
    if (patchRowsByName.size() <= 2 * records.size() + 64)
        return;

    LibraryFilterIndex::TextMap<juce::ValueTree> kept;
    for (const auto& record : records)
        if (const auto row = patchRowsByName.find (record.name); row != patchRowsByName.end())
            kept.insert (*row);
    patchRowsByName.swap (kept);
}

void QVJuce_UPB_PatchLibrary::textEditorTextChanged (juce::TextEditor& editor)
{
    const auto text = editor.getText();
    // "~bass" searches the whole library for "bass". A lone "~" leaves an empty search text, so
    // searchActive is false and the whole library is listed.
    searchWholeLibrary = text.startsWithChar ('~');
    searchText = searchWholeLibrary ? text.substring (1) : text;
    searchActive = searchText.isNotEmpty();
    rebuildPatchList (!searchWholeLibrary);
    // The stored text is without its "~".
    guiProperties->setProperty (BrowserIds::searchBarText, searchText, nullptr);
}

//==============================================================================
void QVJuce_UPB_PatchLibrary::setAndOrButton (juce::TextButton& button, bool& flag)
{
    flag = button.getToggleState();
    button.setButtonText (flag ? "AND" : "OR");
}

void QVJuce_UPB_PatchLibrary::toggleTypeAndOr()
{
    // Flipped without a notification, so the pass comes from toggleAndOr below and not also from
    // something listening to the button.
    typeAndOrButton.setToggleState (!typeAndOrButton.getToggleState(), juce::dontSendNotification);
    toggleAndOr (2, typeAndOrButton, typesAnd, BrowserIds::typeAndFilterState);
}

void QVJuce_UPB_PatchLibrary::toggleTimbreAndOr()
{
    timbreAndOrButton.setToggleState (!timbreAndOrButton.getToggleState(), juce::dontSendNotification);
    toggleAndOr (3, timbreAndOrButton, timbresAnd, BrowserIds::timbreAndFilterState);
}

// The flag is set before the pass, which reads it through the column's andMode. The pass is
// started directly because applyFilter would return: the selected texts are the same as those
// already applied.
void QVJuce_UPB_PatchLibrary::toggleAndOr (int column, juce::TextButton& button, bool& flag,
                                           const juce::Identifier& stateKey)
{
    setAndOrButton (button, flag);
    patchManager.getAndOrStates().setProperty (stateKey, flag ? "and" : "or", nullptr);
    // The selection stays; only the way its tags combine changed.
    runFilterPass (column);
}
