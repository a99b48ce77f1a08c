// The patch browser from a click to the sound, over the factory bank as the instrument ships it: the
// editor in a window at its first-run size, the browser opened with Alt+L, patch rows clicked with the
// mouse; the key and patch strip's display then names the patch, the host parameters hold its values
// and a held note sounds as loud as the patch's level and filter say; a double-click loads once and
// closes the browser. Needs a display: without one it skips, and CTest runs it again under a virtual
// X server.
#include "browser/QVJuce_UPB_PatchList.h"
#include "browser/VORDA_PatchBrowser.h"
#include "editor/VordaAudioProcessorEditor.h"
#include "patches/FolderScheme.h"
#include "patches/MessageNames.h"
#include "processor/ProcessorTestHost.h"
#include "support/AllocationGuard.h"
#include "support/ComponentSearch.h"
#include "support/PatchFileRefusals.h"
#include "support/ScreenPointer.h"
#include "support/WindowEvents.h"
#include "views/QVJuce_VORDA_KeyPatchView.h"
#include "widgets/MainDisplay.h"
#include "widgets/PatchBrowserControl.h"
#include "widgets/QVJuce_TextDisplay.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using vorda::test::findFirstOfClass;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Runs the message loop until `done` holds; the cap only stops a test whose patch never arrives (on a
// loaded machine a load can take many seconds).
template <typename Predicate> bool waitUntil (Predicate done)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 120000;
    while (!done() && juce::Time::getMillisecondCounter() < giveUp)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return done();
}

// The level of one held middle C at velocity 100 once its attack is over: the RMS of both channels
// from 0.5 s to 1 s after the key went down, in dB. The key is then let go and the tail left to
// die away, so the next measurement starts from silence. Rendered as the audio thread would, without
// touching the heap.
double heldNoteLevel (VordaAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer noteOn, noteOff, nothing;
    for (auto* midi : {&noteOn, &noteOff, &nothing})
        midi->ensureSize (1024);
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), 0);
    noteOff.addEvent (juce::MidiMessage::noteOff (1, 60), 0);

    const int halfSecond = static_cast<int> (sampleRate / 2) / blockSize;
    const int tailBlocks = 8 * halfSecond;
    double sum = 0.0;
    long samples = 0;
    {
        vorda::test::AllocationGuard guard;
        for (int block = 0; block < 2 * halfSecond; ++block)
        {
            processor.processBlock (buffer, block == 0 ? noteOn : nothing);
            if (block < halfSecond)
                continue;
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    sum += static_cast<double> (buffer.getSample (channel, i)) * buffer.getSample (channel, i);
            samples += 2 * blockSize;
        }
        processor.processBlock (buffer, noteOff);
        for (int block = 0; block < tailBlocks; ++block)
            processor.processBlock (buffer, nothing);
    }
    return 10.0 * std::log10 (std::max (sum / static_cast<double> (samples), 1.0e-20));
}

// A value of the patch file's parameter data (plain units), or NaN when the file lacks it.
double patchFileValue (const juce::String& path, const juce::String& parameterId)
{
    if (auto xml = juce::parseXML (juce::File (path)))
        if (auto* data = xml->getChildByName ("parameter_data"))
            for (auto* parameter : data->getChildWithTagNameIterator ("PARAM"))
                if (parameter->getStringAttribute ("id") == parameterId)
                    return parameter->getDoubleAttribute ("value");
    return std::nan ("");
}

// The browser's newest alert still waiting for an answer, or null.
QVJuce_UPB_Alert* openAlertOf (VORDA_PatchBrowser& browser)
{
    for (auto it = browser.alertManager.getAlerts().rbegin(); it != browser.alertManager.getAlerts().rend(); ++it)
        if (!(*it)->isDismissed())
            return it->get();
    return nullptr;
}

// Counts the patch manager's loads as it announces them.
struct PatchLoadCount : QVJuce_UniversalPatchManager::Listener
{
    void patchAboutToLoad (QVJuce_UniversalPatchManager&) override { ++loads; }
    int loads = 0;
};

class PatchBrowserOnScreen : public ::testing::Test
{
protected:
    // The framework first, so the display is asked with the window system set up.
    juce::ScopedJuceInitialiser_GUI framework;

    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "needs a display";

        vorda::test::ignoreXErrors();

        // A fresh installation: the bank is extracted, the library lists it, the default patch loads.
        processor = vorda::test::makeProcessor (sampleRate, blockSize);
        editor = std::make_unique<VordaAudioProcessorEditor> (*processor);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        ASSERT_TRUE (waitUntil ([this] { return editor->isShowing(); })) << "the window never showed";
        // The editor takes the keyboard focus once its window shows; keys reach it from then on.
        ASSERT_TRUE (waitUntil (
            [this]
            {
                auto* focused = juce::Component::getCurrentlyFocusedComponent();
                return focused != nullptr && editor->isParentOf (focused);
            }))
            << "the editor never took the keyboard focus";
        processor->getPatchManager().addListener (&loadCount);
    }

    void TearDown() override
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
        if (processor != nullptr)
            processor->getPatchManager().removeListener (&loadCount);
    }

    // Opens the browser with Alt+L ("Open Patch Browser") and finds its Patch column and the strip's
    // display.
    void openBrowser()
    {
        browser = findFirstOfClass<VORDA_PatchBrowser> (*editor);
        ASSERT_NE (browser, nullptr);
        ASSERT_NE (dynamic_cast<PatchBrowserControl*> (browser), nullptr);
        EXPECT_FALSE (browser->isVisible()) << "a fresh instance opens without the browser";

        pressKey (juce::KeyPress ('l', juce::ModifierKeys::altModifier, 0));
        ASSERT_TRUE (waitUntil ([&] { return browser->isShowing(); })) << "Alt+L did not open the browser";

        list = findFirstOfClass<QVJuce_UPB_PatchList> (*browser, true);
        ASSERT_NE (list, nullptr) << "no Patch column on screen";
        auto* strip = findFirstOfClass<QVJuce_VORDA_KeyPatchView> (*editor);
        ASSERT_NE (strip, nullptr);
        display = findFirstOfClass<QVJuce_TextDisplay> (*strip);
        ASSERT_NE (display, nullptr);
    }

    juce::ComponentPeer& peer() { return *editor->getPeer(); }

    // A key pressed in the window, as the window system delivers it.
    void pressKey (const juce::KeyPress& key) { peer().handleKeyPress (key); }

    // Left clicks in the middle of the left part of the patch's row (clear of its heart and alpha
    // marks), made by the window system's own pointer: the pointer moves there, goes down and comes
    // up, `clicks` times in quick succession, the window system stamping each press and release
    // with the moment it takes it, as it does a hand's.
    void clickPatchRow (const juce::String& name, int clicks = 1)
    {
        auto& patchList = *list;
        const int row = patchList.getRowTree().indexOf (patchList.getRowTree().getChildWithName (name));
        ASSERT_GE (row, 0) << name << " is not in the Patch column";
        // Scrolled into sight as the user would with the wheel.
        patchList.scrollToEnsureRowIsOnscreen (row);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        const auto rowArea = patchList.getRowPosition (row, true);
        const juce::Point<int> onRow (rowArea.getX() + rowArea.getWidth() * 3 / 10, rowArea.getCentreY());
        auto* hit = editor->getComponentAt (editor->getLocalPoint (&patchList, onRow));
        ASSERT_TRUE (hit != nullptr && (hit == &patchList || patchList.isParentOf (hit)))
            << "something covers the row of " << name;
        ASSERT_TRUE (pointer.isUsable()) << "the display offers no pointer of its own (XTEST)";
        pointer.clickAt (patchList.localPointToGlobal (onRow), clicks);
    }

    // Clicks the patch's row and waits until it has loaded, once, and the strip names it.
    void choosePatch (const juce::String& name, int clicks = 1)
    {
        const int loadsBefore = loadCount.loads;
        ASSERT_NO_FATAL_FAILURE (clickPatchRow (name, clicks));
        auto& manager = processor->getPatchManager();
        EXPECT_TRUE (waitUntil ([&] { return manager.getCurrentPatchName() == name; }))
            << "the click loaded " << manager.getCurrentPatchName() << ", not " << name;
        EXPECT_TRUE (waitUntil ([&] { return display->getPatchNameText() == name; }))
            << "the strip shows \"" << display->getPatchNameText() << "\"";
        EXPECT_EQ (loadCount.loads - loadsBefore, 1) << "loads of " << name;
        EXPECT_EQ (list->getSelectedRow(), list->getRowTree().indexOf (list->getRowTree().getChildWithName (name)))
            << "the Patch column highlights the patch";

        // The host parameters now hold the patch file's values.
        const auto path = manager.getLibrary().findRecord (name)["path"].toString();
        for (const auto* id : {"voice1master", "voice1vcfcutoff", "voice8master"})
            EXPECT_NEAR (vorda::test::plainValue (*processor, id), patchFileValue (path, id), 1.0e-3)
                << id << " after choosing " << name;
    }

    std::unique_ptr<VordaAudioProcessor> processor;
    MainDisplay::ScopedOverride mainDisplay{juce::Rectangle<int> (0, 0, 1920, 1080)};
    std::unique_ptr<VordaAudioProcessorEditor> editor;
    PatchLoadCount loadCount;
    vorda::test::ScreenPointer pointer;
    VORDA_PatchBrowser* browser = nullptr;
    QVJuce_UPB_PatchList* list = nullptr;
    QVJuce_TextDisplay* display = nullptr;
};

TEST_F (PatchBrowserOnScreen, AClickedPatchRowLoadsThePatchNamesItOnTheStripAndSoundsAtItsLevel)
{
    ASSERT_GT (processor->getPatchManager().getLibrary().getLibrary().getNumChildren(), 50)
        << "the factory bank is in the library";

    ASSERT_NO_FATAL_FAILURE (openBrowser());

    // An organ at a third of the full module level through a half-open filter, then a lead at 0.86
    // through a filter opened further: the second must sound clearly louder.
    const juce::String organ = "Organ Drawn", lead = "Whistle Lead";
    ASSERT_NO_FATAL_FAILURE (choosePatch (organ));
    const double organLevel = heldNoteLevel (*processor);
    const float organMaster = vorda::test::plainValue (*processor, "voice1master");
    const float organCutoff = vorda::test::plainValue (*processor, "voice1vcfcutoff");

    ASSERT_NO_FATAL_FAILURE (choosePatch (lead));
    const double leadLevel = heldNoteLevel (*processor);
    ASSERT_LT (organMaster, vorda::test::plainValue (*processor, "voice1master"));
    ASSERT_LT (organCutoff, vorda::test::plainValue (*processor, "voice1vcfcutoff"));

    EXPECT_GT (organLevel, -40.0) << "the organ sounds";
    EXPECT_GT (leadLevel - organLevel, 3.0) << "organ " << organLevel << " dB, lead " << leadLevel << " dB";
    EXPECT_TRUE (browser->isVisible()) << "single clicks leave the browser open";
}

TEST_F (PatchBrowserOnScreen, ADoubleClickedPatchRowLoadsThePatchOnceAndClosesTheBrowser)
{
    ASSERT_NO_FATAL_FAILURE (openBrowser());
    const int loadsBefore = loadCount.loads;
    ASSERT_NO_FATAL_FAILURE (choosePatch ("Solo Saw", 2));
    EXPECT_TRUE (waitUntil ([&] { return !browser->isVisible(); })) << "the browser stayed open";
    EXPECT_EQ (loadCount.loads - loadsBefore, 1) << "loads of the double-clicked patch";
    EXPECT_FALSE (static_cast<bool> (processor->getUserSettings()["isBrowserVisible"]))
        << "the next editor opens without the browser";
}

TEST_F (PatchBrowserOnScreen, MonoAndPolyPlayTheirFactoryPatchesAlsoWhenTheirFilesAreGone)
{
    // The musician deleted both files by hand while the program runs: pressed at once, while the
    // library still lists them, and again after the next rescan, which lists neither.
    auto& manager = processor->getPatchManager();
    for (const char* name : {"Mono", "Poly"})
        ASSERT_TRUE (juce::File (getFactoryPresetsDirectory())
                         .getChildFile ("Init")
                         .getChildFile (juce::String (name) + ".xml")
                         .deleteFile());

    const vorda::test::PatchFileRefusals refusals (manager);

    auto* strip = findFirstOfClass<QVJuce_VORDA_KeyPatchView> (*editor);
    ASSERT_NE (strip, nullptr);
    for (const bool rescanned : {false, true})
    {
        SCOPED_TRACE (rescanned ? "after a rescan" : "before a rescan");
        if (rescanned)
            manager.rescanDirectories (nullptr);
        ASSERT_NE (manager.getLibrary().findRecord ("Mono").isValid(), rescanned);
        ASSERT_NE (manager.getLibrary().findRecord ("Poly").isValid(), rescanned);
        for (auto [button, name, voiceMode] :
             {std::tuple{&strip->monoButton, "Mono", 1.0f}, std::tuple{&strip->polyButton, "Poly", 0.0f}})
        {
            button->onClick (1.0f);
            EXPECT_EQ (manager.getCurrentPatchName(), name);
            EXPECT_EQ (vorda::test::plainValue (*processor, "KeyboardVoiceMode"), voiceMode) << name;
            EXPECT_GT (heldNoteLevel (*processor), -40.0) << name << " sounds";
        }
    }
    EXPECT_EQ (refusals.said.joinIntoString ("\n"), "") << "nothing says a file is missing";
}
// MONO and POLY with their files gone: the browser describes the copy that plays (its name, its
// tags), never the patch that played before it, so a save is never offered that patch's file; a
// quick save says which file is not there, what was not saved and how to keep the sound, before a
// rescan (the library still lists the file) and after it (as after a restart) alike.
TEST_F (PatchBrowserOnScreen, MonoAndPolyWithTheirFilesGoneAreDescribedAsTheyPlayAndAQuickSaveSaysWhy)
{
    auto& manager = processor->getPatchManager();
    const auto init = juce::File (getFactoryPresetsDirectory()).getChildFile ("Init");
    for (const char* name : {"Mono", "Poly"})
        ASSERT_TRUE (init.getChildFile (juce::String (name) + ".xml").deleteFile());
    ASSERT_NO_FATAL_FAILURE (openBrowser());
    auto* strip = findFirstOfClass<QVJuce_VORDA_KeyPatchView> (*editor);
    ASSERT_NE (strip, nullptr);
    const juce::String before = "Organ Drawn";
    const auto beforeCollection = manager.getLibrary().findRecord (before)["collection"].toString();
    manager.getQuickSaveConfirmationState().setProperty ("state", false, nullptr);

    for (const bool rescanned : {false, true})
    {
        SCOPED_TRACE (rescanned ? "after a rescan" : "before a rescan");
        if (rescanned)
        {
            manager.rescanDirectories (nullptr);
            ASSERT_TRUE (waitUntil ([&] { return !manager.getLibrary().findRecord ("Mono").isValid(); }));
        }
        for (auto [button, name] : {std::pair{&strip->monoButton, "Mono"}, std::pair{&strip->polyButton, "Poly"}})
        {
            SCOPED_TRACE (name);
            ASSERT_TRUE (manager.selectPatchByName (before));
            ASSERT_TRUE (waitUntil ([&] { return display->getPatchNameText() == before; }));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            ASSERT_EQ (browser->saveForm.formTree["name"].toString(), before);
            const auto organFile = juce::File (manager.getLibrary().findRecord (before)["path"].toString());
            const auto organText = organFile.loadFileAsString();
            button->onClick (1.0f);
            ASSERT_EQ (manager.getCurrentPatchName(), name);
            // The browser follows the change once the message loop comes round.
            EXPECT_TRUE (waitUntil ([&] { return display->getPatchNameText() == name; }));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            EXPECT_EQ (browser->infoPanel.nameLabel.getText(), name) << "the header shows another patch";
            const auto form = browser->saveForm.formTree;
            EXPECT_EQ (form["name"].toString(), name);
            EXPECT_NE (form["collection"].toString(), beforeCollection) << "the form holds the tags of " << before;
            EXPECT_NE (browser->saveForm.nameField.getText(), before);
            if (rescanned)
                EXPECT_LT (list->getSelectedRow(), 0) << "a row looks chosen though its patch does not play";

            browser->saveFlows.quickSave();
            auto* alert = openAlertOf (*browser);
            ASSERT_NE (alert, nullptr) << "the quick save said nothing";
            EXPECT_EQ (alert->getMessage(),
                       "The patch \"" + juce::String (name) + "\" was not saved: its file " +
                           MessageNames::quotedPath (init.getChildFile (juce::String (name) + ".xml")) +
                           " is not there any more.\nTo keep the sound, save it as a new patch with Save.");
            alert->getButton (0).onClick();
            EXPECT_FALSE (init.getChildFile (juce::String (name) + ".xml").exists());
            EXPECT_EQ (organFile.loadFileAsString(), organText) << "the patch played before was written";
        }
    }
}
} // namespace
