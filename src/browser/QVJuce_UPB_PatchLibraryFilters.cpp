// The library panel's filter cascade, its search and the AND/OR switches of the tag columns.
#include "browser/QVJuce_UPB_PatchLibrary.h"

#include "browser/BrowserIds.h"
#include "patches/PatchTree.h"

#include <unordered_set>

namespace
{
// "types0", "types1", ... made once: the filters read them for every record at every click.
const juce::Identifier& numberedTagName (const juce::Identifier& property, int slot)
{
    constexpr int preparedSlots = 64;
    static const auto prepare = [] (const juce::Identifier& base)
    {
        std::vector<juce::Identifier> names;
        for (int i = 0; i < preparedSlots; ++i)
            names.push_back (BrowserIds::numberedTag (base, i));
        return names;
    };
    static const auto typeNames = prepare (PatchIds::types);
    static const auto timbreNames = prepare (PatchIds::timbres);
    const auto& names = property == PatchIds::types ? typeNames : timbreNames;
    return names[static_cast<size_t> (juce::jlimit (0, preparedSlots - 1, slot))];
}

using LibraryTextSet = std::unordered_set<juce::String>;

// Calls `visit` with the text of each of the record's tags, up to the first missing slot.
template <typename Visitor>
void forEachTag (const juce::ValueTree& record, const juce::Identifier& property, Visitor&& visit)
{
    for (int slot = 0; slot < 64; ++slot)
    {
        const auto* value = record.getPropertyPointer (numberedTagName (property, slot));
        if (value == nullptr)
            return;
        visit (value->toString());
    }
}
} // namespace

int QVJuce_UPB_PatchLibrary::columnOfRowTree (const juce::Identifier& rowTreeType) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].list->getRowTree().getType() == rowTreeType)
            return static_cast<int> (i);
    return -1;
}

juce::StringArray QVJuce_UPB_PatchLibrary::selectedTexts (int column) const
{
    const auto& list = *columns[static_cast<size_t> (column)].list;
    juce::StringArray texts;
    for (const int row : list.getSelectedRowIndices())
        if (const auto child = list.getRowTree().getChild (row); child.isValid())
            texts.add (child.getType().toString());
    return texts;
}

QVJuce_UPB_PatchLibrary::Stage QVJuce_UPB_PatchLibrary::allRecords() const
{
    Stage records;
    const auto& library = metadataLibrary.getLibrary();
    records.ensureStorageAllocated (library.getNumChildren());
    for (const auto& record : library)
        records.add (record);
    return records;
}

void QVJuce_UPB_PatchLibrary::applyFilter (const juce::Identifier& listType, const juce::String&, bool)
{
    const int column = columnOfRowTree (listType);
    // Patch rows, and the rows a running pass puts into the later columns, change no stage.
    if (column < 0 || filterDepth > 0)
        return;
    if (selectedTexts (column) == columns[static_cast<size_t> (column)].applied)
        return;
    runFilterPass (column);
}

void QVJuce_UPB_PatchLibrary::runFilterPass (int firstColumn)
{
    const juce::ScopedValueSetter<int> nested (filterDepth, filterDepth + 1);
    ++filterPasses;

    for (size_t i = static_cast<size_t> (firstColumn); i < columns.size(); ++i)
    {
        auto& column = columns[i];
        column.applied = selectedTexts (static_cast<int> (i));
        juce::Array<juce::var> texts;
        for (const auto& text : column.applied)
            texts.add (text);
        guiProperties->setProperty (column.textsKey, texts, nullptr);

        column.stage = filterStage (i == 0 ? allRecords() : columns[i - 1].stage, column);

        if (i + 1 < columns.size())
            columns[i + 1].list->setRows (collectColumnValues (column.stage, columns[i + 1]));
    }
    rebuildPatchList (true);
}

QVJuce_UPB_PatchLibrary::Stage QVJuce_UPB_PatchLibrary::filterStage (const Stage& source,
                                                                     const FilterColumn& column) const
{
    if (column.applied.contains (BrowserIds::allRow))
        return source;

    Stage passed;
    if (column.applied.isEmpty())
        return passed;

    const LibraryTextSet wanted (column.applied.begin(), column.applied.end());
    const bool allTags = column.andMode != nullptr && *column.andMode;
    // The wanted tags each once, for AND: which of them a record carries.
    juce::StringArray distinctWanted (column.applied);
    distinctWanted.removeDuplicates (false);
    std::vector<bool> carried (static_cast<size_t> (distinctWanted.size()));

    for (const auto& record : source)
    {
        if (!column.numberedTags)
        {
            if (wanted.count (record[column.property].toString()) > 0)
                passed.add (record);
            continue;
        }

        std::fill (carried.begin(), carried.end(), false);
        size_t carriedCount = 0;
        forEachTag (record, column.property,
                    [&] (const juce::String& tag)
                    {
                        if (wanted.count (tag) == 0)
                            return;
                        const auto index = static_cast<size_t> (distinctWanted.indexOf (tag));
                        if (!carried[index])
                        {
                            carried[index] = true;
                            ++carriedCount;
                        }
                    });
        if (allTags ? carriedCount == carried.size() : carriedCount > 0)
            passed.add (record);
    }
    return passed;
}

juce::StringArray QVJuce_UPB_PatchLibrary::collectColumnValues (const Stage& stage, const FilterColumn& column) const
{
    juce::StringArray found;
    LibraryTextSet seen;
    const auto take = [&] (const juce::String& value)
    {
        if (value.isNotEmpty() && seen.insert (value).second)
            found.add (value);
    };

    for (const auto& record : stage)
    {
        if (column.numberedTags)
            forEachTag (record, column.property, take);
        else
            take (record[column.property].toString());
    }
    return found;
}

//==============================================================================
void QVJuce_UPB_PatchLibrary::rebuildPatchList (bool fromStages)
{
    auto& rows = patchList.getRowTree();
    rows.removeAllChildren (nullptr);
    patchList.triggerAsyncUpdate();

    const bool wholeLibrary = !fromStages || searchWholeLibrary;
    const Stage source = wholeLibrary ? allRecords() : columns.back().stage;

    LibraryTextSet listed;
    listed.reserve (static_cast<size_t> (source.size()));
    for (const auto& record : source)
    {
        const auto name = record[PatchIds::name].toString();
        if (name.isEmpty() || (searchActive && !name.containsIgnoreCase (searchText)))
            continue;
        if (!listed.insert (name).second)
            continue;

        // Rows are made once per patch and reused: most of a rebuild's cost would be making them.
        auto& row = patchRowCache[name];
        if (!row.isValid())
            row = juce::ValueTree (name);
        row.removeProperty (BrowserIds::selected, nullptr);
        row.removeProperty (BrowserIds::multiDrag, nullptr);
        row.setProperty (BrowserIds::path, record[BrowserIds::path].toString(), nullptr);
        row.setProperty (BrowserIds::favourite, static_cast<int> (record[BrowserIds::favourite]), nullptr);
        if (record.hasProperty (BrowserIds::alpha) && static_cast<int> (record[BrowserIds::alpha]) >= 0)
            row.setProperty (BrowserIds::alpha, static_cast<int> (record[BrowserIds::alpha]), nullptr);
        else
            row.removeProperty (BrowserIds::alpha, nullptr);
        rows.appendChild (row, nullptr);
    }
    patchList.setSortMode (patchList.sortMode);
}

void QVJuce_UPB_PatchLibrary::textEditorTextChanged (juce::TextEditor& editor)
{
    const auto text = editor.getText();
    searchWholeLibrary = text.startsWithChar ('~');
    searchText = searchWholeLibrary ? text.substring (1) : text;
    searchActive = searchText.isNotEmpty();
    rebuildPatchList (!searchWholeLibrary);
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
    typeAndOrButton.setToggleState (!typeAndOrButton.getToggleState(), juce::dontSendNotification);
    toggleAndOr (2, typeAndOrButton, typesAnd, BrowserIds::typeAndFilterState);
}

void QVJuce_UPB_PatchLibrary::toggleTimbreAndOr()
{
    timbreAndOrButton.setToggleState (!timbreAndOrButton.getToggleState(), juce::dontSendNotification);
    toggleAndOr (3, timbreAndOrButton, timbresAnd, BrowserIds::timbreAndFilterState);
}

void QVJuce_UPB_PatchLibrary::toggleAndOr (int column, juce::TextButton& button, bool& flag,
                                           const juce::Identifier& stateKey)
{
    setAndOrButton (button, flag);
    patchManager.getAndOrStates().setProperty (stateKey, flag ? "and" : "or", nullptr);
    // The selection stays; only the way its tags combine changed.
    runFilterPass (column);
}
