// The standalone program's main window "Vorda": a document window with minimise and close buttons
// and no menu, holding the plug-in holder and, as its content, the processor's editor. It keeps
// its position in the settings file and comes back there with the window manager's frame on the
// screen, and offers the settings dialogue the audio and MIDI section (the dialogue finds it on the
// desktop through AudioMidiSettingsSource). Message thread only.
#pragma once

#include "program/StandalonePluginHolder.h"
#include "program/WindowFrame.h"
#include "standalone/AudioMidiSettingsSource.h"

namespace tavrin
{
class StandaloneFilterWindow : public juce::DocumentWindow, public AudioMidiSettingsSource
{
public:
    // Where the corner of a window of the given size goes, with the frame a window manager draws
    // around it: the frame's corner at a stored position (neither coordinate -100), pulled so that
    // the window and its frame lie wholly on the display it was on (its whole screen, taskbars
    // included: where the musician left it), else the window and frame centred in the primary
    // display's user area.
    static juce::Point<int> placeWindow (int storedX, int storedY, int width, int height, juce::BorderSize<int> frame,
                                         juce::Rectangle<int> storedDisplayArea, juce::Rectangle<int> primaryArea);
    static constexpr int noStoredPosition = -100;

    // Keeps the editor's own limits (and aspect) while the window frame is dragged.
    class DecoratorConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        explicit DecoratorConstrainer (StandaloneFilterWindow& owner) : window (owner) {}
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

        class MainContentComponent* contentComponent = nullptr;

    private:
        StandaloneFilterWindow& window;
    };

    StandaloneFilterWindow (const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settings,
                            bool takeOwnershipOfSettings, const juce::String& preferredDefaultDeviceName = {},
                            const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions = nullptr,
                            const juce::Array<StandalonePluginHolder::PluginInOuts>& channels = {});
    ~StandaloneFilterWindow() override;

    void closeButtonPressed() override;
    void resized() override;

    // The program's own settings section (AudioMidiSettingsSource).
    std::unique_ptr<gui::AudioMidiSettingsSection> createAudioMidiSettings() override;

    virtual StandalonePluginHolder* getPluginHolder() { return pluginHolder.get(); }

    // The editor inside the window, or null.
    juce::AudioProcessorEditor* getEditor() const;

private:
    std::unique_ptr<StandalonePluginHolder> pluginHolder;
    DecoratorConstrainer decoratorConstrainer{*this};
    std::unique_ptr<WindowPlacement> placement;

    JUCE_DECLARE_NON_COPYABLE (StandaloneFilterWindow)
};

// The window's content: the editor, and a notification bar that would warn of a muted input (this
// instrument has no input, so it never shows).
class MainContentComponent : public juce::Component,
                             private juce::Value::Listener,
                             private juce::Button::Listener,
                             private juce::ComponentListener
{
public:
    static constexpr int notificationHeight = 30;

    class NotificationArea : public juce::Component
    {
    public:
        explicit NotificationArea (juce::Button::Listener* settingsButtonListener);
        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::Label notification;
        juce::TextButton settingsButton;
    };

    MainContentComponent (StandaloneFilterWindow& owner, StandalonePluginHolder& holder);
    ~MainContentComponent() override;

    void resized() override;
    void inputMutedChanged (bool newInputMutedValue);
    juce::Rectangle<int> getSizeToContainEditor() const;
    // The editor's area with the notification bar where it shows.
    juce::Rectangle<int> getSizeToContainEverything() const;

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
    bool isShowingNotification() const noexcept { return shouldShowNotification; }
    const NotificationArea& getNotificationArea() const noexcept { return notification; }

private:
    void valueChanged (juce::Value& value) override;
    void buttonClicked (juce::Button*) override {}
    void componentMovedOrResized (juce::Component&, bool, bool) override;

    StandaloneFilterWindow& owner;
    StandalonePluginHolder& holder;
    NotificationArea notification;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Value inputMutedValue;
    bool shouldShowNotification = false;
    bool preventResizingEditor = false;

    JUCE_DECLARE_NON_COPYABLE (MainContentComponent)
};
} // namespace tavrin
