/*
 * Draws the patch browser's parts, and then the whole browser, into PNG files at three font scales
 * and three widths. One processor serves the whole run, while each font scale builds a new look,
 * owner component, alert manager and set of views over its patch manager. The views keep their
 * design coordinates, and only the snapshot is scaled. Messages are dispatched after selections
 * and view switches, so updates these post are delivered before the picture. The default look and
 * the font scale are process-wide and are put back afterwards.
 */
#include "BrowserRenders.h"

#include "RenderPictures.h"

#include "browser/BrowserIds.h"
#include "browser/QVJuce_UPB_BottomBar.h"
#include "browser/QVJuce_UPB_PatchInfo.h"
#include "browser/QVJuce_UPB_PatchLibrary.h"
#include "browser/QVJuce_UPB_Saving.h"
#include "browser/VORDA_PatchBrowser.h"
#include "editor/VordaAudioProcessorEditor.h"
#include "patches/PatchFileName.h"
#include "patches/PatchTextBounds.h"
#include "patches/PatchTree.h"
#include "patches/QVJuce_UPB_MDL_Manager.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"
#include "widgets/UPB_StyleSheet.h"

#include <iostream>

namespace
{
// The browser's own coordinates: the editor's design width, and the strips of the browser's height
// (0.691 of the design height) that the views, the info panel and the bar take.
constexpr int browserWidth = 2551;
// The strips below add up to it: 764 + 218 + 109 = 1091. From the design height, 0.691 x 1580 =
// 1091.78, cut to a whole pixel.
constexpr int browserHeight = 1091;
constexpr int viewHeight = 764;
constexpr int infoHeight = 218;
constexpr int barHeight = 109;

juce::Image snapshotAtScale (juce::Component& component, float scale)
{
    return RenderPictures::snapshot (component, scale);
}

bool writeBrowserPicture (const juce::Image& image, const juce::File& file)
{
    return RenderPictures::writePng (image, file);
}

// Runs the message loop for 30 ms, so asynchronous updates already posted are delivered. Without
// it a picture could show the state before the change. Needs the message thread.
void settleMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// A row is found by its tree's type, not by a property. An unknown text gives an invalid child and
// so index -1, and the selection stays as it was.
void selectByText (QVJuce_UPB_List& list, const juce::String& text, bool add)
{
    const int row = list.getRowTree().indexOf (list.getRowTree().getChildWithName (text));
    if (row >= 0)
        list.selectRowAndMark (row, !add);
}
} // namespace

namespace BrowserRenders
{
// Each font scale gives 15 pictures of single views, 9 with the long texts and 9 of the whole
// browser: 33, so 99 in all. The processor and `state` outlive the font loop, so a change left in
// them reaches the next scale.
int render (const juce::File& folder)
{
    int failures = 0;
    VordaAudioProcessor processor;
    auto& manager = processor.getPatchManager();
    // One tree behind a shared pointer, handed to both the library view and the save form. Its
    // form child is in place before either is built.
    auto state = std::make_shared<juce::ValueTree> (BrowserIds::guiProperties);
    juce::ValueTree formState (BrowserIds::formState);
    formState.setProperty (PatchIds::name, "Untitled", nullptr);
    formState.setProperty (PatchIds::collection, BrowserIds::initRow, nullptr);
    state->appendChild (formState, nullptr);

    const auto firstRun = VordaAudioProcessorEditor::computeFirstRunSize (juce::Rectangle<int> (0, 0, 1920, 1080));
    const std::pair<const char*, int> sizes[] = {
        {"minimum", VordaAudioProcessorEditor::minimumWidth}, {"firstrun1080", firstRun.x}, {"design", browserWidth}};

    for (const float fontScale : {1.0f, 1.2f, 1.5f})
    {
        // Set before the look and the views are made, so whatever they read of it while being
        // built is already this round's scale.
        browserFontScale = fontScale;
        const auto fontName = juce::String (juce::roundToInt (fontScale * 100.0f));

        VORDA_UPB_LF look{std::make_unique<VORDA_UPB_StyleSheet>()};
        // Fonts are looked up through the default look, which holds the embedded faces.
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        juce::Component owner;
        owner.setLookAndFeel (&look);
        owner.setSize (browserWidth, browserHeight);
        // Declared before the views that are handed it, so it is destroyed after them.
        AlertManager alerts{&owner};

        VORDA_PatchLibraryComponent library (manager.getDirectoryList(), manager, state, alerts);
        QVJuce_UPB_Saving saveForm (state, manager, alerts);
        VORDA_PatchBrowser_PatchInfoDisplay info (manager.getLibrary());
        VORDA_PatchBrowser_BottomBar bar;
        for (auto* view : std::initializer_list<juce::Component*>{&library, &saveForm, &info, &bar})
            owner.addAndMakeVisible (*view);
        // All four lie at the owner's origin, one over another. Each is drawn by itself, so only
        // its size matters here.
        library.setBounds (0, 0, browserWidth, viewHeight);
        saveForm.setBounds (0, 0, browserWidth, viewHeight);
        info.setBounds (0, 0, browserWidth, infoHeight);
        bar.setBounds (0, 0, browserWidth, barHeight);
        // The look was set on the owner before these views existed, so they missed that notice.
        // Their handlers run here, with look and bounds in place.
        library.lookAndFeelChanged();
        saveForm.lookAndFeelChanged();

        // Something chosen in every column, and a patch with notes and tags selected.
        selectByText (library.collectionList, "Atmospheres", false);
        manager.getLibrary().selectPatch ("Choir of Eight", true);
        settleMessages();
        saveForm.refreshLists();
        settleMessages();

        for (const auto& [sizeName, editorWidth] : sizes)
        {
            const float scale = static_cast<float> (editorWidth) / static_cast<float> (browserWidth);
            const auto suffix = juce::String ("_") + sizeName + "_font" + fontName + ".png";

            // The round before left the form showing, so it is hidden again for the library's
            // pictures. After the last size it stays visible for the long-text pictures.
            saveForm.setVisible (false);
            bar.showLibraryButtons();
            failures +=
                writeBrowserPicture (snapshotAtScale (library, scale), folder.getChildFile ("browser_library" + suffix))
                    ? 0
                    : 1;
            // With the program-change column the other columns narrow.
            library.setShowProgChange (true);
            failures += writeBrowserPicture (snapshotAtScale (library, scale),
                                             folder.getChildFile ("browser_library_programchange" + suffix))
                            ? 0
                            : 1;
            // Taken out again, or the next size's plain library picture would show the column too.
            library.setShowProgChange (false);
            saveForm.setVisible (true);
            failures += writeBrowserPicture (snapshotAtScale (saveForm, scale),
                                             folder.getChildFile ("browser_save_form" + suffix))
                            ? 0
                            : 1;
            failures +=
                writeBrowserPicture (snapshotAtScale (info, scale), folder.getChildFile ("browser_info" + suffix)) ? 0
                                                                                                                   : 1;
            failures += writeBrowserPicture (snapshotAtScale (bar, scale), folder.getChildFile ("browser_bar" + suffix))
                            ? 0
                            : 1;
        }

        // A patch whose texts are each one word as long as the form's fields take, its category and
        // first type as long as a tag may be: the form and the info panel, with the notes shown whole.
        {
            auto patch = createEmptyPatchTree();
            auto metadata = patch.getChildWithName (PatchIds::metadata);
            // The limit counts bytes. "N" is one byte in UTF-8, so the number of repeats is also
            // the length in bytes.
            const auto longName = juce::String::repeatedString ("N", longestPatchNameBytes);
            metadata.setProperty (PatchIds::name, longName, nullptr);
            metadata.setProperty (PatchIds::author, juce::String::repeatedString ("a", longestPatchText), nullptr);
            metadata.setProperty (PatchIds::notes, juce::String::repeatedString ("n", longestPatchNotes), nullptr);
            metadata.setProperty (PatchIds::collection, "User", nullptr);
            metadata.setProperty (PatchIds::category, juce::String::repeatedString ("c", longestPatchText), nullptr);
            metadata.setProperty (PatchIds::types, juce::String::repeatedString ("t", longestPatchText) + ",Pad,",
                                  nullptr);
            // The record goes straight into the library's tree and no patch file is written; the
            // path only fills the record.
            manager.getLibrary().getLibrary().appendChild (createLibraryRecord (patch, "/nowhere/Long texts.xml"),
                                                           nullptr);
            manager.getLibrary().selectPatch (longName, true);
            saveForm.refreshTagLists();
            settleMessages();

            for (const auto& [sizeName, editorWidth] : sizes)
            {
                const float scale = static_cast<float> (editorWidth) / static_cast<float> (browserWidth);
                const auto suffix = juce::String ("_longtexts_") + sizeName + "_font" + fontName + ".png";
                failures += writeBrowserPicture (snapshotAtScale (saveForm, scale),
                                                 folder.getChildFile ("browser_save_form" + suffix))
                                ? 0
                                : 1;
                failures +=
                    writeBrowserPicture (snapshotAtScale (info, scale), folder.getChildFile ("browser_info" + suffix))
                        ? 0
                        : 1;
                info.showFullNotes();
                failures += writeBrowserPicture (snapshotAtScale (info, scale),
                                                 folder.getChildFile ("browser_info_notes_shown" + suffix))
                                ? 0
                                : 1;
                // The next size's plain info picture needs the notes folded again.
                info.hideFullNotes();
            }
            // Removed before the whole browser is drawn, so its lists do not show this patch. Left
            // in, each further font scale would also add another record of the same name.
            manager.getLibrary().getLibrary().removeChild (manager.getLibrary().findRecord (longName), nullptr);
        }

        // The whole browser in each of its views.
        {
            VORDA_PatchBrowser browser (manager, std::make_unique<VORDA_UPB_StyleSheet>());
            owner.addAndMakeVisible (browser);
            browser.setBounds (0, 0, browserWidth, browserHeight);
            browser.setFontScale (fontScale);
            selectByText (browser.library.collectionList, "Atmospheres", false);
            manager.getLibrary().selectPatch ("Choir of Eight", true);
            settleMessages();

            const std::pair<const char*, std::function<void()>> views[] = {
                {"library", [&browser] { browser.showLibraryView(); }},
                {"save", [&browser] { browser.showSaveView(); }},
                {"directory", [&browser] { browser.showDirectoryView(); }}};
            for (const auto& [viewName, show] : views)
            {
                show();
                settleMessages();
                for (const auto& [sizeName, editorWidth] : sizes)
                {
                    const float scale = static_cast<float> (editorWidth) / static_cast<float> (browserWidth);
                    const auto name =
                        juce::String ("browser_whole_") + viewName + "_" + sizeName + "_font" + fontName + ".png";
                    failures +=
                        writeBrowserPicture (snapshotAtScale (browser, scale), folder.getChildFile (name)) ? 0 : 1;
                }
            }
            browser.showLibraryView();
            owner.removeChildComponent (&browser);
        }

        // Everything lets go of `look` before it is destroyed at the end of this round: JUCE
        // asserts when a look is deleted while a component still uses it.
        alerts.clear();
        owner.removeAllChildren();
        owner.setLookAndFeel (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    browserFontScale = 1.0f;
    return failures;
}
} // namespace BrowserRenders
