#include "program/StandaloneFilterWindow.h"

#include "program/AudioMidiSettingsWindow.h"
#include "program/WindowFrame.h"

namespace tavrin
{
juce::Point<int> StandaloneFilterWindow::placeWindow (int storedX, int storedY, int width, int height,
                                                      juce::BorderSize<int> frame,
                                                      juce::Rectangle<int> storedDisplayArea,
                                                      juce::Rectangle<int> primaryArea)
{
    const juce::Rectangle<int> framed (frame.getLeftAndRight() + width, frame.getTopAndBottom() + height);
    const auto inside = [&framed] (juce::Rectangle<int> area, juce::Point<int> frameCorner)
    {
        return juce::Point<int> (
            juce::jlimit (area.getX(), std::max (area.getX(), area.getRight() - framed.getWidth()), frameCorner.x),
            juce::jlimit (area.getY(), std::max (area.getY(), area.getBottom() - framed.getHeight()), frameCorner.y));
    };
    const juce::Point<int> toWindow (frame.getLeft(), frame.getTop());

    if (storedX != noStoredPosition && storedY != noStoredPosition)
        return inside (storedDisplayArea, juce::Point<int> (storedX, storedY)) + toWindow;
    return inside (primaryArea, primaryArea.getCentre() - framed.getCentre()) + toWindow;
}

//==============================================================================
StandaloneFilterWindow::StandaloneFilterWindow (const juce::String& title, juce::Colour backgroundColour,
                                                juce::PropertySet* settingsToUse, bool takeOwnershipOfSettings,
                                                const juce::String& preferredDefaultDeviceName,
                                                const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                                const juce::Array<StandalonePluginHolder::PluginInOuts>& channels)
    : juce::DocumentWindow (title, backgroundColour,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
{
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    setConstrainer (&decoratorConstrainer);

    pluginHolder = std::make_unique<StandalonePluginHolder> (
        settingsToUse, takeOwnershipOfSettings, preferredDefaultDeviceName, preferredSetupOptions, channels);

    auto* settings = pluginHolder->settings.get();
    const int storedX = settings != nullptr ? settings->getIntValue ("windowX", noStoredPosition) : noStoredPosition;
    const int storedY = settings != nullptr ? settings->getIntValue ("windowY", noStoredPosition) : noStoredPosition;

    // Our own title bar: the window is asked for by its own corner, comes back where it was left with
    // any frame the window manager draws around it on the screen, and asks the window system for no
    // position it already has. From before the framework first writes the window's size hints.
    placement = std::make_unique<WindowPlacement> (
        *this,
        [this, storedX, storedY] (juce::BorderSize<int> frame)
        {
            const auto& displays = juce::Desktop::getInstance().getDisplays();
            const auto* primary = displays.getPrimaryDisplay();
            const auto primaryArea = primary != nullptr ? primary->userArea : juce::Rectangle<int> (0, 0, 1920, 1080);
            const auto* storedDisplay = displays.getDisplayForRect ({storedX, storedY, getWidth(), getHeight()});
            const auto storedArea = storedDisplay != nullptr ? storedDisplay->totalArea : primaryArea;
            return placeWindow (storedX, storedY, getWidth(), getHeight(), frame, storedArea, primaryArea);
        });

    auto* content = new MainContentComponent (*this, *pluginHolder);
    decoratorConstrainer.contentComponent = content;
    setContentOwned (content, true);

    // Resizable before the placement: the resizable border makes the window larger, and the whole
    // window must fit into the area.
    if (auto* editor = pluginHolder->processor->getActiveEditor())
        setResizable (editor->isResizable(), false);

    // Where the window goes before the window manager has shown it and its frame is known.
    setBoundsConstrained (getBounds().withPosition (placement->wantedPosition()));
}

StandaloneFilterWindow::~StandaloneFilterWindow()
{
    // The position that, asked again, puts the window and its frame where they are now.
    if (auto* settings = pluginHolder->settings.get())
    {
        const auto position = placement->getPositionToKeep();
        settings->setValue ("windowX", position.x);
        settings->setValue ("windowY", position.y);
    }

    pluginHolder->stopPlaying();
    decoratorConstrainer.contentComponent = nullptr;
    clearContentComponent();
    pluginHolder = nullptr;
    placement = nullptr;
}

void StandaloneFilterWindow::closeButtonPressed()
{
    // The close button may be pressed while an alert of the editor is open (a rescan's progress, a
    // question): the program quits as on a system request, which saves the state and dismisses the
    // alert without answering it; a running job stops when its task goes.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
    {
        application->systemRequestedQuit();
        return;
    }
    pluginHolder->savePluginState();
    juce::JUCEApplicationBase::quit();
}

void StandaloneFilterWindow::resized()
{
    // Until the window is settled where it is wanted, a size the window system reports is not the
    // musician's: the answer to an earlier request while later ones wait at a manager that answers
    // late (the window's first size, a raise), or a manager's own resize as it places the window. The
    // editor keeps its size, which is the one kept for the next start, and the window asks again for
    // the size around it.
    if (placement != nullptr && !placement->isSettled())
        if (auto* content = dynamic_cast<MainContentComponent*> (getContentComponent());
            content != nullptr && content->getEditor() != nullptr)
        {
            const auto around = getContentComponentBorder().addedTo (content->getSizeToContainEverything());
            if (getWidth() != around.getWidth() || getHeight() != around.getHeight())
            {
                placement->learnt (getBounds());
                setSize (around.getWidth(), around.getHeight());
                return;
            }
        }
    juce::DocumentWindow::resized();
}

juce::AudioProcessorEditor* StandaloneFilterWindow::getEditor() const
{
    if (auto* content = dynamic_cast<MainContentComponent*> (getContentComponent()))
        return content->getEditor();
    return nullptr;
}

std::unique_ptr<gui::AudioMidiSettingsSection> StandaloneFilterWindow::createAudioMidiSettings()
{
    if (pluginHolder == nullptr)
        return nullptr;
    return std::make_unique<gui::AudioMidiSettingsWindow> (*pluginHolder, pluginHolder->deviceManager,
                                                           pluginHolder->getMaximumInputChannels(),
                                                           pluginHolder->getMaximumOutputChannels());
}

//==============================================================================
void StandaloneFilterWindow::DecoratorConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                                                const juce::Rectangle<int>& previous,
                                                                const juce::Rectangle<int>& limits,
                                                                bool isStretchingTop, bool isStretchingLeft,
                                                                bool isStretchingBottom, bool isStretchingRight)
{
    auto* editor = contentComponent != nullptr ? contentComponent->getEditor() : nullptr;
    auto* editorConstrainer = editor != nullptr ? editor->getConstrainer() : nullptr;
    if (editorConstrainer == nullptr)
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, isStretchingTop, isStretchingLeft,
                                                       isStretchingBottom, isStretchingRight);
        return;
    }

    auto border = window.getContentComponentBorder();
    if (contentComponent->isShowingNotification())
        border.setTop (border.getTop() + MainContentComponent::notificationHeight);

    const auto requested = bounds;
    border.subtractFrom (bounds);
    editorConstrainer->checkBounds (bounds, border.subtractedFrom (previous), limits, isStretchingTop, isStretchingLeft,
                                    isStretchingBottom, isStretchingRight);
    border.addTo (bounds);
    bounds = bounds.withPosition (requested.getPosition());

    if (isStretchingTop && !isStretchingBottom)
        bounds = bounds.withBottomY (previous.getBottom());
    if (!isStretchingTop && isStretchingBottom)
        bounds = bounds.withY (previous.getY());
    if (isStretchingLeft && !isStretchingRight)
        bounds = bounds.withRightX (previous.getRight());
    if (!isStretchingLeft && isStretchingRight)
        bounds = bounds.withX (previous.getX());
}

//==============================================================================
MainContentComponent::NotificationArea::NotificationArea (juce::Button::Listener* settingsButtonListener)
    : notification ("notification", "Audio input is muted to avoid feedback loop"), settingsButton ("Settings...")
{
    setOpaque (true);
    notification.setColour (juce::Label::textColourId, juce::Colour (0xff000000));
    settingsButton.addListener (settingsButtonListener);
    addAndMakeVisible (notification);
    addAndMakeVisible (settingsButton);
}

void MainContentComponent::NotificationArea::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    g.setColour (juce::Colour (0xffb8860b));
    g.fillRect (area.removeFromBottom (1));
    g.setColour (juce::Colour (0xfffafad2));
    g.fillRect (area);
}

void MainContentComponent::NotificationArea::resized()
{
    auto area = getLocalBounds().reduced (5);
    settingsButton.setBounds (area.removeFromRight (70));
    notification.setBounds (area);
}

//==============================================================================
MainContentComponent::MainContentComponent (StandaloneFilterWindow& ownerWindow, StandalonePluginHolder& holderToUse)
    : owner (ownerWindow), holder (holderToUse), notification (this)
{
    auto& processor = *holder.processor;
    editor.reset (processor.hasEditor() ? processor.createEditorIfNeeded()
                                        : new juce::GenericAudioProcessorEditor (processor));
    inputMutedValue.referTo (holder.getMuteInputValue());

    if (editor != nullptr)
    {
        editor->addComponentListener (this);
        componentMovedOrResized (*editor, false, true);
        addAndMakeVisible (editor.get());
    }

    addChildComponent (notification);

    if (holder.getProcessorHasPotentialFeedbackLoop())
    {
        inputMutedValue.addListener (this);
        shouldShowNotification = inputMutedValue.getValue();
    }

    inputMutedChanged (shouldShowNotification);
}

MainContentComponent::~MainContentComponent()
{
    if (editor == nullptr)
        return;

    editor->removeComponentListener (this);
    if (holder.processor != nullptr)
        holder.processor->editorBeingDeleted (editor.get());
    editor = nullptr;
}

void MainContentComponent::inputMutedChanged (bool newInputMutedValue)
{
    shouldShowNotification = newInputMutedValue;
    notification.setVisible (shouldShowNotification);

    if (editor != nullptr)
    {
        const auto size = getSizeToContainEditor();
        setSize (size.getWidth(), size.getHeight() + (shouldShowNotification ? notificationHeight : 0));
    }
}

void MainContentComponent::valueChanged (juce::Value& value)
{
    inputMutedChanged (static_cast<bool> (value.getValue()));
}

void MainContentComponent::resized()
{
    auto area = getLocalBounds();
    if (shouldShowNotification)
        notification.setBounds (area.removeFromTop (std::min (notificationHeight, area.getHeight())));

    if (editor == nullptr)
        return;

    const auto newPosition = area.getTopLeft().toFloat().transformedBy (editor->getTransform().inverted());
    if (preventResizingEditor)
    {
        editor->setTopLeftPosition (newPosition.roundToInt());
        return;
    }

    editor->setBoundsConstrained (
        editor->getLocalArea (this, area.toFloat()).withPosition (newPosition).toNearestInt());
    // The editor keeps to its limits. Where its size stayed the same (a window at its smallest asked
    // for less by a window manager's frame or from outside, which passes no constrainer), the window
    // still takes the editor's size again, as it does whenever the editor's size changes.
    const auto editorArea = getSizeToContainEditor();
    if (getWidth() != editorArea.getWidth() ||
        getHeight() != editorArea.getHeight() + (shouldShowNotification ? notificationHeight : 0))
        componentMovedOrResized (*editor, false, true);
}

void MainContentComponent::componentMovedOrResized (juce::Component&, bool, bool)
{
    const juce::ScopedValueSetter<bool> preventing (preventResizingEditor, true);
    const auto rect = getSizeToContainEditor();
    setSize (rect.getWidth(), rect.getHeight() + (shouldShowNotification ? notificationHeight : 0));
}

juce::Rectangle<int> MainContentComponent::getSizeToContainEverything() const
{
    const auto editorArea = getSizeToContainEditor();
    return editorArea.withHeight (editorArea.getHeight() + (shouldShowNotification ? notificationHeight : 0));
}

juce::Rectangle<int> MainContentComponent::getSizeToContainEditor() const
{
    if (editor != nullptr)
        return getLocalArea (editor.get(), editor->getLocalBounds());
    return {};
}
} // namespace tavrin
