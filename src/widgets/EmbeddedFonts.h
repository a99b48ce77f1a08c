// The faces the editor draws with, compiled into the program so that no text depends on the fonts of
// the machine it runs on. Each face is made from its embedded data on first use (thread-safe one-time
// initialisation) and kept for the life of the program; every call returns the same typeface.
// The names the editor asks for resolve as follows: "Menlo" is DejaVu Sans Mono, "Optima" and
// "Oriya Mn" are Cabin (Medium, or Bold when bold), "Sintony" is Open Sans and "Oswald" is Roboto
// Condensed.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The monospaced face of the numeric and text displays.
juce::Typeface::Ptr getMenloTypeface();
// The caption face of panels and buttons.
juce::Typeface::Ptr getOptimaTypeface();
// The caption face's bold cut.
juce::Typeface::Ptr getOptimaBoldTypeface();
// The patch browser's text face and its button face.
juce::Typeface::Ptr getBrowserTextTypeface();
juce::Typeface::Ptr getBrowserButtonTypeface();

// The embedded face that stands for the font's family name (the names above, the embedded faces' own
// family names, and the framework's default sans-serif, serif and monospaced names); null for any
// other family. Bold fonts of the caption family get the bold cut.
juce::Typeface::Ptr findEmbeddedTypeface (const juce::Font& font);

// A look-and-feel whose every font request resolves to an embedded face, so nothing the editor draws
// falls back to a system font. The product look-and-feels derive from it.
class EmbeddedTypefaceLookAndFeel : public juce::LookAndFeel_V4
{
public:
    EmbeddedTypefaceLookAndFeel();
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
};
