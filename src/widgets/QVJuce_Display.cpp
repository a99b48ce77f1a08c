/*
 * Shows a value as glowing text and changes it by drag, click, double-click or menu choice. In
 * drag mode the press stores the starting point and value, and each move is worked out from those;
 * in click mode the press picks the direction and the release takes the step. A change by the user
 * sets the value, asks for a repaint and then calls the listeners directly. Painting asks the
 * virtual textForValue for its words, so the scale and reverb displays share the drawing and
 * supply their own text, menus and click rules.
 */
#include "widgets/QVJuce_Display.h"

#include "widgets/ActionMessages.h"
#include "widgets/InWindowMenus.h"
#include "widgets/Palette.h"

#include <cmath>

juce::String noteNameForNumber (int noteNumber)
{
    static const char* const pitchClasses[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};

    // This check also keeps a negative number from reaching the table index below.
    if (noteNumber < 0 || noteNumber > 127)
        return {};

    // Note 60 gives 60 / 12 - 1 = 4 and pitch class 0, so "C4"; note 127 gives 9 and pitch class
    // 7, so "G9". Notes 0 to 11 land in octave -1, written as a bare minus sign.
    const int octave = noteNumber / 12 - 1;
    return juce::String (pitchClasses[noteNumber % 12]) + (octave < 0 ? juce::String ("-") : juce::String (octave));
}

juce::String scaleNameForIndex (int index)
{
    static const char* const roots[] = {"C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#", "A ", "A#", "B "};
    static const char* const kinds[] = {"Maj", "Min", "Mel", "Nat"};

    if (index == 0)
        return "OFF";
    if (index < 1 || index >= QVJuce_Display::numScales)
        return {};

    // The 1 taken off skips "OFF". Index 14 becomes 13: root 1 and kind 1, "C#Min". The last
    // index, 48, becomes 47: root 11 and kind 3, "B Nat", the ends of both tables.
    return juce::String (roots[(index - 1) % 12]) + kinds[(index - 1) / 12];
}

juce::String reverbSizeForIndex (int index)
{
    if (index < 0 || index > 4)
        return {};
    return juce::String (index + 1);
}

//==============================================================================
QVJuce_Display::QVJuce_Display()
{
    // The fields are written directly, so no setter or listener runs during construction. The
    // display starts at 1, while a double-click goes to 60.
    minimum = 0.0f;
    maximum = 127.0f;
    defaultValue = 60.0f;
    value = 1.0f;
    continuous = false;
    colours[backgroundColour] = Palette::ink;
    colours[outlineColour] = Palette::ink;
    colours[foregroundColour] = juce::Colour (0xFFFF4500);
}

void QVJuce_Display::setShowNoteNames()
{
    showNoteNames = true;
    repaint();
}

void QVJuce_Display::setGlowRadius (float radius)
{
    if (radius == glowRadius)
        return;

    glowRadius = radius;
    repaint();
}

void QVJuce_Display::pressInClickMode (const juce::MouseEvent& event)
{
    // y grows downwards, so a smaller y is the upper half; a press exactly on the middle counts as
    // lower. The choice is kept in stepUp until the release uses it, and the listeners are called
    // here with the value still unchanged.
    stepUp = static_cast<float> (getHeight() / 2) > event.position.y;
    handleAsyncUpdate();
}

void QVJuce_Display::mouseDown (const juce::MouseEvent& event)
{
    if (dragMode)
    {
        // Moves are measured from this stored start and not from the previous move; otherwise the
        // truncation in mouseDrag would swallow slow drags.
        dragStartValue = value;
        mouseDownPosition = event.position;
        handleAsyncUpdate();
    }
    else
    {
        pressInClickMode (event);
    }
}

void QVJuce_Display::mouseDrag (const juce::MouseEvent& event)
{
    if (!dragMode || disabled)
        return;

    // Dragging up gives positive steps. From 60, 25 pixels up is 2.5 steps, 62.5, shown as 62. As
    // truncation goes towards zero, 1 pixel down from 60 gives 59.9 and so already 59.
    const float steps = (mouseDownPosition.y - event.position.y) / pixelsPerStep;
    float newValue = juce::jlimit (minimum, maximum, dragStartValue + steps);
    if (!continuous)
        newValue = std::trunc (newValue);

    changeValueByUser (newValue);
}

void QVJuce_Display::mouseUp (const juce::MouseEvent&)
{
    if (disabled)
        return;

    // In drag mode or with a continuous value nothing is added, and the release sends the current
    // value to the listeners once more. A click step at either end is held by the clamp: 127 + 1
    // stays 127.
    float newValue = value;
    if (!dragMode && !continuous)
        newValue += stepUp ? 1.0f : -1.0f;

    changeValueByUser (juce::jlimit (minimum, maximum, newValue));
}

void QVJuce_Display::mouseDoubleClick (const juce::MouseEvent&)
{
    if (!dragMode)
        return;

    changeValueByUser (defaultValue);
}

void QVJuce_Display::changeValueByUser (float newValue)
{
    // The value is in place before the listeners are called, and that call comes last, so this
    // method uses nothing of the display after it.
    setValue (newValue);
    repaint();
    handleAsyncUpdate();
}

void QVJuce_Display::showPopupMenu (juce::PopupMenu& menuToShow, const juce::MouseEvent& event, bool attachToDisplay)
{
    // The menu opens either beside the display or at a one-pixel area under the mouse.
    const auto options = attachToDisplay ? juce::PopupMenu::Options().withTargetComponent (this)
                                         : juce::PopupMenu::Options().withTargetScreenArea (
                                               juce::Rectangle<int> (1, 1).withPosition (event.getScreenPosition()));

    // The choice arrives later, when the display may be gone. The SafePointer then reads as null
    // and the choice is dropped.
    juce::Component::SafePointer<QVJuce_Display> display (this);
    showInWindowMenu (menuToShow, *this, options,
                      [display] (int result)
                      {
                          if (display != nullptr && result > 0)
                              display->menuItemChosen (result);
                      });
}

juce::String QVJuce_Display::textForValue() const
{
    // A continuous value is shown as a number even when note names are switched on.
    if (continuous)
        return juce::String (value);
    if (showNoteNames)
        return noteNameForNumber (static_cast<int> (value));
    return juce::String (value);
}

juce::Font QVJuce_Display::fittedFont (float requestedHeight, float availableWidth) const
{
    // The widest text is measured at the requested height and the height scaled by the shortfall:
    // 20 high and 60 wide with 45 available gives 20 * 45 / 60 = 15. With no width available the
    // requested height stands, and the limits keep the height above zero.
    auto face = juce::Font (getMenloTypeface()).withHeight (juce::jlimit (0.1f, 10000.0f, requestedHeight));
    const float textWidth = face.getStringWidthFloat (widestText());
    if (textWidth > availableWidth && availableWidth > 0.0f)
        face = face.withHeight (juce::jlimit (0.1f, 10000.0f, requestedHeight * availableWidth / textWidth));
    return face;
}

void QVJuce_Display::paintGlowingText (juce::Graphics& g, float fontHeight, bool leftAligned)
{
    const int width = getWidth(), height = getHeight();
    // Set before the font is fitted, because widestText returns this string unless overridden; in
    // the other order the font would be fitted to the text of the previous paint.
    displayText = textForValue();
    // The text keeps a margin of a twentieth of the width on each side rather than running into the
    // frame or past it.
    displayFont = fittedFont (fontHeight, 0.9f * static_cast<float> (width));

    // The text gets a transparent layer of its own so that the glow blurs the letters and not the
    // background or frame. The size is at least 1 by 1, as an image needs a positive size even
    // when the display has none.
    textLayer = juce::Image (juce::Image::ARGB, std::max (1, width), std::max (1, height), true);
    juce::Graphics layer (textLayer);

    g.setColour (colours[backgroundColour]);
    g.fillRect (0, 0, width, height);
    g.setColour (colours[outlineColour]);
    juce::Path frame;
    frame.addRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
    g.strokePath (frame, juce::PathStrokeType (static_cast<float> (outlineWidth), juce::PathStrokeType::mitered,
                                               juce::PathStrokeType::butt));

    // The text band is three quarters of the height and centred: 40 high gives 5 to 35.
    // Left-aligned text starts at 5% of the width, matching the margin used for the font.
    const auto top = static_cast<float> (height / 2) - 0.375f * height;
    const auto area = leftAligned ? juce::Rectangle<float> (0.55f * width - 0.5f * width, top,
                                                            static_cast<float> (width), 0.75f * height)
                                  : juce::Rectangle<float> (static_cast<float> (width / 2) - 0.5f * width, top,
                                                            static_cast<float> (width), 0.75f * height);
    layer.setColour (colours[foregroundColour]);
    layer.setFont (displayFont);
    layer.drawText (displayText, area, leftAligned ? juce::Justification::centredLeft : juce::Justification::centred,
                    true);

    juce::GlowEffect glow;
    glow.setGlowProperties (glowRadius, colours[foregroundColour]);
    // The layer is both source and target: the blurred copy is drawn at opacity 0.3 over the sharp
    // text already there.
    glow.applyEffect (textLayer, layer, 0.8f, 0.3f);

    g.drawImageAt (textLayer, 0, 0);
}

void QVJuce_Display::paint (juce::Graphics& g)
{
    paintGlowingText (g, textHeightFraction * static_cast<float> (getHeight()), false);
}

//==============================================================================
QVJuce_ScaleDisplay::QVJuce_ScaleDisplay()
{
    minimum = 0.0f;
    maximum = 4.0f;
    defaultValue = 0.0f;
    value = 0.0f;
    dragMode = false;
    textHeightFraction = 0.35f;
    glowRadius = 1.0f;
    colours[backgroundColour] = Palette::knob;
    colours[outlineColour] = juce::Colour (0xFF000000);
    colours[foregroundColour] = juce::Colour (0xFFFFFFFF);

    // Item IDs start at 1 because 0 is the result of a dismissed menu. ID 1 is "OFF" and ID 49 is
    // "B Nat"; menuItemChosen takes the 1 off again.
    for (int item = 1; item <= numScales; ++item)
        menu.addItem (item, scaleNameForIndex (item - 1));
}

void QVJuce_ScaleDisplay::mouseDown (const juce::MouseEvent& event)
{
    if (disabled)
        return;

    if (midiLearnMode)
    {
        // A press in learn mode takes no step; it posts an update that runs later on the message
        // loop.
        triggerAsyncUpdate();
        return;
    }

    if (event.mods.isPopupMenu())
    {
        showPopupMenu (menu, event, false);
        return;
    }

    pressInClickMode (event);
    // Turns the inherited direction round, so that a click in the lower half moves forward through
    // the list.
    stepUp = !stepUp;
}

void QVJuce_ScaleDisplay::mouseUp (const juce::MouseEvent& event)
{
    // The press that opened the menu chose no direction, so its release must not step with a stale
    // one.
    if (disabled || midiLearnMode || event.mods.isPopupMenu())
        return;

    QVJuce_Display::mouseUp (event);
}

void QVJuce_ScaleDisplay::mouseDoubleClick (const juce::MouseEvent&)
{
    if (midiLearnMode)
    {
        // A listener may delete the display while it clears the mapping, so this is checked before
        // the number is written. The -1 lies outside the MIDI controller range of 0 to 127.
        juce::Component::BailOutChecker checker (this);
        notifyMidiMappingClearRequested();
        if (checker.shouldBailOut())
            return;
        midiCCNumber = -1;
    }

    repaint();
}

juce::String QVJuce_ScaleDisplay::textForValue() const
{
    return scaleNameForIndex (static_cast<int> (value));
}

void QVJuce_ScaleDisplay::menuItemChosen (int itemId)
{
    if (itemId > 0)
        changeValueByUser (static_cast<float> (itemId - 1));
}

void QVJuce_ScaleDisplay::paint (juce::Graphics& g)
{
    paintGlowingText (g, textHeightFraction * static_cast<float> (getWidth()), true);

    if (midiLearnMode)
        paintMidiLearnOverlay (g);
}

//==============================================================================
QVJuce_ReverbPresetDisplay::QVJuce_ReverbPresetDisplay()
{
    minimum = 0.0f;
    maximum = 4.0f;
    defaultValue = 0.0f;
    value = 0.0f;
    // With this off, the inherited drag and double-click handlers return at once, leaving clicks
    // and the menu to change the size.
    dragMode = false;
    textHeightFraction = 0.45f;
    glowRadius = 1.0f;
    colours[backgroundColour] = Palette::knob;
    colours[outlineColour] = juce::Colour (0xFF000000);
    colours[foregroundColour] = juce::Colour (0xFFFFFFFF);

    menu.addItem (1, "1 (Slapback)");
    menu.addItem (2, "2 (Small)");
    menu.addItem (3, "3 (Medium)");
    menu.addItem (4, "4 (Large)");
    menu.addItem (5, "5 (Huge)");
}

void QVJuce_ReverbPresetDisplay::sendSize()
{
    // Reads the value, so callers must set it first. The message carries 0 to 4, one less than the
    // number on the face.
    sendActionMessage (ActionMessages::compose (ActionMessages::loadReverbPreset, value));
}

void QVJuce_ReverbPresetDisplay::mouseDown (const juce::MouseEvent& event)
{
    if (disabled)
        return;

    if (midiLearnMode)
    {
        // In learn mode a press only lights the highlight, and further presses cause no repaint.
        if (!learnHighlight)
        {
            learnHighlight = true;
            repaint();
        }
        return;
    }

    if (event.mods.isPopupMenu())
    {
        showPopupMenu (menu, event, true);
        return;
    }

    handleAsyncUpdate();
}

void QVJuce_ReverbPresetDisplay::mouseUp (const juce::MouseEvent& event)
{
    if (disabled || midiLearnMode || event.mods.isPopupMenu())
        return;

    // The sizes go round: after the largest comes the smallest.
    float next = value + 1.0f;
    // 3 goes on to 4, while 4 would become 5 and so returns to 0.
    if (next > maximum)
        next = minimum;

    setValue (next);
    repaint();
    sendSize();
    handleAsyncUpdate();
}

void QVJuce_ReverbPresetDisplay::menuItemChosen (int itemId)
{
    // This method is public, so it tests for a dismissal itself although showPopupMenu already
    // filters it out.
    if (itemId <= 0)
        return;

    setValue (static_cast<float> (itemId - 1));
    repaint();
    sendSize();
    handleAsyncUpdate();
}

juce::String QVJuce_ReverbPresetDisplay::textForValue() const
{
    return reverbSizeForIndex (static_cast<int> (value));
}

void QVJuce_ReverbPresetDisplay::paint (juce::Graphics& g)
{
    // The height is taken from the width here, not from the display's height: 40 wide asks for 18.
    paintGlowingText (g, textHeightFraction * static_cast<float> (getWidth()), false);

    if (midiLearnMode)
        paintMidiLearnOverlay (g);
}
