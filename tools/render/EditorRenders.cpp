/*
 * Takes a plug-in editor through a list of named scenes and writes a PNG of each at three window
 * sizes, once for each set of LED pictures; then it draws the settings dialogue as the VST3 and
 * the standalone program show it. The scenes of a set share one processor and one editor, so each
 * scene has a function that brings its state about and one that undoes it for the next. Messages
 * are settled after each set-up, resize and tear-down. The wrapper type and the application
 * factory are process-wide and are changed only while a dialogue is drawn. Failed writes are
 * counted and the run goes on.
 */
#include "EditorRenders.h"
#include "RenderPictures.h"

#include "browser/BrowserIds.h"
#include "browser/CollectionFiles.h"
#include "editor/VordaAudioProcessorEditor.h"
#include "patches/MessageNames.h"
#include "patches/ProgramChangeSlots.h"
#include "patches/StartNotes.h"
#include "processor/VordaAudioProcessor.h"
#include "program/AudioMidiSettingsWindow.h"
#include "program/SettingsFileCheck.h"
#include "program/StandalonePluginHolder.h"
#include "widgets/ActionMessages.h"
#include "widgets/MainDisplay.h"

#include <iostream>

namespace
{
using RenderPictures::settle;

// At `scale` 1.5 as a window on a display at 150 % draws it.
juce::Image editorSnapshot (juce::Component& component, float scale = 1.0f)
{
    // RGB has no alpha channel; the picture is the opaque window.
    return RenderPictures::snapshot (component, scale, juce::Image::RGB);
}

// A patch with something to see: each module a little different, amounts that show as rings.
void setUpEditorPatch (VordaAudioProcessor& processor)
{
    // `spread` runs from 0 at n = 1 to 1 at n = 8, so the cutoff climbs from 0.35 to 0.75 while
    // the resonance falls from 0.7 to 0.2.
    for (int n = 1; n <= 8; ++n)
    {
        const auto voice = "voice" + juce::String (n);
        const float spread = static_cast<float> (n - 1) / 7.0f;
        RenderPictures::setPlainValue (processor, voice + "vcfcutoff", 0.35f + 0.4f * spread);
        RenderPictures::setPlainValue (processor, voice + "vcfresonance", 0.2f + 0.5f * (1.0f - spread));
        // From -9 at n = 1 through 0 at n = 4 to +12 at n = 8, so both signs and the zero position
        // are on show.
        RenderPictures::setPlainValue (processor, voice + "vco1frequency", static_cast<float> (n - 4) * 3.0f);
        RenderPictures::setPlainValue (processor, voice + "vco2frequency", 7.0f);
        RenderPictures::setPlainValue (processor, voice + "vco1mod", 0.3f);
        RenderPictures::setPlainValue (processor, voice + "env1attack", 0.3f);
        RenderPictures::setPlainValue (processor, voice + "env2sustain", 0.4f);
        // The remainders make short cycles: the master goes 0.60, 0.65, 0.70, 0.55 and starts
        // again, the pan 0.5, 0.6, 0.4. Neighbouring modules therefore differ.
        RenderPictures::setPlainValue (processor, voice + "master", 0.55f + 0.05f * static_cast<float> (n % 4));
        RenderPictures::setPlainValue (processor, voice + "pan", 0.5f + 0.1f * static_cast<float> ((n % 3) - 1));
        RenderPictures::setPlainValue (processor, voice + "PRESSUREAMOUNT", 0.35f);
        RenderPictures::setPlainValue (processor, voice + "AmpVelocity", 0.4f);
        RenderPictures::setPlainValue (processor, voice + "LFOWV", static_cast<float> (n % 6));
        RenderPictures::setPlainValue (processor, voice + "PRESSUREDEST", static_cast<float> (n % 5));
    }
}

// The browser with its Program Change column: factory patches in the first slots and in slot 12, two
// rows marked for a drag, one slot lit as if a drag hovered over it.
void showProgramChangeSlots (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
{
    // The browser is shown through the user setting, not by a call on the view.
    p.getUserSettings().setProperty ("isBrowserVisible", true, nullptr);
    auto& browser = root.patchBrowser;
    // This flips the column, so it must be hidden on entry, and the scene's tear-down has to call
    // it once more.
    browser.toggleProgramChangeColumn();

    auto& rows = browser.patchList.getRowTree();
    auto& slots = p.getPatchManager().getProgramChangeSlots();
    for (const int slot : {0, 1, 2, 3, 4, 11})
    {
        // Slots count from 0 here: slots 0 to 4 take rows 0, 2, 4, 6 and 8, and index 11, the
        // twelfth slot, takes row 9. The patch list therefore needs at least ten rows.
        const auto patch = rows.getChild (slot == 11 ? 9 : slot * 2);
        auto child = slots.getChild (slot);
        // `child` is a handle on the slot's own node, so these properties change the patch
        // manager's slots themselves and stay until the slots are cleared. A row's tree type is
        // what is stored as the patch's name.
        child.setProperty (ProgramChangeSlotIds::assignedPatch, patch.getType().toString(), nullptr);
        child.setProperty (ProgramChangeSlotIds::path, patch[BrowserIds::path], nullptr);
    }
    rows.getChild (6).setProperty (BrowserIds::multiDrag, true, nullptr);
    rows.getChild (7).setProperty (BrowserIds::multiDrag, true, nullptr);
    // The update runs only when messages are dispatched. Settling comes before the row component
    // is fetched, so the flag set below lands on a row that has already been refreshed.
    browser.programChangeList.triggerAsyncUpdate();
    settle();
    // Index 5 is the first slot left empty above. The cast gives null when there is no such row
    // component, and then no row is lit.
    if (auto* lit =
            dynamic_cast<ProgramChangeListRowComponent*> (browser.programChangeList.getComponentForRowNumber (5)))
        lit->highlighted = true;
}

// A named state of the editor. The two functions form a pair: whatever the first changes in the
// processor, the settings or the views, the second has to put back, as the next scene starts from
// there.
struct Scene
{
    // Becomes the start of the file name, so it must be unique and fit for one; "fronts" and
    // "browser" are also compared by name for the extra pictures at 150 %.
    const char* name;
    // Both functions are called without a check, and an empty std::function throws, so a scene
    // with nothing to do passes noChange.
    std::function<void (VordaAudioProcessor&, QVJuce_VORDA_GUI&)> setUp;
    std::function<void (VordaAudioProcessor&, QVJuce_VORDA_GUI&)> tearDown;
};

void noChange (VordaAudioProcessor&, QVJuce_VORDA_GUI&) {}

// Answers every alert the manager shows; the manager stays, to show the next scene's.
void dismissAlerts (AlertManager& alerts)
{
    // The main view and the browser each have an alert manager of their own, so the caller must
    // pass the one its scene showed the alert with.
    for (const auto& alert : alerts.getAlerts())
        alert->dismiss();
}

// An import summary as long as one comes: twelve refused patches with names of
// hundreds of characters, some holding line breaks, and paths; the patches the library had no room for.
CollectionImport longImportSummary()
{
    CollectionImport outcome;
    outcome.imported = 3;
    outcome.invalid = 1;
    outcome.duplicates = 2;
    outcome.beyondLibrary = 40;
    // Also the loop's limit, so the count and the list of failures agree.
    outcome.failed = 12;
    for (int i = 1; i <= outcome.failed; ++i)
    {
        // The repeated piece is 35 characters with its line break, so ten of them and the number
        // make a name of 351 or 352 characters. Even numbers get a reason that quotes the name
        // once more inside a path, odd ones the short reason: six of each.
        const auto name = juce::String::repeatedString ("Night Strings\nAmbient Wide Evening ", 10) + juce::String (i);
        outcome.failures.add ({name, i % 2 == 0
                                         ? "The patch could not be written to " +
                                               MessageNames::quotedPath ("/home/user/Presets/User/" + name + ".xml")
                                         : juce::String ("The patch's notes hold more than 32,768 characters.")});
    }
    return outcome;
}

// An import summary as a musician meets it: three patches renamed, six refused.
CollectionImport renamedAndRefusedSummary()
{
    CollectionImport outcome;
    outcome.imported = 3;
    // Each entry pairs the old name with the new one. Characters are replaced one for one, which
    // is why the second string holds two spaces: "Pads/Evening" becomes "Pads Evening", and the
    // tab in the last name a space.
    for (const auto* name : {"Pads/Evening", "Keys/Glass Bells", "Lead\tBright"})
        outcome.renamed.add ({name, juce::String (name).replaceCharacters ("/\t", "  ")});
    outcome.failed = 6;
    for (const auto* name : {"Night Strings Wide", "Ambient Choir Slow", "Dark Bass Sub", "Warm Organ Soft",
                             "Glass Pad Airy", "Brass Stab Short"})
        outcome.failures.add ({name, "The patch's notes hold more than 32,768 characters."});
    return outcome;
}

// The browser showing an import's summary at the largest font (150 %).
Scene summaryAtTheLargestFont (const char* name, std::function<CollectionImport()> summary)
{
    // `summary` is captured by value because the scene outlives this call. It runs at set-up, so
    // the summary is made only when the scene is shown.
    return {name,
            [summary] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
            {
                // Index 5 is 1.0 + 0.1 x 5 = 1.5. The font, the browser and its view are set
                // before the summary goes up over them.
                p.getUserSettings().setProperty ("upbFontSize", 5, nullptr);
                p.getUserSettings().setProperty ("isBrowserVisible", true, nullptr);
                root.patchBrowser.showDirectoryView();
                root.patchBrowser.saveFlows.showImportSummary (summary());
            },
            [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
            {
                // The alert goes first, then the view, the browser and the font return to what the
                // next scene expects.
                dismissAlerts (root.patchBrowser.alertManager);
                root.patchBrowser.showLibraryView();
                p.getUserSettings().setProperty ("isBrowserVisible", false, nullptr);
                p.getUserSettings().setProperty ("upbFontSize", 0, nullptr);
            }};
}

// The save form at a browser font scale (the settings' index: 1.0 + 0.1 x index).
Scene saveFormAtFont (const char* name, int fontIndex)
{
    // The index is captured by value, as the scene is used after this function has returned. Index
    // 2 gives a scale of 1.2 and index 5 gives 1.5; the tear-down goes back to index 0, which is
    // 1.0.
    return {name,
            [fontIndex] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
            {
                p.getUserSettings().setProperty ("upbFontSize", fontIndex, nullptr);
                p.getUserSettings().setProperty ("isBrowserVisible", true, nullptr);
                root.patchBrowser.showSaveView();
            },
            [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
            {
                root.patchBrowser.showLibraryView();
                p.getUserSettings().setProperty ("isBrowserVisible", false, nullptr);
                p.getUserSettings().setProperty ("upbFontSize", 0, nullptr);
            }};
}

// What the first browser shown says of a start in a data folder that takes no writes, after its
// rescan of folders another program changed: the library file and the bank's note not written, and
// ten patches it no longer lists, each with its reason.
juce::String startNotes()
{
    // Sample paths that only appear in the text; nothing is read from or written to them.
    const juce::String data = "/home/musician/.config/Tavrin/Vorda",
                       presets = "/home/musician/.local/share/Tavrin/Vorda";
    // A fixed time keeps the text, and with it the line breaks in the picture, the same from run
    // to run. juce::Time counts months from 0.
    const auto at = [] (const juce::String& text)
    { return StartNotes::withTimeOfStart (text, juce::Time (2026, 11, 14, 9, 41)); };
    auto text = "When the program started, the library file \"" + data +
                "/Data/UPB_md_lib.xml\" could not be written: this program may not write in its folder. The browser "
                "lists what the patch folders hold until the program closes; the library file does not.\nAt the next "
                "start the library rescans the patch folders that changed since its file was written, so it shows "
                "the patches from then on.\n\n" +
                at ("When the program started, it put the factory patches in place, but could not write the note "
                    "that it did, \"" +
                    data +
                    "/factory-bank\": this program may not write in its folder. The note was written beside the "
                    "patches instead, as \"" +
                    presets + "/Presets/.factory-bank\", so a factory patch you delete stays deleted.");
    juce::String rescan = "When the program started, the patch folders had changed since the library file was "
                          "written, so the library rescanned them. These patches are no longer listed, though their "
                          "files are still there:";
    // Six patches here and four below make the ten that are no longer listed. Each starts with a
    // line break of its own, and the number keeps names and paths apart.
    for (int i = 1; i <= 6; ++i)
        rescan << "\n\"Evening Strings Wide " << i << "\" in \"" << presets << "/Presets/User/Evening Strings Wide "
               << i
               << ".xml\": its file no longer holds a patch the library takes: Not XML, or more than a patch file may "
                  "hold.";
    rescan << "\n\nThese patch files are not listed, as the library already lists a patch of the same name (rename "
              "the patch in one of them to list both):";
    for (int i = 1; i <= 4; ++i)
        rescan << "\n\"My Bell " << i << "\" in \"" << presets << "/Presets/User/Downloads/A Bell Copy " << i
               << ".xml\": the patch of that name in \"" << presets << "/Presets/User/My Bell " << i
               << ".xml\" keeps its place.";
    rescan << "\n\nThese patches stay listed, though their files cannot be looked at now (a folder on their path may "
              "not be read); they load again once it can:\n\"Sketch\" in \"/home/musician/Sketches/Sketch.xml\"";
    // Blank lines part the notes from one another, while the patches inside the rescan's note are
    // parted by single line breaks.
    return text + "\n\n" + at (rescan);
}

// Forty lines, and a word longer than any line.
juce::String manyLines()
{
    // The last line break puts the 400 letters on a line of their own. They hold no space, so they
    // cannot be wrapped between words.
    return juce::String::repeatedString ("A line of the message.\n", 40) + juce::String::repeatedString ("W", 400);
}

// Built anew for each set of LED pictures and run from top to bottom. A new scene needs a name of
// its own and a tear-down that leaves the fronts showing, the browser hidden and its font at index
// 0.
std::vector<Scene> scenes()
{
    return {
        {"fronts", noChange, noChange},
        {"rears",
         [] (VordaAudioProcessor&, QVJuce_VORDA_GUI& root)
         {
             // The button's value and the flip message are given separately, and the tear-down
             // sends both back with 0. The listener is called directly, so the message does not
             // wait in the queue.
             root.globalView.flipButton.setValue (1.0f);
             root.actionListenerCallback (ActionMessages::compose (ActionMessages::globalFlip, 1));
         },
         [] (VordaAudioProcessor&, QVJuce_VORDA_GUI& root)
         {
             root.globalView.flipButton.setValue (0.0f);
             root.actionListenerCallback (ActionMessages::compose (ActionMessages::globalFlip, 0));
         }},
        {"zoom_module3",
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI&) { RenderPictures::setPlainValue (p, "GlobalZoomState", 3.0f); },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI&)
         { RenderPictures::setPlainValue (p, "GlobalZoomState", 0.0f); }},
        {"group_mode",
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI&) { RenderPictures::setPlainValue (p, "EditMode", 0.0f); },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI&) { RenderPictures::setPlainValue (p, "EditMode", 1.0f); }},
        {"offset_mode",
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI&) { RenderPictures::setPlainValue (p, "EditMode", 2.0f); },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI&) { RenderPictures::setPlainValue (p, "EditMode", 1.0f); }},
        {"learn",
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             // One control gets a controller before learning starts, so the picture has a mapped
             // parameter in it.
             p.getMidiCCHandler().assignController ("voice2vcfcutoff",
                                                    {74, p.getParameterState().getParameter ("voice2vcfcutoff")});
             root.keyPatchView.learnButton.setValue (1.0f);
             root.setLearning (true);
         },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             root.keyPatchView.learnButton.setValue (0.0f);
             root.setLearning (false);
             // This clears all mappings, not just the one above; the processor belongs to this
             // run, so no one else's are lost.
             p.getMidiCCHandler().clearAllMappings();
         }},
        {"locked_split_drum",
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             // Lock, split and drum mode are shown together. The tear-down undoes all three and
             // must name the same module.
             root.mainView.kvoView.getModule (6).setModuleLocked (1.0f);
             RenderPictures::setPlainValue (p, "KeyboardSplit", 1.0f);
             RenderPictures::setPlainValue (p, "DrumMode", 1.0f);
         },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             root.mainView.kvoView.getModule (6).setModuleLocked (0.0f);
             RenderPictures::setPlainValue (p, "KeyboardSplit", 0.0f);
             RenderPictures::setPlainValue (p, "DrumMode", 0.0f);
         }},
        {"sequencer_strip",
         [] (VordaAudioProcessor&, QVJuce_VORDA_GUI& root)
         {
             // The switch's value and the lower area are set by separate calls, so the tear-down
             // resets both. The third step's light is set by hand; the scene does not start the
             // sequencer.
             root.keyPatchView.viewSwitchButton.setValue (1.0f);
             root.keyPatchView.showLowerArea (1);
             root.getSequencerView().stepLights[2].setValue (1.0f);
         },
         [] (VordaAudioProcessor&, QVJuce_VORDA_GUI& root)
         {
             root.getSequencerView().stepLights[2].setValue (0.0f);
             root.keyPatchView.viewSwitchButton.setValue (0.0f);
             root.keyPatchView.showLowerArea (0);
         }},
        {"clear_alert", [] (VordaAudioProcessor&, QVJuce_VORDA_GUI& root) { root.confirmClearAllMappings(); },
         [] (VordaAudioProcessor&, QVJuce_VORDA_GUI& root) { dismissAlerts (root.alertManager); }},
        {"many_lines_alert",
         [] (VordaAudioProcessor&, QVJuce_VORDA_GUI& root)
         { root.alertManager.showAlert ([] (int) {}, "WARNING", manyLines(), &root.alertLookAndFeel, "OK", "Cancel"); },
         [] (VordaAudioProcessor&, QVJuce_VORDA_GUI& root) { dismissAlerts (root.alertManager); }},
        {"browser_import_summary",
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             // The directory view is opened first, so the summary lies over it.
             p.getUserSettings().setProperty ("isBrowserVisible", true, nullptr);
             root.patchBrowser.showDirectoryView();
             root.patchBrowser.saveFlows.showImportSummary (longImportSummary());
         },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             dismissAlerts (root.patchBrowser.alertManager);
             // The browser keeps its view while hidden. Without this the next browser scene would
             // open on the directory menu.
             root.patchBrowser.showLibraryView();
             p.getUserSettings().setProperty ("isBrowserVisible", false, nullptr);
         }},
        summaryAtTheLargestFont ("browser_import_summary_font150", renamedAndRefusedSummary),
        // Longer than the tallest box holds: it scrolls.
        summaryAtTheLargestFont ("browser_long_import_summary_font150", longImportSummary),
        {"browser_start_notes_font150",
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             p.getUserSettings().setProperty ("upbFontSize", 5, nullptr);
             p.getUserSettings().setProperty ("isBrowserVisible", true, nullptr);
             // The callback does nothing, as the alert is only there to be drawn and the tear-down
             // dismisses it.
             root.patchBrowser.alertManager.presentAlert ([] (int) {}, "WARNING", startNotes(), "OK", {}, {}, false,
                                                          false);
         },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             dismissAlerts (root.patchBrowser.alertManager);
             p.getUserSettings().setProperty ("isBrowserVisible", false, nullptr);
             p.getUserSettings().setProperty ("upbFontSize", 0, nullptr);
         }},
        {"browser_many_lines_alert",
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             p.getUserSettings().setProperty ("isBrowserVisible", true, nullptr);
             root.patchBrowser.alertManager.presentAlert ([] (int) {}, "WARNING", manyLines(), "OK", {}, {}, false,
                                                          false);
         },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             dismissAlerts (root.patchBrowser.alertManager);
             p.getUserSettings().setProperty ("isBrowserVisible", false, nullptr);
         }},
        {"browser",
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI&)
         { p.getUserSettings().setProperty ("isBrowserVisible", true, nullptr); },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI&)
         { p.getUserSettings().setProperty ("isBrowserVisible", false, nullptr); }},
        {"browser_save_form",
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             p.getUserSettings().setProperty ("isBrowserVisible", true, nullptr);
             root.patchBrowser.showSaveView();
         },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             // Back to the library before hiding, or the plain browser scenes after this one would
             // show the form.
             root.patchBrowser.showLibraryView();
             p.getUserSettings().setProperty ("isBrowserVisible", false, nullptr);
         }},
        {"browser_directory_menu",
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             p.getUserSettings().setProperty ("isBrowserVisible", true, nullptr);
             root.patchBrowser.showDirectoryView();
         },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             root.patchBrowser.showLibraryView();
             p.getUserSettings().setProperty ("isBrowserVisible", false, nullptr);
         }},
        {"browser_program_change", showProgramChangeSlots,
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             // The drag marks live in the patch rows and the assignments in the patch manager's
             // slots. Both outlast the scene, so hiding the browser alone would leave them for the
             // next one.
             root.patchBrowser.patchList.clearMultiDragMarks();
             root.patchBrowser.toggleProgramChangeColumn();
             root.patchBrowser.programChangeList.clearAllSlots();
             p.getUserSettings().setProperty ("isBrowserVisible", false, nullptr);
         }},
        // The larger browser fonts, where the library's and the save form's texts are tightest.
        {"browser_program_change_font150",
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             // The font comes first because showProgramChangeSlots settles and then looks up a row
             // component, which should already be laid out at this size.
             p.getUserSettings().setProperty ("upbFontSize", 5, nullptr);
             showProgramChangeSlots (p, root);
         },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             root.patchBrowser.patchList.clearMultiDragMarks();
             root.patchBrowser.toggleProgramChangeColumn();
             root.patchBrowser.programChangeList.clearAllSlots();
             p.getUserSettings().setProperty ("isBrowserVisible", false, nullptr);
             p.getUserSettings().setProperty ("upbFontSize", 0, nullptr);
         }},
        saveFormAtFont ("browser_save_form_font120", 2),
        saveFormAtFont ("browser_save_form_font150", 5),
        {"browser_delete_question",
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             p.getUserSettings().setProperty ("isBrowserVisible", true, nullptr);
             root.patchBrowser.patchList.deletePatch (3);
         },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             // Here the question is taken away with clear(), not answered through dismissAlerts as
             // in the other alert scenes, since this alert asks about deleting a patch.
             root.patchBrowser.alertManager.clear();
             p.getUserSettings().setProperty ("isBrowserVisible", false, nullptr);
         }},
    };
}
} // namespace

namespace EditorRenders
{
// With 23 scenes, a set of LED pictures gives 23 x 3 pictures, 2 more at 150 % and 1 of the
// settings: 72. Two sets and the two standalone dialogues make 146.
int render (const juce::File& folder)
{
    const auto output = folder.getChildFile ("editor");
    output.createDirectory();
    int failures = 0;

    struct LedSet
    {
        const char* name;
        juce::Rectangle<int> userArea; // the LED pictures follow the main display's width
    };
    const LedSet ledSets[] = {{"leds", {0, 0, 1920, 1080}}, {"leds2x", {0, 0, 3840, 2100}}};
    // Worked out from the same 1920 x 1080 area for both sets, so the windows have equal sizes and
    // differ only in what follows the main display.
    const juce::Point<int> firstRun =
        VordaAudioProcessorEditor::computeFirstRunSize (juce::Rectangle<int> (0, 0, 1920, 1080));
    const std::pair<const char*, juce::Point<int>> sizes[] = {
        {"minimum", {VordaAudioProcessorEditor::minimumWidth, VordaAudioProcessorEditor::minimumHeight}},
        {"first_run_1080p", firstRun},
        {"design", {2551, 1580}}};

    for (const auto& ledSet : ledSets)
    {
        // In force before the processor and the editor are made, and, being declared first, lifted
        // only after both are gone.
        MainDisplay::ScopedOverride display (ledSet.userArea);
        VordaAudioProcessor processor;
        // The values are in place before the editor is built, so its controls start from them.
        setUpEditorPatch (processor);
        {
            // In a scope of its own inside the processor's: a JUCE editor must be destroyed before
            // its processor.
            VordaAudioProcessorEditor editor (processor);
            auto& root = editor.getRootView();
            settle();

            for (const auto& scene : scenes())
            {
                // Set up once and drawn at all three sizes, so a scene's state has to survive the
                // resizing.
                scene.setUp (processor, root);
                settle();
                for (const auto& [sizeName, size] : sizes)
                {
                    editor.setSize (size.x, size.y);
                    settle();
                    const auto name = juce::String (scene.name) + "_" + sizeName + "_" + ledSet.name + ".png";
                    if (!RenderPictures::writePng (editorSnapshot (editor), output.getChildFile (name)))
                        ++failures;
                }

                // The pictures drawn at the window's pixel size stay sharp on a display at 150 %.
                if (juce::String (scene.name) == "fronts" || juce::String (scene.name) == "browser")
                {
                    // The loop above ended at the design size, so the window goes back to its
                    // first-run size before it is drawn at 1.5.
                    editor.setSize (firstRun.x, firstRun.y);
                    settle();
                    const auto name = juce::String (scene.name) + "_first_run_1080p_" + ledSet.name + "_150pct.png";
                    if (!RenderPictures::writePng (editorSnapshot (editor, 1.5f), output.getChildFile (name)))
                        ++failures;
                }
                scene.tearDown (processor, root);
                settle();
            }

            // The settings dialogue as the VST3 shows it.
            juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
            {
                // Copying a ValueTree copies the handle, not the node, so the dialogue works on
                // the processor's own settings.
                auto settings = std::make_shared<juce::ValueTree> (processor.getUserSettings());
                tavrin::gui::PluginSettingsDialogue dialogue (settings, QVJuce_VORDA_GUI::buildSettingsItems(),
                                                              processor);
                dialogue.setSize (600, 266);
                if (!RenderPictures::writePng (editorSnapshot (dialogue),
                                               output.getChildFile (juce::String ("settings_") + ledSet.name + ".png")))
                    ++failures;
            }
            // Process-wide, so it is put back once the dialogue, built and drawn under the VST3
            // type, has been destroyed.
            juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        }
        // Delivers what closing the editor posted while the processor and the display override
        // still exist.
        settle();
    }

    // The settings as the standalone program first opens them (600 x 700): its device rows above
    // the preferences. With a JACK server running (JACK_DEFAULT_SERVER names it) the rows are
    // JACK's; without one they say which device failed. Drawn again as a run whose settings cannot
    // be written shows them, the reason under the device's.
    const auto drawStandaloneSettings = [&] (const juce::String& whyNotKept, const juce::String& fileName)
    {
        // JUCE takes a process for a standalone program when this pointer is set. The function is
        // there for that test and has no application to give. The cast fixes the lambda's return
        // type, as a bare nullptr would not convert to the pointer's type.
        const auto previousCreate = juce::JUCEApplicationBase::createInstance;
        juce::JUCEApplicationBase::createInstance = [] { return static_cast<juce::JUCEApplicationBase*> (nullptr); };
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
        {
            juce::PropertiesFile::Options options;
            options.applicationName = "Vorda";
            options.filenameSuffix = ".settings";
            // An absolute folder under the output folder, which keeps these settings apart from
            // those of an installed program.
            options.folderName = output.getChildFile ("standalone-settings").getFullPathName();
            tavrin::SettingsFile settingsFile (options);
            settingsFile.whyNotKept = whyNotKept;
            // Stored before the holder is built from the settings file, so the holder finds JACK
            // and the output "system" there. setValue keeps the element's text, so `setup` still
            // owns the element.
            auto setup = std::make_unique<juce::XmlElement> ("DEVICESETUP");
            setup->setAttribute ("deviceType", "JACK");
            setup->setAttribute ("audioOutputDeviceName", "system");
            settingsFile.setValue ("audioSetup", setup.get());

            // The settings file is a local declared earlier, so it outlives the holder that keeps
            // a pointer to it.
            tavrin::StandalonePluginHolder holder (&settingsFile, false);
            // Lets the dialogue ask for the device rows without knowing the holder. It keeps only
            // a reference, so it must not outlive the holder; each call makes a new section and
            // hands it to the caller.
            struct HolderSource : tavrin::AudioMidiSettingsSource
            {
                explicit HolderSource (tavrin::StandalonePluginHolder& h) : holder (h) {}
                std::unique_ptr<tavrin::gui::AudioMidiSettingsSection> createAudioMidiSettings() override
                {
                    return std::make_unique<tavrin::gui::AudioMidiSettingsWindow> (holder, holder.deviceManager,
                                                                                   holder.getMaximumInputChannels(),
                                                                                   holder.getMaximumOutputChannels());
                }
                tavrin::StandalonePluginHolder& holder;
            } source (holder);

            // The program opens its settings from its editor, which holds the faces the dialogue draws with.
            VordaAudioProcessorEditor editor (*holder.processor);
            // These are the settings of the holder's own processor, which has had none of the
            // scenes' changes.
            auto settings = std::make_shared<juce::ValueTree> (holder.processor->getUserSettings());
            tavrin::gui::PluginSettingsDialogue dialogue (settings, QVJuce_VORDA_GUI::buildSettingsItems(),
                                                          *holder.processor, &source);
            dialogue.setSize (600, 700);
            settle();
            // Lays the dialogue out a second time, now that the messages have run, so anything
            // they changed in it is placed before the picture.
            dialogue.resized();
            if (!RenderPictures::writePng (editorSnapshot (dialogue), output.getChildFile (fileName)))
                ++failures;
            // Playing stops while the editor and the dialogue still exist; they are destroyed
            // before the holder at the end of this scope.
            holder.stopPlaying();
        }
        // Reset only after the scope above has closed, so the holder, editor and dialogue were
        // built and destroyed under the standalone settings. The factory gets its earlier value
        // back, not simply null.
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        juce::JUCEApplicationBase::createInstance = previousCreate;
        settle();
    };
    // An empty reason gives the ordinary dialogue; the second call differs only in the reason and
    // the file name.
    drawStandaloneSettings ({}, "settings_standalone.png");
    drawStandaloneSettings ("This run's settings will not be kept: /home/musician/.config/Tavrin/Vorda/Vorda.settings "
                            "cannot be written (its folder does not let this user write to it).",
                            "settings_standalone_not_kept.png");
    return failures;
}
} // namespace EditorRenders
