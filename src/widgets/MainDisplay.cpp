/*
 * Answers from the override in place, else from the framework's primary display. Each override
 * puts back what it found, so nested ones must end in reverse order.
 */
#include "widgets/MainDisplay.h"

// The outer optional says whether an override is in place, the inner one whether it has a display.
std::optional<std::optional<juce::Rectangle<int>>>& MainDisplay::activeOverride()
{
    static std::optional<std::optional<juce::Rectangle<int>>> area;
    return area;
}

std::optional<juce::Rectangle<int>> MainDisplay::getUserArea()
{
    if (const auto& overridden = activeOverride())
        return *overridden;

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return std::nullopt;
}

int MainDisplay::getUserAreaWidth()
{
    const auto area = getUserArea();
    return area.has_value() ? area->getWidth() : 0;
}

MainDisplay::ScopedOverride::ScopedOverride (std::optional<juce::Rectangle<int>> userArea) : previous (activeOverride())
{
    activeOverride() = userArea;
}

MainDisplay::ScopedOverride::~ScopedOverride()
{
    activeOverride() = previous;
}
