/*
 * A release steps the value outside learn mode; closing the gesture and sending the value happen
 * regardless.
 */
#include "widgets/QVJuce_VORDA_ZoomButton.h"

#include "widgets/ActionMessages.h"

void QVJuce_VORDA_ZoomButton::mouseUp (const juce::MouseEvent&)
{
    if (!midiLearnMode)
    {
        pressed = false;
        stepValue();
    }

    endParameterGesture();
    sendActionMessage (ActionMessages::compose (ActionMessages::zoom, getValue()));
    repaint();
}
