/*
 * Builds the browser's icons from simple filled and stroked shapes. Each public function hands its
 * shapes to one helper, which supplies a cleared image and a white brush, and keeps the result in
 * a static local, so the drawing runs on the first call alone. The returned image shares its
 * pixels with the kept one: painting into it would change the icon for later callers.
 */
#include "browser/BrowserIcons.h"

namespace
{
constexpr int iconSize = 256;

juce::Image drawBrowserIcon (const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, iconSize, iconSize, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    draw (g);
    return image;
}
} // namespace

namespace BrowserIcons
{
juce::Image sortIcon()
{
    static const auto image = drawBrowserIcon (
        [] (juce::Graphics& g)
        {
            g.fillRoundedRectangle (28.0f, 48.0f, 200.0f, 32.0f, 10.0f);
            g.fillRoundedRectangle (28.0f, 112.0f, 140.0f, 32.0f, 10.0f);
            g.fillRoundedRectangle (28.0f, 176.0f, 80.0f, 32.0f, 10.0f);
        });
    return image;
}

juce::Image refreshIcon()
{
    static const auto image = drawBrowserIcon (
        [] (juce::Graphics& g)
        {
            juce::Path arc;
            // Angles run clockwise from twelve o'clock, so the arc leaves a gap of 0.55 radians at
            // the top, where the arrow head goes.
            arc.addCentredArc (128.0f, 136.0f, 84.0f, 84.0f, 0.0f, 0.35f, juce::MathConstants<float>::twoPi - 0.2f,
                               true);
            g.strokePath (arc,
                          juce::PathStrokeType (28.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            juce::Path head;
            // The tip's height, 52, is the top of the arc's centre line (136 - 84), so the head
            // points clockwise along the circle.
            head.addTriangle (118.0f, 8.0f, 190.0f, 52.0f, 118.0f, 96.0f);
            g.fillPath (head);
        });
    return image;
}

juce::Image folderIcon()
{
    static const auto image = drawBrowserIcon (
        [] (juce::Graphics& g)
        {
            // The tab reaches down to 96, 20 below the body's top edge, which hides its lower
            // rounded corners.
            g.fillRoundedRectangle (20.0f, 48.0f, 96.0f, 48.0f, 12.0f);
            g.fillRoundedRectangle (20.0f, 76.0f, 216.0f, 140.0f, 14.0f);
        });
    return image;
}

juce::Image deleteIcon()
{
    static const auto image = drawBrowserIcon (
        [] (juce::Graphics& g)
        {
            g.fillRoundedRectangle (40.0f, 44.0f, 176.0f, 24.0f, 8.0f);
            g.fillRoundedRectangle (100.0f, 20.0f, 56.0f, 30.0f, 8.0f);
            juce::Path bin;
            bin.startNewSubPath (60.0f, 84.0f);
            bin.lineTo (196.0f, 84.0f);
            bin.lineTo (182.0f, 236.0f);
            bin.lineTo (74.0f, 236.0f);
            bin.closeSubPath();
            g.fillPath (bin);
        });
    return image;
}

juce::Image plusIcon()
{
    static const auto image = drawBrowserIcon (
        [] (juce::Graphics& g)
        {
            // Both bars are centred on 128, so they cross in the middle of the canvas.
            g.fillRoundedRectangle (108.0f, 28.0f, 40.0f, 200.0f, 12.0f);
            g.fillRoundedRectangle (28.0f, 108.0f, 200.0f, 40.0f, 12.0f);
        });
    return image;
}
} // namespace BrowserIcons
