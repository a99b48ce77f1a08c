// The look of the settings dialogue: a near-black face, an orange scroll-bar thumb, "Oswald" for
// buttons, labels and combo boxes, "Sintony" for popup menus, and popup items of its own with an
// orange dot in place of a tick. Message thread.
#pragma once

#include "widgets/EmbeddedFonts.h"

namespace tavrin::gui
{
class QVDialogLF : public EmbeddedTypefaceLookAndFeel
{
public:
    QVDialogLF();

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int) override { return dialogueFont(); }
    juce::Font getLabelFont (juce::Label&) override { return dialogueFont(); }
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColourToUse) override;

    // "Oswald" 24.
    juce::Font dialogueFont() const;

    // Where a popup item's parts go.
    struct PopupItemLayout
    {
        juce::Rectangle<int> inner;    // the item less one pixel on every side
        juce::Rectangle<int> iconArea; // the icon, or the dot of a ticked item
        juce::Rectangle<int> textArea; // before the sub-menu arrow and the 3-pixel end gap are taken off
    };
    static PopupItemLayout getPopupItemLayout (juce::Rectangle<int> area);
    // The dark and the light row of a separator (either may be empty when the area is too small).
    static std::pair<juce::Rectangle<int>, juce::Rectangle<int>> getSeparatorRows (juce::Rectangle<int> area);

    const juce::Colour accentColour{0xFFFE5000};
    const juce::Colour backgroundColour{0xFF1F201F};
};
} // namespace tavrin::gui
