/*
 * Shares one line of text between a patch name label and a pair of parameter labels, showing
 * either the name or the pair. Control changes enter through setCurrentParameter() and
 * showParameterValue(); text typed into the value label goes back to the current parameter through
 * applyTypedValue(). The inherited timer serves both the parameter display time and the hold-off
 * during a state load, and its callback ends either one. A separate restoreTimer ends notices.
 * Text changes lead to lineFont(), which picks a face that fits the width resized() has set.
 */
#include "widgets/QVJuce_TextDisplay.h"

#include "processor/VordaAudioProcessor.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/PicturesAtDrawnSize.h"

#include <cmath>

namespace
{
const juce::Identifier userSettingsType ("user");
const juce::Identifier displayTimerLengthProperty ("parameterDisplayTimerLength");
const juce::Identifier metadataType ("metadata");
constexpr const char* greeting = "Welcome to Vorda";

// Seconds from the settings to the time a parameter stays shown: two seconds more than the setting.
int displayTimeFromSetting (const juce::var& seconds)
{
    // The fraction of a second is dropped before scaling: 3 gives 5000 ms, and 13 gives 15000 ms,
    // the same as the member's default.
    return static_cast<int> (seconds) * 1000 + 2000;
}
} // namespace

QVJuce_TextDisplay::QVJuce_TextDisplay (VordaAudioProcessor& processorToUse, PatchNameSource* source)
    : processor (processorToUse), patchNameSource (source), labelGlow(),
      backgroundPicture (EmbeddedPictures::displayFace())
{
    labelGlow.setGlowProperties (1.0f, juce::Colour (0xFFF5F5F5));

    for (auto* label : {&patchNameLabel, &parameterNameLabel, &parameterValueLabel})
    {
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setBorderSize ({});
        // No sideways squeezing of the letters: lineFont() fits long text by lowering the font
        // height instead.
        label->setMinimumHorizontalScale (1.0f);
        label->setComponentEffect (&labelGlow);
        label->setJustificationType (juce::Justification::centredLeft);
        addChildComponent (label);
    }

    // An edit looks like the plain text with a caret.
    parameterValueLabel.setEditable (true, false, false);
    parameterValueLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    parameterValueLabel.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0x00FFFFFF));
    parameterValueLabel.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0x00FFFFFF));
    parameterValueLabel.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x00FFFFFF));
    parameterValueLabel.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    // Runs for text the user has entered. The display's own setText() calls pass
    // dontSendNotification, so showing a value does not set the parameter again.
    parameterValueLabel.onTextChange = [this] { applyTypedValue(); };

    patchNameLabel.setVisible (true);

    if (patchNameSource != nullptr)
        patchNameSource->addListener (this);

    const auto currentName = patchNameSource != nullptr ? patchNameSource->getCurrentPatchName() : juce::String();
    showPatchName (currentName.isNotEmpty() ? currentName : juce::String (greeting));

    // A ValueTree listener is registered with this one ValueTree object, not with the data it
    // shares, so the tree is kept as a member; a local copy would take the registration with it.
    settings = processor.getUserSettings();
    settings.addListener (this);
    // The stored setting counts from the start, not only from its next change.
    readDisplayTime();

    restoreTimer.callback = [this]
    {
        // The name is looked up when the notice ends, so a patch changed in the meantime is the
        // one shown.
        showPatchName (nameAfterNotice());
        return true;
    };
}

QVJuce_TextDisplay::~QVJuce_TextDisplay()
{
    // The source is called here once more, so it has to outlive the display.
    if (patchNameSource != nullptr)
        patchNameSource->removeListener (this);

    settings.removeListener (this);
    stopTimer();
    restoreTimer.stopTimer();

    for (auto* label : {&patchNameLabel, &parameterNameLabel, &parameterValueLabel})
        label->setComponentEffect (nullptr);
}

void QVJuce_TextDisplay::readDisplayTime()
{
    // Without the property the default display time stays in force.
    if (settings.hasProperty (displayTimerLengthProperty))
        parameterDisplayTime = displayTimeFromSetting (settings[displayTimerLengthProperty]);
}

//==============================================================================
void QVJuce_TextDisplay::showPatchName (const juce::String& name)
{
    patchNameLabel.setText (name, juce::dontSendNotification);
    patchNameLabel.setFont (lineFont (name));
    patchNameLabel.setVisible (true);
    parameterNameLabel.setVisible (false);
    parameterValueLabel.setVisible (false);
}

void QVJuce_TextDisplay::showParameterValue (const juce::String& valueText, juce::RangedAudioParameter& parameter)
{
    // Changes during the hold-off return before the timer is touched, so a stream of them cannot
    // prolong it: it ends four seconds after the first one.
    if (holdOff)
        return;

    if (processor.stateLoading.load())
    {
        holdOff = true;
        startTimer (holdOffMilliseconds);
        return;
    }

    // The parameter is asked for a name of at most 40 characters.
    parameterNameLabel.setText (parameter.getName (40) + ": ", juce::dontSendNotification);
    parameterValueLabel.setText (valueText, juce::dontSendNotification);
    // Only after both texts are set, since the font is chosen for name and value together.
    fitParameterLine();
    patchNameLabel.setVisible (false);
    parameterNameLabel.setVisible (true);
    parameterValueLabel.setVisible (true);
    repaint();
    // Each change starts the countdown afresh, so the parameter stays until the control has been
    // still for the whole display time.
    startTimer (parameterDisplayTime);
}

void QVJuce_TextDisplay::setCurrentParameter (juce::RangedAudioParameter& parameter, QVJuce_View& view)
{
    if (currentParameter == &parameter)
        return;

    // Kept as a plain pointer for applyTypedValue(), so the parameter must stay alive while it is
    // current.
    currentParameter = &parameter;

    if (processor.getMidiCCHandler().isLearnActive())
        processor.setMidiLearnTarget (&parameter, &view);
}

void QVJuce_TextDisplay::clearMidiMapping (QVJuce_View& view)
{
    if (processor.getMidiCCHandler().isLearnActive())
        processor.getMidiCCHandler().clearMapping (view);
}

void QVJuce_TextDisplay::applyTypedValue()
{
    if (currentParameter == nullptr)
        return;

    // The parameter reads the text by its own rules and returns a value from 0 to 1, the range
    // setValueNotifyingHost() takes.
    const float normalised = currentParameter->getValueForText (parameterValueLabel.getText());
    currentParameter->setValueNotifyingHost (normalised);
}

//==============================================================================
void QVJuce_TextDisplay::timerCallback()
{
    // The label still holds its last text, because showing a parameter only hid it.
    patchNameLabel.setVisible (true);
    parameterNameLabel.setVisible (false);
    parameterValueLabel.setVisible (false);
    holdOff = false;
    // Cleared together with holdOff: if it stayed set, the next control change would begin another
    // hold-off.
    processor.stateLoading.exchange (false);
    stopTimer();
}

void QVJuce_TextDisplay::patchChanged()
{
    // An empty name is shown as it is here; nameAfterNotice() is what turns it into the source's
    // name or the greeting.
    storedPatchName = patchNameSource != nullptr ? patchNameSource->getCurrentPatchName() : juce::String();
    showPatchName (storedPatchName);
}

void QVJuce_TextDisplay::currentPatchSaved()
{
    showNotice ("Patch Quick Saved");
}

void QVJuce_TextDisplay::showNotice (const juce::String& notice)
{
    // The notice goes into the label but not into storedPatchName, so the real name can still be
    // brought back.
    showPatchName (notice);
    restoreTimer.startTimer (quickSaveMessageMilliseconds);
}

juce::String QVJuce_TextDisplay::nameAfterNotice() const
{
    if (storedPatchName.isNotEmpty())
        return storedPatchName;
    // No patch has changed since the display was made: the name it showed then.
    const auto current = patchNameSource != nullptr ? patchNameSource->getCurrentPatchName() : juce::String();
    return current.isNotEmpty() ? current : juce::String (greeting);
}

void QVJuce_TextDisplay::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.hasType (userSettingsType))
    {
        // A countdown already running keeps its length; the new time applies from the next
        // showParameterValue().
        if (property == displayTimerLengthProperty)
            parameterDisplayTime = displayTimeFromSetting (tree[property]);
        return;
    }

    QVJuce_View::valueTreePropertyChanged (tree, property);
}

void QVJuce_TextDisplay::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (!child.hasType (metadataType))
        return;

    // Metadata with no name property gives an empty string, which blanks the line.
    storedPatchName = child["name"].toString();
    showPatchName (storedPatchName);
}

//==============================================================================
void QVJuce_TextDisplay::resized()
{
    const int width = getWidth(), height = getHeight();
    font = juce::Font (getMenloTypeface()).withHeight (0.6f * static_cast<float> (height));

    // The text line is centred on the glass and starts a little way in from its frame.
    const int left = static_cast<int> (0.01 * width + 0.2 * height);
    layout = {left, 0, width - 2 * left, height};
    patchNameLabel.setBounds (layout);
    patchNameLabel.setFont (lineFont (patchNameLabel.getText()));
    fitParameterLine();
}

juce::Font QVJuce_TextDisplay::lineFont (const juce::String& line) const
{
    // A long name and its value stay whole on the line: the face shrinks to fit, down to a floor
    // that stays readable, below which the value label ends in an ellipsis.
    const auto height = static_cast<float> (getHeight());
    // The lower limit keeps the font height above zero while the component has no size.
    auto lineFace = juce::Font (getMenloTypeface()).withHeight (std::max (0.1f, 0.6f * height));
    const float width = lineFace.getStringWidthFloat (line);
    // A little room to spare: a line that fits exactly would still end in an ellipsis.
    const auto available = 0.96f * static_cast<float> (layout.getWidth());
    // With a height of 30 and a layout width of 380, the face starts at 18 and 364.8 is available:
    // a line measuring 456 shrinks to 18 * 364.8 / 456 = 14.4, and the floor is 10.5. Before the
    // first layout the available width is 0, and the face is left alone.
    if (width > available && available > 0.0f)
        lineFace = lineFace.withHeight (std::max (0.35f * height, lineFace.getHeight() * available / width));
    return lineFace;
}

void QVJuce_TextDisplay::fitParameterLine()
{
    const auto lineFace = lineFont (parameterNameLabel.getText() + parameterValueLabel.getText());
    parameterNameLabel.setFont (lineFace);
    parameterValueLabel.setFont (lineFace);
    // Rounded up so that the name label is not a fraction of a pixel too narrow for its text.
    nameWidth = static_cast<int> (std::ceil (lineFace.getStringWidthFloat (parameterNameLabel.getText())));
    layOutParameterLabels();
}

void QVJuce_TextDisplay::layOutParameterLabels()
{
    // The value follows the name on the same line.
    const int shownNameWidth = std::min (layout.getWidth(), nameWidth);
    // A name wider than the line takes all of it and leaves the value label no width.
    parameterNameLabel.setBounds (layout.withWidth (shownNameWidth));
    parameterValueLabel.setBounds (layout.withTrimmedLeft (shownNameWidth));
    // Stores the unclamped width, the one paint() compares with; the clamped one would differ at
    // every paint for an overlong name.
    laidOutNameWidth = nameWidth;
}

void QVJuce_TextDisplay::paint (juce::Graphics& g)
{
    if (backgroundPicture.isValid())
        PicturesAtDrawnSize::draw (g, backgroundPicture, getLocalBounds().toFloat());

    // Measured again with the font the label has now. The labels are moved only if the width
    // differs, because setting bounds inside paint() can ask for another repaint.
    nameWidth =
        static_cast<int> (std::ceil (parameterNameLabel.getFont().getStringWidthFloat (parameterNameLabel.getText())));
    if (nameWidth != laidOutNameWidth)
        layOutParameterLabels();
}
