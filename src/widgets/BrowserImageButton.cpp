/*
 * Passes one image for all three states, so only the overlay colours tell them apart.
 */
#include "widgets/BrowserImageButton.h"

void setBrowserButtonImage (juce::ImageButton& button, const juce::Image& image)
{
    button.setImages (false, true, true, image, 1.0f, juce::Colour (0xFFFF0000), image, 1.0f, juce::Colour (0xFF008000),
                      image, 1.0f, juce::Colour (0xFF0000FF), 0.0f);
}
