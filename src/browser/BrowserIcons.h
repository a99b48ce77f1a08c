// The small pictures of the browser's image buttons (sort, refresh, folder, delete, add), drawn by
// this code as white shapes on transparency, 256 x 256, once each; the browser look colours them
// as a mask. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace BrowserIcons
{
juce::Image sortIcon();    // three bars of falling length
juce::Image refreshIcon(); // a circular arrow
juce::Image folderIcon();  // a folder with its tab
juce::Image deleteIcon();  // a waste bin
juce::Image plusIcon();    // a plus sign
} // namespace BrowserIcons
