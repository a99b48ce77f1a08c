// The look of the root view's in-editor alerts: the instrument's browser look with the maker's
// half-size box, the small logo, the title at the button font's own height and a message font small
// enough for longer texts. Message thread.
#pragma once

#include "widgets/QVJuce_UPB_LookAndFeel.h"

class QVJuce_VORDA_AlertLF : public VORDA_UPB_LF
{
public:
    // Over a product style sheet of its own.
    QVJuce_VORDA_AlertLF();
    explicit QVJuce_VORDA_AlertLF (std::unique_ptr<UPB_StyleSheet> sheet);

    AlertLayout getAlertLayout (juce::Rectangle<int> bounds) const override;
};
