// What every scene of the render program does: set a parameter, let the message loop settle, draw
// a component into an image at a scale, and write it as a PNG (its path and size printed).
// Message thread.
#pragma once

#include "processor/VordaAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <iostream>

namespace RenderPictures
{
inline void setPlainValue (VordaAudioProcessor& processor, const juce::String& id, float plainValue)
{
    if (auto* parameter = processor.getParameterState().getParameter (id))
        parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (plainValue)));
}

inline void settle (int milliseconds = 60)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

inline juce::Image snapshot (juce::Component& component, float scale = 1.0f,
                             juce::Image::PixelFormat format = juce::Image::ARGB)
{
    juce::Image image (format, std::max (1, juce::roundToInt (component.getWidth() * scale)),
                       std::max (1, juce::roundToInt (component.getHeight() * scale)), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

// Writes the picture, saying nothing.
inline bool writePngQuietly (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

inline bool writePng (const juce::Image& image, const juce::File& file)
{
    const bool written = writePngQuietly (image, file);
    std::cout << file.getFullPathName() << " " << image.getWidth() << "x" << image.getHeight() << "\n";
    return written;
}
} // namespace RenderPictures
