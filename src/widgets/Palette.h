// The instrument's colours, each named once: the beige panels and the dark olive ink of the module
// faces, the near-black of knobs and displays, and the key and lamp colours. The controls, the panels,
// the views and the default look take them from here. Any thread (plain values).
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Palette
{
// Every panel's face and the section frames on it.
inline juce::Colour panel() noexcept
{
    return juce::Colour (0xFFEAE2D6);
}

// Dark olive: panel outlines, display frames, the dark strips and the default look's dark parts.
inline juce::Colour ink() noexcept
{
    return juce::Colour (0xFF31322D);
}

// The light text and accent of the patch browser and the in-editor alerts.
inline juce::Colour lightText() noexcept
{
    return juce::Colour (0xFFE9E2D7);
}

// Near-black: knob bodies, display faces and the corner keys.
inline juce::Colour knob() noexcept
{
    return juce::Colour (0xFF2F2D2E);
}

// The warm yellow of a lit key.
inline juce::Colour litKey() noexcept
{
    return juce::Colour (0xFFF8D576);
}

// The pale cream of a lit corner key or image button.
inline juce::Colour litCorner() noexcept
{
    return juce::Colour (0xFFFEFCD7);
}

// A key's grey face, and the grey of its mark.
inline juce::Colour keyFace() noexcept
{
    return juce::Colour (0xFF9D9E93);
}

inline juce::Colour keyMark() noexcept
{
    return juce::Colour (0xFFA2999E);
}

// SOLO lit green, MUTE lit blue, on the modules and the mixers alike.
inline juce::Colour solo() noexcept
{
    return juce::Colour (0xFF56BE48);
}

inline juce::Colour mute() noexcept
{
    return juce::Colour (0xFF2E6DDA);
}
} // namespace Palette
