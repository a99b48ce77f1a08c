/*
 * Drops patches from a patch list onto a list of 128 program change slots, and slots onto other
 * slots, then checks what the slots hold. A test marks patch rows, and drop() makes the
 * drag-and-drop calls on the target row itself. Assignments land in the manager's slot tree, which
 * is read back through slotPatch and slotPath. A drop that would overwrite may open a question
 * first, and then nothing is assigned until rig.answer is called. Whether it asks is a flag in the
 * manager's overwrite state, which one of the answers turns off. Slot indices start at 0, while
 * the slot names start at Slot1.
 */
#include "browser/QVJuce_UPB_ProgramChangeList.h"

#include "BrowserTestRig.h"
#include "browser/QVJuce_UPB_PatchList.h"
#include "patches/PatchTree.h"
#include "patches/ProgramChangeSlots.h"

namespace
{
using vorda::test::runMessageLoop;

class ProgramChangeListSpy : public QVJuce_UPB_ProgramChangeList
{
public:
    using QVJuce_UPB_ProgramChangeList::QVJuce_UPB_ProgramChangeList;
    // Keeps the callback in place of showing a menu, so a test can check the row while its menu is
    // open and then pass the chosen item's id to closeMenu.
    void showRowMenu (ProgramChangeListRowComponent&, std::function<void (int)> onClosed) override
    {
        closeMenu = std::move (onClosed);
    }
    std::function<void (int)> closeMenu;
};

// The patch list in program-change mode beside the 128 slots, as the library panel shows them.
class ProgramChangeListTest : public ::testing::Test
{
protected:
    ProgramChangeListTest() : rig ({{"Arp"}, {"Brass"}, {"Choir"}, {"Drone"}, {"Echo"}, {"Flute"}})
    {
        // The casts give both pointers one type, without which the braced list could not be looped
        // over.
        for (auto* list : {static_cast<juce::Component*> (&patches), static_cast<juce::Component*> (&slots)})
            rig.owner.addAndMakeVisible (*list);
        patches.setBounds (0, 0, 300, 700);
        slots.setBounds (300, 0, 200, 700);

        for (const auto& record : rig.library().getLibrary())
            patches.addPatchRow (record[PatchIds::name].toString(), record[PatchIds::path].toString(), 0, -1);
        patches.setSortMode (2); // shown Z to A, so A to Z in the drag tree is a change of order
        // Rows are marked and dragged in this mode, where a click would otherwise load its patch.
        patches.setProgramChangeMode (true);
        settle();
    }

    // Refreshes both lists, because the row lookups below call this after scrolling and must
    // return a component that already stands for the wanted row.
    void settle()
    {
        patches.flushPendingUpdate();
        patches.updateContent();
        slots.updateContent();
        runMessageLoop();
    }

    juce::ValueTree& slotTree() { return rig.manager->getProgramChangeSlots(); }
    // An unassigned slot holds the text "Empty" as its patch and an empty path.
    juce::String slotPatch (int index) { return slotTree().getChild (index)[ProgramChangeSlotIds::assignedPatch]; }
    juce::String slotPath (int index) { return slotTree().getChild (index)[ProgramChangeSlotIds::path]; }
    void askBeforeOverwriting (bool ask)
    {
        // Writes the flag straight into the manager's state, without an undo step, in place of
        // answering a question.
        rig.manager->getProgramChangeOverwriteState().setProperty (ProgramChangeSlotIds::askBeforeOverwriting, ask,
                                                                   nullptr);
    }
    bool asks() { return rig.manager->getProgramChangeOverwriteState()[ProgramChangeSlotIds::askBeforeOverwriting]; }

    // Looks the row up by name, as the Z to A order makes indices hard to read, and scrolls to it
    // because rows out of sight may have no component. The name must be among the rows, since the
    // result is dereferenced at once.
    PatchListboxRowComponent& patchRow (const juce::String& name)
    {
        const int row = patches.getRowTree().indexOf (patches.getRowTree().getChildWithName (name));
        patches.scrollToEnsureRowIsOnscreen (row);
        settle();
        return *dynamic_cast<PatchListboxRowComponent*> (patches.getComponentForRowNumber (row));
    }

    ProgramChangeListRowComponent& slotRow (int row)
    {
        slots.scrollToEnsureRowIsOnscreen (row);
        settle();
        return *dynamic_cast<ProgramChangeListRowComponent*> (slots.getComponentForRowNumber (row));
    }

    // A drag from the source dropped on the slot row, as the framework delivers it.
    void drop (juce::Component& source, const juce::String& description, int slotRow)
    {
        // The parameter hides the method of the same name, hence this->. For a slot dragged onto a
        // slot, pick two rows that fit in view together: scrolling to the target can give the
        // source's component to another row.
        auto& target = this->slotRow (slotRow);
        const juce::DragAndDropTarget::SourceDetails details (description, &source, {5, 5});
        // A failed ASSERT leaves this helper but not the test that called it, and the drop is then
        // simply not made.
        ASSERT_TRUE (target.isInterestedInDragSource (details));
        target.itemDragEnter (details);
        EXPECT_TRUE (target.highlighted);
        target.itemDropped (details);
        // The highlight ends with the drop itself, even when a question is still waiting for its
        // answer.
        EXPECT_FALSE (target.highlighted);
        runMessageLoop();
    }

    // Leaves exactly the named rows marked. The order of the names has no effect, since the marks
    // are properties on the rows.
    void mark (std::initializer_list<const char*> names)
    {
        patches.clearMultiDragMarks();
        for (const auto* name : names)
            patches.getRowTree().getChildWithName (name).setProperty (BrowserIds::multiDrag, true, nullptr);
    }

    // Has to come before both lists, which are built with references into it and are destroyed
    // first.
    vorda::test::BrowserTestRig rig;
    QVJuce_UPB_PatchList patches{BrowserIds::patchRows, rig.guiProperties, BrowserIds::patchListState,
                                 *rig.manager,          rig.library(),     rig.owner.alerts};
    ProgramChangeListSpy slots{rig.manager->getProgramChangeSlots(), rig.owner.alerts, *rig.manager};
};

TEST_F (ProgramChangeListTest, AFreshTreeShowsAllHundredAndTwentyEightSlotsEmpty)
{
    EXPECT_EQ (slots.getNumRows(), 128);
    EXPECT_EQ (slotTree().getNumChildren(), 128);
    EXPECT_EQ (slotTree().getChild (0).getType().toString(), "Slot1");
    EXPECT_EQ (slotTree().getChild (127).getType().toString(), "Slot128");
    for (int slot = 0; slot < 128; ++slot)
        EXPECT_FALSE (slots.isSlotAssigned (slot));
    EXPECT_TRUE (asks()) << "the overwrite question is on until the user turns it off";
}

TEST_F (ProgramChangeListTest, OnePatchDroppedOnASlot)
{
    struct Case
    {
        const char* what;
        bool occupied;
        bool ask;
        int answer; // -1: no question expected
        const char* expectedPatch;
        bool asksAfterwards;
    };
    // The answers are button indices: 0 is OK, 1 is OK & Hide and 2 is Cancel.
    const Case cases[] = {
        {"empty slot, never a question", false, true, -1, "Choir", true},
        {"occupied, question turned off", true, false, -1, "Choir", false},
        {"occupied, Cancel", true, true, 2, "Flute", true},
        {"occupied, OK", true, true, 0, "Choir", true},
        {"occupied, OK & Hide", true, true, 1, "Choir", false},
    };

    for (const auto& c : cases)
    {
        // Earlier rounds may have filled the slot or turned the question off, so both are set
        // afresh.
        slots.clearAllSlots();
        askBeforeOverwriting (c.ask);
        // The slot is empty at this moment, so putting Flute into it raises no question even with
        // asking turned on.
        if (c.occupied)
        {
            mark ({"Flute"});
            drop (patchRow ("Flute"), BrowserIds::programChangeDrag, 4);
        }

        mark ({"Choir"});
        drop (patchRow ("Choir"), BrowserIds::programChangeDrag, 4);
        auto* question = rig.openAlert();
        EXPECT_EQ (question != nullptr, c.answer >= 0) << c.what;
        // Guards the calls below, since a failed EXPECT does not stop the round and the pointer
        // may be null.
        if (question != nullptr)
        {
            EXPECT_EQ (question->getTitle(), "WARNING");
            EXPECT_EQ (question->getButton (1).getButtonText(), "OK & Hide");
            rig.answer (c.answer);
        }

        EXPECT_EQ (slotPatch (4), c.expectedPatch) << c.what;
        EXPECT_EQ (slotPath (4), rig.factory.getChildFile (juce::String (c.expectedPatch) + ".xml").getFullPathName())
            << c.what;
        EXPECT_EQ (asks(), c.asksAfterwards) << c.what;
        // The slot before the target must stay as it was.
        EXPECT_EQ (slotPatch (3), "Empty") << c.what;
    }
}

TEST_F (ProgramChangeListTest, FivePatchesDroppedOnSlotOneHundredAndTwentySixFillTheLastThree)
{
    // Marked out of order on purpose. The drag tree sorts them to Arp, Brass, Drone, Echo, Flute,
    // and from index 125 just three slots remain, so Arp, Brass and Drone land in 125 to 127 while
    // Echo and Flute are left out.
    mark ({"Flute", "Arp", "Echo", "Brass", "Drone"});
    drop (patchRow ("Echo"), BrowserIds::programChangeMultiDrag, 125);
    EXPECT_EQ (rig.openAlert(), nullptr) << "nothing to overwrite";

    EXPECT_EQ (slotPatch (124), "Empty");
    EXPECT_EQ (slotPatch (125), "Arp");
    EXPECT_EQ (slotPatch (126), "Brass");
    EXPECT_EQ (slotPatch (127), "Drone");
    EXPECT_EQ (slotPath (127), rig.factory.getChildFile ("Drone.xml").getFullPathName());
    EXPECT_FALSE (patches.hasMultiDragMarks()) << "the marks go after the drop";

    // Over an assigned slot among them: asked once, with the several-patches answers.
    mark ({"Choir", "Flute"});
    // Choir would go to the empty slot 124 and Flute to 125, which holds Arp. One assigned slot in
    // the range is enough for the question.
    drop (patchRow ("Choir"), BrowserIds::programChangeMultiDrag, 124);
    auto* question = rig.openAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getButton (0).getButtonText(), "Overwrite");
    EXPECT_EQ (question->getButton (1).getButtonText(), "Overwrite and Hide");
    rig.answer (2);
    // Cancel holds for the whole drop: even the patch meant for the empty slot is not assigned.
    EXPECT_EQ (slotPatch (124), "Empty");
    EXPECT_EQ (slotPatch (125), "Arp");
    EXPECT_TRUE (patches.hasMultiDragMarks()) << "a cancelled drop keeps the marks";

    // Repeats the drag without calling mark(), relying on the marks that the cancelled drop kept.
    drop (patchRow ("Choir"), BrowserIds::programChangeMultiDrag, 124);
    rig.answer (0);
    EXPECT_EQ (slotPatch (124), "Choir");
    EXPECT_EQ (slotPatch (125), "Flute");
    // Two patches fill two slots, so the one after them keeps its patch.
    EXPECT_EQ (slotPatch (126), "Brass");
}

// Each drop onto an assigned slot asks in its own words, the answer that stops the question named
// once in each.
TEST_F (ProgramChangeListTest, EachOverwriteQuestionNamesTheAnswerThatStopsIt)
{
    // Fills slots 0 and 1. The first is the target of the drops below, the second the source of
    // the slot drag.
    mark ({"Arp"});
    drop (patchRow ("Arp"), BrowserIds::programChangeDrag, 0);
    mark ({"Brass"});
    drop (patchRow ("Brass"), BrowserIds::programChangeDrag, 1);
    ASSERT_EQ (rig.openAlert(), nullptr);

    const juce::String question{
        "The current drag operation will overwrite pre-existing slots. Do you want to continue?\n"};
    struct Case
    {
        const char* what;
        // A callable, so the row components are looked up when the round runs and not when the
        // table is built, after which they could stand for other rows.
        std::function<void()> dropOntoAnAssignedSlot;
        juce::String hint;
    };
    const Case cases[] = {
        {"one patch",
         [this]
         {
             mark ({"Choir"});
             drop (patchRow ("Choir"), BrowserIds::programChangeDrag, 0);
         },
         "Press OK & Hide to not show this message again."},
        {"several patches",
         [this]
         {
             mark ({"Choir", "Drone"});
             drop (patchRow ("Choir"), BrowserIds::programChangeMultiDrag, 0);
         },
         "Press Overwrite and Hide to not show this message again."},
        {"a slot onto a slot", [this] { drop (slotRow (1), BrowserIds::reorderDrag, 0); },
         "Press Overwrite and Hide to not show this message again when this plugin is reopened."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.dropOntoAnAssignedSlot();
        auto* alert = rig.openAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getMessage(), question + c.hint);
        // Cancel leaves slot 0 assigned and the question turned on, which the next round needs in
        // order to be asked.
        rig.answer (2);
    }
    EXPECT_EQ (slotPatch (0), "Arp") << "each was cancelled";
}

TEST_F (ProgramChangeListTest, ASlotMovesItsAssignmentNeverSwapsOrDoublesIt)
{
    mark ({"Brass"});
    drop (patchRow ("Brass"), BrowserIds::programChangeDrag, 2);
    mark ({"Choir"});
    drop (patchRow ("Choir"), BrowserIds::programChangeDrag, 9);

    // Slot 3 onto the empty slot 10's neighbour 11: no question.
    drop (slotRow (2), BrowserIds::reorderDrag, 10);
    EXPECT_EQ (slotPatch (2), "Empty");
    EXPECT_EQ (slotPath (2), "");
    EXPECT_EQ (slotPatch (10), "Brass");
    EXPECT_EQ (slotTree().getChild (10).getType().toString(), "Slot11") << "the target keeps its name";

    // Onto an assigned slot: the slot-onto-slot question.
    drop (slotRow (10), BrowserIds::reorderDrag, 9);
    auto* question = rig.openAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_TRUE (question->getMessage().contains ("when this plugin is reopened"));
    rig.answer (0);
    // Brass replaces Choir, and its old slot becomes empty. A swap would have put Choir into slot
    // 10.
    EXPECT_EQ (slotPatch (9), "Brass");
    EXPECT_EQ (slotPatch (10), "Empty");

    // Onto itself: still asked, nothing moves, and "Overwrite and Hide" still turns the question off.
    drop (slotRow (9), BrowserIds::reorderDrag, 9);
    ASSERT_NE (rig.openAlert(), nullptr);
    rig.answer (1);
    // Moving is an assignment followed by a reset of the source, so a slot dropped on itself has
    // to be treated apart or it would end up empty.
    EXPECT_EQ (slotPatch (9), "Brass");
    EXPECT_FALSE (asks());

    // Counts over the whole list to catch a copy left behind anywhere. Brass, now at index 9, is
    // the one assignment left, as Choir was overwritten.
    int assigned = 0;
    for (int slot = 0; slot < 128; ++slot)
        assigned += slots.isSlotAssigned (slot) ? 1 : 0;
    EXPECT_EQ (assigned, 1);
}

TEST_F (ProgramChangeListTest, ClearResetsOneSlotAndClearAllEveryOne)
{
    // Fills slots 0 to 2, so the cleared slot has an assigned neighbour on both sides.
    mark ({"Arp", "Brass", "Choir"});
    drop (patchRow ("Arp"), BrowserIds::programChangeMultiDrag, 0);
    ASSERT_EQ (slotPatch (1), "Brass");

    auto& row = slotRow (1);
    row.mouseDown (vorda::test::mouseEvent (row, {5.0f, 5.0f}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (row.highlighted) << "lit while its menu is open";
    // Closes the menu with item 1, which clears the row it was opened on and no other.
    slots.closeMenu (1);
    EXPECT_FALSE (row.highlighted);
    EXPECT_EQ (slotPatch (1), "Empty");
    EXPECT_EQ (slotPatch (0), "Arp");

    slots.clearAllSlots();
    for (int slot = 0; slot < 128; ++slot)
        EXPECT_EQ (slotPatch (slot), "Empty");
}

TEST_F (ProgramChangeListTest, AQuestionLeftOpenWhenTheSourceGoesAssignsNothing)
{
    mark ({"Flute"});
    // Fills slot 0 so that the next drop on it has something to overwrite and must ask.
    drop (patchRow ("Flute"), BrowserIds::programChangeDrag, 0);
    {
        // Lives in a scope of its own, so the list and its row component are destroyed while the
        // question is still open.
        QVJuce_UPB_PatchList other (BrowserIds::patchRows, rig.guiProperties, BrowserIds::patchListState, *rig.manager,
                                    rig.library(), rig.owner.alerts);
        other.addPatchRow ("Choir", "/nowhere/Choir.xml", 0, -1);
        other.setBounds (0, 0, 300, 300);
        other.updateContent();
        auto* source = other.getComponentForRowNumber (0);
        ASSERT_NE (source, nullptr);
        // Calls the list directly with the row as the drag's source. The details hold the source
        // through a weak reference, which turns null when the component goes.
        slots.dropPatch ({BrowserIds::programChangeDrag, source, {}}, 0);
        ASSERT_NE (rig.openAlert(), nullptr);
    }
    // OK is pressed after the source has gone. The handler has to notice this and leave Flute in
    // the slot.
    rig.answer (0);
    EXPECT_EQ (slotPatch (0), "Flute");
}
} // namespace
