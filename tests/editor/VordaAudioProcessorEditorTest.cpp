#include "EditorShellRig.h"

#include "browser/CollectionFiles.h"
#include "patches/MessageNames.h"

#include "patches/FolderScheme.h"
#include "patches/PatchFileName.h"
#include "patches/PatchTextBounds.h"
#include "processor/VordaAudioProcessor.h"
#include "support/AllocationGuard.h"
#include "support/WaitLimits.h"
#include "widgets/AlertReading.h"
#include "widgets/CountingTypeface.h"
#include "widgets/EmbeddedFonts.h"
#include "widgets/EmbeddedPictures.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace
{
using vorda::test::EditorShellRig;

struct DisplayCase
{
    juce::Rectangle<int> userArea;
    juce::Point<int> firstRunSize;
    int maximumWidth, maximumHeight;
};

TEST (EditorWindowSize, FirstRunSizeAndLimitsFollowTheMainDisplay)
{
    const DisplayCase cases[] = {
        {{0, 0, 1920, 1040}, {1175, 728}, 1862, 1008},
        {{0, 0, 3840, 2100}, {2373, 1470}, 3724, 2037},
        // 0.97 of it is below the minimum: the window cannot be resized at all.
        {{0, 0, 800, 500}, {565, 350}, 891, 552},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.userArea.toString());
        // A first run: no size stored by an earlier case's processor.
        EditorShellRig rig ([] (VordaAudioProcessor& p) { p.getUserSettings().setProperty ("width", 0, nullptr); },
                            c.userArea);
        auto& editor = rig.open();

        const auto& settings = rig.processor->getUserSettings();
        EXPECT_EQ (static_cast<int> (settings.getProperty ("width")), c.firstRunSize.x);
        EXPECT_EQ (static_cast<int> (settings.getProperty ("height")), c.firstRunSize.y);
        const auto limits = editor.getLimits();
        EXPECT_EQ (limits.minimumWidth, 891);
        EXPECT_EQ (limits.minimumHeight, 552);
        EXPECT_EQ (limits.maximumWidth, c.maximumWidth);
        EXPECT_EQ (limits.maximumHeight, c.maximumHeight);
        EXPECT_LE (editor.getWidth(), limits.maximumWidth);
        EXPECT_GE (editor.getWidth(), limits.minimumWidth);
        EXPECT_EQ (editor.getRootView().getBounds(), editor.getLocalBounds());
    }
}

TEST (EditorWindowSize, WithoutADisplayTheEditorOpensAtASizeFromTheDesignSize)
{
    EditorShellRig rig ({}, std::nullopt);
    auto& editor = rig.open();
    EXPECT_EQ (editor.getHeight(), 1106);
    EXPECT_EQ (editor.getLimits().maximumWidth, 2474);
    EXPECT_TRUE (rig.processor->editorActive.load());
}

TEST (EditorWindowSize, TheSizeIsKeptAcrossEditorsAndAStoredZeroWidthIsComputedAgain)
{
    EditorShellRig rig ({}, juce::Rectangle<int> (0, 0, 1920, 1040));
    rig.open().setSize (1275, 790);
    rig.close();

    const auto& settings = rig.processor->getUserSettings();
    EXPECT_EQ (static_cast<int> (settings.getProperty ("width")), 1275);
    EXPECT_EQ (rig.open().getWidth(), 1275);
    EXPECT_EQ (rig.editor->getHeight(), 790);
    rig.close();

    rig.processor->getUserSettings().setProperty ("width", 0, nullptr);
    rig.processor->getUserSettings().setProperty ("height", 500, nullptr);
    EXPECT_EQ (rig.open().getHeight(), 728);
    EXPECT_EQ (rig.editor->getWidth(), 1175);
}

TEST (EditorWindowSize, ThePatchBrowserKeepsItsDesignBoundsAndScalesWithTheWindow)
{
    EditorShellRig rig;
    auto& editor = rig.open();
    editor.setSize (1275, 790);

    auto& browser = editor.getRootView().patchBrowser;
    EXPECT_EQ (browser.getBounds(), juce::Rectangle<int> (0, 0, 2551, 1091));
    const float scale = 1275.0f / 2551.0f;
    EXPECT_FLOAT_EQ (browser.getTransform().mat00, scale);
    EXPECT_FLOAT_EQ (browser.getDisplayTransform().mat11, scale);
}

TEST (EditorBuild, AnAaxEditorSelectsTheDefaultPatchWhenNoneIsCurrentOthersDoNot)
{
    EditorShellRig rig (vorda::test::addLibraryPatches ({getDefaultPatchName()}));
    auto& manager = rig.processor->getPatchManager();
    ASSERT_FALSE (manager.getCurrentPatch().isValid());

    rig.open (juce::AudioProcessor::wrapperType_VST3);
    EXPECT_FALSE (manager.getCurrentPatch().isValid());
    rig.close();

    rig.open (juce::AudioProcessor::wrapperType_AAX);
    EXPECT_EQ (manager.getCurrentPatchName(), getDefaultPatchName());
    EXPECT_EQ (rig.root().infoView.getProductLine(), "Vorda: AAX");
}

// What a musician waits for at the first opening is all the editor builds before its first paint:
// pictures that paint does not show (the patch browser's row marks, the browser being hidden) are
// not decoded then; the browser's first showing decodes them.
TEST (EditorBuild, TheFirstPaintDecodesNoPictureOfTheHiddenBrowser)
{
    EditorShellRig rig (vorda::test::addLibraryPatches ({"Alpha", "Beta", "Gamma"}));
    juce::ImageCache::releaseUnusedImages();
    const juce::Image rowMarks[] = {EmbeddedPictures::heartFilled(), EmbeddedPictures::heartOutline(),
                                    EmbeddedPictures::alphaSign()};

    auto& editor = rig.open();
    ASSERT_FALSE (rig.root().patchBrowser.isVisible());
    ASSERT_GT (rig.root().patchBrowser.patchList.getRowTree().getNumChildren(), 0);
    juce::Image window (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (window);
    editor.paintEntireComponent (g, true);

    for (const auto& mark : rowMarks)
        EXPECT_FALSE (EmbeddedPictures::isDecoded (mark));
}

// Before the editor opens: a patch file ("<file>.xml") in the user folder and the library with these
// texts, the current patch when `current`.
std::function<void (VordaAudioProcessor&)> addPatchWithTexts (const juce::String& file, const juce::String& name,
                                                              const juce::String& author, const juce::String& notes,
                                                              bool current = true)
{
    return [=] (VordaAudioProcessor& processor)
    {
        const auto metadata = vorda::test::standardMetadata (name)
                                  .replace ("author=\"Tavrin\"", "author=\"" + author + "\"")
                                  .replace ("notes=\"\"", "notes=\"" + notes + "\"");
        const auto written = vorda::test::writeTextFile (
            juce::File (getUserPresetsDirectory()).getChildFile (file + ".xml"), vorda::test::patchText (metadata));
        auto& library = processor.getPatchManager().getLibrary();
        library.addPatchFiles (juce::Array<juce::File>{written});
        if (current)
            library.selectPatch (name, true);
    };
}

// A patch whose name, author and notes are each one word as long as its field takes: the editor
// opens over it with each text whole where the save form and the info panel show it, and what a
// save would write is what the patch holds. The notes, far longer than a line, are shown on
// unbroken lines (broken over lines, such a word cost the square of its length at every layout:
// 25 s to open over notes of 5,000 characters).
TEST (EditorBuild, APatchWhoseTextsAreEachOneLongWordOpensWithThemWhole)
{
    const auto name = juce::String::repeatedString ("N", longestPatchNameBytes);
    const auto author = juce::String::repeatedString ("a", longestPatchText);
    const auto notes = juce::String::repeatedString ("n", longestPatchNotes);
    EditorShellRig rig (addPatchWithTexts ("Long Texts", name, author, notes));
    rig.open();
    EditorShellRig::settle();

    // Compared as truths: a failure message would print the texts whole.
    auto& browser = rig.root().patchBrowser;
    auto& form = browser.saveForm;
    ASSERT_EQ (rig.processor->getPatchManager().getCurrentPatchName().length(), name.length());
    EXPECT_TRUE (form.nameField.getText() == name);
    EXPECT_TRUE (form.authorField.getText() == author);
    EXPECT_TRUE (form.notesField.getText() == notes);
    EXPECT_TRUE (form.formTree[PatchIds::notes].toString() == notes);
    EXPECT_TRUE (form.formTree[PatchIds::author].toString() == author);
    EXPECT_TRUE (browser.infoPanel.nameLabel.getText() == name);
    EXPECT_TRUE (browser.infoPanel.notesLabel.getText() == notes);
    EXPECT_TRUE (browser.infoPanel.notesOverlay.getText() == notes);
    EXPECT_FALSE (form.notesField.isBreakingLines());
    for (auto* field : {&form.nameField, &form.authorField})
        EXPECT_LE (field->getTextHeight(), field->getHeight()) << "one line, no second one cut in half";
}

// Everything that lays out a patch's texts in the browser (the save form's fields, the info panel's
// labels and the notes shown whole on hover) counts its work through one face: showing a patch whose
// notes are one word of 10,000 characters costs about twice what one of 5,000 does, from the
// library's selection through the browser shown, painted, hovered and resized.
TEST (EditorBuild, ShowingAPatchWhoseNotesAreOneLongWordCostsInProportionToTheirLength)
{
    const auto word = juce::String::repeatedString ("n", 5000);
    EditorShellRig rig (
        [&word] (VordaAudioProcessor& processor)
        {
            addPatchWithTexts ("Plain", "Plain", "Tavrin", "A warm pad") (processor);
            addPatchWithTexts ("Five Thousand", "Five Thousand", "Tavrin", word, false) (processor);
            addPatchWithTexts ("Ten Thousand", "Ten Thousand", "Tavrin", word + word, false) (processor);
        });
    auto& editor = rig.open();
    auto& browser = rig.root().patchBrowser;
    browser.setVisible (true);
    browser.showSaveView();
    EditorShellRig::settle();

    vorda::test::CountingTypeface::Ptr face = new vorda::test::CountingTypeface (getBrowserTextTypeface());
    const auto font = face->font (getBrowserTextFont().getHeight());
    for (auto& text : browser.saveForm.getTextFields())
        text.field.applyFontToAllText (font, true);
    auto& info = browser.infoPanel;
    for (auto* label : {&info.nameLabel, &info.authorLabel, &info.notesLabel, &info.notesOverlay})
        label->setFont (font);

    const auto workOfShowing = [&] (const juce::String& name)
    {
        face->take();
        EXPECT_TRUE (rig.processor->getPatchManager().getLibrary().selectPatch (name, true));
        EditorShellRig::settle();
        juce::Image window (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (window);
        editor.paintEntireComponent (g, true);
        info.notesLabel.onMouseEnter();
        editor.paintEntireComponent (g, true);
        info.notesLabel.onMouseExit();
        editor.setSize (editor.getWidth() - 40, editor.getHeight() - 24);
        EditorShellRig::settle();
        editor.paintEntireComponent (g, true);
        EXPECT_TRUE (browser.saveForm.notesField.getText() ==
                     rig.processor->getPatchManager().getLibrary().findRecord (name)[PatchIds::notes].toString());
        return face->take();
    };

    const auto fiveThousand = workOfShowing ("Five Thousand");
    const auto tenThousand = workOfShowing ("Ten Thousand");
    const auto plain = workOfShowing ("Plain");
    EXPECT_GT (fiveThousand, plain);
    EXPECT_LE (tenThousand - plain, 2.5 * static_cast<double> (fiveThousand - plain))
        << plain << ", " << fiveThousand << ", " << tenThousand;
}

// A component that stays registered with something an editor listens to after the editor went
// would be called with a dead listener: here, the trees' references, the learn target and the
// queues' flag show what an editor leaves behind, and every kind of change afterwards must reach
// nothing of it (the AddressSanitizer pass sees any that does).
TEST (EditorLifecycle, OpeningAndClosingTwentyTimesLeavesTheProcessorAsItWas)
{
    EditorShellRig rig;
    auto& processor = *rig.processor;
    const int userReferences = processor.getUserSettings().getReferenceCount();
    const int moduleStateReferences = processor.getPerInstanceState().getReferenceCount();
    const int parameterTreeReferences = rig.state().state.getReferenceCount();

    for (int i = 0; i < 20; ++i)
    {
        auto& editor = rig.open();
        editor.getRootView().setLearning (i % 2 == 0);
        editor.getRootView().actionListenerCallback ("loadKvoPreset,3");
        editor.getRootView().confirmClearAllMappings();
        EditorShellRig::settle();
        rig.close();
        EditorShellRig::settle();
    }
    processor.setMidiLearnActive (false);

    EXPECT_FALSE (processor.editorActive.load());
    EXPECT_EQ (processor.getMidiCCHandler().getLearnTargetControl(), nullptr);
    EXPECT_EQ (processor.getMidiCCHandler().getLearnTargetParameter(), nullptr);
    EXPECT_EQ (processor.getUserSettings().getReferenceCount(), userReferences);
    EXPECT_EQ (processor.getPerInstanceState().getReferenceCount(), moduleStateReferences);
    EXPECT_EQ (rig.state().state.getReferenceCount(), parameterTreeReferences);
    EXPECT_EQ (dynamic_cast<QVJuce_VORDA_DefaultLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    // Every parameter moved from a host thread, then the trees, a patch and a learn message.
    std::thread host (
        [&processor]
        {
            for (auto* parameter : processor.getParameters())
                parameter->setValueNotifyingHost (1.0f - parameter->getValue());
        });
    vorda::test::joinWithinLimit (host, "the host's thread");
    EditorShellRig::settle();
    for (auto child : processor.getPerInstanceState())
        child.setProperty ("lock", 1, nullptr);
    processor.getUserSettings().setProperty ("isBrowserVisible", true, nullptr);
    processor.getPatchManager().selectPatchByName (getDefaultPatchName());
    processor.sendActionMessage ("setLearnMode");
    EditorShellRig::settle();
    SUCCEED();
}

TEST (EditorLifecycle, ClosingWithADialogueAnAlertAndAltAHeldCallsNothingBack)
{
    EditorShellRig rig;
    rig.open();
    rig.root().actionListenerCallback ("saveSeqPreset,");
    rig.root().confirmClearAllMappings();
    rig.keys.held.insert ('A');
    rig.root().upperMixer.setAmpEditMode (0);
    EditorShellRig::settle();
    ASSERT_EQ (rig.root().alertManager.getAlerts().size(), 1u);
    rig.close();

    EXPECT_FALSE (rig.choosers.answer (juce::File ("/tmp/late.seq")));
    EXPECT_TRUE (rig.presetFiles.take().isEmpty());
    EXPECT_EQ (dynamic_cast<QVJuce_VORDA_DefaultLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
        << "the closed editor's look is still the default";
}

// The message as the alert's look draws it lies between the title and the controls, inside the box,
// and the box inside the window and the alert's owner; scrolled down a line at a time, every word of
// it is read. A message that scrolls has all the room between the title and the controls, in a box
// as tall as what is shown of the alert allows.
void expectMessageReadWhole (QVJuce_UPB_Alert& alert, juce::Component& window)
{
    auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&alert.getLookAndFeel());
    ASSERT_NE (look, nullptr);
    EXPECT_EQ (vorda::test::withoutSpaces (vorda::test::readMessageWhole (alert).joinIntoString (" ")),
               vorda::test::withoutSpaces (alert.getMessage()));

    alert.getMessageScrollBar().scrollToTop (juce::sendNotificationSync);
    const auto& layout = alert.getLayout();
    const auto text = look->arrangeAlertMessage (layout, alert.getMessage()).getBoundingBox (0, -1, false);
    const auto title = look->arrangeAlertTitle (layout, alert.getTitle()).getBoundingBox (0, -1, false);
    const auto box = layout.box.toFloat();
    EXPECT_FALSE (text.isEmpty());
    EXPECT_GE (text.getY(), title.getBottom()) << text.toString() << " under " << title.toString();
    EXPECT_TRUE (box.contains (text)) << text.toString() << " in " << box.toString();
    EXPECT_TRUE (box.contains (title));
    for (auto* control : alert.getChildren())
        if (control->isVisible() && control != &alert.getMessageScrollBar())
        {
            EXPECT_LE (static_cast<float> (layout.messageArea.getBottom()), static_cast<float> (control->getY()))
                << control->getName();
            EXPECT_TRUE (layout.box.contains (control->getBounds())) << control->getName();
        }

    if (layout.messageScrolls)
    {
        const float room = 0.075f * box.getHeight();
        EXPECT_LE (static_cast<float> (layout.messageArea.getY()) - title.getBottom(), room);
        EXPECT_LE (static_cast<float> (alert.getButton (0).getY() - layout.messageArea.getBottom()), room);
        EXPECT_GE (layout.box.getHeight(), alert.getShownArea().getHeight() * 95 / 100) << "the box could grow";
        EXPECT_TRUE (layout.messageArea.contains (alert.getMessageScrollBar().getBounds()));
    }

    auto* owner = alert.getOwnerComponent();
    ASSERT_NE (owner, nullptr);
    EXPECT_TRUE (owner->getLocalBounds().contains (owner->getLocalArea (&alert, layout.box)));
    EXPECT_TRUE (window.getLocalBounds().contains (window.getLocalArea (&alert, layout.box)))
        << window.getLocalArea (&alert, layout.box).toString();
}

// An import's summary of patches refused for the given reason, the first ones renamed.
CollectionImport importSummary (int renamed, int refused, const juce::String& nameStem, const juce::String& reason)
{
    CollectionImport summary;
    summary.imported = renamed;
    for (int i = 1; i <= renamed; ++i)
        summary.renamed.add ({"Pads/Evening " + juce::String (i), "Pads Evening " + juce::String (i)});
    summary.failed = refused;
    for (int i = 1; i <= refused; ++i)
        summary.failures.add ({nameStem + juce::String (i), i % 2 == 0 ? reason
                                                                       : juce::String ("The patch's notes hold more "
                                                                                       "than 32,768 characters.")});
    return summary;
}

// Whatever the text, an alert shows it between its title and its buttons at the size the editor
// really shows the alert, at every window size and font scale: the browser's (the import summary
// among them) scaled with the window, and the root view's own; a long text makes the box taller, as
// far as the window allows, and scrolls where even that is too little.
TEST (EditorAlerts, EveryMessageIsReadWholeBetweenItsTitleAndItsButtonsInsideTheWindow)
{
    auto twelveRefused = importSummary (3, 12, juce::String::repeatedString ("Night Strings\nAmbient ", 15),
                                        "The patch could not be written to " +
                                            MessageNames::quotedPath ("/home/user/Presets/User/Night Strings.xml"));
    twelveRefused.invalid = 1;
    twelveRefused.duplicates = 2;
    twelveRefused.beyondLibrary = 40;

    // The import's summaries come through the browser's own summary; the root view shows each text.
    struct Text
    {
        const char* name;
        juce::String message;
        std::optional<CollectionImport> summary;
    };
    const auto summaryText = [] (const char* name, const CollectionImport& summary) {
        return Text{name, describeImportSummary (summary).message, summary};
    };
    const Text texts[] = {
        {"short", "The patch was not saved.", std::nullopt},
        summaryText ("summary of three renamed and six refused",
                     importSummary (3, 6, "Night Strings Wide ", "The patch's author holds more than 256 characters.")),
        summaryText ("summary of twelve refusals", twelveRefused),
        {"forty line breaks", juce::String::repeatedString ("A line.\n", 40), std::nullopt},
        {"one long word", juce::String::repeatedString ("W", 3000), std::nullopt}};

    EditorShellRig rig ({}, juce::Rectangle<int> (0, 0, 1920, 1080));
    auto& editor = rig.open();
    auto& root = rig.root();
    const auto firstRun = VordaAudioProcessorEditor::computeFirstRunSize (juce::Rectangle<int> (0, 0, 1920, 1080));
    const auto limits = editor.getLimits();
    const std::pair<const char*, juce::Rectangle<int>> windows[] = {
        {"smallest", {VordaAudioProcessorEditor::minimumWidth, VordaAudioProcessorEditor::minimumHeight}},
        {"first run on 1920 x 1080", {firstRun.x, firstRun.y}},
        {"largest", {limits.maximumWidth, limits.maximumHeight}}};
    for (const auto& [windowName, size] : windows)
        for (const int fontSize : {0, 2, 5})
        {
            SCOPED_TRACE (juce::String (windowName) + ", font " + juce::String (100 + 10 * fontSize) + " %");
            rig.processor->getUserSettings().setProperty ("upbFontSize", fontSize, nullptr);
            editor.setBoundsConstrained (size);
            for (const auto& text : texts)
            {
                SCOPED_TRACE (text.name);
                auto& browserAlerts = root.patchBrowser.alertManager;
                if (text.summary.has_value())
                    root.patchBrowser.saveFlows.showImportSummary (*text.summary);
                else
                    browserAlerts.presentAlert ([] (int) {}, "WARNING", text.message, "OK", {}, {}, false, false);
                auto& browserAlert = *browserAlerts.getAlerts().back();
                expectMessageReadWhole (browserAlert, editor);
                // Every refused patch is named with its reason.
                if (text.summary.has_value() && text.summary->failures.size() == 6)
                {
                    const auto read = vorda::test::readMessageWhole (browserAlert).joinIntoString ("\n");
                    constexpr int longestSummaryLine = 200;
                    for (const auto& refusal : text.summary->failures)
                        EXPECT_TRUE (read.contains (refusal.describe (longestSummaryLine)))
                            << refusal.describe (longestSummaryLine);
                }
                browserAlert.dismiss();

                root.alertManager.showAlert ([] (int) {}, "WARNING", text.message, &root.alertLookAndFeel, "OK",
                                             "Cancel");
                auto& rootAlert = *root.alertManager.getAlerts().back();
                expectMessageReadWhole (rootAlert, editor);
                rootAlert.dismiss();
            }
        }
    rig.processor->getUserSettings().setProperty ("upbFontSize", 0, nullptr);
}
} // namespace

namespace
{
// The audio thread fills the editor's queues while an editor is open: that must not allocate either,
// however the user drives the editor in between.
TEST (EditorAudioPath, ProcessBlockAllocatesNothingWhileTheEditorIsUsed)
{
    EditorShellRig rig;
    auto& processor = *rig.processor;
    rig.open();
    auto& root = rig.root();
    vorda::test::makeAudible (processor);
    rig.set ("SequencerOn", 1.0f);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), 0);
    const auto render = [&] (juce::MidiBuffer& midi)
    {
        for (int block = 0; block < 8; ++block)
            processor.processBlock (buffer, midi);
    };
    render (notes); // warm-up

    const std::function<void()> actions[] = {
        [&] { vorda::test::EditorTestRig::turn (rig.module (3).frontPanel.vcfCutoffKnob, 0.3f); },
        [&] { root.timerCallback(); },
        [&] { root.actionListenerCallback ("global flip,1"); },
        [&] { rig.set ("GlobalZoomState", 5.0f); },
        [&] { root.setLearning (true); },
        [&] { root.setLearning (false); },
        [&] { root.timerCallback(); },
    };
    juce::MidiBuffer none;
    for (const auto& action : actions)
    {
        action();
        EditorShellRig::settle();
        EXPECT_NO_HEAP_USE (render (none));
    }
    EXPECT_TRUE (processor.editorActive.load());
}
} // namespace
