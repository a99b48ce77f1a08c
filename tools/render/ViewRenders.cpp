/*
 * Draws the editor's performance views in nine scenes at three editor sizes, 27 pictures in all,
 * into a "views" subfolder. A scene names its picture, picks the view out of the root view, and
 * brings a set-up and a tear-down. All scenes share one processor and one editor, so a tear-down
 * has to undo what its set-up changed or the change leaks into later pictures. The message loop
 * runs after every change of state or size, so that pending updates arrive before the view is
 * drawn.
 */
#include "ViewRenders.h"

#include "RenderPictures.h"

#include "editor/VordaAudioProcessorEditor.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/MainDisplay.h"

#include <iostream>

namespace
{
void setPlain (VordaAudioProcessor& processor, const juce::String& id, float plainValue)
{
    RenderPictures::setPlainValue (processor, id, plainValue);
}

void settleViews()
{
    RenderPictures::settle();
}

// Drawn without an alpha channel: whatever the view leaves unpainted comes out black instead of
// transparent.
bool writeView (juce::Component& component, const juce::File& file)
{
    return RenderPictures::writePng (RenderPictures::snapshot (component, 1.0f, juce::Image::RGB), file);
}

struct ViewScene
{
    // Goes into the file name, so it must be unique; a repeated name would overwrite the earlier
    // scene's pictures.
    const char* name;
    // The view to draw.
    std::function<juce::Component&(QVJuce_VORDA_GUI&)> view;
    // Runs once per scene, before the first size; the state it makes has to last through all three
    // resizes.
    std::function<void (VordaAudioProcessor&, QVJuce_VORDA_GUI&)> setUp;
    std::function<void (VordaAudioProcessor&, QVJuce_VORDA_GUI&)> tearDown;
};

// Returns a reference because the view belongs to the editor; the lambdas in the table spell out
// their return type for the same reason.
juce::Component& strip (QVJuce_VORDA_GUI& root)
{
    return root.keyPatchView;
}

// The key's value and the visible area are set separately, so that the key drawn agrees with what
// is shown.
void showSequencer (QVJuce_VORDA_GUI& root, bool shown)
{
    root.keyPatchView.viewSwitchButton.setValue (shown ? 1.0f : 0.0f);
    root.keyPatchView.showLowerArea (shown ? 1 : 0);
}

void zoomSequencer (QVJuce_VORDA_GUI& root, bool zoomed)
{
    auto& panel = root.getSequencerView();
    panel.zoomButton.setValue (zoomed ? 1.0f : 0.0f);
    // The key's handler is called by hand with the value just set, so it must already be assigned
    // when a scene runs.
    panel.zoomButton.onClick (zoomed ? 1.0f : 0.0f);
}

std::vector<ViewScene> viewScenes()
{
    const auto nothing = [] (VordaAudioProcessor&, QVJuce_VORDA_GUI&) {};
    const auto keyboardMode = [] (float voiceMode, float unison, float cycle, float split)
    {
        // Captures by value: the returned function runs long after keyboardMode has returned and
        // its arguments are gone.
        return [=] (VordaAudioProcessor& p, QVJuce_VORDA_GUI&)
        {
            setPlain (p, "KeyboardVoiceMode", voiceMode);
            setPlain (p, "KeyboardUnison", unison);
            setPlain (p, "KeyboardPolyCycle", cycle);
            setPlain (p, "KeyboardSplit", split);
        };
    };
    // Tear-downs put the keyboard parameters back to 0 but EditMode back to 1, as 0 and 2 are the
    // two modes the global scenes draw.
    return {
        {"strip_keyboard", strip, nothing, nothing},
        {"strip_mono_unison", strip, keyboardMode (1.0f, 1.0f, 0.0f, 0.0f), keyboardMode (0.0f, 0.0f, 0.0f, 0.0f)},
        {"strip_legato_cycle_split", strip, keyboardMode (2.0f, 0.0f, 1.0f, 1.0f),
         keyboardMode (0.0f, 0.0f, 0.0f, 0.0f)},
        {"strip_sequencer_locks_on", strip,
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             // Each lock needs two calls, one for the key and one for the lock state. The
             // sequencer's lock key sits on its own view, while its state is set through the
             // strip.
             showSequencer (root, true);
             setPlain (p, "SequencerOn", 1.0f);
             root.keyPatchView.fxLockButton.setValue (1.0f);
             root.keyPatchView.setFxLocked (true);
             root.getSequencerView().lockButton.setValue (1.0f);
             root.keyPatchView.setSequencerLocked (true);
             root.getSequencerView().showStep (2);
         },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             root.keyPatchView.fxLockButton.setValue (0.0f);
             root.keyPatchView.setFxLocked (false);
             root.getSequencerView().lockButton.setValue (0.0f);
             root.keyPatchView.setSequencerLocked (false);
             root.getSequencerView().clearStepLights();
             setPlain (p, "SequencerOn", 0.0f);
             showSequencer (root, false);
         }},
        {"sequencer_normal", [] (QVJuce_VORDA_GUI& root) -> juce::Component& { return root.getSequencerView(); },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             showSequencer (root, true);
             setPlain (p, "DelaySync", 1.0f);
             root.getSequencerView().showStep (4);
         },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI& root)
         {
             setPlain (p, "DelaySync", 0.0f);
             // A step light set by hand is also cleared by hand, or it would still be lit in the
             // next sequencer picture.
             root.getSequencerView().clearStepLights();
             showSequencer (root, false);
         }},
        {"sequencer_zoomed", [] (QVJuce_VORDA_GUI& root) -> juce::Component& { return root.getSequencerView(); },
         [] (VordaAudioProcessor&, QVJuce_VORDA_GUI& root)
         {
             showSequencer (root, true);
             zoomSequencer (root, true);
         },
         [] (VordaAudioProcessor&, QVJuce_VORDA_GUI& root)
         {
             // Undone in reverse order: the zoom is released while the sequencer is still shown.
             zoomSequencer (root, false);
             showSequencer (root, false);
         }},
        {"global_group", [] (QVJuce_VORDA_GUI& root) -> juce::Component& { return root.globalView; },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI&) { setPlain (p, "EditMode", 0.0f); },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI&) { setPlain (p, "EditMode", 1.0f); }},
        {"global_offset", [] (QVJuce_VORDA_GUI& root) -> juce::Component& { return root.globalView; },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI&) { setPlain (p, "EditMode", 2.0f); },
         [] (VordaAudioProcessor& p, QVJuce_VORDA_GUI&) { setPlain (p, "EditMode", 1.0f); }},
        {"about_box", [] (QVJuce_VORDA_GUI& root) -> juce::Component& { return root.infoView; },
         [] (VordaAudioProcessor&, QVJuce_VORDA_GUI& root) { root.infoView.setVisible (true); },
         [] (VordaAudioProcessor&, QVJuce_VORDA_GUI& root) { root.infoView.setVisible (false); }},
    };
}
} // namespace

namespace ViewRenders
{
int render (const juce::File& folder)
{
    const auto output = folder.getChildFile ("views");
    output.createDirectory();
    int failures = 0;

    // Fixes the display size for the whole run, so the pictures do not depend on the machine. It
    // is declared before the editor and therefore outlives it.
    MainDisplay::ScopedOverride display (juce::Rectangle<int> (0, 0, 1920, 1080));
    const std::pair<const char*, juce::Point<int>> sizes[] = {
        {"minimum", {VordaAudioProcessorEditor::minimumWidth, VordaAudioProcessorEditor::minimumHeight}},
        {"first_run_1080p", VordaAudioProcessorEditor::computeFirstRunSize (juce::Rectangle<int> (0, 0, 1920, 1080))},
        {"design", {2551, 1580}}};

    // Outlives the editor, which sits in the inner block and refers to it.
    VordaAudioProcessor processor;
    {
        VordaAudioProcessorEditor editor (processor);
        auto& root = editor.getRootView();
        settleViews();
        for (const auto& scene : viewScenes())
        {
            // Runs at the size the previous scene ended with, so from the second scene on that is
            // 2551 x 1580.
            scene.setUp (processor, root);
            settleViews();
            for (const auto& [sizeName, size] : sizes)
            {
                editor.setSize (size.x, size.y);
                // With the default 60 ms, five waits per scene and two outside the loop make 47
                // waits, close to three seconds.
                settleViews();
                // For example strip_keyboard_minimum.png.
                const auto name = juce::String (scene.name) + "_" + sizeName + ".png";
                if (!writeView (scene.view (root), output.getChildFile (name)))
                    ++failures;
            }
            scene.tearDown (processor, root);
            settleViews();
        }
    }
    // Delivers messages still queued after the editor has gone, while the processor they may
    // concern is alive.
    settleViews();
    return failures;
}
} // namespace ViewRenders
