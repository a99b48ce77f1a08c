#include "widgets/QVJuce_VORDA_ZoomButton.h"

void QVJuce_VORDA_ZoomButton::mouseUp (const juce::MouseEvent&)
{
    if (!midiLearnMode)
    {
        pressed = false;
        stepValue();
    }

    endParameterGesture();
    sendActionMessage ("zoom," + juce::String (getValue()));
    repaint();
}
