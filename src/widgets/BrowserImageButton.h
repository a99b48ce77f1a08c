// The settings every image button of the patch browser gets: one picture for all three states at
// full opacity, with the opaque red, green and blue overlays that the browser look replaces by its
// normal, pointer-over and pressed colours; the picture scaled to the button with its proportions
// kept, the button not resized to it, and the whole button taking clicks. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

void setBrowserButtonImage (juce::ImageButton& button, const juce::Image& image);
