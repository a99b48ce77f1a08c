// The standalone program's main window "Vorda": a document window with minimise and close buttons
// and no menu, holding the plug-in holder and, as its content, the processor's editor. It keeps
// its position in the settings file and offers the settings dialogue the audio and MIDI section
// (the dialogue finds it on the desktop through AudioMidiSettingsSource). Message thread only.
#pragma once

#include "program/StandalonePluginHolder.h"
#include "standalone/AudioMidiSettingsSource.h"

namespace tavrin
{
class StandaloneFilterWindow : public juce::DocumentWindow, public AudioMidiSettingsSource
{
public:
    // Where a window of the given size goes: a stored position (neither coordinate -100) pulled
    // into the user area of the display it lies on, else the centre of the primary display's area.
    static juce::Point<int> placeWindow (int storedX, int storedY, int width, int height,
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
