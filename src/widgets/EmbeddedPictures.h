// The editor's pictures, compiled into the program and shared through the framework's image cache
// (every caller holds the same picture). A picture is handed out undecoded, with its size and format,
// and decoded once when something first draws or reads it, so a view that is built but not shown
// costs no decoding. The pictures are drawn by the art program in tools/art. Message thread (the
// image cache is not meant for the audio thread).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

struct EmbeddedPictures
{
    // The image buttons' two key faces, 2048 x 1024: left half off, right half on.
    static juce::Image imageButtonFaces();
    // The patch-name display's face, 1082 x 136.
    static juce::Image displayFace();
    // The tempo display's screen, 212 x 136.
    static juce::Image tempoScreen();
    // The light wordmark of the in-editor alerts, 400 x 152.
    static juce::Image alertLogo();
    // Picture `index` (0..4) of the LED image set, normal or double size.
    static juce::Image ledSetPicture (int index, bool doubleSize);
    // The patch browser's row marks, 1080 x 1080, white shapes on transparency: a filled heart, a
    // heart's outline and a Greek alpha.
    static juce::Image heartFilled();
    static juce::Image heartOutline();
    static juce::Image alphaSign();
    // The browser text field's clear button, 256 x 256: a white cross on transparency.
    static juce::Image exitIcon();
    // False while a picture of this set has not been drawn or read yet.
    static bool isDecoded (const juce::Image& picture);

    // The settings icon: a 256 x 256 SVG document drawn in opaque black only.
    static juce::String settingsIconSvg();
};
