// The instrument's colours, each named once: the beige panels and the dark olive ink of the module
// faces, the near-black of knobs and displays, and the key and lamp colours. The controls, the panels,
// the views and the looks take them from here. Any thread (constants).
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Palette
{
// An opaque colour as a constant: it turns into a juce::Colour wherever one is asked for.
struct Argb
{
    juce::uint32 value;
    operator juce::Colour() const noexcept { return juce::Colour (value); }
};

constexpr Argb panel{0xFFEAE2D6};     // every panel's face and the section frames on it
constexpr Argb ink{0xFF31322D};       // panel outlines, display frames, dark strips, the looks' dark parts
constexpr Argb lightText{0xFFE9E2D7}; // the light text and accent of the patch browser and the alerts
constexpr Argb knob{0xFF2F2D2E};      // knob bodies, display faces and the corner keys
constexpr Argb litKey{0xFFF8D576};    // the warm yellow of a lit key
constexpr Argb litCorner{0xFFFEFCD7}; // the pale cream of a lit corner key or image button
constexpr Argb keyFace{0xFF9D9E93};   // a key's grey face
constexpr Argb keyMark{0xFFA2999E};   // the grey of a key's mark
constexpr Argb solo{0xFF56BE48};      // SOLO lit, on the modules and the mixers alike
constexpr Argb mute{0xFF2E6DDA};      // MUTE lit
} // namespace Palette
