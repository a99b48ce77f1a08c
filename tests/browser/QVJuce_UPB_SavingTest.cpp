#include "browser/QVJuce_UPB_Saving.h"

#include "BrowserTestRig.h"
#include "browser/ListedTags.h"
#include "editor/EditorTestRig.h"
#include "patches/MessageNames.h"
#include "patches/PatchTree.h"
#include "widgets/UPB_StyleSheet.h"

namespace
{
using vorda::test::runMessageLoop;

juce::ValueTree tagRecord (const juce::String& name, const juce::String& collection, const juce::String& category,
                           const juce::StringArray& types, const juce::StringArray& timbres,
                           const juce::String& author = "Tavrin")
{
    juce::ValueTree record (LibraryIds::record);
    record.setProperty (PatchIds::name, name, nullptr);
    record.setProperty (PatchIds::path, "/nowhere/" + name + ".xml", nullptr);
    record.setProperty (PatchIds::author, author, nullptr);
    record.setProperty (PatchIds::collection, collection, nullptr);
    record.setProperty (PatchIds::category, category, nullptr);
    record.setProperty (PatchIds::favourite, "0", nullptr);
    for (int i = 0; i < types.size(); ++i)
        if (types[i].isNotEmpty())
            record.setProperty (BrowserIds::numberedTag (PatchIds::types, i), types[i], nullptr);
    for (int i = 0; i < timbres.size(); ++i)
        record.setProperty (BrowserIds::numberedTag (PatchIds::timbres, i), timbres[i], nullptr);
    return record;
}

juce::StringArray rowsOf (const QVJuce_UPB_EditList& list)
{
    juce::StringArray texts;
    for (const auto& row : list.rows)
        texts.add (row.getType().toString());
    return texts;
}

juce::StringArray flaggedRowsOf (const QVJuce_UPB_EditList& list)
{
    juce::StringArray texts;
    for (const auto& row : list.rows)
        if (static_cast<bool> (row[BrowserIds::selected]))
            texts.add (row.getType().toString());
    return texts;
}

juce::StringArray highlightedRowsOf (const QVJuce_UPB_EditList& list)
{
    juce::StringArray texts;
    for (int row = 0; row < list.rows.getNumChildren(); ++row)
        if (list.isRowSelected (row))
            texts.add (list.rows.getChild (row).getType().toString());
    return texts;
}

// The tags of one list's kind in a form tree or a record, as the list shows them (A to Z).
juce::StringArray tagsOfForm (const juce::ValueTree& tree, const QVJuce_UPB_Saving::TagColumn& column)
{
    juce::StringArray tags;
    if (column.numbered)
        for (int slot = 0; slot < BrowserIds::tagSlots; ++slot)
            tags.add (tree[BrowserIds::numberedTag (column.property, slot)].toString());
    else
        tags.add (tree[column.property].toString());
    tags.removeEmptyStrings();
    tags.sortNatural();
    return tags;
}

juce::StringArray slotsOf (const juce::ValueTree& tree, const juce::Identifier& property)
{
    juce::StringArray values;
    for (int slot = 0; slot < BrowserIds::tagSlots; ++slot)
        values.add (tree[BrowserIds::numberedTag (property, slot)].toString());
    return values;
}

// Counts the flag changes a list tree reports.
struct FlagChangeCounter : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
    int changes = 0;
};

class SaveFormTest : public ::testing::Test
{
public:
    SaveFormTest() : rig ({})
    {
        auto& library = rig.library().getLibrary();
        juce::StringArray manyTypes;
        for (int i = 0; i < 12; ++i)
            manyTypes.add ("Type " + juce::String (i + 1));
        library.appendChild (tagRecord ("Fat Bass", "Factory", "Bass", {"Warm", "", "Dirty"}, {"Soft"}), nullptr);
        library.appendChild (tagRecord ("Lead B", "factory", "Lead", {"Bright"}, {"Hard", "Soft", "Wide"}, "Kim"),
                             nullptr);
        library.appendChild (tagRecord ("Init", "Init", "", {}, {}, "tavrin"), nullptr);
        library.appendChild (tagRecord ("Many", "User", "", manyTypes, {}, "Kim"), nullptr);
        // Only ten slots are read: the last two types come from a record of their own.
        library.appendChild (tagRecord ("More", "User", "", {"Type 11", "Type 12"}, {}, "Kim"), nullptr);

        // As the browser shell creates it.
        juce::ValueTree formState (BrowserIds::formState);
        formState.setProperty (PatchIds::name, "Untitled", nullptr);
        formState.setProperty (PatchIds::collection, "Init", nullptr);
        rig.guiProperties->appendChild (formState, nullptr);
    }

    QVJuce_UPB_Saving& makeForm()
    {
        form = std::make_unique<QVJuce_UPB_Saving> (rig.guiProperties, *rig.manager, rig.owner.alerts);
        rig.owner.addAndMakeVisible (*form);
        form->setBounds (0, 0, 1200, 700);
        runMessageLoop();
        return *form;
    }

    static int rowOf (const QVJuce_UPB_EditList& list, const juce::String& text) { return list.indexOfRow (text); }

    // A click in the list: single-value lists select the row alone, numbered lists toggle it.
    void click (QVJuce_UPB_EditList& list, const juce::String& text)
    {
        const int row = rowOf (list, text);
        ASSERT_GE (row, 0) << text.toStdString();
        if (list.numbered && list.isRowSelected (row))
            list.deselectRow (row);
        else
            list.selectRow (row, false, !list.numbered);
    }

    vorda::test::BrowserTestRig rig;
    std::unique_ptr<QVJuce_UPB_Saving> form;
};

TEST_F (SaveFormTest, TagListsOfferTheLibrarysTagsWithNoTagFirst)
{
    makeForm();
    EXPECT_EQ (rowsOf (form->collectionList), juce::StringArray ({"NO TAG", "Factory", "factory", "User"}));
    EXPECT_EQ (rowsOf (form->categoryList), juce::StringArray ({"NO TAG", "Bass", "Lead"}));
    EXPECT_EQ (rowsOf (form->typesList).size(), 16); // slot 1 empty in Fat Bass: slot 2 still read
    EXPECT_TRUE (form->typesList.rows.getChildWithName ("Dirty").isValid());
    EXPECT_EQ (form->typesList.getSelectedRows().size(), 1);
    EXPECT_TRUE (form->typesList.isRowSelected (0));
}

TEST_F (SaveFormTest, NoTagIsExclusiveAndWritesTheEmptyTag)
{
    makeForm();
    click (form->collectionList, "User");
    EXPECT_EQ (form->formTree[PatchIds::collection].toString(), "User");
    click (form->collectionList, "NO TAG");
    EXPECT_EQ (form->formTree[PatchIds::collection].toString(), "Init");
    click (form->categoryList, "Bass");
    click (form->categoryList, "NO TAG");
    EXPECT_EQ (form->formTree[PatchIds::category].toString(), "");

    for (const auto* tag : {"Warm", "Dirty", "Bright"})
        click (form->typesList, tag);
    EXPECT_FALSE (form->typesList.isRowSelected (0));
    EXPECT_EQ (flaggedRowsOf (form->typesList), juce::StringArray ({"Bright", "Dirty", "Warm"}));

    click (form->typesList, "NO TAG");
    EXPECT_EQ (form->typesList.getSelectedRows().size(), 1);
    EXPECT_TRUE (form->typesList.isRowSelected (0));
    EXPECT_EQ (flaggedRowsOf (form->typesList), juce::StringArray ({"NO TAG"}));
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::types), juce::StringArray ({"", "", "", "", "", "", "", "", "", ""}));
}

TEST_F (SaveFormTest, TagsAreWrittenInListOrderAndRewrittenOnEveryChange)
{
    makeForm();
    for (const auto* tag : {"Wide", "Hard", "Soft"})
        click (form->timbresList, tag);
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::timbres),
               juce::StringArray ({"Hard", "Soft", "Wide", "", "", "", "", "", "", ""}));
    click (form->timbresList, "Soft");
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::timbres),
               juce::StringArray ({"Hard", "Wide", "", "", "", "", "", "", "", ""}));
}

TEST_F (SaveFormTest, AnEleventhTypeIsTakenBackWithoutTouchingAnyRow)
{
    makeForm();
    for (int i = 1; i <= 10; ++i)
        click (form->typesList, "Type " + juce::String (i));
    ASSERT_EQ (form->typesList.getNumSelectedRows(), 10);

    FlagChangeCounter counter;
    form->typesList.rows.addListener (&counter);
    const auto before = slotsOf (form->formTree, PatchIds::types);
    click (form->typesList, "Type 11");
    form->typesList.rows.removeListener (&counter);

    EXPECT_EQ (form->typesList.getNumSelectedRows(), 10);
    EXPECT_FALSE (form->typesList.isRowSelected (rowOf (form->typesList, "Type 11")));
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::types), before);
    EXPECT_EQ (before[9], "Type 10");
    EXPECT_EQ (before[0], "Type 1");
}

// A row the list is told to select is flagged only when the list took it: with ten types chosen an
// eleventh is taken back, and the ten stay what the list highlights, flags and the form saves.
TEST_F (SaveFormTest, ARowSelectedInCodeIsFlaggedOnlyWhenTheListTookIt)
{
    makeForm();
    auto& list = form->typesList;
    juce::StringArray ten;
    for (int i = 1; i <= 10; ++i)
    {
        ten.add ("Type " + juce::String (i));
        list.selectRowAt (rowOf (list, ten[i - 1]), false);
    }
    ten.sortNatural();
    ASSERT_EQ (flaggedRowsOf (list), ten);
    const auto slots = slotsOf (form->formTree, PatchIds::types);

    list.selectRowAt (rowOf (list, "Type 11"), false);
    runMessageLoop();

    EXPECT_EQ (highlightedRowsOf (list), ten);
    EXPECT_EQ (flaggedRowsOf (list), ten);
    EXPECT_EQ (list.getFlaggedRowTexts(), ten);
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::types), slots);
}

TEST_F (SaveFormTest, FormFollowsTheSelectedPatchAndNotAnUnselectedRecord)
{
    makeForm();
    auto record = rig.library().findRecord ("Lead B");
    record.setProperty (BrowserIds::alpha, 3, nullptr);
    record.setProperty (BrowserIds::macroLabel2, "Cutoff", nullptr);
    form->patchSelected (record);
    runMessageLoop();
    EXPECT_EQ (form->nameField.getText(), "Untitled");
    EXPECT_EQ (form->formTree[PatchIds::name].toString(), "Untitled");

    record.setProperty (PatchIds::selected, true, nullptr);
    form->patchSelected (record);
    runMessageLoop();
    EXPECT_EQ (form->formTree[PatchIds::name].toString(), "Lead B");
    EXPECT_EQ (form->authorField.getText(), "Kim");
    EXPECT_EQ (form->macroFields[1].getText(), "Cutoff");
    EXPECT_EQ (form->formTree[PatchIds::collection].toString(), "factory");
    EXPECT_EQ (static_cast<int> (form->formTree[BrowserIds::alpha]), 3);
    EXPECT_EQ (form->formTree[BrowserIds::macroLabel2].toString(), "Cutoff");
    EXPECT_TRUE (form->collectionList.isRowSelected (rowOf (form->collectionList, "factory")));
    EXPECT_EQ (form->timbresList.getNumSelectedRows(), 3);
    EXPECT_FALSE (form->timbresList.isRowSelected (0));

    auto other = rig.library().findRecord ("Fat Bass");
    other.setProperty (PatchIds::selected, true, nullptr);
    other.setProperty (BrowserIds::alpha, -1, nullptr);
    form->patchSelected (other);
    runMessageLoop();
    EXPECT_EQ (form->nameField.getText(), "Fat Bass");
    EXPECT_FALSE (form->formTree.hasProperty (BrowserIds::alpha));
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::types)[2], "Dirty");
}

TEST_F (SaveFormTest, FormTreeOutlivesTheEditorAsIvtState)
{
    makeForm();
    form->nameField.setText ("My Pad", true);
    form->macroFields[3].setText ("Depth", true);
    runMessageLoop();
    click (form->collectionList, "User");
    click (form->typesList, "Warm");
    click (form->typesList, "Dirty");
    form.reset();

    const auto kept = rig.guiProperties->getChildWithName (BrowserIds::formState);
    EXPECT_EQ (kept[PatchIds::name].toString(), "My Pad");
    EXPECT_EQ (kept[BrowserIds::macroLabel4].toString(), "Depth");

    makeForm();
    EXPECT_EQ (form->nameField.getText(), "My Pad");
    EXPECT_EQ (form->macroFields[3].getText(), "Depth");
    EXPECT_TRUE (form->collectionList.isRowSelected (rowOf (form->collectionList, "User")));
    EXPECT_EQ (flaggedRowsOf (form->typesList), juce::StringArray ({"Dirty", "Warm"}));
    EXPECT_EQ (form->formTree[PatchIds::name].toString(), "My Pad");
}

TEST_F (SaveFormTest, AddingTagsKeepsTheirTextAndRefusesCommasAndBlanks)
{
    makeForm();
    auto& column = const_cast<QVJuce_UPB_Saving::TagColumn&> (form->getTagColumns()[2]);
    form->typesAdder.field.setText (" Airy", false);
    form->addTagFromField (column);
    EXPECT_TRUE (form->typesList.isRowSelected (rowOf (form->typesList, " Airy")));
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::types)[0], " Airy");
    EXPECT_TRUE (form->typesAdder.field.isEmpty());

    for (const auto* bad : {"a,b", "   "})
    {
        const auto alertsBefore = rig.owner.alerts.getAlerts().size();
        form->typesAdder.field.setText (bad, false);
        form->addTagFromField (column);
        EXPECT_EQ (rig.owner.alerts.getAlerts().size(), alertsBefore + 1) << bad;
        EXPECT_EQ (form->typesAdder.field.getText(), bad);
    }

    form->typesAdder.field.setText ("Warm", false);
    form->addTagFromField (column);
    EXPECT_FALSE (form->typesList.isRowSelected (rowOf (form->typesList, "Warm")));
    EXPECT_EQ (form->typesAdder.field.getText(), "Warm");
}

TEST_F (SaveFormTest, ACollectionTypedInFollowsTheRulesOfACollectionName)
{
    makeForm();
    auto& column = const_cast<QVJuce_UPB_Saving::TagColumn&> (form->getTagColumns()[0]);
    ASSERT_EQ (column.property, PatchIds::collection);

    for (const auto* refused : {"ALL", "Init", "a/b", "x..y", ".hidden"})
    {
        const auto alertsBefore = rig.owner.alerts.getAlerts().size();
        form->collectionAdder.field.setText (refused, false);
        form->addTagFromField (column);
        EXPECT_EQ (rig.owner.alerts.getAlerts().size(), alertsBefore + 1) << refused;
        EXPECT_LT (rowOf (form->collectionList, refused), 0) << refused;
    }

    form->collectionAdder.field.setText ("Night Pads", false);
    form->addTagFromField (column);
    EXPECT_TRUE (form->collectionList.isRowSelected (rowOf (form->collectionList, "Night Pads")));
}

TEST_F (SaveFormTest, AuthorDropDownListsEachAuthorOnceInLibraryOrder)
{
    makeForm();
    EXPECT_EQ (form->authorDropDown.items, (std::vector<juce::String>{"Tavrin", "Kim", "tavrin"}));
    form->authorChosen (2);
    EXPECT_EQ (form->authorField.getText(), "Kim");
    EXPECT_EQ (form->formTree[PatchIds::author].toString(), "Kim");
    form->authorChosen (0);
    form->authorChosen (9);
    EXPECT_EQ (form->authorField.getText(), "Kim");
}
} // namespace

namespace
{
// Lists rebuilt a moment before (their refresh still pending) must not put "NO TAG" over the tags
// of the patch the form takes.
TEST_F (SaveFormTest, FollowingAPatchRightAfterTheListsWereRebuiltKeepsItsTags)
{
    makeForm();
    form->refreshTagLists();
    auto record = rig.library().findRecord ("Lead B");
    record.setProperty (PatchIds::selected, true, nullptr);
    form->patchSelected (record);
    runMessageLoop();

    EXPECT_EQ (form->formTree[PatchIds::collection].toString(), "factory");
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::timbres)[1], "Soft");
    EXPECT_EQ (form->timbresList.getNumSelectedRows(), 3);
    EXPECT_FALSE (form->timbresList.isRowSelected (0));
}
} // namespace

namespace
{
// The list box keeps its selection as row numbers: rebuilt rows must get their tags back by text,
// and the form's slots must be what the list highlights (the next save writes the slots).
TEST_F (SaveFormTest, TagsSelectedBeforeTheListsAreRebuiltAreSelectedAgainByTheirText)
{
    rig.library().getLibrary().appendChild (tagRecord ("Sunny", "User", "", {"Warm"}, {}), nullptr);
    struct Case
    {
        const char* followed;
        juce::StringArray types;
    };
    // One stored tag, and two (the rebuild once freed the stored names while reading them).
    for (const auto& c : {Case{"Sunny", {"Warm"}}, Case{"Fat Bass", {"Dirty", "Warm"}}})
    {
        SCOPED_TRACE (c.followed);
        makeForm();
        auto record = rig.library().findRecord (c.followed);
        record.setProperty (PatchIds::selected, true, nullptr);
        form->patchSelected (record);
        runMessageLoop();

        // "Lead B" holds the only "Bright", which stands before "Warm" and "Dirty": the rows move up.
        auto deleted = rig.library().findRecord ("Lead B");
        rig.library().getLibrary().removeChild (deleted, nullptr);
        rig.library().notifyPatchRemoved (deleted);
        runMessageLoop();

        EXPECT_FALSE (form->typesList.rows.getChildWithName ("Bright").isValid());
        EXPECT_EQ (highlightedRowsOf (form->typesList), c.types);
        EXPECT_EQ (flaggedRowsOf (form->typesList), c.types);
        auto expectedSlots = c.types;
        while (expectedSlots.size() < BrowserIds::tagSlots)
            expectedSlots.add ({});
        EXPECT_EQ (slotsOf (form->formTree, PatchIds::types), expectedSlots);

        // The next click adds to what is shown, and the slots follow.
        click (form->typesList, "Type 1");
        runMessageLoop();
        auto withTypeOne = c.types;
        withTypeOne.insert (withTypeOne.size() - 1, "Type 1");
        EXPECT_EQ (flaggedRowsOf (form->typesList), withTypeOne);
        EXPECT_EQ (slotsOf (form->formTree, PatchIds::types)[withTypeOne.size() - 1], "Warm");

        form.reset();
        rig.library().getLibrary().appendChild (deleted, nullptr);
        record.setProperty (PatchIds::selected, false, nullptr);
    }
}

TEST_F (SaveFormTest, ATagAddedAmongSelectedTagsKeepsThemAllSelectedAndInTheSlots)
{
    makeForm();
    auto record = rig.library().findRecord ("Fat Bass");
    record.setProperty (PatchIds::selected, true, nullptr);
    form->patchSelected (record);
    runMessageLoop();

    // "Airy" sorts in before both: every selected row moves down one.
    auto& column = const_cast<QVJuce_UPB_Saving::TagColumn&> (form->getTagColumns()[2]);
    form->typesAdder.field.setText ("Airy", false);
    form->addTagFromField (column);
    runMessageLoop();

    const juce::StringArray three{"Airy", "Dirty", "Warm"};
    EXPECT_EQ (highlightedRowsOf (form->typesList), three);
    EXPECT_EQ (flaggedRowsOf (form->typesList), three);
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::types).joinIntoString (","), "Airy,Dirty,Warm,,,,,,,");

    // What is shown is what the next change keeps.
    click (form->typesList, "Bright");
    runMessageLoop();
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::types).joinIntoString (","), "Airy,Bright,Dirty,Warm,,,,,,");
}

// Hands the request back to the test, which answers as the user would.
class ScriptedChoosers : public PresetChooserFactory
{
public:
    std::unique_ptr<PresetChooser> launch (const PresetChooserRequest& request,
                                           std::function<void (const juce::File&)> onClosed) override
    {
        lastRequest = request;
        answer = std::move (onClosed);
        return std::make_unique<PresetChooser>();
    }
    PresetChooserRequest lastRequest;
    std::function<void (const juce::File&)> answer;
};

TEST_F (SaveFormTest, ChosenSaveFolderIsKeptAndACancelChangesNothing)
{
    makeForm();
    ScriptedChoosers choosers;
    form->choosers = &choosers;
    juce::StringArray announced;
    form->onSaveDirectoryChosen = [&announced] (const juce::String& path) { announced.add (path); };
    ASSERT_TRUE (rig.user.createDirectory());

    form->chooseSaveDirectory();
    EXPECT_EQ (choosers.lastRequest.title, "Select a directory to save your patch...");
    EXPECT_NE (choosers.lastRequest.flags & juce::FileBrowserComponent::canSelectDirectories, 0);
    choosers.answer (rig.user);
    EXPECT_EQ (form->lastDirectorySaved, rig.user.getFullPathName());
    EXPECT_EQ ((*rig.guiProperties)[BrowserIds::lastDirectorySaved].toString(), rig.user.getFullPathName());
    EXPECT_EQ (announced, juce::StringArray (rig.user.getFullPathName()));

    form->chooseSaveDirectory();
    choosers.answer (juce::File());
    EXPECT_EQ (form->lastDirectorySaved, rig.user.getFullPathName());
    EXPECT_EQ (announced.size(), 1);

    // A folder removed while the dialogue waited is not taken: saves would go nowhere. A message
    // says so, and where saves still go.
    const auto gone = rig.folders.root.getChildFile ("Gone");
    ASSERT_TRUE (gone.createDirectory());
    form->chooseSaveDirectory();
    ASSERT_TRUE (gone.deleteRecursively());
    choosers.answer (gone);
    EXPECT_EQ (form->lastDirectorySaved, rig.user.getFullPathName());
    EXPECT_EQ (announced.size(), 1);
    ASSERT_NE (rig.openAlert(), nullptr);
    EXPECT_EQ (rig.openAlert()->getMessage(), "The folder " + MessageNames::quotedPath (gone) +
                                                  " is not there any more: the save location stays " +
                                                  MessageNames::quotedPath (rig.user) + ".");
    rig.answer (0);

    // The next form starts from the kept folder.
    form.reset();
    makeForm();
    EXPECT_EQ (form->lastDirectorySaved, rig.user.getFullPathName());
}
} // namespace

namespace
{
TEST_F (SaveFormTest, TabWalksTheFieldsAndArrowKeysMoveInTheLists)
{
    makeForm();
    auto traverser = form->createKeyboardFocusTraverser();
    std::vector<juce::Component*> walked;
    juce::Component* current = nullptr;
    for (int i = 0; i < 12; ++i)
        walked.push_back (current = traverser->getNextComponent (current));
    const std::vector<juce::Component*> expected{&form->collectionAdder.field,
                                                 &form->categoryAdder.field,
                                                 &form->typesAdder.field,
                                                 &form->timbresAdder.field,
                                                 &form->nameField,
                                                 &form->authorField,
                                                 &form->notesField,
                                                 &form->macroFields[0],
                                                 &form->macroFields[1],
                                                 &form->macroFields[2],
                                                 &form->macroFields[3],
                                                 &form->macroFields[3]};
    EXPECT_EQ (walked, expected);
    EXPECT_EQ (traverser->getPreviousComponent (&form->nameField), &form->timbresAdder.addButton);
    EXPECT_EQ (traverser->getPreviousComponent (&form->collectionAdder.field), &form->collectionAdder.field);

    auto& list = form->categoryList;
    list.clearSelection();
    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (list.isRowSelected (0));
    for (int i = 0; i < 20; ++i)
        list.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_TRUE (list.isRowSelected (list.getNumRows() - 1));
    EXPECT_TRUE (form->collectionList.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_FALSE (list.keyPressed (juce::KeyPress (juce::KeyPress::pageUpKey)));
}
} // namespace

namespace
{
// The four macro labels at the browser's own size, at every font scale the settings offer: each
// caption and field shows its text whole, nothing overlaps, the notes keep two lines, and the lower
// fields keep the margin of the other fields from the line under the form. Measured in the
// browser's own faces, as the editor's look supplies them.
class SaveFormLayoutTest : public SaveFormTest, public ::testing::WithParamInterface<float>
{
public:
    SaveFormLayoutTest()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&rig.owner.look);
        juce::Typeface::clearTypefaceCache();
    }
    ~SaveFormLayoutTest() override
    {
        browserFontScale = 1.0f;
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }
};

TEST_P (SaveFormLayoutTest, MacroLabelsFitBesideTheOtherFieldsAtEveryFontScale)
{
    browserFontScale = GetParam();
    makeForm();
    form->setBounds (0, 0, 2551, 764);

    const auto textFont = getBrowserTextFont();
    const auto captionFont = getBrowserButtonFont();
    // The field's left indent, the placeholder's leading space and a little air on the right.
    const auto widthFor = [&textFont] (const juce::String& text)
    { return juce::roundToInt (textFont.getStringWidthFloat (" " + text)) + 10 + 8; };
    const int lineHeight = juce::roundToInt (textFont.getHeight()) + 4;

    std::vector<juce::Rectangle<int>> placed{form->notesField.getBounds()};
    for (size_t i = 0; i < form->macroFields.size(); ++i)
    {
        SCOPED_TRACE ("macro " + std::to_string (i + 1));
        const auto field = form->macroFields[i].getBounds();
        const auto caption = form->macroHeaders[i].getBounds();
        EXPECT_GE (field.getWidth(), widthFor ("Add Macro"));
        EXPECT_GE (field.getWidth(), widthFor ("Vibrato Depth"));
        EXPECT_GE (field.getHeight(), lineHeight);
        EXPECT_GE (caption.getWidth(),
                   juce::roundToInt (captionFont.getStringWidthFloat (form->macroHeaders[i].title)));
        // Like the other fields: the caption over the field, as wide as it.
        EXPECT_LE (caption.getBottom(), field.getY());
        EXPECT_GE (field.getX(), caption.getX());
        EXPECT_LE (field.getRight(), caption.getRight());
        EXPECT_TRUE (form->getLocalBounds().contains (field));
        // The outer edges line up with those of the name field.
        if (i % 2 == 0)
            EXPECT_EQ (field.getX(), form->nameField.getX());
        else
            EXPECT_EQ (field.getRight(), form->nameField.getRight());
        for (const auto& other : placed)
            EXPECT_FALSE (field.intersects (other) || caption.intersects (other));
        placed.push_back (field);
        placed.push_back (caption);
        // As much room below the lower ones as the tag fields beside them keep.
        if (i >= 2)
        {
            EXPECT_LE (field.getBottom(), form->collectionAdder.field.getBottom());
        }
    }
    EXPECT_GE (form->notesField.getHeight(), 2 * juce::roundToInt (textFont.getHeight()) + 4);
}

INSTANTIATE_TEST_SUITE_P (SaveForm, SaveFormLayoutTest, ::testing::Values (1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f));
} // namespace

namespace
{
// Records that each bring tags of their own, as a collection from elsewhere may: a collection, a
// category, 64 types and 64 timbres no other record has.
void appendRecordsWithTagsOfTheirOwn (juce::ValueTree& library, int count)
{
    for (int r = 0; r < count; ++r)
    {
        juce::StringArray types, timbres;
        for (int tag = 0; tag < 64; ++tag)
        {
            types.add ("Type " + juce::String (r) + "-" + juce::String (tag));
            timbres.add ("Timbre " + juce::String (r) + "-" + juce::String (tag));
        }
        library.appendChild (
            tagRecord ("Own " + juce::String (r), "Col " + juce::String (r), "Cat " + juce::String (r), types, timbres),
            nullptr);
    }
}

// The tags one of those records holds in the form's ten slots.
void setTagsOfRecord (juce::ValueTree& tree, int r)
{
    tree.setProperty (PatchIds::collection, "Col " + juce::String (r), nullptr);
    tree.setProperty (PatchIds::category, "Cat " + juce::String (r), nullptr);
    for (int slot = 0; slot < BrowserIds::tagSlots; ++slot)
    {
        tree.setProperty (BrowserIds::numberedTag (PatchIds::types, slot),
                          "Type " + juce::String (r) + "-" + juce::String (slot), nullptr);
        tree.setProperty (BrowserIds::numberedTag (PatchIds::timbres, slot),
                          "Timbre " + juce::String (r) + "-" + juce::String (slot), nullptr);
    }
}

struct ListWork
{
    std::int64_t rowsVisited = 0, flagWrites = 0, slotWrites = 0;
};

// 1,600 records of 128 tags of their own: 16,000 types and as many timbres in the slots the form
// reads. The lists show the thousand most used (equal counts A to Z, so the first hundred records'
// tags) and the tags of the form, which come from the last record; putting the form's tags back and
// following a click cost the rows once and the tags chosen, not the rows times the rows.
TEST_F (SaveFormTest, ManyDistinctTagsListABoundedNumberAndTheFormsTagsCostTheRowsOnce)
{
    appendRecordsWithTagsOfTheirOwn (rig.library().getLibrary(), 1600);
    auto formState = rig.guiProperties->getChildWithName (BrowserIds::formState);
    setTagsOfRecord (formState, 1599);
    makeForm();

    for (const auto& column : form->getTagColumns())
    {
        SCOPED_TRACE (column.property.toString().toStdString());
        auto& list = column.list;
        const int rows = list.getNumRows();
        EXPECT_LE (rows, mostListedTags + 1 + BrowserIds::tagSlots);
        EXPECT_GE (rows, mostListedTags);
        const auto shown = tagsOfForm (form->formTree, column);
        EXPECT_EQ (shown.size(), column.numbered ? BrowserIds::tagSlots : 1);
        EXPECT_EQ (flaggedRowsOf (list), shown);
        EXPECT_EQ (highlightedRowsOf (list), shown);
        EXPECT_LE (list.work.rowsVisited, 3 * rows);
        EXPECT_LE (list.work.flagWrites, 8 * (shown.size() + 1));
    }
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::types)[9], "Type 1599-9");
    EXPECT_LE (form->formSlotWrites, 2000);

    // A click costs the tags it changes, whatever the rows.
    const auto workOf = [this]
    {
        ListWork work;
        for (const auto& column : form->getTagColumns())
        {
            work.rowsVisited += column.list.work.rowsVisited;
            work.flagWrites += column.list.work.flagWrites;
        }
        work.slotWrites = form->formSlotWrites;
        return work;
    };
    for (const auto* tag : {"Timbre 1599-4", "Timbre 0-1", "Timbre 1599-4"})
    {
        SCOPED_TRACE (tag);
        const auto before = workOf();
        click (form->timbresList, tag);
        const auto after = workOf();
        EXPECT_LE (after.rowsVisited - before.rowsVisited, 4 * (BrowserIds::tagSlots + 1));
        EXPECT_LE (after.flagWrites - before.flagWrites, BrowserIds::tagSlots + 1);
        EXPECT_LE (after.slotWrites - before.slotWrites, 4 * BrowserIds::tagSlots);
    }
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::timbres)[0], "Timbre 0-1");
}

// The patch the form follows may carry tags the lists leave out: they get their rows, so the form
// shows them and a change of another tag (and so a save) keeps them.
TEST_F (SaveFormTest, TheTagsOfAPatchBeyondTheListedOnesAreShownAndKept)
{
    appendRecordsWithTagsOfTheirOwn (rig.library().getLibrary(), 1600);
    makeForm();
    ASSERT_LT (rowOf (form->typesList, "Type 1500-0"), 0);

    auto record = rig.library().findRecord ("Own 1500");
    record.setProperty (PatchIds::selected, true, nullptr);
    form->patchSelected (record);
    runMessageLoop();

    juce::ValueTree expected (BrowserIds::formTree);
    setTagsOfRecord (expected, 1500);
    for (const auto& column : form->getTagColumns())
    {
        SCOPED_TRACE (column.property.toString().toStdString());
        const auto tags = tagsOfForm (expected, column);
        EXPECT_EQ (highlightedRowsOf (column.list), tags);
        EXPECT_EQ (tagsOfForm (form->formTree, column), tags);
        EXPECT_LE (column.list.getNumRows(), mostListedTags + 1 + BrowserIds::tagSlots);
    }

    click (form->typesList, "Type 1500-3");
    click (form->typesList, "Type 1500-3");
    click (form->categoryList, "Cat 0");
    runMessageLoop();
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::types), slotsOf (expected, PatchIds::types));
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::timbres), slotsOf (expected, PatchIds::timbres));
    EXPECT_EQ (form->formTree[PatchIds::collection].toString(), "Col 1500");
}
} // namespace

namespace
{
// Types a tag into the column's field and adds it, as Return in the field does.
void addTyped (QVJuce_UPB_Saving& form, int columnIndex, const juce::String& tag)
{
    auto& column = const_cast<QVJuce_UPB_Saving::TagColumn&> (form.getTagColumns()[static_cast<size_t> (columnIndex)]);
    column.adder.field.setText (tag, false);
    form.addTagFromField (column);
}

// A typed tag goes where the list's order puts it, first, among or after the rows, and whatever
// rows it moves down, the list highlights, flags and saves the tags chosen. The library's types all
// sort after "NO TAG", so a tag that sorts last leaves every row where it was.
TEST_F (SaveFormTest, ATypedTagIsSelectedAndSavedWhereverItSorts)
{
    auto& library = rig.library().getLibrary();
    library.removeAllChildren (nullptr);
    library.appendChild (tagRecord ("Pad", "User", "Pads", {"Pad", "Warm"}, {}), nullptr);
    library.appendChild (tagRecord ("Sweep", "User", "Pads", {"Sweep"}, {}), nullptr);

    const std::pair<const char*, const char*> cases[] = {
        {"first", "Organ"}, {"among the rows", "Rich"}, {"last", "Zzz"}, {"last, a number", "Warm 2"}};
    for (const auto& [where, tag] : cases)
    {
        SCOPED_TRACE (where);
        makeForm();
        ASSERT_EQ (rowsOf (form->typesList), juce::StringArray ({"NO TAG", "Pad", "Sweep", "Warm"}));
        click (form->typesList, "Pad");
        click (form->typesList, "Warm");

        addTyped (*form, 2, tag);
        runMessageLoop();

        auto chosen = juce::StringArray ({"Pad", "Warm", tag});
        chosen.sortNatural();
        auto expectedRows = juce::StringArray ({"Pad", "Sweep", "Warm", tag});
        expectedRows.sortNatural();
        expectedRows.insert (0, "NO TAG");
        EXPECT_EQ (rowsOf (form->typesList), expectedRows);
        EXPECT_EQ (highlightedRowsOf (form->typesList), chosen);
        EXPECT_EQ (flaggedRowsOf (form->typesList), chosen);
        EXPECT_EQ (tagsOfForm (form->formTree, form->getTagColumns()[2]), chosen);

        // The next case starts from a form without types.
        form.reset();
        auto kept = rig.guiProperties->getChildWithName (BrowserIds::formState);
        for (int slot = 0; slot < BrowserIds::tagSlots; ++slot)
            kept.setProperty (BrowserIds::numberedTag (PatchIds::types, slot), "", nullptr);
    }
}
} // namespace

namespace
{
// With ten types chosen the list takes no eleventh: a type typed then is refused with a message,
// and the ten stay what the list highlights, flags and saves.
TEST_F (SaveFormTest, AnEleventhTypeTypedInIsRefusedWithAMessageAndTheTenKept)
{
    makeForm();
    juce::StringArray ten;
    for (int i = 1; i <= 10; ++i)
    {
        click (form->typesList, "Type " + juce::String (i));
        ten.add ("Type " + juce::String (i));
    }
    ten.sortNatural();
    const auto slots = slotsOf (form->formTree, PatchIds::types);
    ASSERT_EQ (tagsOfForm (form->formTree, form->getTagColumns()[2]), ten);

    const auto alertsBefore = rig.owner.alerts.getAlerts().size();
    addTyped (*form, 2, "Airy");
    runMessageLoop();

    ASSERT_EQ (rig.owner.alerts.getAlerts().size(), alertsBefore + 1);
    EXPECT_TRUE (rig.owner.alerts.getAlerts().back()->getMessage().contains ("10 types"));
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::types), slots);
    EXPECT_EQ (highlightedRowsOf (form->typesList), ten);
    EXPECT_EQ (flaggedRowsOf (form->typesList), ten);
    EXPECT_EQ (form->typesAdder.field.getText(), "Airy") << "kept, to add once a type is deselected";

    click (form->typesList, "Type 4");
    addTyped (*form, 2, "Airy");
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::types)[0], "Airy");
    EXPECT_EQ (tagsOfForm (form->formTree, form->getTagColumns()[2]).size(), 10);
}

// Typed tags enter a list up to a bound, each added at its place among the rows; the next one is
// refused with a message until the lists are rebuilt from the library (a save rebuilds them).
TEST_F (SaveFormTest, AListTakesABoundedNumberOfTypedTagsAndSaysWhenItIsFull)
{
    makeForm();
    auto& list = form->categoryList;
    const int rowsBefore = list.getNumRows();
    const auto alertsBefore = rig.owner.alerts.getAlerts().size();
    const auto visitedBefore = list.work.rowsVisited;
    for (int i = 0; i < QVJuce_UPB_EditList::mostTypedRows; ++i)
        addTyped (*form, 1, "Category " + juce::String (i));
    EXPECT_EQ (rig.owner.alerts.getAlerts().size(), alertsBefore);
    EXPECT_EQ (list.getNumRows(), rowsBefore + QVJuce_UPB_EditList::mostTypedRows);
    EXPECT_EQ (form->formTree[PatchIds::category].toString(), "Category 99");
    // Each add looks at the rows a few times, never at the adds before it once more for every add.
    EXPECT_LE (list.work.rowsVisited - visitedBefore,
               4 * QVJuce_UPB_EditList::mostTypedRows * (rowsBefore + QVJuce_UPB_EditList::mostTypedRows));

    addTyped (*form, 1, "One More");
    ASSERT_EQ (rig.owner.alerts.getAlerts().size(), alertsBefore + 1);
    EXPECT_TRUE (rig.owner.alerts.getAlerts().back()->getMessage().contains ("Save the patch"));
    EXPECT_LT (rowOf (list, "One More"), 0);
    EXPECT_EQ (form->categoryAdder.field.getText(), "One More");
    EXPECT_EQ (form->formTree[PatchIds::category].toString(), "Category 99");

    form->refreshTagLists();
    addTyped (*form, 1, "One More");
    EXPECT_EQ (form->formTree[PatchIds::category].toString(), "One More");
}

// Whatever the list hands it, the form writes ten numbered slots: a reader takes no more.
TEST_F (SaveFormTest, TheTagSlotWriterWritesTenSlotsAndNoMore)
{
    makeForm();
    const auto& types = form->getTagColumns()[2];
    juce::StringArray twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.add ("Type " + juce::String (i));

    form->writeTagSlots (types, twelve);
    auto ten = twelve;
    ten.removeRange (10, 2);
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::types), ten);
    EXPECT_FALSE (form->formTree.hasProperty (BrowserIds::numberedTag (PatchIds::types, 10)));
    EXPECT_FALSE (form->formTree.hasProperty (BrowserIds::numberedTag (PatchIds::types, 11)));

    form->writeTagSlots (types, {"Warm"});
    EXPECT_EQ (slotsOf (form->formTree, PatchIds::types),
               juce::StringArray ({"Warm", "", "", "", "", "", "", "", "", ""}));
}

// Each field takes what a patch may hold and no more: a paste that would make the text longer is
// refused with a message naming the bound, and neither the field nor the form's tree changes.
TEST_F (SaveFormTest, EachFieldTakesNoMoreThanAPatchHoldsAndSaysSoOfALongerPaste)
{
    makeForm();
    struct FieldCase
    {
        TextBar& field;
        juce::Identifier property; // of the form tree; none for a tag field
        int most;
        bool inBytes;
    };
    const juce::Identifier none;
    const FieldCase cases[] = {
        {form->nameField, PatchIds::name, 251, true},      {form->authorField, PatchIds::author, 256, false},
        {form->notesField, PatchIds::notes, 32768, false}, {form->macroFields[2], BrowserIds::macroLabel3, 256, false},
        {form->collectionAdder.field, none, 251, true},    {form->categoryAdder.field, none, 256, false},
        {form->typesAdder.field, none, 256, false},        {form->timbresAdder.field, none, 256, false},
    };
    // An accented letter takes two bytes: one more letter than the bound allows.
    const auto accented = juce::String::charToString (0xe9);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.field.getPlaceholder().toStdString());
        c.field.setText ("Kept", true);
        runMessageLoop();
        const auto alertsBefore = rig.owner.alerts.getAlerts().size();

        const auto tooLong = c.inBytes ? juce::String::repeatedString ("n", c.most - 1) + accented
                                       : juce::String::repeatedString ("n", c.most + 1);
        c.field.setHighlightedRegion ({0, c.field.getTotalNumChars()});
        c.field.insertTextAtCaret (tooLong);
        runMessageLoop();
        ASSERT_EQ (rig.owner.alerts.getAlerts().size(), alertsBefore + 1);
        EXPECT_TRUE (rig.owner.alerts.getAlerts().back()->getMessage().contains (juce::String (c.most)));
        EXPECT_EQ (c.field.getText(), "Kept");
        if (!c.property.isNull())
        {
            EXPECT_EQ (form->formTree[c.property].toString(), "Kept");
        }

        const auto atTheBound = juce::String::repeatedString ("n", c.most);
        c.field.setHighlightedRegion ({0, c.field.getTotalNumChars()});
        c.field.insertTextAtCaret (atTheBound);
        runMessageLoop();
        EXPECT_EQ (rig.owner.alerts.getAlerts().size(), alertsBefore + 1);
        EXPECT_EQ (c.field.getText(), atTheBound);
        if (!c.property.isNull())
        {
            EXPECT_EQ (form->formTree[c.property].toString(), atTheBound);
        }
    }
}
} // namespace
