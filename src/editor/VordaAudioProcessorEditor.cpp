#include "editor/VordaAudioProcessorEditor.h"

#include "patches/FolderScheme.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/MainDisplay.h"

namespace
{
// Without a display the design size stands in for the main display's user area.
juce::Rectangle<int> userAreaOrDesign (std::optional<juce::Rectangle<int>> userArea)
{
    return userArea.value_or (juce::Rectangle<int> (0, 0,
                                                    static_cast<int> (VordaAudioProcessorEditor::designWidthValue),
                                                    static_cast<int> (VordaAudioProcessorEditor::designHeightValue)));
}
} // namespace

VordaAudioProcessorEditor::SizeLimits
VordaAudioProcessorEditor::computeLimits (std::optional<juce::Rectangle<int>> userArea)
{
    const auto area = userAreaOrDesign (userArea);
    SizeLimits result{minimumWidth, minimumHeight, static_cast<int> (0.97 * area.getWidth()),
                      static_cast<int> (0.97 * area.getHeight())};
    // A display too small for the minimum keeps the window at the minimum.
    result.maximumWidth = std::max (result.maximumWidth, minimumWidth);
    result.maximumHeight = std::max (result.maximumHeight, minimumHeight);
    return result;
}

juce::Point<int> VordaAudioProcessorEditor::computeFirstRunSize (std::optional<juce::Rectangle<int>> userArea)
{
    const auto area = userAreaOrDesign (userArea);
    const int height = static_cast<int> (0.7 * static_cast<double> (area.getHeight()));
    const int width = static_cast<int> ((designWidthValue / designHeightValue) * static_cast<float> (height));
    return {width, height};
}

VordaAudioProcessorEditor::VordaAudioProcessorEditor (VordaAudioProcessor& processorToEdit,
                                                      const EditorServices& services)
    : juce::AudioProcessorEditor (processorToEdit), processorRef (processorToEdit),
      parameterState (processorToEdit.getParameterState()),
      settingsTree (std::make_shared<juce::ValueTree> (processorToEdit.getUserSettings())),
      rootView (processorToEdit, services)
{
    processorRef.editorActive.exchange (true);

    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (aspectRatio);
    setSize (static_cast<int> (designWidth), static_cast<int> (designHeight));

    limits = computeLimits (MainDisplay::getUserArea());
    setResizeLimits (limits.minimumWidth, limits.minimumHeight, limits.maximumWidth, limits.maximumHeight);

    initialiseDefaultSize();
    setSize (static_cast<int> (settingsTree->getProperty ("width", 0)),
             static_cast<int> (settingsTree->getProperty ("height", 0)));
    // A size stored on a larger display, or a first-run size below the minimum, is brought within
    // this display's limits.
    setBoundsConstrained (getBounds());

    commandManager.registerAllCommandsForTarget (&rootView);
    keyMappingHolder = getTopLevelComponent();
    keyMappingHolder->addKeyListener (commandManager.getKeyMappings());

    startTimer (focusPollMilliseconds);
    addAndMakeVisible (rootView);

    // The other builds select the default patch when the processor is made.
    auto& patchManager = processorRef.getPatchManager();
    if (rootView.getWrapperType() == juce::AudioProcessor::wrapperType_AAX && !patchManager.getCurrentPatch().isValid())
        patchManager.selectPatchByName (getDefaultPatchName());

    // The root view follows the tree: the stored browser visibility and font scale reach it now.
    for (int i = 0; i < settingsTree->getNumProperties(); ++i)
        settingsTree->sendPropertyChangeMessage (settingsTree->getPropertyName (i));
}

VordaAudioProcessorEditor::~VordaAudioProcessorEditor()
{
    if (keyMappingHolder != nullptr)
        keyMappingHolder->removeKeyListener (commandManager.getKeyMappings());

    // The learn target is one of this editor's controls.
    processorRef.setMidiLearnTarget (nullptr, nullptr);

    const juce::File dataFile (getGlobalDataFile());
    if (juce::File::isAbsolutePath (dataFile.getFullPathName()) && !dataFile.existsAsFile())
        dataFile.create();

    settingsTree->setProperty ("width", getWidth(), nullptr);
    settingsTree->setProperty ("height", getHeight(), nullptr);

    processorRef.editorActive.exchange (false);
    stopTimer();
}

void VordaAudioProcessorEditor::initialiseDefaultSize()
{
    if (static_cast<int> (settingsTree->getProperty ("width", 0)) != 0)
        return;

    const auto size = computeFirstRunSize (MainDisplay::getUserArea());
    defaultWidth = size.x;
    defaultHeight = size.y;
    settingsTree->setProperty ("width", defaultWidth, nullptr);
    settingsTree->setProperty ("height", defaultHeight, nullptr);
}

void VordaAudioProcessorEditor::resized()
{
    const int W = getWidth(), H = getHeight();
    rootView.setBounds (0, 0, W, H);

    if (firstLayout)
    {
        rootView.patchBrowser.setBounds (0, 0, W, std::min (H, static_cast<int> (0.691 * H)));
        firstLayout = false;
        return;
    }

    const float scale = static_cast<float> (W) / designWidth;
    const auto transform = juce::AffineTransform::scale (scale);
    rootView.patchBrowser.setTransform (transform);
    rootView.patchBrowser.setDisplayTransform (transform);
    // The browser's alerts keep their letters readable at the browser's new scale.
    rootView.patchBrowser.alertManager.layoutAlerts();
}

void VordaAudioProcessorEditor::timerCallback()
{
    if (!rootView.isShowing())
        return;
    stopTimer();
    // The window may have shown a while before this tick: the keyboard is taken only where the
    // musician has put it nowhere since the editor opened. The root view's grab asks the window
    // system for the focus, and would take it back from another instance's editor clicked
    // meanwhile, or from the program the musician went to after the window had the keyboard.
    auto* peer = getPeer();
    if (peer == nullptr || hasKeyboardFocus (true))
        return;
    auto* holder = juce::Component::getCurrentlyFocusedComponent();
    const bool goneToAnotherWindow = holder != nullptr && holder != keyboardHolderAtOpening.getComponent() &&
                                     holder->getTopLevelComponent() != getTopLevelComponent();
    const bool leftThisWindow = holder == nullptr && peer->getLastFocusedSubcomponent() != &peer->getComponent();
    if (goneToAnotherWindow || leftThisWindow)
        return;
    rootView.grabKeyboardFocus();
}
