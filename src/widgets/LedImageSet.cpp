/*
 * Keeps one set of pictures, chosen as it is built; a change of display is followed only when
 * loadImages runs again.
 */
#include "widgets/LedImageSet.h"

#include "widgets/EmbeddedPictures.h"
#include "widgets/MainDisplay.h"

LedImageSet::LedImageSet()
{
    loadImages();
}

LedImageSet::~LedImageSet() = default;

void LedImageSet::loadImages()
{
    // Exactly 1920, or 0 without a display, keeps the normal size.
    doubleSize = MainDisplay::getUserAreaWidth() > widestNormalDisplay;

    for (int index = 0; index < numImages; ++index)
        images[static_cast<std::size_t> (index)] = EmbeddedPictures::ledSetPicture (index, doubleSize);
}

juce::Image LedImageSet::getImage (int index) const
{
    if (index < 0 || index >= numImages)
        return {};

    return images[static_cast<std::size_t> (index)];
}
