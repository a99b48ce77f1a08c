/*
 * Builds on the base look's alert layout: the base class works out the box, then the parts are
 * placed again inside it and both fonts are replaced.
 */
#include "widgets/QVJuce_VORDA_AlertLF.h"

QVJuce_VORDA_AlertLF::QVJuce_VORDA_AlertLF() : QVJuce_VORDA_AlertLF (std::make_unique<VORDA_UPB_StyleSheet>()) {}

QVJuce_VORDA_AlertLF::QVJuce_VORDA_AlertLF (std::unique_ptr<UPB_StyleSheet> sheet) : VORDA_UPB_LF (std::move (sheet)) {}

QVJuce_UPB_LookAndFeel::AlertLayout QVJuce_VORDA_AlertLF::getAlertLayout (juce::Rectangle<int> bounds) const
{
    // The maker's box, with this look's logo.
    auto layout = QVJuce_UPB_LookAndFeel::getAlertLayout (bounds);
    // The last argument is a sixth of the box height: 30 for a box 180 high.
    placeAlertParts (layout, layout.box, static_cast<float> (layout.box.getHeight()) * 0.25f / 1.5f);
    layout.titleFont = getBrowserButtonFont();
    layout.messageFont = textFont();
    layout.messageFont.setHeight (layout.messageFont.getHeight() * 0.6f);
    return layout;
}
