// The palettes the patch browser and the in-editor alerts draw with: the maker's neutral grey scheme
// with an orange accent (UPB_StyleSheet), and the instrument's beige-on-dark-olive flavour
// (VORDA_UPB_StyleSheet) that every style sheet of the editor is. Also the browser's two fonts and the
// one global scale they follow. Message thread: the getters are called while painting.
#pragma once

#include "widgets/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Multiplies every browser font height and the size of the in-editor alert box. Only the patch
// browser's font-scale operation writes it (1.0 to 1.5).
inline float browserFontScale = 1.0f;

// "Sintony" 29 x browserFontScale: list rows, message texts and the browser's text fields.
juce::Font getBrowserTextFont();
// "Oswald" 39 x browserFontScale: text buttons, alert titles, column headers, the note slider.
juce::Font getBrowserButtonFont();

class UPB_StyleSheet
{
public:
    UPB_StyleSheet() = default;
    virtual ~UPB_StyleSheet();

    virtual juce::Colour getAccentColour() const { return accentColour; }
    virtual juce::Colour getBackgroundColour() const { return backgroundColour; }
    virtual juce::Colour getPanelColour() const { return panelColour; }
    virtual juce::Colour getLightColour() const { return lightColour; }
    virtual juce::Colour getTextColour() const { return juce::Colours::white; }
    virtual juce::Font getTextFont() const { return getBrowserTextFont(); }
    virtual juce::Font getSecondaryTextFont() const { return getBrowserTextFont(); }

    const juce::Colour accentColour{0xFFFE5000};
    const juce::Colour backgroundColour{0xFF2B2B2B};
    const juce::Colour panelColour{0xFF383838};
    const juce::Colour lightColour{0xFFE3E3E3};

    // Set by the look-and-feel that owns the sheet: re-applies its colours.
    std::function<void()> onChange;

    JUCE_DECLARE_NON_COPYABLE (UPB_StyleSheet)
};

class VORDA_UPB_StyleSheet : public UPB_StyleSheet
{
public:
    // The light text and accent.
    juce::Colour getAccentColour() const override { return productLightColour; }
    // The dark olive taken down by the framework's darker (0.4): FF232320.
    juce::Colour getBackgroundColour() const override { return productDarkColour.darker (0.4f); }
    juce::Colour getPanelColour() const override { return productDarkColour; }
    juce::Colour getTextColour() const override { return productLightColour; }

    const juce::Colour productLightColour{Palette::lightText};
    const juce::Colour productDarkColour{Palette::ink};
};
