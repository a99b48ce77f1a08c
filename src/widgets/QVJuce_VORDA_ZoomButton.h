// The zoom key of a voice module's panels: each release steps its value and sends "zoom," and the
// value, which the module passes on with its number so the main view enlarges or restores it.
// Message thread only.
#pragma once

#include "widgets/QVJuce_VORDA_Button.h"

class QVJuce_VORDA_ZoomButton : public QVJuce_VORDA_Button
{
public:
    void mouseUp (const juce::MouseEvent& event) override;
};
