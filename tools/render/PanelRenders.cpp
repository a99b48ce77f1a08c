/*
 * Renders eight PNG pictures of the voice-module views into a "panels" subfolder and counts the
 * ones that could not be written. One patch and one wired set of views serve all eight, so each
 * picture starts from the state the one before it left. Single panels are lent to a bare
 * component, drawn and handed back; then the mixers, the full set of modules, and modules with
 * mixers are drawn from the same objects. The message loop is not run in between, so state is
 * pushed into the views directly.
 */
#include "PanelRenders.h"
#include "RenderPictures.h"

#include "editor/ModuleWiring.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/EmbeddedFonts.h"
#include "widgets/QVJuce_TextDisplay.h"

#include <iostream>

namespace
{
// The sizes the panels have in the editor at its design size (2551 x 1580).
constexpr int moduleWidth = 571, moduleHeight = 545;
// A zoomed panel covers two by two modules: 2 x 571 = 1142 wide and 2 x 545 + 1 = 1091 high, the
// full height of the modules' area.
constexpr int zoomedWidth = 1142, zoomedHeight = 1091;
constexpr int mixerWidth = 266, mixerHeight = 545;
// Four modules across plus one pixel make 4 x 571 + 1 = 2285, and the mixer column beside them
// gives 266 + 2285 = 2551, the design width. These sizes have to change together.
constexpr int modulesWidth = 2285, modulesHeight = 1091;

// A patch with something to see: different settings per module, amounts that show as rings.
void setUpModulesPatch (VordaAudioProcessor& processor)
{
    for (int n = 1; n <= 8; ++n)
    {
        const auto voice = "voice" + juce::String (n);
        // Runs from 0 for voice 1 to 1 for voice 8, so the cutoff climbs from 0.35 to 0.75 while
        // the resonance falls from 0.7 to 0.2.
        const float spread = static_cast<float> (n - 1) / 7.0f;
        // Values are in each parameter's own units; the helper converts and clamps them. An id the
        // processor does not know is skipped silently, so a misspelt one shows up only as an
        // unchanged control.
        RenderPictures::setPlainValue (processor, voice + "vcfcutoff", 0.35f + 0.4f * spread);
        RenderPictures::setPlainValue (processor, voice + "vcfresonance", 0.2f + 0.5f * (1.0f - spread));
        RenderPictures::setPlainValue (processor, voice + "vco1frequency", static_cast<float> (n - 4) * 3.0f);
        RenderPictures::setPlainValue (processor, voice + "vco2frequency", 7.0f);
        RenderPictures::setPlainValue (processor, voice + "vco1mod", 0.3f);
        RenderPictures::setPlainValue (processor, voice + "vco2pulse", 0.25f + 0.05f * static_cast<float> (n));
        RenderPictures::setPlainValue (processor, voice + "env1attack", 0.3f);
        RenderPictures::setPlainValue (processor, voice + "env1decay", 1.2f);
        RenderPictures::setPlainValue (processor, voice + "env2sustain", 0.4f);
        RenderPictures::setPlainValue (processor, voice + "vco1modsource", static_cast<float> (n % 3));
        RenderPictures::setPlainValue (processor, voice + "vcfmodsource", 2.0f);
        RenderPictures::setPlainValue (processor, voice + "master", 0.55f + 0.05f * static_cast<float> (n % 4));
        // The remainders 1, 2, 0 for voices 1 to 3 give 0.5, 0.6 and 0.4: centre and a little to
        // either side of it.
        RenderPictures::setPlainValue (processor, voice + "pan", 0.5f + 0.1f * static_cast<float> ((n % 3) - 1));
        RenderPictures::setPlainValue (processor, voice + "PRESSUREAMOUNT", 0.35f);
        RenderPictures::setPlainValue (processor, voice + "V1MPressureTrim", -0.25f);
        RenderPictures::setPlainValue (processor, voice + "AmpPressureTrim", 0.2f);
        RenderPictures::setPlainValue (processor, voice + "vcfvelocity", 0.5f);
        RenderPictures::setPlainValue (processor, voice + "VCO1V", -0.3f);
        RenderPictures::setPlainValue (processor, voice + "AmpVelocity", 0.4f);
        RenderPictures::setPlainValue (processor, voice + "VCO3LFOMODE", 1.0f);
        // Eight voices are enough to reach all six values here and all five of PRESSUREDEST below.
        RenderPictures::setPlainValue (processor, voice + "LFOWV", static_cast<float> (n % 6));
        RenderPictures::setPlainValue (processor, voice + "PRESSUREDEST", static_cast<float> (n % 5));
        RenderPictures::setPlainValue (processor, voice + "vcfkeyscalecentre", 60.0f);
    }
    RenderPictures::setPlainValue (processor, "voice3lfosync", 1.0f);
    RenderPictures::setPlainValue (processor, "voice2solo", 1.0f);
    RenderPictures::setPlainValue (processor, "voice6mute", 1.0f);
    RenderPictures::setPlainValue (processor, "UpperModuleAmp", 0.8f);
}

// The editor's pieces of the voice modules, wired as the root view wires them.
struct ModuleScene
{
    explicit ModuleScene (VordaAudioProcessor& processorToUse)
        : processor (processorToUse), modules (processor, processor.getParameterState()), lowerMixer (1, processor),
          upperMixer (2, processor), display (processor, nullptr)
    {
        // Wiring waits for the constructor body because it takes the modules, both mixers and the
        // display, which must exist first.
        rings = ModuleWiring::wireAll (processor.getParameterState(), modules, lowerMixer, upperMixer,
                                       processor.getParameterState().undoManager, &display);
        modules.setBounds (0, 0, modulesWidth, modulesHeight);
        upperMixer.setBounds (0, 0, mixerWidth, mixerHeight);
        // One pixel taller than the upper mixer, since 1091 - 545 = 546; the combined picture
        // gives it the same height.
        lowerMixer.setBounds (0, 0, mixerWidth, mixerHeight + 1);
    }

    void setEditMode (int mode)
    {
        // Parameter and view are both set, so the picture does not depend on a parameter change
        // reaching the view by itself.
        RenderPictures::setPlainValue (processor, "EditMode", static_cast<float> (mode));
        modules.setEditMode (mode);
    }

    VordaAudioProcessor& processor;
    QVJuce_VORDA_KVOView modules;
    QVJuce_VORDA_VolumePanel lowerMixer, upperMixer;
    QVJuce_TextDisplay display;
    // Declared last so that it is destroyed first, while the views and the display it was wired to
    // still exist.
    std::unique_ptr<VORDA_ATCoronaHandler> rings;
};

// A panel alone at a size, laid out with its ZOOM key as given, then handed back to its module.
juce::Image renderPanel (QVJuce_VORDA_KVO& module, QVJuce_VORDA_Panel& panel, juce::Button* unused, bool zoomed,
                         int width, int height)
{
    juce::ignoreUnused (unused);
    auto& front = module.frontPanel;
    auto& rear = module.rearPanel;
    // Both keys are set before the panel gets its bounds, because the layout that follows has to
    // see the zoom state.
    front.zoomButton.setValue (zoomed ? 1.0f : 0.0f);
    rear.zoomButton.setValue (zoomed ? 1.0f : 0.0f);

    juce::Component holder;
    holder.setSize (width, height);
    // Adding the panel here takes it away from its current parent, so the module is without it
    // until the end of this function.
    holder.addAndMakeVisible (panel);
    panel.setBounds (0, 0, width, height);
    const auto image = RenderPictures::snapshot (holder);
    holder.removeChildComponent (&panel);

    // Every call ends unzoomed and with the module's side restored, so the next picture does not
    // inherit this one's zoom.
    front.zoomButton.setValue (0.0f);
    rear.zoomButton.setValue (0.0f);
    module.restoreSide();
    return image;
}
} // namespace

namespace PanelRenders
{
int render (VordaAudioProcessor& processor, const juce::File& folder)
{
    EmbeddedTypefaceLookAndFeel lookAndFeel;
    // Set before any view is built. The scene lives in the inner block below, so its components
    // are gone before the default is reset and this object ends.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    int failures = 0;
    const auto output = folder.getChildFile ("panels");
    // The result is not checked: without the folder each of the eight writes fails and is counted.
    output.createDirectory();
    {
        setUpModulesPatch (processor);
        ModuleScene scene (processor);
        auto& module = scene.modules.getModule (3);

        const auto panelPicture = [&] (QVJuce_VORDA_Panel& panel, bool zoomed, int width, int height, const char* name)
        {
            if (!RenderPictures::writePng (renderPanel (module, panel, nullptr, zoomed, width, height),
                                           output.getChildFile (name)))
                ++failures;
        };
        panelPicture (module.frontPanel, false, moduleWidth, moduleHeight, "module_front.png");
        panelPicture (module.rearPanel, false, moduleWidth, moduleHeight, "module_rear.png");
        panelPicture (module.frontPanel, true, zoomedWidth, zoomedHeight, "module_front_zoomed.png");
        panelPicture (module.rearPanel, true, zoomedWidth, zoomedHeight, "module_rear_zoomed.png");

        // The panels were last laid out at the lent sizes, up to 1142 x 1091, so the modules are
        // laid out again before anything else is drawn from them.
        scene.modules.resized();
        if (!RenderPictures::writePng (RenderPictures::snapshot (scene.upperMixer),
                                       output.getChildFile ("mixer_upper.png")))
            ++failures;
        if (!RenderPictures::writePng (RenderPictures::snapshot (scene.lowerMixer),
                                       output.getChildFile ("mixer_lower.png")))
            ++failures;

        // The eight modules: two turned over, one locked, group editing on, module 8 learning.
        for (int n : {6, 7})
        {
            scene.modules.getModule (n).flipButton.setValue (1.0f);
            scene.modules.getModule (n).setCurrentTabIndex (1);
        }
        scene.modules.getModule (4).setModuleLocked (1.0f);
        scene.setEditMode (0);
        auto& state = processor.getParameterState();
        // Module 8 learns on its front and module 7, turned over above, on its rear, so each
        // overlay is on the side that shows.
        scene.modules.getModule (8).frontPanel.setMidiLearnMode (true, state);
        scene.modules.getModule (7).rearPanel.setMidiLearnMode (true, state);
        scene.modules.setBounds (0, 0, modulesWidth, modulesHeight);
        // Called directly because setBounds with unchanged bounds does not trigger a layout.
        scene.modules.resized();
        if (!RenderPictures::writePng (RenderPictures::snapshot (scene.modules),
                                       output.getChildFile ("all_modules.png")))
            ++failures;

        // The modules' row beside the mixer column, as the editor shows it, in offset mode.
        scene.setEditMode (2);
        // Only the learn overlays are taken off; modules 6 and 7 stay turned over and module 4
        // stays locked in this picture.
        scene.modules.getModule (8).frontPanel.setMidiLearnMode (false, state);
        scene.modules.getModule (7).rearPanel.setMidiLearnMode (false, state);
        juce::Component editorTop;
        editorTop.setSize (mixerWidth + modulesWidth, modulesHeight);
        editorTop.addAndMakeVisible (scene.upperMixer);
        editorTop.addAndMakeVisible (scene.lowerMixer);
        editorTop.addAndMakeVisible (scene.modules);
        scene.upperMixer.setBounds (0, 0, mixerWidth, mixerHeight);
        scene.lowerMixer.setBounds (0, mixerHeight, mixerWidth, modulesHeight - mixerHeight);
        scene.modules.setBounds (mixerWidth, 0, modulesWidth, modulesHeight);
        if (!RenderPictures::writePng (RenderPictures::snapshot (editorTop),
                                       output.getChildFile ("editor_modules_offset.png")))
            ++failures;
        // The views are members of the scene, so they are detached from this local parent before
        // it is destroyed.
        editorTop.removeAllChildren();
    }

    // The default must not keep pointing at a local object once this function returns.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return failures;
}
} // namespace PanelRenders
