/*
 * Handles linear sliders and stepped switches: pointer positions become values, and values become
 * the place of a line, thumb or lever. The plain slider reports by action messages, with a begin
 * message, values and an end message, while the VORDA switch uses the parameter gesture calls and
 * changes its value on release. Painting settles the orientation first, and the geometry and mouse
 * code then read that flag. In learn mode the controls stop changing their value and paint an
 * overlay on top.
 */
#include "widgets/QVJuce_Slider.h"

#include "widgets/ActionMessages.h"
#include "widgets/Palette.h"

#include <cmath>

namespace
{
juce::String widgetText (int widgetNumber)
{
    return juce::String (widgetNumber);
}
} // namespace

//==============================================================================
void QVJuce_Slider::updateOrientation() noexcept
{
    // Only clears the flag when the control is wider than tall; a square or taller one keeps what
    // it had. The paint methods call this before they use the flag.
    if (getHeight() < getWidth())
        vertical = false;
}

juce::String QVJuce_Slider::valueMessage() const
{
    // Value first, then the widget number: value 0.5 on widget 7 gives "0.5,7".
    return juce::String (getValue()) + "," + widgetText (widgetNumber);
}

void QVJuce_Slider::mouseDown (const juce::MouseEvent& event)
{
    if (disabled)
        return;

    if (midiLearnMode)
    {
        // A learn press only switches the highlight on, and repeated presses cause no further
        // repaint. No begin message goes out.
        if (!learnHighlight)
        {
            learnHighlight = true;
            repaint();
        }
        return;
    }

    mouseDownPosition = event.position;
    // The begin message goes before the value, so a receiver knows of the gesture when the value
    // arrives. The press itself does not move the slider.
    sendActionMessage (ActionMessages::compose (ActionMessages::gestureBegin, widgetNumber));
    sendActionMessage (valueMessage());
}

void QVJuce_Slider::mouseDrag (const juce::MouseEvent& event)
{
    moveTo (event, false);
}

void QVJuce_Slider::mouseUp (const juce::MouseEvent& event)
{
    // The release also sets the value from its own position before the gesture is ended.
    moveTo (event, true);
}

void QVJuce_Slider::moveTo (const juce::MouseEvent& event, bool isRelease)
{
    if (disabled || midiLearnMode)
        return;

    lastDragPosition = event.position;
    const auto span = static_cast<float> (static_cast<int> (maximum - minimum));
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());

    // The bottom or left edge is the minimum. On a vertical slider 100 pixels high with a range of
    // 0 to 4, y = 25 gives 75 / 100 * 4 = 3.
    float newValue =
        vertical ? minimum + (height - event.position.y) / height * span : minimum + event.position.x / width * span;
    // The pointer can leave the slider during a drag, so the result has to be brought back into
    // range.
    newValue = juce::jlimit (minimum, maximum, newValue);
    if (!continuous)
        newValue = std::trunc (newValue + 0.5f);

    setValue (newValue);
    sendActionMessage (valueMessage());
    // Sent after the last value, so that value still belongs to the gesture.
    if (isRelease)
        sendActionMessage (ActionMessages::compose (ActionMessages::gestureEnd, widgetNumber));

    // The handlers may delete the slider, so it is repainted only if it still exists.
    juce::Component::BailOutChecker checker (this);
    handleAsyncUpdate();
    if (!checker.shouldBailOut())
        repaint();
}

void QVJuce_Slider::paint (juce::Graphics& g)
{
    updateOrientation();
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    const auto line = static_cast<float> (outlineWidth);
    const float position = normalisedValue;

    if (!vertical)
    {
        const auto middle = static_cast<float> (getHeight() / 2);
        g.setColour (colours[backgroundColour]);
        g.drawLine (0.0f, middle, width, middle, line);
        g.setColour (colours[foregroundColour]);
        // The line is centred on the position, so at 0 and 1 half of its thickness falls outside
        // the slider and is clipped.
        g.drawLine (position * width, 0.0f, position * width, height, line);
    }
    else
    {
        const auto middle = static_cast<float> (getWidth() / 2);
        g.setColour (colours[backgroundColour]);
        g.drawLine (middle, 0.0f, middle, height, line);
        g.setColour (colours[foregroundColour]);
        // Inverted because y grows downwards: position 0.25 on a height of 80 is drawn at y = 60.
        g.drawLine (0.0f, (1.0f - position) * height, width, (1.0f - position) * height, line);
    }

    if (midiLearnMode)
        paintMidiLearnOverlay (g);
}

void QVJuce_Slider::paintMidiLearnOverlay (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRect (0, 0, width, height);
    g.setColour (midiLearnTextColour());

    if (vertical)
    {
        // Text size and box height follow the long side here: at a height of 100 the font is 25
        // and the box runs from y = 30 to 70 over the full width.
        g.setFont (captionFont (0.25f * static_cast<float> (height)));
        g.drawText (midiLearnText(),
                    juce::Rectangle<int> (0, static_cast<int> (static_cast<float> (height / 2) - 0.2f * height), width,
                                          static_cast<int> (0.4f * height)),
                    juce::Justification::centred, true);
    }
    else
    {
        g.setFont (captionFont (0.25f * static_cast<float> (width)));
        g.drawText (midiLearnText(),
                    juce::Rectangle<int> (static_cast<int> (static_cast<float> (width / 2) - 0.2f * width),
                                          static_cast<int> (static_cast<float> (height / 2) - 0.1f * height),
                                          static_cast<int> (0.4f * width), static_cast<int> (0.2f * height)),
                    juce::Justification::centred, true);
    }
}

//==============================================================================
QVJuce_Switch::QVJuce_Switch()
{
    // Whole steps only; moveTo rounds when this is off.
    continuous = false;
}

void QVJuce_Switch::paint (juce::Graphics& g)
{
    updateOrientation();
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    const auto border = borderWidth;
    // Both ends count as positions, so a range of 0 to 2 gives three cells.
    const auto count = static_cast<float> (static_cast<int> (maximum - minimum + 1.0f));

    g.setColour (colours[backgroundColour]);
    g.fillRect (getLocalBounds());
    g.setColour (colours[outlineColour]);
    g.drawRect (getLocalBounds().toFloat(), static_cast<float> (outlineWidth));

    juce::Rectangle<float> shadowArea, thumb;
    const auto halfBorder = static_cast<float> (border / 2);
    if (vertical)
    {
        const float cell = height / count;
        // The highest value sits at the top. With a range of 0 to 2 and a height of 90 each cell
        // is 30, so value 0 starts at 60 and value 2 at 0. The horizontal case counts cells from
        // value 0 at the left.
        const float top = cell * (maximum - value);
        shadowArea = {0.0f, top, width, cell};
        // The thumb is smaller than its cell by the whole border, with half of it, cut to a whole
        // pixel, on the near side. The rest of the cell leaves room for the shadow.
        thumb = {halfBorder, top + halfBorder, width - static_cast<float> (border), cell - static_cast<float> (border)};
    }
    else
    {
        const float cell = width / count;
        const float left = value * cell;
        shadowArea = {left, 0.0f, cell, height};
        thumb = {left + halfBorder, halfBorder, cell - static_cast<float> (border),
                 height - static_cast<float> (border)};
    }

    if (border >= 1)
        juce::DropShadow (juce::Colour (shadowColour), border, {}).drawForRectangle (g, shadowArea.toNearestInt());

    g.setColour (colours[foregroundColour]);
    g.fillRect (thumb);
    g.setColour (colours[outlineColour]);
    g.drawRect (thumb, static_cast<float> (outlineWidth));

    if (midiLearnMode)
        paintMidiLearnOverlay (g);
}

//==============================================================================
QVJuce_VORDA_Switch::QVJuce_VORDA_Switch()
{
    continuous = false;
    borderWidth = 1;
    cornerSize = 2;
    outlineWidth = 2;
    colours[backgroundColour] = Palette::panel;
    colours[outlineColour] = juce::Colour (0xFF555555);
    colours[foregroundColour] = juce::Colour (0xFF808080);
    // The switch is drawn from a cached image, so a change to anything it paints shows only after
    // a repaint call.
    setBufferedToImage (true);
}

int QVJuce_VORDA_Switch::getPositionCount() const noexcept
{
    // Counts both ends: 0 to 1 gives 2. A reversed range gives 0 instead of a negative count, and
    // the drawing code tests for that before dividing by it.
    return std::max (0, static_cast<int> (maximum + 1.0f) - static_cast<int> (minimum));
}

void QVJuce_VORDA_Switch::setSlotColour (juce::Colour colour)
{
    slotColour = colour;
    repaint();
}

void QVJuce_VORDA_Switch::mouseDown (const juce::MouseEvent& event)
{
    if (disabled)
        return;

    if (midiLearnMode)
    {
        handleAsyncUpdate();
        return;
    }

    // Opens the gesture only; the value waits for the release.
    beginParameterGesture();
    mouseDownPosition = event.position;
}

void QVJuce_VORDA_Switch::mouseUp (const juce::MouseEvent& event)
{
    // The gesture is ended here too, in case the switch was disabled or put into learn mode while
    // the button was held.
    if (disabled || midiLearnMode)
    {
        endParameterGesture();
        return;
    }

    if (getPositionCount() == 2)
    {
        // With two positions a release flips the switch wherever the pointer is: 0 becomes 1, and
        // any other value becomes 0.
        setValue (value == 0.0f ? 1.0f : 0.0f);
    }
    else
    {
        lastDragPosition = event.position;
        const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
        const float position = vertical ? (height - event.position.y) / height : event.position.x / width;
        setNormalisedValue (juce::jlimit (0.0f, 1.0f, position));
    }

    // The handlers run before the gesture ends, so the change falls inside it. They may also
    // delete the switch, in which case nothing more may be touched.
    juce::Component::BailOutChecker checker (this);
    handleAsyncUpdate();
    if (checker.shouldBailOut())
        return;

    endParameterGesture();
    repaint();
}

juce::Rectangle<float> QVJuce_VORDA_Switch::getSlotBounds() const
{
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    // The slot takes 80 % of the travel direction and 65 % across it, centred. A vertical switch
    // of 40 by 100 gets a slot of 26 by 80 at (7, 10).
    const float slotWidth = vertical ? 0.65f * width : 0.8f * width;
    const float slotHeight = vertical ? 0.8f * height : 0.65f * height;
    return {static_cast<float> (getWidth() / 2) - slotWidth / 2.0f,
            static_cast<float> (getHeight() / 2) - slotHeight / 2.0f, slotWidth, slotHeight};
}

juce::Rectangle<float> QVJuce_VORDA_Switch::getLeverBounds() const
{
    const int count = getPositionCount();
    // An empty rectangle stands for a range without positions and avoids a division by zero below.
    if (count <= 0)
        return {};

    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    const auto slot = getSlotBounds();

    if (!vertical)
    {
        const float cell = slot.getWidth() / static_cast<float> (count);
        // Value 0 is the slot's left end. At width 100 with two positions the slot runs from 10 to
        // 90, the cell is 40, and value 1 puts the lever at 50.
        return {slot.getX() + value * cell, 0.15f * height, cell, 0.7f * height};
    }

    const float cell = slot.getHeight() / static_cast<float> (count);
    // Two and three positions sit at 90 %, 50 % and 10 % of the slot; more positions at their own
    // place on the same travel.
    const float fromTop = count <= 3 ? 1.0f - std::floor (2.0f * normalisedValue + 0.5f) / 2.0f
                                     : 1.0f - juce::jlimit (0.0f, 1.0f, normalisedValue);
    // In a height of 100 the slot starts at 10 and is 80 high. With two positions the cell is 40,
    // and position 0 gives 64 + 8 + 10 - 20 = 62. The lever would then end at 102, so the limit
    // below moves it up to 60.
    const float top = fromTop * 0.8f * slot.getHeight() + 0.1f * slot.getHeight() + slot.getY() - cell / 2.0f;
    // Centred across the slot, and kept inside the switch's bounds at the ends of its travel.
    return juce::Rectangle<float> (0.7f * width, cell)
        .withCentre ({0.5f * width, top + cell / 2.0f})
        .constrainedWithin ({0.0f, 0.0f, width, height});
}

void QVJuce_VORDA_Switch::paint (juce::Graphics& g)
{
    updateOrientation();
    const float depth = static_cast<float> (vertical ? getWidth() : getHeight());
    // Replaces the constructor's width on every paint: a switch 40 pixels across gets 4, and one
    // under 9 pixels gets 0.
    outlineWidth = static_cast<int> (0.12f * depth);

    const auto slot = getSlotBounds();
    const float slotWidth = slot.getWidth(), slotHeight = slot.getHeight();
    g.setColour (slotColour);
    g.fillRect (slot);
    g.setColour (colours[outlineColour]);
    g.drawRect (slot, static_cast<float> (outlineWidth));

    // The slot is already drawn at this point, so a range without positions shows an empty slot
    // without a lever.
    positionCount = getPositionCount();
    if (positionCount <= 0)
        return;

    const auto border = static_cast<float> (borderWidth);
    const auto corner = static_cast<float> (cornerSize);
    const auto lever = getLeverBounds();
    const float cell =
        vertical ? slotHeight / static_cast<float> (positionCount) : slotWidth / static_cast<float> (positionCount);

    juce::Path leverShape;
    leverShape.addRoundedRectangle (lever, corner);
    if (borderWidth > 0)
        juce::DropShadow (juce::Colour (shadowColour), borderWidth, {0, 1}).drawForPath (g, leverShape);
    // The lever has the same fill as the slot, so its shadow and the grip lines are what set it
    // apart.
    g.setColour (slotColour);
    g.fillPath (leverShape);

    // Five grip lines across the lever.
    g.setColour (colours[foregroundColour]);
    const float gripCell = cell - border;
    juce::Path grips;
    for (int i = 1; i <= 5; ++i)
    {
        if (vertical)
        {
            // The lines are spaced along the lever by a fraction of its cell: with a cell of 40
            // and a border of 1 they are 5.46 pixels apart.
            const float y = lever.getY() + 1.5f * border + static_cast<float> (i) * 0.7f * gripCell / 5.0f;
            // The line ends are measured from the switch's left edge, not from the slot: a slot 26
            // wide in a switch of 40 gives 9.1 to 31.2, which is close to centred.
            grips.startNewSubPath (0.35f * slotWidth, y);
            grips.lineTo (1.2f * slotWidth, y);
            g.strokePath (grips, juce::PathStrokeType (0.075f * gripCell));
        }
        else
        {
            const float x = lever.getX() + 0.5f * border + static_cast<float> (i) * 0.8f * gripCell / 5.0f;
            grips.startNewSubPath (x, 0.3f * slotHeight);
            grips.lineTo (x, 1.2f * slotHeight);
            g.strokePath (grips, juce::PathStrokeType (0.1f * gripCell));
        }
    }

    if (midiLearnMode)
        paintLearnOverlay (g);
}

void QVJuce_VORDA_Switch::paintLearnOverlay (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRect (0, 0, width, height);

    // The font never goes below 10.25, so the text stays readable on a narrow switch: a width of
    // 30 would otherwise give 7.5.
    const auto learnFont = captionFont (std::max (0.25f * static_cast<float> (width), 10.25f));
    const auto label = midiLearnText();
    // The box is as wide as the measured text, rounded up, so that drawText has no need to shorten
    // it even where 40 % of the width would be too little.
    const int textWidth = static_cast<int> (std::ceil (learnFont.getStringWidthFloat (label)));
    const int x = static_cast<int> (static_cast<float> (width / 2) - 0.2f * width);
    const int y = vertical ? static_cast<int> (static_cast<float> (height / 2) - 0.2f * height)
                           : static_cast<int> (static_cast<float> (height / 2) - 0.1f * height);
    const int boxHeight = vertical ? static_cast<int> (0.4f * height) : static_cast<int> (0.2f * height);

    g.setColour (midiLearnTextColour());
    g.setFont (learnFont);
    g.drawText (label, juce::Rectangle<int> (x, y, textWidth, boxHeight), juce::Justification::centred, true);
}
