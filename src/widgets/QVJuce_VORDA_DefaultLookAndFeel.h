// The editor's default look: every framework component without a look of its own (the framework's
// alert windows, text buttons, labels, popup menus, combo boxes) in the instrument's two colours, the
// Palette's beige panel and dark olive ink, with the embedded caption face as the default sans-serif
// face. The root view installs it as the desktop's default look-and-feel. Message thread.
#pragma once

#include "widgets/EmbeddedFonts.h"

class QVJuce_VORDA_DefaultLookAndFeel : public EmbeddedTypefaceLookAndFeel
{
public:
    QVJuce_VORDA_DefaultLookAndFeel();

    // Where drawAlertBox puts things, in the alert's own coordinates.
    struct AlertBoxLayout
    {
        juce::Rectangle<int> bounds; // the filled face: the window less its 2-pixel outline
        int iconSize = 0;
        juce::Rectangle<int> iconArea; // empty for an alert without icon
        juce::Rectangle<float> textArea;
    };
    // windowSize: the alert window's size; crowded: it holds extra components or more than two
    // buttons; textAreaHeight: the height the window gave its text.
    static AlertBoxLayout getAlertBoxLayout (juce::Rectangle<int> windowSize, juce::MessageBoxIconType icon,
                                             bool crowded, int textAreaHeight);
    // drawAlertBox's drawing, from what it reads of the window.
    void paintAlertBox (juce::Graphics& g, juce::Rectangle<int> windowSize, juce::MessageBoxIconType icon, bool crowded,
                        juce::Rectangle<int> textArea, juce::TextLayout& textLayout, juce::Colour textColour);

    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override;
    juce::Array<int> getWidthsForTextButtons (juce::AlertWindow& alert,
                                              const juce::Array<juce::TextButton*>& buttons) override;
    int getAlertWindowButtonHeight() override { return alertButtonHeight; }
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

    static constexpr int iconSpace = 80;
    static constexpr int alertButtonHeight = 50;
};
