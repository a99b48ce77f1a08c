/*
 * Holds the state and behaviour that controls share: value and normalised position, MIDI learn
 * display, highlights, background painting and parameter gestures. The value setters only store
 * and repaint; listeners hear of a change when handleAsyncUpdate runs, either queued or called
 * directly. In learn mode the control follows its entry in the mapping tree and shows that
 * controller number. A gesture is opened and closed on the same attachment, even if another is set
 * in between.
 */
#include "widgets/QVJuce_View.h"

#include "engine/ModuleParameterId.h"
#include "widgets/Palette.h"
#include "widgets/PolledParameterAttachment.h"

#include <cmath>

// Reads red, green and blue from the first three pairs of digits, so "FF8000" gives 255, 128, 0.
// Further characters are ignored; fewer than six throw, as does a pair that does not start as a
// number, such as one with a leading "#".
juce::Colour colourFromHexString (const std::string& hexDigits)
{
    const auto channel = [&hexDigits] (std::size_t first)
    { return static_cast<juce::uint8> (std::stoi (hexDigits.substr (first, 2), nullptr, 16)); };

    if (hexDigits.size() < 6)
        throw std::invalid_argument ("colour needs six hexadecimal digits: " + hexDigits);

    return juce::Colour (channel (0), channel (2), channel (4));
}

QVJuce_View::QVJuce_View()
    : colours{juce::Colour (0xFFFFA500), juce::Colour (0xFF90EE90), juce::Colour (0xFFFF0000), Palette::panel,
              juce::Colour (0x00FFFFFF), juce::Colour (0xFFFFFFFF), juce::Colour (0xFFFFFFFF)},
      font (captionFont (14.0f))
{
    // Every control keeps its last drawing: a parent's or neighbour's repaint reuses it, and the
    // control draws again only after it asked to.
    setBufferedToImage (true);
}

QVJuce_View::~QVJuce_View()
{
    // Neither a queued update nor a mapping change may call into a view that is being destroyed.
    cancelPendingUpdate();
    midiMapping.removeListener (this);
}

//==============================================================================
void QVJuce_View::mouseDoubleClick (const juce::MouseEvent&)
{
    if (disabled)
        return;

    // In learn mode a double-click asks the listeners to clear the mapping; otherwise it restores
    // the default value.
    if (midiLearnMode)
    {
        // A listener may delete this view while handling the request, so members are touched again
        // only after the check.
        juce::Component::BailOutChecker checker (this);
        notifyMidiMappingClearRequested();
        if (checker.shouldBailOut())
            return;
        midiCCNumber = -1;
    }
    else
    {
        setValue (defaultValue);
        // Called directly, so listeners hear of the reset at once, and even if the value was
        // already the default.
        handleAsyncUpdate();
    }

    repaint();
}

void QVJuce_View::paint (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    auto area = juce::Rectangle<int> (0, 0, width, height);

    if (borderWidth >= 1)
    {
        juce::DropShadow (juce::Colour (shadowColour), borderWidth, {1, 1}).drawForRectangle (g, area);
        area = {borderWidth, borderWidth, width - borderWidth, height - borderWidth};
    }

    // A border as wide or high as the view leaves no face to paint.
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    g.setColour (colours[backgroundColour]);
    g.fillRect (area);

    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, area.toFloat(), juce::RectanglePlacement::stretchToFit);

    juce::Path outline;
    outline.addRoundedRectangle (area.toFloat(), static_cast<float> (cornerSize));

    g.setColour (colours[outlineColour]);
    if (dashedOutline)
    {
        const juce::PathStrokeType stroke (dashedOutlineWidth, juce::PathStrokeType::mitered,
                                           juce::PathStrokeType::butt);
        const float dashes[] = {static_cast<float> (dashLength), static_cast<float> (dashGap)};
        juce::Path dashed;
        // The 2 is the number of entries in dashes: one drawn length and one gap. The result is
        // already the outline of the dashes, hence it is filled, not stroked.
        stroke.createDashedStroke (dashed, outline, dashes, 2);
        g.fillPath (dashed);
    }
    else
    {
        g.strokePath (outline, juce::PathStrokeType (static_cast<float> (outlineWidth), juce::PathStrokeType::mitered,
                                                     juce::PathStrokeType::butt));
    }
}

juce::String QVJuce_View::midiLearnText() const
{
    // -1 stands for no assigned controller.
    return midiCCNumber == -1 ? juce::String ("--") : juce::String (midiCCNumber);
}

juce::Colour QVJuce_View::midiLearnTextColour() const
{
    return learnHighlight ? learnOverlayColours[0] : learnOverlayColours[1];
}

juce::Font QVJuce_View::captionFont (float height, bool bold)
{
    return juce::Font (bold ? getOptimaBoldTypeface() : getOptimaTypeface())
        .withHeight (juce::jlimit (0.1f, 10000.0f, height));
}

void QVJuce_View::paintMidiLearnOverlay (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    const int halfBorder = borderWidth / 2;

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRect (halfBorder, halfBorder, width - borderWidth, height - borderWidth);

    g.setColour (midiLearnTextColour());
    g.setFont (captionFont (static_cast<float> (width) * 0.25f));
    // A box of 0.4 of the width by 0.2 of the height around the middle: at 100 by 60 it starts at
    // (30, 24) and measures 40 by 12.
    const auto box = juce::Rectangle<int> (static_cast<int> (static_cast<float> (width / 2) - 0.2f * width),
                                           static_cast<int> (static_cast<float> (height / 2) - 0.1f * height),
                                           static_cast<int> (0.4f * width), static_cast<int> (0.2f * height));
    g.drawText (midiLearnText(), box, juce::Justification::centred, true);
}

//==============================================================================
void QVJuce_View::setValue (float newValue)
{
    if (newValue == getValue())
        return;

    value = newValue;
    const float span = maximum - minimum;
    // An empty range gives position 0 instead of a division by zero.
    normalisedValue = span != 0.0f ? juce::jlimit (0.0f, 1.0f, (newValue - minimum) / span) : 0.0f;

    if (cubeSkew)
    {
        // With a range of 0 to 10, value 5 has position 0.5, skewed position 0.125 and skewed
        // value 1.25.
        skewedNormalisedValue = normalisedValue * normalisedValue * normalisedValue;
        skewedValue = minimum + skewedNormalisedValue * span;
    }

    repaint();
}

// Takes a position from 0 to 1, which the caller must ensure, as nothing is limited here. Like
// setValue it does not tell the listeners.
void QVJuce_View::setNormalisedValue (float newPosition)
{
    float newValue;

    if (cubeSkew)
    {
        skewedNormalisedValue = newPosition;
        // The incoming position is the skewed one, so the cube root undoes the cube in setValue:
        // 0.125 gives 0.5, and over 0 to 10 the value 5 with skewed value 1.25.
        normalisedValue = std::cbrt (newPosition);
        skewedValue = minimum + newPosition * (maximum - minimum);
        newValue = minimum + normalisedValue * (maximum - minimum);
    }
    else
    {
        normalisedValue = newPosition;
        newValue = minimum + newPosition * (maximum - minimum);
    }

    // Ties go to the even neighbour: 1.5 and 2.5 both give 2.
    if (!continuous)
        newValue = std::nearbyint (newValue);

    // The unrounded position is kept even when the value stays the same. On a stepped range of 0
    // to 4, position 0.3 gives 1.2 and thus value 1, while normalisedValue remains 0.3.
    if (newValue == value)
        return;

    value = newValue;
    repaint();
}

// Looks the mapping up on leaving the mode as well as on entering it, so the view picks up a
// mapping created meanwhile.
void QVJuce_View::setMidiLearnMode (bool on, juce::AudioProcessorValueTreeState& parameterState)
{
    midiLearnMode = on;

    if (parameterID.isNotEmpty())
    {
        midiCCMappings = parameterState.state.getChildWithName ("MidiCCMappings");
        const auto mapping = midiCCMappings.getChildWithProperty ("ParameterID", parameterID);

        // A listener registration follows the handle when the handle is given another tree.
        midiMapping = mapping;
        // Repeated calls do no harm: a listener that is already registered is not added twice.
        midiMapping.addListener (this);

        if (midiMapping.isValid())
        {
            const int number = midiMapping.getProperty ("CCNumber", -1);
            // A mapping without a number leaves the number shown so far.
            if (number != -1)
                setMidiCCNumber (number);
        }
    }

    repaint();
}

void QVJuce_View::handleAsyncUpdate()
{
    // A direct call takes the place of a queued one, so the same change is not announced twice.
    cancelPendingUpdate();
    juce::Component::BailOutChecker checker (this);
    // The checked call stops going through the listeners once one of them has deleted this view.
    listeners.callChecked (checker, [this] (Listener& listener) { listener.viewValueChanged (*this); });
}

void QVJuce_View::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A tree also reports changes in its children, so both the tree and the property have to
    // match.
    if (tree != midiMapping || property != juce::Identifier ("CCNumber"))
        return;

    // If the property was removed, this gives -1 and the overlay returns to "--".
    const int number = tree.getProperty (property, -1);
    if (number != midiCCNumber)
    {
        midiCCNumber = number;
        repaint();
    }
}

void QVJuce_View::addListener (Listener* listener)
{
    listeners.add (listener);
}

void QVJuce_View::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
void QVJuce_View::setMidiCCNumber (int number)
{
    if (number == midiCCNumber)
        return;

    midiCCNumber = number;
    repaint();
}

void QVJuce_View::setDisabled (bool shouldBeDisabled)
{
    disabled = shouldBeDisabled;
    repaint();
}

juce::String QVJuce_View::getParameterSuffix() const
{
    return moduleSuffixOf (parameterID);
}

juce::String QVJuce_View::moduleSuffixOf (const juce::String& parameterId)
{
    const auto moduleId = ModuleParameterId::parse (parameterId);
    // An id that does not parse as a module parameter gives an empty string.
    return moduleId ? moduleId->getBaseId() : juce::String();
}

void QVJuce_View::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void QVJuce_View::setFont (const juce::Font& newFont)
{
    font = newFont;
    repaint();
}

void QVJuce_View::setShowText (bool shouldShow)
{
    showText = shouldShow;
    repaint();
}

void QVJuce_View::setColourEntry (int index, juce::Colour colour)
{
    // The index must lie within the colour table.
    colours[static_cast<std::size_t> (index)] = colour;
    repaint();
}

void QVJuce_View::setOutlineWidth (int width)
{
    outlineWidth = width;
    repaint();
}

void QVJuce_View::setBorderWidth (int width)
{
    borderWidth = width;
    repaint();
}

void QVJuce_View::setCornerSize (int size)
{
    cornerSize = size;
    repaint();
}

void QVJuce_View::setDashedOutline (bool shouldDash)
{
    dashedOutline = shouldDash;
    repaint();
}

void QVJuce_View::setDashedOutlineWidth (float width)
{
    dashedOutlineWidth = width;
    repaint();
}

void QVJuce_View::setDashLength (float length)
{
    // Fractions are dropped: 2.7 becomes 2.
    dashLength = static_cast<int> (length);
    repaint();
}

void QVJuce_View::setDashGap (float gap)
{
    dashGap = static_cast<int> (gap);
    repaint();
}

void QVJuce_View::setBackgroundImage (const juce::Image& image)
{
    backgroundImage = image;
    repaint();
}

//==============================================================================
void QVJuce_View::setGroupHighlight (bool on)
{
    groupHighlight = on;
    // Group and offset highlight exclude each other. Switching one on clears the other; switching
    // one off does not bring the other back.
    if (on)
        offsetHighlight = false;
    repaint();
}

void QVJuce_View::setOffsetHighlight (bool on)
{
    offsetHighlight = on;
    if (on)
        groupHighlight = false;
    repaint();
}

void QVJuce_View::setAlertHighlight (bool on)
{
    alertHighlight = on;
    repaint();
}

void QVJuce_View::toggleLearnHighlight()
{
    learnHighlight = !learnHighlight;
    repaint();
}

void QVJuce_View::setLearnHighlight (bool shouldHighlight)
{
    if (learnHighlight == shouldHighlight)
        return;

    learnHighlight = shouldHighlight;
    repaint();
}

//==============================================================================
void QVJuce_View::resetToDefault()
{
    // Unlike a double-click, this works while the view is disabled or in learn mode.
    setValue (defaultValue);
    handleAsyncUpdate();
}

void QVJuce_View::notifyMidiMappingClearRequested()
{
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this] (Listener& listener) { listener.midiMappingClearRequested (*this); });
}

void QVJuce_View::fillBackground (juce::Rectangle<int> area, juce::Graphics& g) const
{
    g.setColour (colours[backgroundColour]);
    g.fillRect (area);
}

void QVJuce_View::setParameterAttachment (PolledParameterAttachment* newAttachment) noexcept
{
    // Leaves an open gesture alone: gestureAttachment still points to the attachment that began
    // it.
    parameterAttachment = newAttachment;
}

void QVJuce_View::forgetParameterAttachment (PolledParameterAttachment* dyingAttachment) noexcept
{
    // The two pointers can name different attachments, so each is checked separately. A gesture
    // open on the dying one is dropped, and a later endParameterGesture does nothing.
    if (parameterAttachment == dyingAttachment)
        parameterAttachment = nullptr;
    if (gestureAttachment == dyingAttachment)
        gestureAttachment = nullptr;
}

void QVJuce_View::beginParameterGesture()
{
    if (parameterAttachment != nullptr)
    {
        // A press that arrives while an earlier gesture is still open (a release that never came)
        // closes the earlier one first, so the host never sees gestures pile up.
        endParameterGesture();
        parameterAttachment->beginGesture();
        // Remembered separately, so that the end goes to the attachment that got the beginning.
        gestureAttachment = parameterAttachment;
    }
    else if (undoManager != nullptr)
    {
        // Without an attachment, the changes that follow form an undo step of their own.
        undoManager->beginNewTransaction();
    }
}

void QVJuce_View::endParameterGesture()
{
    // Cleared before the call, so a second end, or one made from within endGesture, finds nothing
    // to close.
    if (auto* attachment = std::exchange (gestureAttachment, nullptr))
        attachment->endGesture();
}
