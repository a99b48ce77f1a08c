/*
 * Paints two choosers through one shared routine and adapts the mouse handling of QVJuce_Display
 * to them. paintChooserFace draws background, frame and chevrons, then calls the virtual
 * addContent, where the wave display strokes a shape and the pressure display writes a name.
 * Strokes and text collect in textLayer, which gets its glow before it is laid over the
 * background. The pressure display must set displayFont before that routine runs, because its
 * addContent reads it.
 */
#include "widgets/QVJuce_VORDA_WaveDisplay.h"

#include "widgets/Palette.h"

juce::String pressureDestinationName (int index)
{
    static const char* const names[] = {"FILT", "AMPL", "MOD1", "MOD2", "LFOR"};
    if (index < 0 || index > 4)
        return {};
    return names[index];
}

//==============================================================================
QVJuce_VORDA_WaveDisplay::QVJuce_VORDA_WaveDisplay()
{
    // Six whole values, 0 to 5, one for each shape in addWaveShape.
    minimum = 0.0f;
    maximum = 5.0f;
    value = 0.0f;
    defaultValue = 0.0f;
    dragMode = false;
    continuous = false;
    glowRadius = 3.0f;
    colours[backgroundColour] = Palette::knob;
    colours[outlineColour] = juce::Colour (0xFF000000);
    colours[foregroundColour] = juce::Colour (0xFFFFFFFF);
}

void QVJuce_VORDA_WaveDisplay::mouseDown (const juce::MouseEvent& event)
{
    QVJuce_Display::mouseDown (event);
    // The flip must follow the base handler, so that it inverts the direction in force after that
    // handler has run.
    stepUp = !stepUp;
}

void QVJuce_VORDA_WaveDisplay::paintChooserFace (juce::Graphics& g, float chevronThickness)
{
    const int width = getWidth(), height = getHeight();
    const auto w = static_cast<float> (width), h = static_cast<float> (height);

    // Made afresh at each paint and cleared to transparent. At least 1 by 1 pixel, since an image
    // without area cannot be drawn into.
    textLayer = juce::Image (juce::Image::ARGB, std::max (1, width), std::max (1, height), true);
    juce::Graphics layer (textLayer);

    const auto middle = static_cast<float> (width / 2);
    g.setGradientFill (
        juce::ColourGradient (juce::Colours::black, middle, 0.0f, juce::Colour (0xFF555555), middle, h, false));
    g.fillRect (0, 0, width, height);

    // One path that only grows: each stroke repeats the frame and everything before it, so the frame
    // glows with the content.
    juce::Path path;
    path.addRectangle (0.0f, 0.0f, w, h);
    const juce::PathStrokeType frameStroke (static_cast<float> (outlineWidth), juce::PathStrokeType::mitered,
                                            juce::PathStrokeType::butt);
    g.setColour (colours[outlineColour]);
    g.strokePath (path, frameStroke);

    layer.setColour (colours[foregroundColour]);
    // The upper chevron is left out at the minimum and the lower one at the maximum, where no step
    // remains in that direction.
    if (value != minimum)
    {
        path.startNewSubPath (0.8f * w, 0.2f * h);
        path.lineTo (0.85f * w, 0.1f * h);
        path.lineTo (0.9f * w, 0.2f * h);
        layer.strokePath (path, juce::PathStrokeType (chevronThickness * h));
    }
    if (value != maximum)
    {
        path.startNewSubPath (0.8f * w, 0.8f * h);
        path.lineTo (0.85f * w, 0.9f * h);
        path.lineTo (0.9f * w, 0.8f * h);
        layer.strokePath (path, juce::PathStrokeType (chevronThickness * h));
    }

    // Content comes after the chevrons, so anything that strokes the path again covers them too.
    addContent (path, layer);

    // The whole path in the outline colour goes straight onto the background, beneath the glowing
    // copy drawn last.
    g.strokePath (path, frameStroke);

    juce::GlowEffect glow;
    glow.setGlowProperties (glowRadius, colours[foregroundColour]);
    // The effect reads textLayer and draws back into it through its own graphics context, so halo
    // and strokes reach g as one image.
    glow.applyEffect (textLayer, layer, 0.8f, 0.3f);

    g.drawImageAt (textLayer, 0, 0);
}

void QVJuce_VORDA_WaveDisplay::addContent (juce::Path& path, juce::Graphics& layer)
{
    // The path already holds frame and chevrons, so with the group highlight on they take the
    // group colour along with the wave.
    layer.setColour (groupHighlight ? colours[groupColour] : colours[foregroundColour]);
    addWaveShape (path);
    layer.strokePath (path, juce::PathStrokeType (0.04f * static_cast<float> (getHeight())));
}

void QVJuce_VORDA_WaveDisplay::addWaveShape (juce::Path& path) const
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const float left = 0.2f * w, top = 0.2f * h, span = 0.6f * w, depth = 0.5f * h;
    const float centreLine = top + 0.5f * depth;
    // Maps a shape's unit square to pixels, with b growing downwards. At 100 by 50, left is 20,
    // span 60, top 10 and depth 25, so (0.5, 0.5) lands on (50, 22.5).
    const auto at = [&] (float a, float b) { return juce::Point<float> (left + a * span, top + b * depth); };

    const auto addLines = [&] (std::initializer_list<std::pair<float, float>> points)
    {
        bool first = true;
        for (const auto& [a, b] : points)
        {
            if (first)
                path.startNewSubPath (at (a, b));
            else
                path.lineTo (at (a, b));
            first = false;
        }
    };

    const float pi = juce::MathConstants<float>::pi;
    // The comparisons are exact: a value that is not a whole number from 0 to 5 draws no shape.
    if (value == 0.0f)
    {
        addLines ({{0.0f, 0.5f}, {0.25f, 0.0f}, {0.75f, 1.0f}, {1.0f, 0.5f}});
    }
    else if (value == 1.0f)
    {
        path.startNewSubPath (at (0.0f, 0.5f));
        // The quarter turn makes 0.4 of the span the vertical radius and 0.25 the horizontal one.
        // The arc starts at the left end of the centre line and runs 150 degrees over the crest.
        path.addCentredArc (left + 0.25f * span, centreLine, 0.4f * span, 0.25f * span, pi / 2.0f, pi,
                            11.0f * pi / 6.0f, true);
        // Turned the opposite way and run backwards, this arc forms the trough and ends on the
        // centre line at the right. Not starting a new sub-path joins it to the crest by a short
        // line.
        path.addCentredArc (left + 0.75f * span, centreLine, 0.4f * span, 0.25f * span, 3.0f * pi / 2.0f,
                            11.0f * pi / 6.0f, pi, false);
    }
    else if (value == 2.0f)
    {
        addLines ({{0.0f, 0.9f}, {1.0f, 0.1f}});
    }
    else if (value == 3.0f)
    {
        addLines ({{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}, {1.0f, 0.5f}});
    }
    else if (value == 4.0f)
    {
        addLines ({{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}});
    }
    else if (value == 5.0f)
    {
        // Ten levels, each a tenth of the span wide, joined by vertical edges.
        addLines ({{0.0f, 0.5f},  {0.0f, 0.23f}, {0.1f, 0.23f}, {0.1f, 0.0f}, {0.2f, 0.0f}, {0.2f, 0.7f},
                   {0.3f, 0.7f},  {0.3f, 0.1f},  {0.4f, 0.1f},  {0.4f, 0.2f}, {0.5f, 0.2f}, {0.5f, 0.9f},
                   {0.6f, 0.9f},  {0.6f, 0.65f}, {0.7f, 0.65f}, {0.7f, 1.0f}, {0.8f, 1.0f}, {0.8f, 0.15f},
                   {0.9f, 0.15f}, {0.9f, 0.45f}, {1.0f, 0.45f}});
    }
}

void QVJuce_VORDA_WaveDisplay::paint (juce::Graphics& g)
{
    paintChooserFace (g, 0.02f);
}

//==============================================================================
QVJuce_VORDA_AftertouchDisplay::QVJuce_VORDA_AftertouchDisplay()
{
    maximum = 4.0f;
    textHeightFraction = 0.42f;

    // Item ids are the value plus 1, because a pop-up menu reports 0 when it is dismissed without
    // a choice.
    for (int item = 1; item <= 5; ++item)
        menu.addItem (item, pressureDestinationName (item - 1));
}

void QVJuce_VORDA_AftertouchDisplay::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        showPopupMenu (menu, event, false);

    QVJuce_VORDA_WaveDisplay::mouseDown (event);
}

void QVJuce_VORDA_AftertouchDisplay::mouseUp (const juce::MouseEvent& event)
{
    // The release of a menu click stops here, so the base class does not act on it as an ordinary
    // click.
    if (disabled || event.mods.isPopupMenu())
        return;

    QVJuce_Display::mouseUp (event);
}

void QVJuce_VORDA_AftertouchDisplay::menuItemChosen (int itemId)
{
    // Undoes the offset of the menu ids: item 3 gives value 2, which is "MOD1".
    if (itemId > 0)
        changeValueByUser (static_cast<float> (itemId - 1));
}

juce::String QVJuce_VORDA_AftertouchDisplay::textForValue() const
{
    return pressureDestinationName (static_cast<int> (value));
}

void QVJuce_VORDA_AftertouchDisplay::addContent (juce::Path&, juce::Graphics& layer)
{
    // The path stays untouched: text is drawn directly, so frame and chevrons are not stroked
    // again here.
    displayText = textForValue();
    layer.setFont (displayFont);
    layer.setColour (colours[foregroundColour]);
    layer.drawText (displayText, textArea(), juce::Justification::centred, true);
}

juce::Rectangle<float> QVJuce_VORDA_AftertouchDisplay::textArea() const
{
    // Left of the chevrons, which take the column from 0.8 to 0.9 of the width.
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // At width 100 the text runs from 4 to 76, and the chevrons begin at 80.
    return {0.04f * w, static_cast<float> (getHeight() / 2) - 0.375f * h, 0.72f * w, 0.75f * h};
}

void QVJuce_VORDA_AftertouchDisplay::paint (juce::Graphics& g)
{
    // The wanted text height is a fraction of the width, not of the height.
    displayFont = fittedFont (textHeightFraction * static_cast<float> (getWidth()), textArea().getWidth());
    paintChooserFace (g, 0.03f);
}
