// The patch info panel, the macro section and the bottom bar.
#include "browser/QVJuce_UPB_BottomBar.h"
#include "browser/QVJuce_UPB_MacroSection.h"
#include "browser/QVJuce_UPB_PatchInfo.h"

#include "widgets/QVJuce_UPB_Alert.h"

#include "BrowserTestRig.h"
#include "editor/EditorTestRig.h"
#include "patches/PatchTree.h"

namespace
{
using vorda::test::mouseEvent;
using vorda::test::runMessageLoop;

// The selected flag decides whether a view shows the record. The notes are long on purpose: the
// hover check needs text wider than its label.
juce::ValueTree infoRecord (const juce::String& name, bool selected)
{
    juce::ValueTree record (LibraryIds::record);
    record.setProperty (PatchIds::name, name, nullptr);
    record.setProperty (PatchIds::author, "Kim", nullptr);
    record.setProperty (PatchIds::notes, "A long evening pad with a slow filter sweep that keeps on going", nullptr);
    record.setProperty (PatchIds::selected, selected, nullptr);
    return record;
}

// The framework builds a new fixture, and so a new rig, for each test. The views are locals of the
// test bodies, so they go before the rig whose library and owner they use.
class InfoViewsTest : public ::testing::Test
{
public:
    InfoViewsTest() : rig ({}) {}
    vorda::test::BrowserTestRig rig;
};

TEST_F (InfoViewsTest, InfoPanelShowsTheSelectedPatchAndEmptiesOnRemoval)
{
    VORDA_PatchBrowser_PatchInfoDisplay info (rig.library());
    rig.owner.addAndMakeVisible (info);
    info.setBounds (0, 0, 2000, 120);

    auto record = infoRecord ("Dusk", false);
    // Types are stored one per property, the base name followed by an index from 0.
    record.setProperty (PatchIds::types.toString() + "0", "Warm", nullptr);
    record.setProperty (PatchIds::types.toString() + "1", "Wide", nullptr);
    // A record that is not marked as selected leaves the panel blank, even when it is handed over
    // directly.
    info.patchSelected (record);
    EXPECT_TRUE (info.nameLabel.getText().isEmpty());

    record.setProperty (PatchIds::selected, true, nullptr);
    info.patchSelected (record);
    EXPECT_EQ (info.nameLabel.getText(), "Dusk");
    EXPECT_EQ (info.authorLabel.getText(), "Kim");
    // No category: the first chip is empty and takes no room, the types start at the row's left.
    EXPECT_TRUE (info.tagLabels[0].getText().isEmpty());
    EXPECT_EQ (info.tagLabels[0].getWidth(), 0);
    EXPECT_EQ (info.tagLabels[1].getText(), "Warm");
    EXPECT_EQ (info.tagLabels[1].getX(), info.tagsHeading.getX());
    // The label is 10 wider than its drawn background, and the next chip starts right at the
    // label's edge.
    EXPECT_EQ (info.tagLabels[1].getWidth(), info.tagLabels[1].getBackgroundWidth() + 10);
    EXPECT_EQ (info.tagLabels[2].getX(), info.tagLabels[1].getRight());

    // Notes wider than their label show whole while hovered.
    info.showFullNotes();
    EXPECT_TRUE (info.notesOverlay.isVisible());
    // The overlay starts higher than the notes label, and the tags heading is hidden while it
    // shows.
    EXPECT_FALSE (info.tagsHeading.isVisible());
    EXPECT_LT (info.notesOverlay.getY(), info.notesLabel.getY());
    info.hideFullNotes();
    EXPECT_FALSE (info.notesOverlay.isVisible());

    // The removed record is not the one on show: the panel empties at the removal of another patch
    // as well.
    rig.library().notifyPatchRemoved (infoRecord ("Other", false));
    EXPECT_TRUE (info.nameLabel.getText().isEmpty());
    EXPECT_TRUE (info.tagLabels[1].getText().isEmpty());
}

TEST_F (InfoViewsTest, ChipsThatDoNotFitAreMovedOutOfSight)
{
    VORDA_PatchBrowser_PatchInfoDisplay info (rig.library());
    info.setBounds (0, 0, 900, 120);
    juce::StringArray tags;
    for (int i = 0; i < 24; ++i)
        tags.add ("Tag number " + juce::String (i));
    info.setTags (tags);
    EXPECT_EQ (info.tagLabels[19].getText(), "Tag number 19");
    // A chip without room keeps its text and gets empty bounds, so the bounds tell whether it is
    // on show, not the text.
    EXPECT_TRUE (info.tagLabels[19].getBounds().isEmpty());
    EXPECT_FALSE (info.tagLabels[0].getBounds().isEmpty());
    for (const auto& tag : info.tagLabels)
        EXPECT_TRUE (tag.getBounds().isEmpty() || tag.getRight() <= 900);

    // A first chip wider than the whole row (a category as long as a tag may be) ends at the edge.
    info.setTags ({juce::String::repeatedString ("c", 256), "Pad"});
    // The background would need more than the row's 900, so the label is cut at the edge instead
    // of being dropped like later chips. Nothing is left for the second one.
    EXPECT_GT (info.tagLabels[0].getBackgroundWidth(), 900);
    EXPECT_EQ (info.tagLabels[0].getRight(), 900);
    EXPECT_TRUE (info.tagLabels[1].getBounds().isEmpty());
}

TEST_F (InfoViewsTest, MacroCaptionsFollowTheSelectedPatch)
{
    QVJuce_UPB_MacroSection macros (rig.library());
    // Before a patch is selected the captions are in capitals; a selected patch without a label of
    // its own gives "Macro 1" instead, which tells the two states apart below.
    EXPECT_EQ (macros.controls[0].label.getText(), "MACRO 1");

    auto record = infoRecord ("Dusk", false);
    record.setProperty (BrowserIds::macroLabel2, "Cutoff", nullptr);
    macros.patchSelected (record);
    EXPECT_EQ (macros.controls[1].label.getText(), "MACRO 2");

    record.setProperty (PatchIds::selected, true, nullptr);
    macros.patchSelected (record);
    juce::StringArray captions;
    for (const auto& control : macros.controls)
        captions.add (control.label.getText());
    // Only the second label is set in the record, so the other three fall back to their numbered
    // names.
    EXPECT_EQ (captions, juce::StringArray ({"Macro 1", "Cutoff", "Macro 3", "Macro 4"}));

    macros.setBounds (0, 0, 800, 100);
    // Consistent with four equal columns of 800 / 4 = 200: the third spans 400 to 600, with its
    // centre at 500.
    EXPECT_EQ (macros.controls[2].knob.getBounds().getCentre(), juce::Point<int> (500, 40));
}

// One row per view: the members shown afterwards (Close always).
TEST_F (InfoViewsTest, BottomBarShowsEachViewsButtons)
{
    VORDA_PatchBrowser_BottomBar bar;
    bar.setBounds (0, 0, 2000, 100);
    // Names the visible children. The slider is picked out first because it is no button: the cast
    // would give null for it. isVisible reads the child's own flag, so the bar needs no window.
    const auto shown = [&bar]
    {
        juce::StringArray names;
        for (auto* child : bar.getChildren())
            if (child->isVisible())
                names.add (child == &bar.noteSlider ? juce::String ("note")
                                                    : dynamic_cast<juce::Button*> (child)->getButtonText());
        names.sort (false);
        return names;
    };

    // All views run in turn on the same bar, so each row also checks that the buttons of the view
    // before it were hidden again.
    const std::pair<std::function<void()>, juce::StringArray> views[] = {
        {[&] { bar.showLibraryButtons(); }, {"Audition", "Close", "Next", "note", "Prev", "Prog Change", "Random"}},
        {[&] { bar.showSaveButtons(); }, {"Clear Boxes", "Close", "Next", "Prev", "Save"}},
        {[&] { bar.showDirectoryButtons(); }, {"Close"}},
    };
    for (const auto& [show, expected] : views)
    {
        show();
        auto sortedExpected = expected;
        // Both lists are sorted the same way, so neither the order written above nor the order of
        // the children matters.
        sortedExpected.sort (false);
        EXPECT_EQ (shown(), sortedExpected);
    }
    // Not merely hidden: the button was not added to the bar at all.
    EXPECT_EQ (bar.initPatchButton.getParentComponent(), nullptr);
    EXPECT_EQ (bar.prevButton.getBounds(), juce::Rectangle<int> (50, 25, 75, 50));

    // With false the program change button stays out of the bar, even in the library view that
    // shows it by default.
    VORDA_PatchBrowser_BottomBar vst3Bar (false);
    vst3Bar.showLibraryButtons();
    EXPECT_EQ (vst3Bar.programChangeButton.getParentComponent(), nullptr);
}

TEST_F (InfoViewsTest, SaveReadsQuickSaveWhileCtrlIsHeldOverIt)
{
    VORDA_PatchBrowser_BottomBar bar;
    rig.owner.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 2000, 100);
    bar.showSaveButtons();
    auto& save = bar.saveButton;

    // The modifiers come from the event handed in, so no real key has to be held.
    save.mouseMove (mouseEvent (save, {5.0f, 5.0f}, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ (save.getButtonText(), "Quick Save");
    EXPECT_TRUE (save.quickSaveArmed);
    save.mouseMove (mouseEvent (save, {6.0f, 5.0f}, juce::ModifierKeys()));
    EXPECT_EQ (save.getButtonText(), "Save");
    save.mouseMove (mouseEvent (save, {7.0f, 5.0f}, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)));
    // Ctrl is still held here, so it is leaving the button that disarms it, not the release of the
    // key.
    save.mouseExit (mouseEvent (save, {7.0f, 5.0f}, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ (save.getButtonText(), "Save");
    EXPECT_FALSE (save.quickSaveArmed);
}

TEST_F (InfoViewsTest, NoteSliderSpansC1ToC7AndCtrlClickGoesBackToC3)
{
    MidiNoteSlider note;
    rig.owner.addAndMakeVisible (note);
    note.setBounds (0, 0, 60, 40);
    EXPECT_EQ (note.getMinimum(), 36.0);
    EXPECT_EQ (note.getMaximum(), 108.0);
    // The octave is note / 12 - 2, the name the remainder: 39 is 3 * 12 + 3, so Eb in octave 1. By
    // the same count C3 is 60, the value both resets below return to.
    EXPECT_EQ (note.getTextFromValue (36), "C1");
    EXPECT_EQ (note.getTextFromValue (39), "Eb1");
    EXPECT_EQ (note.getTextFromValue (42), "F#1");
    EXPECT_EQ (note.getTextFromValue (108), "C7");
    // Moved off 60 first, and again before the double-click, so that each gesture has to do the
    // reset itself.
    note.setValue (90);
    note.mouseDown (mouseEvent (note, {5.0f, 5.0f}, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ (note.getValue(), 60.0);
    note.setValue (40);
    note.mouseDoubleClick (mouseEvent (note, {5.0f, 5.0f}, juce::ModifierKeys()));
    EXPECT_EQ (note.getValue(), 60.0);
}
} // namespace
