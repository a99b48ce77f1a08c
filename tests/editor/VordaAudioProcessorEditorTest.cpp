#include "EditorShellRig.h"

#include "patches/FolderScheme.h"
#include "processor/VordaAudioProcessor.h"
#include "support/AllocationGuard.h"
#include "support/WaitLimits.h"
#include "widgets/EmbeddedPictures.h"

#include <gtest/gtest.h>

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
