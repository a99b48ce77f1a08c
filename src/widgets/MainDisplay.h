// The main display's user area (the part task bars leave free), in logical pixels. Pictures and window
// sizes that follow the display ask here. Without a display (a headless run) there is no user area.
// Tests and the render program put an area of their own in place with ScopedOverride. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class MainDisplay
{
public:
    static std::optional<juce::Rectangle<int>> getUserArea();
    // 0 without a display.
    static int getUserAreaWidth();

    // While it lives, getUserArea reports the given area (std::nullopt: no display).
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (std::optional<juce::Rectangle<int>> userArea);
        ~ScopedOverride();

    private:
        std::optional<std::optional<juce::Rectangle<int>>> previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedOverride)
    };

private:
    static std::optional<std::optional<juce::Rectangle<int>>>& activeOverride();
};
