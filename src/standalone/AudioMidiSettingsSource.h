// How the settings dialogue, which every build has, reaches the audio and MIDI settings that only
// the standalone program has: the program's main window offers a section of its own making, and
// the dialogue looks for that window among the desktop's windows. A plug-in finds none, so nothing
// of the program's classes is part of a plug-in. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tavrin
{
namespace gui
{
// The audio and MIDI section shown above the preference rows: it follows "activeMidiChannel" of the
// settings tree (as the tree's listener) and hands out its MIDI channel box.
class AudioMidiSettingsSection : public juce::Component, public juce::ValueTree::Listener
{
public:
    virtual std::shared_ptr<juce::ComboBox> getMidiChannelSelector() = 0;
    // Keeps the width and takes the height the section's rows need.
    virtual void setToRecommendedSize() = 0;
};
} // namespace gui

class AudioMidiSettingsSource
{
public:
    virtual ~AudioMidiSettingsSource() = default;
    virtual std::unique_ptr<gui::AudioMidiSettingsSection> createAudioMidiSettings() = 0;

    // The first of the desktop's windows that offers a section (the standalone program's main
    // window), or null.
    static AudioMidiSettingsSource* findOnDesktop()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* source = dynamic_cast<AudioMidiSettingsSource*> (desktop.getComponent (i)))
                return source;
        return nullptr;
    }
};
} // namespace tavrin
