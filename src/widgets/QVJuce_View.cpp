#include "widgets/QVJuce_View.h"

void QVJuce_View::setLearnHighlight (bool shouldHighlight)
{
    if (learnHighlight == shouldHighlight)
        return;

    learnHighlight = shouldHighlight;
    repaint();
}
