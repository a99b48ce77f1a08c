/*
 * Draws the patch browser's menus, questions and reports as PNG pictures at full and half scale,
 * with nobody clicking. render() writes example patches, has the manager scan them, then puts the
 * browser's own components on a BrowserStage, feeds them outcomes built by hand and saves a
 * snapshot of the result. The save flows follow in a second pass, driven by direct calls in place
 * of the musician's choices. Both passes work on the processor's one patch manager and the same
 * preset folders, so what one picture changes there can reach the next unless it is put back. A
 * picture that cannot be written is counted and the run goes on.
 */
#include "BrowserFileRenders.h"

#include "RenderPictures.h"

#include "browser/BrowserIds.h"
#include "browser/CollectionFiles.h"
#include "browser/CollectionName.h"
#include "browser/PatchSaveFlows.h"
#include "browser/QVJuce_UPB_AddCollectionMenu.h"
#include "browser/QVJuce_UPB_ProgramChangeList.h"
#include "browser/QVJuce_UPB_ScanReport.h"
#include "patches/FolderScheme.h"
#include "patches/MessageNames.h"
#include "patches/PatchTree.h"
#include "patches/ProgramChangeSlots.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"

#include <iostream>

namespace
{
void settleBrowser()
{
    RenderPictures::settle();
}

// The editor shows the browser laid out at its design size and scaled with the window: scale 1 is
// the design size, 0.5 about the editor's smallest window.
bool writeBrowserPicture (juce::Component& component, const juce::File& file, float scale)
{
    return RenderPictures::writePng (RenderPictures::snapshot (component, scale), file);
}

// Answers every alert still open; the manager stays, to show the next picture's.
void answerOpenAlerts (AlertManager& alerts)
{
    for (const auto& alert : alerts.getAlerts())
        if (!alert->isDismissed())
            alert->dismiss();
    settleBrowser();
}

// The browser's area in the editor: the look, and the alerts over it.
class BrowserStage : public juce::Component
{
public:
    BrowserStage()
    {
        // Fonts are looked up through the default look, which holds the embedded faces, as in the editor.
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        setLookAndFeel (&look);
        setOpaque (true);
    }
    ~BrowserStage() override
    {
        // The alerts go while the look still exists. Both pointers to the look are then dropped,
        // because JUCE does not own a look it is given and the member is destroyed right after
        // this body.
        alerts.clear();
        setLookAndFeel (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }
    void resized() override
    {
        // Children are stacked, each filling the whole stage. JUCE calls this when the size
        // changes, not when a child or an alert is added, so the render code calls it by hand
        // after adding one.
        for (auto* child : getChildren())
            child->setBounds (getLocalBounds());
        alerts.layoutAlerts();
    }

    // Declared before the alerts so that it is destroyed after them.
    VORDA_UPB_LF look{std::make_unique<VORDA_UPB_StyleSheet>()};
    AlertManager alerts{this};
};

void writeExamplePatches()
{
    const juce::File factory (getFactoryPresetsDirectory()), user (getUserPresetsDirectory());
    const std::pair<const char*, const char*> patches[] = {
        {"Warm Strings", "Orchestral"}, {"Brass Stab", "Orchestral"}, {"Solar Wind", "Atmospheres"},
        {"Night Drive", "Synthwave"},   {"Hollow Bass", "Basses"},    {"Glass Bells", "Atmospheres"}};
    for (const auto& [name, collection] : patches)
    {
        // The collection is held only in the metadata: all six files lie side by side in the user
        // folder, named after their patch. The save flows and the program-change slots below refer
        // to "Night Drive" and "Warm Strings" by these names.
        auto patch = createEmptyPatchTree();
        auto metadata = patch.getChildWithName (PatchIds::metadata);
        metadata.setProperty (PatchIds::name, name, nullptr);
        metadata.setProperty (PatchIds::collection, collection, nullptr);
        writePatchFile (patch, user.getChildFile (juce::String (name) + ".xml"));
    }
    factory.createDirectory();
}

// The save flows' questions and warnings, as the browser shows them over its area, and the scan
// report of the two files a quick save leaves when the loaded file is named otherwise than its patch.
int renderSaveFlows (QVJuce_UniversalPatchManager& manager, const juce::File& output, const juce::String& sizeName,
                     float scale)
{
    int failures = 0;
    BrowserStage stage;
    stage.setSize (2285, 1060);
    const juce::File user (getUserPresetsDirectory());
    // A ValueTree is a handle to shared data, so the copy the hook captures sees every name set on
    // the form further down.
    juce::ValueTree form (BrowserIds::formTree);

    PatchSaveFlows::Hooks hooks;
    hooks.formTree = [form] { return form; };
    hooks.saveLocation = [user] { return user; };
    // Says no for every folder, whatever the manager's directory list holds, so that a save can
    // lead to the question about adding its folder.
    hooks.isFolderScanned = [] (const juce::File&) { return false; };
    PatchSaveFlows flows (manager, stage.alerts, nullptr, hooks);

    // Takes one picture of whatever the flow has just put up. The alert is laid out over the stage
    // first, and afterwards every open alert is dismissed, so that the next picture shows only its
    // own question.
    const auto picture = [&] (const char* name)
    {
        settleBrowser();
        stage.resized();
        if (!writeBrowserPicture (stage, output.getChildFile (juce::String (name) + "_" + sizeName + ".png"), scale))
            ++failures;
        for (const auto& alert : stage.alerts.getAlerts())
            if (!alert->isDismissed())
                alert->dismiss();
        settleBrowser();
    };

    // Loads the patch the form names next, so that the first quick save finds the two in
    // agreement. The later steps change only the form and leave this patch loaded.
    manager.selectPatchByName ("Night Drive");
    settleBrowser();
    form.setProperty (PatchIds::name, "Night Drive", nullptr);
    // Switches the quick save's confirmation on, as the first picture is of that question.
    manager.getQuickSaveConfirmationState().setProperty ("state", true, nullptr);
    flows.quickSave();
    picture ("save_quick_question");

    form.setProperty (PatchIds::name, "Night Drive (Long Release)", nullptr);
    flows.quickSave();
    picture ("save_quick_name_differs");

    // The slash would make the name read as a folder and a file, which is the case for the
    // refusal.
    form.setProperty (PatchIds::name, "Pads/Night Drive", nullptr);
    flows.saveToFile (user);
    picture ("save_refused_name");

    // Lies beside the presets folder rather than in it, and is created so that the save has a real
    // folder to point at. It is deleted again at the end of this function.
    const auto elsewhere = juce::File (getPresetsRootDirectory()).getSiblingFile ("Sketches");
    elsewhere.createDirectory();
    flows.handleSaveAsResult (elsewhere.getChildFile ("Night Drive Sketch.xml"));
    picture ("save_as_add_folder");

    // The dialogue asked about "Night Drive"; the save would write over "Night Drive.xml", so it asks.
    flows.handleSaveAsResult (user.getChildFile ("Night Drive"));
    picture ("save_as_replace_question");

    // A collection typed as "init": refused, with the reason.
    stage.alerts.presentAlert ([] (int) {}, "WARNING", checkCollectionName ("init").getErrorMessage(), "OK", {}, {},
                               false, false);
    picture ("collection_name_init_refused");

    // The loaded file keeps its odd name; the quick save writes "Night Drive.xml" beside it.
    const auto oddlyNamed = user.getChildFile ("Night Drive v1.xml");
    // The copy keeps "Night Drive" in its metadata, so two files now claim one patch name. The
    // rescan has to follow before the library can list the duplicate.
    user.getChildFile ("Night Drive.xml").copyFileTo (oddlyNamed);
    manager.rescanDirectories (nullptr);
    const auto& library = manager.getLibrary();
    QVJuce_UPB_ScanReport report;
    stage.addAndMakeVisible (report);
    stage.resized();
    report.present (describeDuplicatePatches (library.getDuplicateFiles(), findFilesThatKeptTheNames (library)),
                    [] (int) {});
    picture ("scan_report_duplicates");
    // Closes this entry before the next is presented, so that the second picture shows the new
    // text.
    report.answer (0);

    // The same duplicate, as one the library listed until this rescan: its name went back to the
    // file that had it first.
    NameMap<QVJuce_UPB_MDL_Manager::RecordNotListed> listedUntilNow;
    // Each record is keyed by the file's full path, the same path the duplicate list gives, so the
    // description can match a duplicate to the name it had until now.
    for (const auto& file : library.getDuplicateFiles())
        listedUntilNow.emplace (file.getFullPathName(), QVJuce_UPB_MDL_Manager::RecordNotListed{
                                                            "Night Drive",
                                                            file.getFullPathName(),
                                                            QVJuce_UPB_MDL_Manager::RecordNotListed::Reason::nameTaken,
                                                            {},
                                                            {}});
    report.present (
        describeDuplicatePatches (library.getDuplicateFiles(), findFilesThatKeptTheNames (library), listedUntilNow),
        [] (int) {});
    picture ("scan_report_name_given_back");
    stage.removeChildComponent (&report);
    // This function runs once for each picture size on the same folders. Without the clean-up and
    // the rescan, the second run would start with the duplicate already in the library.
    oddlyNamed.deleteFile();
    elsewhere.deleteRecursively();
    manager.rescanDirectories (nullptr);
    return failures;
}
} // namespace

namespace BrowserFileRenders
{
// Returns the number of pictures that could not be written, so 0 means that all of them were.
int render (VordaAudioProcessor& processor, const juce::File& folder)
{
    const auto output = folder.getChildFile ("browser_files");
    output.createDirectory();
    int failures = 0;

    // Has to come before the rescan below, which is what brings the files into the library.
    writeExamplePatches();
    auto& manager = processor.getPatchManager();
    auto folders = manager.getDirectoryList();
    // Serves only as a path: nothing here creates the folder. Being added last, it is what
    // folders.getLast() gives further down, for files that lie outside the presets folder.
    folders.add (juce::File (getPresetsRootDirectory()).getSiblingFile ("Sample Packs/Analogue Classics"));
    manager.setDirectoryList (folders);
    manager.rescanDirectories (nullptr);

    auto choosers = PresetChooserFactory::createNative();
    juce::ValueTree guiProperties ("GUIProperties");
    guiProperties.setProperty ("lastDirectorySaved", getUserPresetsDirectory(), nullptr);

    // The browser's area at the editor's design size, drawn at full and half size.
    const std::pair<const char*, float> scales[] = {{"design", 1.0f}, {"half", 0.5f}};
    for (const auto& [sizeName, scale] : scales)
    {
        // The font scale is shared by all browser components and the loops below raise it to 1.5,
        // so it is set before any component of this pass is built.
        browserFontScale = 1.0f;
        BrowserStage stage;
        QVJuce_UPB_AddCollectionMenu menu (manager, guiProperties, stage.alerts, *choosers);
        stage.addAndMakeVisible (menu);
        // The layout is the same in both passes and only the snapshot is scaled, so "half" shows
        // the design layout made smaller, not one arranged for a smaller window.
        stage.setSize (2285, 1060);
        menu.showMenu();
        settleBrowser();
        // Rows count from 0, so this is the second row. The menu is shown and settled first, so
        // that the lists are in place before a row is chosen.
        menu.listBox.selectRow (1);
        menu.collectionPanel.listBox.selectRow (1);
        settleBrowser();
        if (!writeBrowserPicture (stage, output.getChildFile (juce::String ("directory_menu_") + sizeName + ".png"),
                                  scale))
            ++failures;

        // Filled in by hand, and no import runs: the summary is drawn from these counts and texts
        // alone.
        CollectionImport outcome;
        outcome.imported = 12;
        outcome.duplicates = 2;
        outcome.invalid = 1;
        // Patches refused with their reasons, as the summary lists them: more than it lists, with
        // names and paths as long as they come, the most lines it shows.
        outcome.failed = 12;
        // "Night Strings " has 14 characters and 30 times "Ambient " has 240, so with its number a
        // name comes to 255 or 256 characters.
        const auto longName = "Night Strings " + juce::String::repeatedString ("Ambient ", 30);
        // Runs to the count set above, so that the number of failures and the list agree. Even
        // numbers take the long name and path, odd ones the short name: six of each.
        for (int i = 1; i <= outcome.failed; ++i)
            outcome.failures.add (
                i % 2 == 0 ? PatchRefusal{longName + juce::String (i),
                                          "The patch could not be written to " +
                                              MessageNames::quotedPath ("/home/user/Presets/User/" + longName +
                                                                        juce::String (i) + ".xml") +
                                              "."}
                           : PatchRefusal{"Glass Keys " + juce::String (i),
                                          "The patch's notes hold more than 32,768 characters."});
        menu.collectionPanel.showImportSummary (outcome);
        settleBrowser();
        // The summary's alert was added after the last layout, so the stage is laid out again
        // before the snapshot.
        stage.resized();
        if (!writeBrowserPicture (stage, output.getChildFile (juce::String ("import_summary_") + sizeName + ".png"),
                                  scale))
            ++failures;
        // An alert left open would lie over the scan report drawn next.
        answerOpenAlerts (stage.alerts);

        QVJuce_UPB_ScanReport report;
        stage.addAndMakeVisible (report);
        stage.resized();
        const juce::File presets (getPresetsRootDirectory());
        juce::Array<juce::File> invalid;
        // 14 files inside the presets folder and the two added below make 16, so the report has to
        // deal with a long list and with paths both inside and outside that folder.
        for (int i = 1; i <= 14; ++i)
            invalid.add (presets.getChildFile ("User/Damaged " + juce::String (i) + ".xml"));
        invalid.add (folders.getLast().getChildFile ("Read Me.xml"));
        invalid.add (folders.getLast().getChildFile ("Licence.xml"));
        report.present (describeInvalidPatches (invalid, presets), [] (int) {});
        settleBrowser();
        if (!writeBrowserPicture (stage, output.getChildFile (juce::String ("scan_report_") + sizeName + ".png"),
                                  scale))
            ++failures;

        // The files a scan could not read, once the invalid ones are answered.
        report.present (describeUnreadablePatches ({presets.getChildFile ("User/Locked Pad.xml"),
                                                    folders.getLast().getChildFile ("Huge Export.xml")}),
                        [] (int) {});
        // The unreadable files were presented while the invalid ones were still open. Answering
        // the open entry brings the waiting one up for this picture.
        report.answer (1);
        settleBrowser();
        if (!writeBrowserPicture (
                stage, output.getChildFile (juce::String ("scan_report_unreadable_") + sizeName + ".png"), scale))
            ++failures;
        report.answer (0);

        // The patches a rescan the musician asked for no longer lists, saved into folders not listed;
        // the names of two of them now list downloads in User.
        using Record = QVJuce_UPB_MDL_Manager::RecordNotListed;
        std::vector<Record> outside;
        for (int i = 1; i <= 14; ++i)
        {
            const auto name = "Sketch " + juce::String (i);
            // Only sketches 2 and 5 have lost their name to another file, for example
            // "User/Downloaded Sketch 2.xml". For the other twelve an empty File stands for "none"
            // and becomes an empty string in the record.
            const auto taken =
                i == 2 || i == 5 ? presets.getChildFile ("User/Downloaded " + name + ".xml") : juce::File();
            outside.push_back ({name,
                                "/home/musician/Sketches/" + name + ".xml",
                                Record::Reason::folderNotListed,
                                taken == juce::File() ? juce::String() : taken.getFullPathName(),
                                {}});
        }
        // The fifteenth and last record, with a name long enough to test the line width. The
        // report about a single patch below takes it through outside.back(), so it has to stay
        // last.
        outside.push_back ({"Evening Strings Wide (Long Release Version)",
                            "/home/musician/Music/Evening Strings Wide (Long Release Version).xml",
                            Record::Reason::folderNotListed,
                            {},
                            {}});
        report.present (describePatchesOutsideListedFolders (outside), [] (int) {});
        settleBrowser();
        if (!writeBrowserPicture (
                stage, output.getChildFile (juce::String ("scan_report_left_the_list_") + sizeName + ".png"), scale))
            ++failures;
        report.answer (0);

        // The same, from a rescan that took off more names than the library remembers.
        report.present (describePatchesOutsideListedFolders (outside, 3), [] (int) {});
        settleBrowser();
        if (!writeBrowserPicture (
                stage, output.getChildFile (juce::String ("scan_report_names_not_remembered_") + sizeName + ".png"),
                scale))
            ++failures;
        report.answer (0);

        // At the bound in bytes of the remembered names; and a rescan that found "Alpha.xml" rewritten
        // by another program to hold "Beta", listed already. Also at the largest font scale.
        const auto alpha = presets.getChildFile ("User/Alpha.xml"), beta = presets.getChildFile ("User/Beta.xml");
        // Keyed by the path of "Alpha.xml". The record gives the name the file was listed under,
        // then the file that holds "Beta" already, and last the name now found inside.
        NameMap<Record> rewritten;
        rewritten.emplace (alpha.getFullPathName(), Record{"Alpha", alpha.getFullPathName(), Record::Reason::nameTaken,
                                                           beta.getFullPathName(), "Beta"});
        const std::pair<const char*, ScanReportEntry> entries[] = {
            {"scan_report_names_bytes_bound_",
             describePatchesOutsideListedFolders (outside, 209, NamesLeftTheList::Bound::bytes)},
            {"scan_report_file_holds_another_", describeDuplicatePatches ({alpha}, {beta}, rewritten)},
        };
        // Two font scales and two entries make four pictures for each size. The entries are built
        // once, outside the loop, as only their drawing depends on the font scale.
        for (const float fontScale : {1.0f, 1.5f})
            for (const auto& [name, entry] : entries)
            {
                browserFontScale = fontScale;
                report.present (entry, [] (int) {});
                settleBrowser();
                // The font scale has changed since the last layout, so the positions are worked
                // out again before the snapshot.
                stage.resized();
                // Only the larger scale adds to the file name, as in
                // "scan_report_names_bytes_bound_design_font150.png", so the two scales do not
                // overwrite each other's picture.
                const auto fontName = fontScale == 1.0f ? juce::String() : juce::String ("_font150");
                if (!writeBrowserPicture (
                        stage, output.getChildFile (name + juce::String (sizeName) + fontName + ".png"), scale))
                    ++failures;
                report.answer (0);
            }

        // Messages that count one patch or one file, at both font scales: the words agree with the
        // count and the lines fit.
        CollectionImport ofOne;
        // Every count is 1, and the one rename and the one failure added next match their counts,
        // so the summary has a singular form to show for each.
        ofOne.imported = ofOne.invalid = ofOne.duplicates = ofOne.failed = ofOne.beyondLibrary = 1;
        ofOne.renamed.add ({"Night Strings", "Night Strings (1)"});
        ofOne.failures.add ({"Glass Keys", "The patch's notes hold more than 32,768 characters."});
        CollectionExport exportOfOne;
        exportOfOne.written = true;
        exportOfOne.exported = 1;
        // The reason is a clause that starts in lower case, to be read on from the patch's name.
        exportOfOne.leftOut.add (
            {"Warm Strings", "its file " + MessageNames::quotedPath (presets.getChildFile ("User/Warm Strings.xml")) +
                                 " is not there any more (deleted or moved since the library listed it)."});
        for (const float fontScale : {1.0f, 1.5f})
        {
            browserFontScale = fontScale;
            const auto fontName = fontScale == 1.0f ? juce::String() : juce::String ("_font150");
            menu.collectionPanel.showImportSummary (ofOne);
            settleBrowser();
            stage.resized();
            if (!writeBrowserPicture (
                    stage, output.getChildFile ("import_summary_of_one_" + juce::String (sizeName) + fontName + ".png"),
                    scale))
                ++failures;
            answerOpenAlerts (stage.alerts);

            stage.alerts.presentAlert ([] (int) {}, "WARNING", describeCollectionExport (exportOfOne), "OK", {}, {},
                                       false, false);
            settleBrowser();
            stage.resized();
            if (!writeBrowserPicture (
                    stage, output.getChildFile ("export_of_one_" + juce::String (sizeName) + fontName + ".png"), scale))
                ++failures;
            answerOpenAlerts (stage.alerts);

            // The braces make a list of one from the last record, for the singular wording of this
            // report.
            report.present (describePatchesOutsideListedFolders ({outside.back()}), [] (int) {});
            settleBrowser();
            stage.resized();
            if (!writeBrowserPicture (stage,
                                      output.getChildFile ("scan_report_one_left_the_list_" + juce::String (sizeName) +
                                                           fontName + ".png"),
                                      scale))
                ++failures;
            report.answer (0);
        }

        // The question a slot dragged onto an assigned program-change slot asks, the longest of the
        // three, over the slots.
        auto& slotsTree = manager.getProgramChangeSlots();
        // Writes into the manager's own slots, not into a copy. Slots 0 and 1 both need a patch,
        // since the question comes up only when an assigned slot is dropped onto another assigned
        // one.
        for (const auto& [slot, patch] : {std::pair<int, const char*>{0, "Night Drive"}, {1, "Warm Strings"}})
        {
            auto child = slotsTree.getChild (slot);
            child.setProperty (ProgramChangeSlotIds::assignedPatch, patch, nullptr);
            child.setProperty (ProgramChangeSlotIds::path,
                               presets.getChildFile ("User/" + juce::String (patch) + ".xml").getFullPathName(),
                               nullptr);
        }
        {
            // The block ends the list's life before the stage and the alerts it was given go.
            QVJuce_UPB_ProgramChangeList slots (slotsTree, stage.alerts, manager);
            stage.addAndMakeVisible (slots);
            for (const float fontScale : {1.0f, 1.5f})
            {
                browserFontScale = fontScale;
                stage.resized();
                // Rebuilds the rows at the new font scale. This and the settling come before the
                // drag because a list box has a component only for a row it is showing, and the
                // drag needs the one of row 1.
                slots.updateContent();
                settleBrowser();
                // Plays a drop without a mouse: row 1, "Warm Strings", is let go on slot 0, which
                // holds "Night Drive". The point is just a place inside the dragged row.
                slots.moveSlot ({BrowserIds::reorderDrag, slots.getComponentForRowNumber (1), {5, 5}}, 0);
                settleBrowser();
                stage.resized();
                const auto fontName = fontScale == 1.0f ? juce::String() : juce::String ("_font150");
                if (!writeBrowserPicture (stage,
                                          output.getChildFile ("program_change_overwrite_question_" +
                                                               juce::String (sizeName) + fontName + ".png"),
                                          scale))
                    ++failures;
                // Closes the question so that the pass at the larger font scale starts with no
                // alert open.
                answerOpenAlerts (stage.alerts);
            }
            stage.removeChildComponent (&slots);
            // The slots belong to the manager and outlive this stage, so the two example patches
            // are taken out again before the next size is drawn.
            slots.clearAllSlots();
        }

        // The last loop leaves the scale at 1.5, and renderSaveFlows does not set it, so without
        // this the save pictures would come out in the larger font.
        browserFontScale = 1.0f;
        stage.removeChildComponent (&report);
        stage.removeChildComponent (&menu);
    }

    // Runs after the stages above are gone, as renderSaveFlows builds its own. Each stage sets the
    // default look and clears it when destroyed, so of two alive at once the first to go would
    // take the look from the other.
    for (const auto& [sizeName, scale] : scales)
        failures += renderSaveFlows (manager, output, sizeName, scale);
    return failures;
}
} // namespace BrowserFileRenders
