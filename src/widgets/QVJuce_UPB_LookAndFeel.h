// The patch browser's looks. QVJuce_UPB_LookAndFeel is the maker's reusable look: every colour comes
// from the style sheet it owns, and it draws the browser's buttons, scroll bars, text fields, knobs,
// progress bars, image buttons, its three kinds of list rows, the audition-note slider and the
// in-editor alert box. VORDA_UPB_LF is the instrument's flavour: flatter buttons, a larger alert box
// and a smaller logo. The browser's list models, note slider and alerts find the look in effect and
// call the operations the framework has no slot for. Message thread.
#pragma once

#include "widgets/EmbeddedFonts.h"
#include "widgets/UPB_StyleSheet.h"

#include <memory>

class QVJuce_UPB_LookAndFeel : public EmbeddedTypefaceLookAndFeel
{
public:
    explicit QVJuce_UPB_LookAndFeel (std::unique_ptr<UPB_StyleSheet> sheet);
    ~QVJuce_UPB_LookAndFeel() override;

    //==============================================================================
    // Operations of the browser's own components.
    virtual void drawMidiNoteSlider (juce::Graphics& g, juce::Slider& slider);
    struct AlertLayout;
    // The alert component's whole drawing: the box, the logo and the texts as the layout places them.
    virtual void drawAlert (juce::Graphics& g, const AlertLayout& layout, const juce::String& title,
                            const juce::String& message);
    // Sets the 24 colour ids from the style sheet; the sheet's onChange calls it again.
    virtual void applyStyleSheetColours();

    //==============================================================================
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button) override;
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label& label) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosition,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& progressBar, int width, int height, double progress,
                          const juce::String& textToShow) override;
    // The bar is drawn with round ends: the corners show what lies beneath.
    bool isProgressBarOpaque (juce::ProgressBar&) override { return false; }

    //==============================================================================
    // Row painters of the browser's lists; odd rows take the background colour, even rows the panel.
    // textWidth: the part of the row the name may use (the rest holds the row's icons).
    void drawPatchListRow (int rowNumber, juce::Graphics& g, int width, int height, int textWidth,
                           const juce::String& text, bool isSelected);
    void drawProgramChangeRow (int rowNumber, juce::Graphics& g, int width, int height, const juce::String& patchText,
                               const juce::String& slotText, bool isSelected);
    // Where a program-change row puts its two texts: the slot's at the right, the patch's name left
    // of it, cut short rather than running into it at the larger font scales.
    struct ProgramChangeRowTexts
    {
        juce::Rectangle<int> patch, slot;
    };
    ProgramChangeRowTexts layOutProgramChangeRow (int width, int height, const juce::String& slotText) const;
    void drawListRow (int rowNumber, juce::Graphics& g, int width, int height, const juce::String& text,
                      bool isSelected);

    //==============================================================================
    // What the painters decide, for the components that use them and for the tests.
    struct AlertLayout
    {
        juce::Rectangle<int> box;
        juce::Rectangle<float> logo;
        juce::Rectangle<int> titleArea;
        juce::Rectangle<int> messageArea;
        juce::Font titleFont;
        juce::Font messageFont;
        // The box the places of the alert's controls are fractions of: the look's box within what is
        // shown, before a long message made it taller. The controls (text field, progress bar,
        // buttons) lie belowMessageShift lower than their places in it: the room the message took.
        juce::Rectangle<int> partsBox;
        int belowMessageShift = 0;
        // A message the tallest box cannot hold scrolls: the message area then shows lines
        // [firstMessageLine, firstMessageLine + messageLinesShown) of messageLineCount, broken for
        // the area less the scroll bar's strip at its right (scrollBarArea).
        bool messageScrolls = false;
        juce::Rectangle<int> scrollBarArea;
        int messageLineCount = 0;
        int messageLinesShown = 0;
        int firstMessageLine = 0;
    };
    // The look's own box over an alert's bounds, with its parts.
    virtual AlertLayout getAlertLayout (juce::Rectangle<int> bounds) const;
    // The box as an alert showing this message draws it. `shown` is the part of the bounds seen on
    // screen and `controlsTop` where the alert's highest control (a fraction of the look's box down
    // from its top) begins: the message keeps above it. The box is kept within what is shown. A
    // message longer than the message area holds takes all the room between the title (and the
    // logo) and the controls, across the box's width, and the box grows taller around its centre
    // (title and logo keeping their places under its top, the controls theirs above its bottom) as
    // far as the message needs and what is shown allows. A message even that box cannot hold
    // scrolls (messageScrolls), from its first line.
    AlertLayout fitAlertLayout (juce::Rectangle<int> bounds, juce::Rectangle<int> shown, float controlsTop,
                                const juce::String& message) const;
    // The title and the message laid out into the layout's areas as drawAlert draws them: a long
    // title is squeezed or set smaller to fit its one line; the message is broken into lines that
    // fit its area's width (FittedLines); a message that scrolls shows the lines that fit from the
    // layout's first line on, any other the lines that fit, the last ending with an ellipsis where
    // more follow.
    juce::GlyphArrangement arrangeAlertTitle (const AlertLayout& layout, const juce::String& title) const;
    juce::GlyphArrangement arrangeAlertMessage (const AlertLayout& layout, const juce::String& message) const;

    struct ProgramChangeRowColours
    {
        juce::Colour fill;
        juce::Colour patchText; // dimmed for an "Empty" slot, once more when selected
        juce::Colour slotText;
    };
    ProgramChangeRowColours getProgramChangeRowColours (int rowNumber, const juce::String& patchText,
                                                        bool isSelected) const;
    // The browser's image buttons ask for white, light grey or the accent by the overlay colours
    // FFFF0000, FF008000 and FF0000FF; any other overlay is drawn as it is.
    juce::Colour getImageButtonOverlayColour (juce::Colour overlayColour) const;
    // A disabled button (or one inside a disabled parent) draws at 30 % of the given opacity.
    static float getImageButtonOpacity (const juce::Component& button, float imageOpacity);
    juce::Colour getScrollbarThumbColour (const juce::ScrollBar& scrollbar, bool isMouseOver) const;

    UPB_StyleSheet& getStyleSheet() const noexcept { return *styleSheet; }

    const float textInsetProportion = 0.015f;

    // The rounded face drawPatchListRow fills in a row width x height: it stops where the strip
    // under the scroll bar begins. The patch rows draw their marks' outlines inside it.
    static juce::Rectangle<float> patchRowFace (int width, int height);
    const float buttonFontHeightProportion = 0.8f;

protected:
    // The style sheet's colours by role.
    juce::Colour accent() const;
    juce::Colour background() const;
    juce::Colour panel() const;
    juce::Colour text() const;
    juce::Font textFont() const;

    // Fills the layout's box, logo and text areas for an alert box with a logo logoHeight high.
    static void placeAlertParts (AlertLayout& layout, juce::Rectangle<int> box, float logoHeight);
    // The logo and the texts of the alert, into the layout's areas.
    void paintAlertContent (juce::Graphics& g, const AlertLayout& layout, const juce::String& title,
                            const juce::String& message) const;
    // The area a row painter fills: the row grown by one pixel on every side.
    static juce::Rectangle<float> rowArea (int width, int height);
    juce::Colour rowColour (int rowNumber) const;

    std::unique_ptr<UPB_StyleSheet> styleSheet;
};

class VORDA_UPB_LF : public QVJuce_UPB_LookAndFeel
{
public:
    explicit VORDA_UPB_LF (std::unique_ptr<UPB_StyleSheet> sheet);

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawMidiNoteSlider (juce::Graphics& g, juce::Slider& slider) override;
    AlertLayout getAlertLayout (juce::Rectangle<int> bounds) const override;
};
