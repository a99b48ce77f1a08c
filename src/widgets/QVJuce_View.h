// Base of every control and panel of the editor: one value model (a value in a range, a 0..1
// position, optional cube skew and integer rounding), the bound host parameter's ID, a seven-colour
// table with outline and drop-shadow style, a caption, the listeners that attachments register, and
// the MIDI-learn state with its overlay. The base draws the framed background; widgets draw on top
// and call the learn overlay last. Message thread only.
#pragma once

#include "processor/MidiLearnControl.h"
#include "widgets/EmbeddedFonts.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <string>

class PolledParameterAttachment;

// An opaque colour from six hexadecimal digits "RRGGBB". Throws std::invalid_argument or
// std::out_of_range, as the standard conversion does, for a text that is too short or not hexadecimal.
juce::Colour colourFromHexString (const std::string& hexDigits);

class QVJuce_View : public juce::Component,
                    public juce::AsyncUpdater,
                    public juce::ActionBroadcaster,
                    public juce::ValueTree::Listener,
                    public MidiLearnControl
{
public:
    // What attachments hear of a control.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The user (or a reset) changed the control's value; in learn mode a press reports itself here
        // without a change.
        virtual void viewValueChanged (QVJuce_View& view) = 0;
        // In learn mode the user asked to forget the control's learned controller.
        virtual void midiMappingClearRequested (QVJuce_View& view) = 0;
    };

    enum ColourIndex
    {
        offsetColour = 0,
        groupColour = 1,
        alertColour = 2,
        backgroundColour = 3,
        outlineColour = 4,
        foregroundColour = 5,
        textColour = 6,
        numColours = 7
    };

    static constexpr int numSiblings = 7;

    QVJuce_View();
    ~QVJuce_View() override;

    //==============================================================================
    // Component
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    //==============================================================================
    // Value model
    virtual void paintMidiLearnOverlay (juce::Graphics& g);
    // Stores the value unchanged (neither clamped nor rounded) and derives the position. Never
    // notifies listeners; repaints only when the value changes.
    virtual void setValue (float newValue);
    // Sets the position 0..1 and derives the value (rounded when not continuous). Never notifies
    // listeners; repaints only when the value changes.
    virtual void setNormalisedValue (float newPosition);
    // Switches learn mode and reads the learned controller of the bound parameter from the state's
    // "MidiCCMappings" tree.
    virtual void setMidiLearnMode (bool on, juce::AudioProcessorValueTreeState& parameterState);

    // Tells every listener that the value changed: widgets call it directly after a user change so the
    // attachments hear it synchronously.
    void handleAsyncUpdate() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    // The value reported to the parameter: the skewed value with cube skew, else the value.
    float getValue() const noexcept { return cubeSkew ? skewedValue : value; }
    float getNormalisedValue() const noexcept { return normalisedValue; }
    // The value linear in the position (equal to getValue without cube skew).
    float getPositionValue() const noexcept { return value; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    bool hasListener (Listener* listener) const { return listeners.contains (listener); }
    int getNumListeners() const { return listeners.size(); }

    //==============================================================================
    // Range and flags
    void setMidiCCNumber (int number);
    int getMidiCCNumber() const noexcept { return midiCCNumber; }
    void setDisabled (bool shouldBeDisabled);
    bool isDisabled() const noexcept { return disabled; }
    void setCubeSkew (bool shouldSkew) noexcept { cubeSkew = shouldSkew; }
    bool hasCubeSkew() const noexcept { return cubeSkew; }
    void setContinuous (bool isContinuous) noexcept { continuous = isContinuous; }
    bool isContinuous() const noexcept { return continuous; }
    void setMinimum (float newMinimum) noexcept { minimum = newMinimum; }
    float getMinimum() const noexcept { return minimum; }
    void setMaximum (float newMaximum) noexcept { maximum = newMaximum; }
    float getMaximum() const noexcept { return maximum; }
    void setDefaultValue (float newDefault) noexcept { defaultValue = newDefault; }
    float getDefaultValue() const noexcept { return defaultValue; }
    void setWidgetNumber (int number) noexcept { widgetNumber = number; }
    int getWidgetNumber() const noexcept { return widgetNumber; }
    bool isInMidiLearnMode() const noexcept { return midiLearnMode; }

    // The bound host parameter's ID ("voice" + N + base ID for a module's); the key of learning and of group matching.
    void setParameterID (const juce::String& newParameterID) { parameterID = newParameterID; }
    const juce::String& getParameterID() const noexcept { return parameterID; }
    juce::String getLearnParameterID() const override { return parameterID; }
    // The bound ID's suffix, the base ID after "voice" + module number; "" for an ID of no module.
    juce::String getParameterSuffix() const;
    // The same for any ID.
    static juce::String moduleSuffixOf (const juce::String& parameterId);

    //==============================================================================
    // Caption and style
    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    void setFont (const juce::Font& newFont);
    const juce::Font& getFont() const noexcept { return font; }
    void setShowText (bool shouldShow);
    bool isShowingText() const noexcept { return showText; }

    void setBackgroundColour (juce::Colour colour) { setColourEntry (backgroundColour, colour); }
    void setOutlineColour (juce::Colour colour) { setColourEntry (outlineColour, colour); }
    void setForegroundColour (juce::Colour colour) { setColourEntry (foregroundColour, colour); }
    void setTextColour (juce::Colour colour) { setColourEntry (textColour, colour); }
    void setColourEntry (int index, juce::Colour colour);
    juce::Colour getColourEntry (int index) const { return colours[static_cast<std::size_t> (index)]; }

    void setOutlineWidth (int width);
    int getOutlineWidth() const noexcept { return outlineWidth; }
    void setBorderWidth (int width);
    int getBorderWidth() const noexcept { return borderWidth; }
    void setCornerSize (int size);
    int getCornerSize() const noexcept { return cornerSize; }
    void setDashedOutline (bool shouldDash);
    bool hasDashedOutline() const noexcept { return dashedOutline; }
    void setDashedOutlineWidth (float width);
    float getDashedOutlineWidth() const noexcept { return dashedOutlineWidth; }
    void setDashLength (float length);
    int getDashLength() const noexcept { return dashLength; }
    void setDashGap (float gap);
    int getDashGap() const noexcept { return dashGap; }
    void setBackgroundImage (const juce::Image& image);

    //==============================================================================
    // Highlights
    void setGroupHighlight (bool on);
    bool hasGroupHighlight() const noexcept { return groupHighlight; }
    void setOffsetHighlight (bool on);
    bool hasOffsetHighlight() const noexcept { return offsetHighlight; }
    void setAlertHighlight (bool on);
    bool hasAlertHighlight() const noexcept { return alertHighlight; }

    // The control is the current MIDI-learn target (the overlay number turns orange).
    void toggleLearnHighlight();
    void setLearnHighlight (bool shouldHighlight) override;
    bool isLearnHighlighted() const noexcept { return learnHighlight; }

    //==============================================================================
    // Binding
    void resetToDefault();
    void notifyMidiMappingClearRequested();
    void fillBackground (juce::Rectangle<int> area, juce::Graphics& g) const;

    // Set by the attachment that binds the control; widgets begin and end gestures through it.
    void setParameterAttachment (PolledParameterAttachment* newAttachment) noexcept;
    PolledParameterAttachment* getParameterAttachment() const noexcept { return parameterAttachment; }
    // A dying attachment takes itself out of the control, including an open gesture it holds.
    void forgetParameterAttachment (PolledParameterAttachment* dyingAttachment) noexcept;
    void setUndoManager (juce::UndoManager* newUndoManager) noexcept { undoManager = newUndoManager; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    // The same control of the other seven modules, in module order without the own module.
    void setSiblings (const std::array<QVJuce_View*, numSiblings>& newSiblings) noexcept { siblings = newSiblings; }
    const std::array<QVJuce_View*, numSiblings>& getSiblings() const noexcept { return siblings; }

    // Drop shadow colour shared by every widget.
    static constexpr juce::uint32 shadowColour = 0x90000000;

protected:
    // Widgets that hold a gesture from press to release: begins one on the attachment, or without one
    // starts an undo transaction. Ending closes only the gesture this view opened, so a release that
    // arrives after the control was disabled or switched to learn mode still closes it.
    void beginParameterGesture();
    void endParameterGesture();
    bool isGestureOpen() const noexcept { return gestureAttachment != nullptr; }

    // The overlay's number text: "--" for none, else the controller number.
    juce::String midiLearnText() const;
    juce::Colour midiLearnTextColour() const;

    // The caption face at a height (the framework keeps heights within 0.1..10000).
    static juce::Font captionFont (float height, bool bold = false);

    juce::ListenerList<Listener> listeners;
    juce::ValueTree midiCCMappings;
    juce::ValueTree midiMapping;
    int midiCCNumber = -1;
    bool midiLearnMode = false;
    bool learnHighlight = false;
    int widgetNumber = -1;
    float value = 0.0f;
    float normalisedValue = 0.0f;
    float skewedValue = 0.0f;
    float skewedNormalisedValue = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    bool continuous = true;
    bool cubeSkew = false;
    bool disabled = false;
    int outlineWidth = 2;
    int borderWidth = 0;
    int cornerSize = 0;
    bool dashedOutline = false;
    float dashedOutlineWidth = 0.5f;
    int dashLength = 4;
    int dashGap = 3;
    bool groupHighlight = false;
    bool offsetHighlight = false;
    bool alertHighlight = false;
    std::array<juce::Colour, numColours> colours;
    juce::Image backgroundImage;
    juce::String text;
    juce::Font font;
    bool showText = false;
    std::array<juce::Colour, 2> learnOverlayColours{juce::Colour (0xFFFFA500), juce::Colour (0xFFFFFFFF)};
    float dragStartValue = 0.0f;
    juce::String parameterID;
    PolledParameterAttachment* parameterAttachment = nullptr;
    juce::UndoManager* undoManager = nullptr;
    std::array<QVJuce_View*, numSiblings> siblings{};

private:
    PolledParameterAttachment* gestureAttachment = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_View)
};
