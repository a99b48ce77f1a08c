// The five LED and strip pictures: 0 the LED strip (off and on frames side by side), 1 and 2 the key
// and patch strip's badges, 3 the module front panel's lamp, 4 a larger lamp. A main display whose
// user area is wider than 1920 pixels gets the double-size set, chosen once when the set is built.
// The images themselves are shared through the framework's image cache. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class LedImageSet
{
public:
    static constexpr int numImages = 5;
    static constexpr int widestNormalDisplay = 1920;

    LedImageSet();
    ~LedImageSet();

    // Chooses the set by the main display's user-area width and takes the pictures.
    void loadImages();
    // A shared copy of picture `index` (0..4); an invalid image for any other index.
    juce::Image getImage (int index) const;
    bool isDoubleSize() const noexcept { return doubleSize; }

private:
    std::array<juce::Image, numImages> images;
    bool doubleSize = false;

    JUCE_DECLARE_NON_COPYABLE (LedImageSet)
};
