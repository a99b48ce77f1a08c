// Copies of pictures at the pixel sizes they are drawn at: a picture far larger than its place (the
// key faces, 1024 pixels a side, in keys of some twenty; the browser's marks and icons) is resampled
// once per size and pixel scale, shared by every view, so paints draw it pixel for pixel and sharp at
// 150 % too. The least recently drawn copies go beyond a budget. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace PicturesAtDrawnSize
{
// Draws the part `source` of `picture` into `area`, as juce::Graphics::drawImage does; with
// fillAlphaWithCurrentBrush the picture's alpha is filled with g's current colour. Drawn smaller than
// the source, the copy at the drawn pixel size is drawn instead (made at the first such paint).
void draw (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> source, juce::Rectangle<float> area,
           bool fillAlphaWithCurrentBrush = false);

// The whole picture into `area` (the placement already fitted by the caller).
void draw (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> area,
           bool fillAlphaWithCurrentBrush = false);

// Marks `picture` as showing what `key` names for the whole run of the program (a picture compiled
// into it): its copies then outlive the picture, so a picture decoded anew for a later editor finds
// its copies made and needs no decoding to be drawn at the sizes drawn before.
void setLastingKey (juce::Image& picture, juce::int64 key);

// Whether a copy of `source` of `picture` at `pixelSize` is held, and how many copies are.
bool holdsCopy (const juce::Image& picture, juce::Rectangle<int> source, juce::Point<int> pixelSize);
int numCopies();
} // namespace PicturesAtDrawnSize
