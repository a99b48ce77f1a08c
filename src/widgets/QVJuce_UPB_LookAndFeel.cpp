/*
 * Paints the browser's widgets, list rows and alerts in the colours and fonts of an owned style
 * sheet. Values from the sheet reach the screen two ways: read afresh while drawing, or copied
 * into colour ids that must be applied again when the sheet changes. Rows and alerts keep geometry
 * apart from painting. For an alert, getAlertLayout gives the look's own box, fitAlertLayout fits
 * it to the visible part and the message, and drawAlert paints that finished layout. VORDA_UPB_LF
 * varies the button faces, the fonts and the alert box.
 */
#include "widgets/QVJuce_UPB_LookAndFeel.h"

#include "widgets/EmbeddedPictures.h"
#include "widgets/FittedLines.h"
#include "widgets/PicturesAtDrawnSize.h"
#include "widgets/TextBar.h"

#include <algorithm>
#include <cmath>

namespace
{
// A long title is squeezed sideways this far at most; beyond that it is set smaller. (The framework
// would squeeze to 0.7 and then cut the title short.)
constexpr float titleSqueeze = 0.85f;

// Sizes here are a component's size less fixed margins, which goes below zero for a tiny one: a
// button 3 wide less 4 gives -1, drawn as 0.
float nonNegative (float value)
{
    return std::max (value, 0.0f);
}

// The rectangle (x, y, w, h) of an alert box scaled around the area's centre: width and height are
// the given fraction of the area's times the browser font scale, truncated.
juce::Rectangle<int> centredBox (juce::Rectangle<int> bounds, double fraction)
{
    // With a font scale of 1, an area of 1200 x 480 and a fraction of 0.5 give a box of 600 x 240
    // at (300, 120) within it. A large font scale can make the box bigger than the area, with its
    // corner outside; fitAlertLayout brings it back into view.
    const auto scale = static_cast<double> (browserFontScale);
    const int w = static_cast<int> (bounds.getWidth() * fraction * scale);
    const int h = static_cast<int> (bounds.getHeight() * fraction * scale);
    return {bounds.getX() + (bounds.getWidth() - w) / 2, bounds.getY() + (bounds.getHeight() - h) / 2, w, h};
}

// The message keeps this far (a fraction of the box's height) above the alert's highest control,
// and, where it takes all the room there is, as far below the title and the logo.
constexpr float messageToControls = 0.025f;
constexpr float titleToMessage = 0.025f;
// The scroll bar of a message that scrolls is this much of a line wide.
constexpr float scrollBarPerLine = 0.8f;

// The message's font in an area this high: an area lower than a line (a box made small to stay in
// sight) still shows one, smaller.
juce::Font messageFontIn (juce::Font font, int areaHeight)
{
    // A font 20 high in an area 14 high becomes 14 high. An area without height leaves the font
    // alone, as there is no line to fit in it.
    if (areaHeight > 0 && font.getHeight() > static_cast<float> (areaHeight))
        font.setHeight (static_cast<float> (areaHeight));
    return font;
}

// The text on one line and centred in the area as the framework's drawFittedText lays it out: line
// breaks and other control characters count as spaces (the framework would centre the lines of a
// text with line breaks in the area however many there are).
juce::GlyphArrangement textOnOneLine (const juce::Font& font, const juce::String& text, juce::Rectangle<int> area)
{
    // Characters are replaced one for one, so a carriage return followed by a line feed leaves two
    // spaces.
    juce::String line;
    for (auto c : text)
        line += c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 ? juce::juce_wchar (' ') : c;

    // An empty text or area gives an empty arrangement, which draws nothing. The arguments after
    // the justification ask for one line and leave the squeezing limit at the framework's default.
    juce::GlyphArrangement glyphs;
    if (line.isNotEmpty() && !area.isEmpty())
        glyphs.addFittedText (font, line, static_cast<float> (area.getX()), static_cast<float> (area.getY()),
                              static_cast<float> (area.getWidth()), static_cast<float> (area.getHeight()),
                              juce::Justification::centred, 1, 0.0f);
    return glyphs;
}

// The logo keeps a fixed margin of 15 from the box's top left corner whatever the box's size, and
// is 2.5 times as wide as high: 60 high gives 150 wide.
juce::Rectangle<float> logoArea (juce::Rectangle<int> box, float logoHeight)
{
    return {static_cast<float> (box.getX() + 15), static_cast<float> (box.getY() + 15), 2.5f * logoHeight, logoHeight};
}
} // namespace

QVJuce_UPB_LookAndFeel::QVJuce_UPB_LookAndFeel (std::unique_ptr<UPB_StyleSheet> sheet) : styleSheet (std::move (sheet))
{
    // The sheet must not be null: the next line uses it, and so does each colour and font lookup
    // later.
    jassert (styleSheet != nullptr);
    // The callback captures this look, which owns the sheet. Setting colours on a look repaints
    // nothing by itself, so components show a changed sheet at their next repaint.
    styleSheet->onChange = [this] { applyStyleSheetColours(); };
    applyStyleSheetColours();
}

QVJuce_UPB_LookAndFeel::~QVJuce_UPB_LookAndFeel()
{
    // Destroying the sheet here, before the members go, means its callback disappears while the
    // look it captured still has them.
    styleSheet.reset();
}

// The sheet is asked at each call and nothing is cached, so drawing code that uses these accessors
// follows a changed sheet at once. Code that goes through findColour follows only after
// applyStyleSheetColours has run.
juce::Colour QVJuce_UPB_LookAndFeel::accent() const
{
    return styleSheet->getAccentColour();
}

juce::Colour QVJuce_UPB_LookAndFeel::background() const
{
    return styleSheet->getBackgroundColour();
}

juce::Colour QVJuce_UPB_LookAndFeel::panel() const
{
    return styleSheet->getPanelColour();
}

juce::Colour QVJuce_UPB_LookAndFeel::text() const
{
    return styleSheet->getTextColour();
}

juce::Font QVJuce_UPB_LookAndFeel::textFont() const
{
    return styleSheet->getTextFont();
}

// Copies the sheet's colours into the ids that the framework's own drawing and findColour look up.
// It runs at construction and on each change of the sheet; a new use of an id needs its line here,
// or it keeps the framework's default. A colour set on a component itself still wins over these.
void QVJuce_UPB_LookAndFeel::applyStyleSheetColours()
{
    // White with an alpha of 0, so what is drawn in it does not show: list boxes let what is
    // behind them through, and slider text boxes have no visible outline.
    const juce::Colour clear (0x00FFFFFF);

    setColour (juce::ListBox::textColourId, text());
    setColour (juce::ListBox::outlineColourId, accent());
    setColour (juce::ListBox::backgroundColourId, clear);
    setColour (juce::Label::textColourId, text());
    setColour (juce::TextButton::textColourOnId, text());
    setColour (juce::TextButton::textColourOffId, text());
    setColour (juce::TextButton::buttonColourId, background());
    setColour (juce::ScrollBar::thumbColourId, accent());
    setColour (juce::ScrollBar::backgroundColourId, background());
    setColour (juce::ResizableWindow::backgroundColourId, background());
    // The library's panels and column captions.
    setColour (juce::TabbedComponent::backgroundColourId, background());
    // Fields are lifted from the background by a smaller step than highlighted menu and file rows,
    // so the two stay apart. For a channel of 100, brighter (0.4) gives 144 and brighter (0.75)
    // gives 166.
    setColour (juce::TextEditor::backgroundColourId, background().brighter (0.4f));
    setColour (juce::TextEditor::textColourId, text());
    setColour (juce::PopupMenu::backgroundColourId, background());
    setColour (juce::PopupMenu::highlightedBackgroundColourId, background().brighter (0.75f));
    setColour (juce::PopupMenu::textColourId, text());
    setColour (juce::PopupMenu::highlightedTextColourId, text());
    setColour (juce::PopupMenu::headerTextColourId, text());
    setColour (juce::Slider::textBoxOutlineColourId, clear);
    setColour (juce::ProgressBar::backgroundColourId, panel());
    setColour (juce::ProgressBar::foregroundColourId, accent());
    setColour (juce::CaretComponent::caretColourId, accent());
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, background().brighter (0.75f));
    setColour (juce::DirectoryContentsDisplayComponent::textColourId, text());
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, text());
}

//==============================================================================
juce::Colour QVJuce_UPB_LookAndFeel::getScrollbarThumbColour (const juce::ScrollBar& scrollbar, bool isMouseOver) const
{
    // Looked up through the bar, so a colour set on one particular bar is honoured, for the hover
    // shade too.
    const auto colour = scrollbar.findColour (juce::ScrollBar::thumbColourId);
    return isMouseOver ? colour.brighter (0.25f) : colour;
}

void QVJuce_UPB_LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int, int width, int,
                                            bool, int thumbStartPosition, int thumbSize, bool isMouseOver, bool)
{
    // The bar is treated as a vertical one: the thumb's start is a y and its size a height. The
    // thumb is inset by 1 on each side, so a bar 10 wide gets a thumb 8 wide.
    g.setColour (getScrollbarThumbColour (scrollbar, isMouseOver));
    g.fillRoundedRectangle (static_cast<float> (x + 1), static_cast<float> (thumbStartPosition + 1),
                            static_cast<float> (std::max (width - 2, 0)),
                            static_cast<float> (std::max (thumbSize - 2, 0)), 8.0f);
}

// The background colour passed in is not used: the face comes from the panel colour, so a
// buttonColourId set on a single button does not change it.
void QVJuce_UPB_LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                   bool isHighlighted, bool isDown)
{
    // A button of 100 x 30 gets a face of 96 x 26 at (2, 2) and an outline path of 92 x 22 at (4,
    // 4), whose stroke of 2 lies within the face.
    const auto w4 = nonNegative (static_cast<float> (button.getWidth() - 4));
    const auto h4 = nonNegative (static_cast<float> (button.getHeight() - 4));

    // Pressed is tested before highlighted because a button held down under the pointer is usually
    // both, and would otherwise never look pressed.
    if (isDown)
        g.setColour (panel().withBrightness (0.1f));
    else if (isHighlighted)
        g.setColour (panel().withBrightness (0.3f));
    else
        g.setGradientFill (juce::ColourGradient (panel().withBrightness (0.22f), 2.0f, 0.0f, panel().darker (0.4f),
                                                 2.0f, h4 + 2.0f, false));
    g.fillRoundedRectangle (2.0f, 2.0f, w4, h4, 8.0f);

    g.setColour (accent());
    g.drawRoundedRectangle (4.0f, 4.0f, nonNegative (w4 - 4.0f), nonNegative (h4 - 4.0f), 8.0f, 2.0f);
}

juce::Font QVJuce_UPB_LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The limits keep the font height above zero for a button that has not been given a size yet.
    return getBrowserButtonFont().withHeight (juce::jlimit (
        0.1f, 10000.0f, static_cast<float> (buttonHeight) * buttonFontHeightProportion * browserFontScale));
}

juce::Colour QVJuce_UPB_LookAndFeel::getImageButtonOverlayColour (juce::Colour overlayColour) const
{
    // Three exact colours act as keys that are swapped for the look's own; the third follows the
    // sheet's accent. The match includes the alpha, so half-transparent red (0x80FF0000) is not a
    // key and comes back unchanged, like other colours.
    switch (overlayColour.getARGB())
    {
    case 0xFFFF0000:
        return juce::Colours::white;
    case 0xFF008000:
        return juce::Colour (0xFFCCCCCC);
    case 0xFF0000FF:
        return accent();
    default:
        return overlayColour;
    }
}

// A button inside a disabled component is dimmed like a disabled one. The first disabled component
// found ends the walk, so the dimming is applied once: an opacity of 1 becomes 0.3 even if several
// parents are disabled.
float QVJuce_UPB_LookAndFeel::getImageButtonOpacity (const juce::Component& button, float imageOpacity)
{
    for (const auto* component = &button; component != nullptr; component = component->getParentComponent())
        if (!component->isEnabled())
            return imageOpacity * 0.3f;
    return imageOpacity;
}

void QVJuce_UPB_LookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW,
                                              int imageH, const juce::Colour& overlayColour, float imageOpacity,
                                              juce::ImageButton& button)
{
    // A button need not have a picture for each of its states; without one there is nothing to
    // draw.
    if (image == nullptr || !image->isValid())
        return;

    const float opacity = getImageButtonOpacity (button, imageOpacity);
    const auto area = juce::Rectangle<int> (imageX, imageY, imageW, imageH).toFloat();

    // The overlay's alpha decides what is drawn: at 0 the image alone, at 255 the overlay alone,
    // and in between the image first with the overlay on top. Both tests use the colour as passed
    // in, before its key is swapped.
    if (!overlayColour.isOpaque())
    {
        g.setOpacity (opacity);
        PicturesAtDrawnSize::draw (g, *image, area, false);
    }

    // The overlay dims with the image: a disabled button must look disabled also when its overlay
    // is opaque and the image itself is not drawn.
    if (!overlayColour.isTransparent())
    {
        g.setColour (getImageButtonOverlayColour (overlayColour).withMultipliedAlpha (opacity));
        PicturesAtDrawnSize::draw (g, *image, area, true);
    }
}

void QVJuce_UPB_LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                       juce::TextEditor& editor)
{
    // Only a TextBar gets the rounded background and the placeholder; other editors keep the
    // framework's background.
    auto* bar = dynamic_cast<TextBar*> (&editor);
    if (bar == nullptr)
    {
        juce::LookAndFeel_V4::fillTextEditorBackground (g, width, height, editor);
        return;
    }

    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 8.0f);

    // Placed as the text will be (the field's justification: top left unless it says otherwise).
    if (bar->isShowingPlaceholder())
    {
        g.setFont (editor.getFont());
        // The cast selects the overload that takes alpha as 0 to 255, where 0x80 is about half;
        // the other overload takes a fraction from 0 to 1.
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x80)));
        // Inset 5, and as far down as the field's top indent moves its text, so the first letter typed
        // appears where the placeholder stood.
        g.drawText (bar->getPlaceholder(),
                    juce::Rectangle<int> (5, 5 + editor.getTopIndent() / 2, std::max (editor.getWidth() - 10, 0),
                                          std::max (editor.getHeight() - 10, 0)),
                    editor.getJustificationType(), true);
    }
}

juce::Font QVJuce_UPB_LookAndFeel::getPopupMenuFont()
{
    return textFont();
}

juce::Font QVJuce_UPB_LookAndFeel::getLabelFont (juce::Label&)
{
    return textFont();
}

// Draws, from back to front, the track, the value arc, the knob's body, its cap and a position
// dot. The start and end angles passed in are not used: the sweep is fixed at 270 degrees, from
// lower left over the top to lower right. The arcs and the dot follow the area passed in, while
// body and cap are inset from the slider's full size.
void QVJuce_UPB_LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPosition, float, float, juce::Slider& slider)
{
    const float cx = static_cast<float> (x) + static_cast<float> (width) * 0.5f;
    const float cy = static_cast<float> (y) + static_cast<float> (height) * 0.5f;
    // The halving is done in whole pixels: a width of 100 gives a radius of 38.
    const auto rx = static_cast<float> (width / 2 - 12), ry = static_cast<float> (height / 2 - 12);
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    constexpr float degrees = 0.017453292f;

    juce::Path track;
    // Arc angles run clockwise from the top, in radians; these two are -135 and 135 degrees.
    track.addCentredArc (cx, cy, rx, ry, 0.0f, -2.3561945f, 2.3561945f, true);
    g.setColour (panel().withBrightness (0.28f));
    g.strokePath (track, stroke);

    juce::Path valueArc;
    // Position 0 gives an arc without length, 0.5 ends at 0 degrees (the top) and 1 covers the
    // whole track.
    valueArc.addCentredArc (cx, cy, rx, ry, 0.0f, -135.0f * degrees, (sliderPosition * 270.0f - 135.0f) * degrees,
                            true);
    g.setColour (accent());
    g.strokePath (valueArc, stroke);

    const auto sw = static_cast<float> (slider.getWidth()), sh = static_cast<float> (slider.getHeight());
    // The body is inset by 20 and the cap by a further 15 on each side: a slider of 100 x 100 has
    // a body 60 across and a cap 30 across.
    const juce::Rectangle<float> body (20.0f, 20.0f, nonNegative (sw - 40.0f), nonNegative (sh - 40.0f));
    g.setColour (panel().withBrightness (0.18f));
    g.fillEllipse (body);
    g.setColour (juce::Colours::black);
    g.drawEllipse (body, 2.0f);

    const juce::Rectangle<float> cap (35.0f, 35.0f, nonNegative (body.getWidth() - 30.0f),
                                      nonNegative (body.getHeight() - 30.0f));
    g.setGradientFill (juce::ColourGradient (panel().withBrightness (0.28f), 35.0f, 35.0f,
                                             panel().withBrightness (0.22f), 35.0f, cap.getHeight() + 35.0f, false));
    g.fillEllipse (cap);
    g.setColour (juce::Colours::black);
    g.drawEllipse (cap, 2.0f);

    // Here sine gives x and cosine gives y, and y grows downwards, so angle 0 points down, unlike
    // the arcs' angles. Position 0 gives -45 degrees (lower left), 0.5 gives -180 (top) and 1
    // gives -315 (lower right), which matches the end of the value arc.
    const float angle = (-sliderPosition * 270.0f - 45.0f) * degrees;
    // At a width of 100 this is 22.5, midway between the cap's edge at 15 and the body's edge at
    // 30. A change to the insets of body or cap needs a matching change here.
    const float distance = static_cast<float> (width) * 0.5f - 27.5f;
    g.setColour (accent());
    g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f)
                       .withCentre ({cx + std::sin (angle) * distance, cy + std::cos (angle) * distance}));
}

void QVJuce_UPB_LookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& progressBar, int width, int height,
                                              double progress, const juce::String& textToShow)
{
    const auto bg = progressBar.findColour (juce::ProgressBar::backgroundColourId);
    const auto fg = progressBar.findColour (juce::ProgressBar::foregroundColourId);
    const auto w = static_cast<float> (progressBar.getWidth()), h = static_cast<float> (progressBar.getHeight());
    const float r = h * 0.5f;

    g.setColour (bg);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, r);
    g.setColour (fg);
    g.drawRoundedRectangle (2.0f, 2.0f, nonNegative (w - 4.0f), nonNegative (h - 4.0f), r, 2.0f);

    juce::Path outline;
    outline.addRoundedRectangle (0.0f, 0.0f, w, h, r);
    // The filled part is clipped to the bar's outline, so a short fill at low progress cannot
    // stick out of the rounded left end. The clip stays in force for the text as well.
    g.reduceClipRegion (outline);
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (progress) * w, h, r);

    if (textToShow.isNotEmpty())
    {
        // White on the empty part; over the filled part (the light accent) in the empty part's
        // colour, so every digit reads whatever the progress.
        g.setFont (textFont().withHeight (juce::jlimit (0.1f, 10000.0f, static_cast<float> (height) * 0.6f)));
        // The text is drawn twice in the same place, each time clipped to one side of this edge.
        // At a progress of 0.25 on a bar 200 wide the edge is at 50: the first pass shows what
        // lies right of it, the second what lies left.
        const int filled = juce::roundToInt (static_cast<float> (progress) * w);
        {
            // The saved state undoes the exclusion after the first pass; left in place, it would
            // leave the second pass no area to draw in.
            juce::Graphics::ScopedSaveState saved (g);
            g.excludeClipRegion ({0, 0, filled, height});
            g.setColour (juce::Colours::white);
            g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
        }
        if (filled > 0)
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (0, 0, filled, height);
            g.setColour (bg);
            g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
        }
    }
}

// Shows the slider as a button-like field with its value as text. The wording comes from the
// slider's own getTextFromValue, so a slider that names its values shows the name; text wider than
// the middle half of the slider ends in an ellipsis.
void QVJuce_UPB_LookAndFeel::drawMidiNoteSlider (juce::Graphics& g, juce::Slider& slider)
{
    const auto w = static_cast<float> (slider.getWidth()), h = static_cast<float> (slider.getHeight());
    const float w4 = nonNegative (w - 4.0f), h4 = nonNegative (h - 4.0f);

    g.setGradientFill (juce::ColourGradient (panel().withBrightness (0.22f), 2.0f, 0.0f, panel().darker (0.4f), 2.0f,
                                             h4 + 2.0f, false));
    g.fillRect (2.0f, 2.0f, w4, h4);
    g.setColour (accent());
    g.drawRoundedRectangle (4.0f, 4.0f, nonNegative (w4 - 4.0f), nonNegative (h4 - 4.0f), 8.0f, 2.0f);

    g.setColour (juce::Colours::white);
    g.setFont (getBrowserButtonFont());
    g.drawText (slider.getTextFromValue (slider.getValue()), juce::Rectangle<float> (w * 0.25f, 0.0f, w * 0.5f, h),
                juce::Justification::centred, true);
}

//==============================================================================
juce::Rectangle<float> QVJuce_UPB_LookAndFeel::rowArea (int width, int height)
{
    // One pixel larger than the row on each side, so a fill leaves no unpainted edge: a row of 300
    // x 24 gives 302 x 26 at (-1, -1).
    return {-1.0f, -1.0f, static_cast<float> (std::max (width + 2, 0)), static_cast<float> (std::max (height + 2, 0))};
}

juce::Rectangle<float> QVJuce_UPB_LookAndFeel::patchRowFace (int width, int height)
{
    const auto area = rowArea (width, height);
    // For a row of 300 x 24 the face is about 294.5 x 23.4 at (-1, 1.3). Its right edge, about
    // 293.5, stays left of the scroll bar's strip, which drawPatchListRow starts at 294 from the
    // same 0.975; change both together.
    return {-1.0f, area.getHeight() * 0.05f, area.getWidth() * 0.975f, area.getHeight() * 0.9f};
}

juce::Colour QVJuce_UPB_LookAndFeel::rowColour (int rowNumber) const
{
    // Odd rows take the background colour and even ones the panel colour, which gives the lists
    // their stripes.
    return (rowNumber & 1) != 0 ? background() : panel();
}

void QVJuce_UPB_LookAndFeel::drawPatchListRow (int rowNumber, juce::Graphics& g, int width, int height, int textWidth,
                                               const juce::String& rowText, bool isSelected)
{
    const auto area = rowArea (width, height);
    const float w2 = area.getWidth(), h2 = area.getHeight();
    const auto colour = rowColour (rowNumber);
    // How far the gradient's start lies from white towards the row's colour: an odd row begins
    // with a tenth of white, an even one with three tenths.
    const float towardsColour = (rowNumber & 1) != 0 ? 0.9f : 0.7f;

    const auto face = patchRowFace (width, height);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.interpolatedWith (colour, towardsColour), 0.0f, 0.0f,
                                             colour, static_cast<float> (width), static_cast<float> (height), false));
    g.fillRoundedRectangle (face, 8.0f);
    if (isSelected)
    {
        // A selected row is painted white over the gradient, which is why its text below is black
        // instead of the list's text colour.
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (face, 8.0f);
    }

    // The strip under the scroll bar.
    g.setColour (findColour (juce::ScrollBar::backgroundColourId));
    // Both edges are cut to whole pixels so the strip is sharp: for a row 300 wide it starts at
    // 294 and is 7 wide.
    g.fillRect (static_cast<float> (static_cast<int> (w2 * 0.975f)), -1.0f,
                static_cast<float> (static_cast<int> (w2 * 0.025f)), h2);

    g.setColour (isSelected ? juce::Colours::black : findColour (juce::ListBox::textColourId));
    g.setFont (textFont());
    // The text is laid out in textWidth, not in the row's width, so a caller can keep it clear of
    // something at the right. Inset and text width together make up textWidth.
    g.drawText (rowText, static_cast<int> (static_cast<float> (textWidth) * textInsetProportion), 0,
                static_cast<int> ((1.0f - textInsetProportion) * static_cast<float> (textWidth)), height,
                juce::Justification::centredLeft, true);
}

QVJuce_UPB_LookAndFeel::ProgramChangeRowColours
QVJuce_UPB_LookAndFeel::getProgramChangeRowColours (int rowNumber, const juce::String& patchText, bool isSelected) const
{
    const auto colour = rowColour (rowNumber);
    // An exact match, capitals included: only a patch named "Empty" is shown dimmed.
    const bool empty = patchText == "Empty";
    ProgramChangeRowColours rowColours;
    rowColours.slotText = findColour (juce::ListBox::textColourId);
    rowColours.patchText = empty ? rowColours.slotText.darker (0.4f) : rowColours.slotText;

    if (isSelected)
    {
        rowColours.fill = colour.brighter (0.75f);
        // Darkened a second time because the selected row's fill is brighter. A text channel of
        // 200 goes to 142 for an empty patch and to 101 for a selected one.
        if (empty)
            rowColours.patchText = rowColours.patchText.darker (0.4f);
    }
    else
    {
        rowColours.fill = colour;
    }
    return rowColours;
}

void QVJuce_UPB_LookAndFeel::drawProgramChangeRow (int rowNumber, juce::Graphics& g, int width, int height,
                                                   const juce::String& patchText, const juce::String& slotText,
                                                   bool isSelected)
{
    const auto rowColours = getProgramChangeRowColours (rowNumber, patchText, isSelected);
    g.setColour (rowColours.fill);
    g.fillRect (rowArea (width, height));

    const auto texts = layOutProgramChangeRow (width, height, slotText);
    g.setFont (textFont());
    g.setColour (rowColours.patchText);
    g.drawText (patchText, texts.patch, juce::Justification::centredLeft, true);
    g.setColour (rowColours.slotText);
    g.drawText (slotText, texts.slot, juce::Justification::centredRight, true);
}

QVJuce_UPB_LookAndFeel::ProgramChangeRowTexts
QVJuce_UPB_LookAndFeel::layOutProgramChangeRow (int width, int height, const juce::String& slotText) const
{
    // The slot text gets its room first, at the right, and the patch name what remains. With a
    // width of 400, a slot text 50 wide and a font 20 high, the slot spans 338 to 388, the gap is
    // 6 and the patch name must end by 332.
    const auto w = static_cast<float> (std::max (width, 0));
    const auto font = textFont();
    const int left = static_cast<int> (w * textInsetProportion);
    const int right = static_cast<int> (w * 0.97f);
    // Rounded up so the text is not cut for a fraction of a pixel, and held to the row's usable
    // width. A slot text that takes it all leaves the patch name a width of 0, not a negative one.
    const int slotWidth = std::min (static_cast<int> (std::ceil (font.getStringWidthFloat (slotText))), right - left);
    const int gap = juce::roundToInt (font.getHeight() * 0.3f);

    ProgramChangeRowTexts texts;
    texts.slot = {right - slotWidth, 0, slotWidth, height};
    texts.patch = {left, 0, std::max (0, texts.slot.getX() - gap - left), height};
    return texts;
}

void QVJuce_UPB_LookAndFeel::drawListRow (int rowNumber, juce::Graphics& g, int width, int height,
                                          const juce::String& rowText, bool isSelected)
{
    const auto area = rowArea (width, height);
    const auto colour = rowColour (rowNumber);
    // Unlike a patch row, a selected row here keeps its text colour and only gets a brighter fill.
    // The scroll bar's strip is drawn after the fill, which would otherwise cover it.
    g.setColour (isSelected ? colour.brighter (0.75f) : colour);
    g.fillRect (area);

    g.setColour (findColour (juce::ScrollBar::backgroundColourId));
    g.fillRect (static_cast<float> (static_cast<int> (area.getWidth() * 0.975f)), -1.0f,
                static_cast<float> (static_cast<int> (area.getWidth() * 0.025f)), area.getHeight());

    const auto w = static_cast<float> (width);
    g.setColour (findColour (juce::ListBox::textColourId));
    g.setFont (textFont());
    g.drawText (rowText, static_cast<int> (w * textInsetProportion), 0,
                static_cast<int> ((1.0f - textInsetProportion) * w), height, juce::Justification::centredLeft, true);
}

//==============================================================================

// The box, the logo and the title and message areas (fractions of the box) of an alert whose logo is
// logoHeight high. A long title would run into the logo: its area then keeps clear of the logo on
// both sides, so the title stays centred in the box.
void QVJuce_UPB_LookAndFeel::placeAlertParts (AlertLayout& layout, juce::Rectangle<int> box, float logoHeight)
{
    // The drawn box and partsBox start out equal. fitAlertLayout may later grow the first for a
    // long message but leaves partsBox as it is, so controls placed as fractions of it keep their
    // size and are only moved by belowMessageShift.
    layout.box = box;
    layout.partsBox = box;
    layout.belowMessageShift = 0;
    layout.logo = logoArea (box, logoHeight);

    const auto x = static_cast<float> (box.getX()), y = static_cast<float> (box.getY());
    const auto w = static_cast<float> (box.getWidth()), h = static_cast<float> (box.getHeight());
    // For a box of 600 x 240 at (0, 0) the title gets 300 x 36 at (150, 12) and the message 360 x
    // 84 at (120, 72).
    layout.titleArea = {static_cast<int> (x + w * 0.25f), static_cast<int> (y + h * 0.05f), static_cast<int> (w * 0.5f),
                        static_cast<int> (h * 0.15f)};
    layout.messageArea = {static_cast<int> (x + w * 0.2f), static_cast<int> (y + h * 0.3f), static_cast<int> (w * 0.6f),
                          static_cast<int> (h * 0.35f)};

    // In that box a logo 60 high ends at 165; with 2% of the width added the title must start at
    // 177, so it loses 27 on each side and is 246 wide. The loss is capped at half the width, so
    // the area never gets a negative width.
    const int clearOfLogo = static_cast<int> (std::ceil (layout.logo.getRight() + 0.02f * w)) - layout.titleArea.getX();
    if (clearOfLogo > 0)
        layout.titleArea = layout.titleArea.reduced (std::min (clearOfLogo, layout.titleArea.getWidth() / 2), 0);
}

// The look's own proposal, which depends neither on the message nor on what is visible: a box of
// half the bounds, a logo a quarter of its height, and both fonts enlarged by 1.35.
QVJuce_UPB_LookAndFeel::AlertLayout QVJuce_UPB_LookAndFeel::getAlertLayout (juce::Rectangle<int> bounds) const
{
    AlertLayout layout;
    const auto box = centredBox (bounds, 0.5);
    placeAlertParts (layout, box, static_cast<float> (box.getHeight()) * 0.25f);
    layout.titleFont = getBrowserButtonFont();
    layout.titleFont.setHeight (layout.titleFont.getHeight() * 1.35f);
    layout.messageFont = textFont();
    layout.messageFont.setHeight (layout.messageFont.getHeight() * 1.35f);
    return layout;
}

namespace
{
// Where the lines of the layout's message go: the message area, less the scroll bar's strip on
// both sides when the message scrolls (the lines stay centred in the box).
juce::Rectangle<int> messageTextArea (const QVJuce_UPB_LookAndFeel::AlertLayout& layout)
{
    // Reads both messageScrolls and scrollBarArea, so both must be set before lines are measured
    // for a scrolling message. A message area 540 wide beside a bar of 16 leaves 508 for the
    // lines; the cap at half the width keeps that from going negative.
    if (!layout.messageScrolls)
        return layout.messageArea;
    const int strip = std::min (layout.scrollBarArea.getWidth(), layout.messageArea.getWidth() / 2);
    return layout.messageArea.reduced (strip, 0);
}

// Measuring and drawing both break the message through this function, so the lines counted in
// fitAlertLayout are the lines arrangeAlertMessage shows.
FittedLines messageLines (const QVJuce_UPB_LookAndFeel::AlertLayout& layout, const juce::String& message)
{
    const auto area = messageTextArea (layout);
    return FittedLines (messageFontIn (layout.messageFont, area.getHeight()), message,
                        static_cast<float> (area.getWidth()));
}

bool holdsAllLines (const FittedLines& lines, int areaHeight)
{
    return lines.getNumLines() <= lines.getNumLinesFitting (static_cast<float> (areaHeight));
}
} // namespace

// Tries the least change first: the look's own box, then a wider and higher message area in it,
// then a taller box, and scrolling last. Each step returns as soon as the whole message fits.
// controlsTop is the top of the highest control as a fraction of the box's height.
QVJuce_UPB_LookAndFeel::AlertLayout QVJuce_UPB_LookAndFeel::fitAlertLayout (juce::Rectangle<int> bounds,
                                                                            juce::Rectangle<int> shown,
                                                                            float controlsTop,
                                                                            const juce::String& message) const
{
    auto layout = getAlertLayout (bounds);
    // A sliver of what is shown stays around the box's frame.
    const auto seen = shown.reduced (shown.getWidth() / 100, shown.getHeight() / 100);
    // With nothing visible there is nothing to fit to, so the look's own layout is returned as it
    // is.
    if (seen.isEmpty())
        return layout;

    // The look's box where it is larger than what is shown (the largest font in the smallest window):
    // the same box made smaller, its parts where they are in the look's box.
    const auto lookBox = layout.box;
    // A box that fits is only moved into view and keeps its size, which makes logoScale 1; one
    // that is too large is cut to the visible size. The fonts are not scaled with it.
    const auto box = lookBox.constrainedWithin (seen);
    if (box != lookBox)
    {
        const float logoScale = static_cast<float> (box.getHeight()) / static_cast<float> (lookBox.getHeight());
        placeAlertParts (layout, box, layout.logo.getHeight() * logoScale);
    }

    const auto h = static_cast<float> (box.getHeight());
    // In a box 240 high at y 0, with controls from 0.6, the message must end at about 138,
    // although its usual area reaches 156. The clamp below never lets the bottom rise above the
    // area's top, so the height is 0 at worst.
    const int messageBottom = box.getY() + static_cast<int> (h * (controlsTop - messageToControls));
    layout.messageArea.setBottom (
        std::max (layout.messageArea.getY(), std::min (layout.messageArea.getBottom(), messageBottom)));
    if (holdsAllLines (messageLines (layout, message), layout.messageArea.getHeight()))
        return layout;

    // A long message takes all the room between the title (and the logo beside it) and the
    // controls, across the box less a margin, then as much more height as it needs.
    const int inset = box.getWidth() / 20;
    // The lower of title and logo decides: with the title ending at 48 and the logo at 75 in a box
    // 240 high, the message starts at 81.
    const int top = std::max (layout.titleArea.getBottom(), static_cast<int> (std::ceil (layout.logo.getBottom()))) +
                    static_cast<int> (h * titleToMessage);
    auto area = juce::Rectangle<int>::leftTopRightBottom (box.getX() + inset, top, box.getRight() - inset,
                                                          std::max (top, messageBottom));
    // Measured at the font's full size, not shrunk to the present area, because the box may still
    // grow to hold it.
    const float needed = FittedLines (layout.messageFont, message, static_cast<float> (area.getWidth())).getHeight();
    // The missing height, limited to what the visible part has left over the box. An area 57 high
    // for a message needing 100 asks for 43; if the area already suffices the growth is 0.
    const int growth = juce::jlimit (0, std::max (0, seen.getHeight() - box.getHeight()),
                                     static_cast<int> (std::ceil (needed)) - area.getHeight());
    if (growth > 0)
    {
        // The box grows from its centre and is then pushed back into view, so the two edges may
        // move by different amounts. A box from 120 to 360 that grows by 43 spans 99 to 382: the
        // title and logo go up 21, the controls down 22, and the message gains the full 43.
        const auto grown =
            box.withSizeKeepingCentre (box.getWidth(), box.getHeight() + growth).constrainedWithin (seen);
        const int topShift = grown.getY() - box.getY();
        const int bottomShift = grown.getBottom() - box.getBottom();
        layout.box = grown;
        layout.logo = layout.logo.translated (0.0f, static_cast<float> (topShift));
        layout.titleArea = layout.titleArea.translated (0, topShift);
        area = area.withTop (area.getY() + topShift).withBottom (area.getBottom() + bottomShift);
        layout.belowMessageShift = bottomShift;
    }
    layout.messageArea = area;
    if (holdsAllLines (messageLines (layout, message), area.getHeight()))
        return layout;

    // Even the tallest box cannot hold it: the message scrolls, a line at a time, beside a scroll bar.
    const int thickness = std::max (1, juce::roundToInt (layout.messageFont.getHeight() * scrollBarPerLine));
    // The flag and the strip are set before the message is broken again, since the text area
    // depends on them. The narrower lines may be more in number, so the count is taken only after
    // that.
    layout.messageScrolls = true;
    layout.scrollBarArea = area.withLeft (std::max (area.getX(), area.getRight() - thickness));
    const auto lines = messageLines (layout, message);
    layout.messageLineCount = lines.getNumLines();
    // Limited to the line count, so the range shown is never longer than the message.
    layout.messageLinesShown = std::min (
        lines.getNumLines(), lines.getNumLinesFitting (static_cast<float> (messageTextArea (layout).getHeight())));
    return layout;
}

void QVJuce_UPB_LookAndFeel::paintAlertContent (juce::Graphics& g, const AlertLayout& layout, const juce::String& title,
                                                const juce::String& message) const
{
    // Without a valid logo picture the frame and texts are still drawn, in the places they would
    // have beside it.
    const auto logo = EmbeddedPictures::alertLogo();
    if (logo.isValid())
        g.drawImage (logo, layout.logo, juce::RectanglePlacement::stretchToFit);

    g.setColour (accent());
    // The frame follows the box as grown by fitAlertLayout, not partsBox, so it encloses the moved
    // controls too.
    g.drawRect (layout.box, 2);

    g.setColour (juce::Colours::white);
    arrangeAlertTitle (layout, title).draw (g);
    arrangeAlertMessage (layout, message).draw (g);
}

juce::GlyphArrangement QVJuce_UPB_LookAndFeel::arrangeAlertTitle (const AlertLayout& layout,
                                                                  const juce::String& title) const
{
    auto titleFont = layout.titleFont;
    // A title 400 wide in an area of 246 counts as 340 once squeezed, so its font is lowered to
    // 246/340, about 0.72 of its height. It is then some 289 wide and fits with exactly the
    // squeeze allowed.
    const float squeezedWidth = titleFont.getStringWidthFloat (title) * titleSqueeze;
    const auto titleWidth = static_cast<float> (layout.titleArea.getWidth());
    if (squeezedWidth > titleWidth && squeezedWidth > 0.0f)
        titleFont.setHeight (juce::jlimit (0.1f, 10000.0f, titleFont.getHeight() * titleWidth / squeezedWidth));

    return textOnOneLine (titleFont, title, layout.titleArea);
}

juce::GlyphArrangement QVJuce_UPB_LookAndFeel::arrangeAlertMessage (const AlertLayout& layout,
                                                                    const juce::String& message) const
{
    const auto area = messageTextArea (layout).toFloat();
    if (area.isEmpty())
        return {};

    const auto lines = messageLines (layout, message);
    // A scrolling message is arranged from firstMessageLine on, so scrolling changes only that
    // field and needs no new layout.
    return layout.messageScrolls ? lines.arrangeFrom (area, layout.firstMessageLine) : lines.arrange (area);
}

void QVJuce_UPB_LookAndFeel::drawAlert (juce::Graphics& g, const AlertLayout& layout, const juce::String& title,
                                        const juce::String& message)
{
    // Only the box is filled; the rest of the alert stays transparent and shows the owner. The
    // fill comes first, as paintAlertContent draws straight on top of it.
    g.setColour (findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (layout.box);
    paintAlertContent (g, layout, title, message);
}

//==============================================================================
VORDA_UPB_LF::VORDA_UPB_LF (std::unique_ptr<UPB_StyleSheet> sheet) : QVJuce_UPB_LookAndFeel (std::move (sheet))
{
    // This replaces the callback the base constructor installed, so a change of the sheet still
    // sets the colours once.
    styleSheet->onChange = [this] { applyStyleSheetColours(); };
    applyStyleSheetColours();
}

void VORDA_UPB_LF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                         bool isHighlighted, bool isDown)
{
    const auto w4 = nonNegative (static_cast<float> (button.getWidth() - 4));
    const auto h4 = nonNegative (static_cast<float> (button.getHeight() - 4));

    // Pressed and highlighted faces derive from the text colour here, not from the panel colour.
    // The thin outline follows the face's own edge, where the base look draws it 2 further in.
    if (isDown)
        g.setColour (text().withBrightness (0.1f));
    else if (isHighlighted)
        g.setColour (text().withBrightness (0.3f));
    else
        g.setGradientFill (
            juce::ColourGradient (panel().withBrightness (0.22f), 2.0f, 0.0f, panel(), 2.0f, h4 + 2.0f, false));
    g.fillRoundedRectangle (2.0f, 2.0f, w4, h4, 3.0f);

    g.setColour (accent());
    g.drawRoundedRectangle (2.0f, 2.0f, w4, h4, 3.0f, 1.0f);
}

juce::Font VORDA_UPB_LF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The wanted height is 1.2 times the button's height times the font scale, but never more than
    // 0.8 of the button. For a button 30 high, a scale of 0.5 gives 18, while a scale of 1 would
    // give 36 and is held to 24.
    const int fullHeight = static_cast<int> (static_cast<float> (buttonHeight) * 0.8f);
    const int scaled = static_cast<int> (static_cast<float> (buttonHeight) * 0.8f * browserFontScale * 1.5f);
    return getBrowserButtonFont().withHeight (
        juce::jlimit (0.1f, 10000.0f, static_cast<float> (juce::jlimit (0, std::max (fullHeight, 0), scaled))));
}

void VORDA_UPB_LF::drawMidiNoteSlider (juce::Graphics& g, juce::Slider& slider)
{
    const auto w = static_cast<float> (slider.getWidth()), h = static_cast<float> (slider.getHeight());
    const float w4 = nonNegative (w - 4.0f), h4 = nonNegative (h - 4.0f);

    g.setGradientFill (
        juce::ColourGradient (panel().withBrightness (0.22f), 2.0f, 0.0f, panel(), 2.0f, h4 + 2.0f, false));
    g.fillRect (2.0f, 2.0f, w4, h4);
    g.fillRoundedRectangle (2.0f, 2.0f, w4, h4, 3.0f);
    g.setColour (accent());
    g.drawRoundedRectangle (2.0f, 2.0f, w4, h4, 3.0f, 1.0f);

    g.setColour (juce::Colours::white);
    // The value is set in the sheet's text font, where the base look uses the browser's button
    // font.
    g.setFont (textFont());
    g.drawText (slider.getTextFromValue (slider.getValue()), juce::Rectangle<float> (w * 0.25f, 0.0f, w * 0.5f, h),
                juce::Justification::centred, true);
}

QVJuce_UPB_LookAndFeel::AlertLayout VORDA_UPB_LF::getAlertLayout (juce::Rectangle<int> bounds) const
{
    auto layout = QVJuce_UPB_LookAndFeel::getAlertLayout (bounds);
    const auto box = centredBox (bounds, 0.7);
    // The base has placed the parts for its half-size box, so they are placed again for this
    // larger one. The logo takes a sixth of the box's height instead of a quarter: 50 in a box 300
    // high.
    placeAlertParts (layout, box, static_cast<float> (box.getHeight()) * 0.25f / 1.5f);
    // Takes back the base's enlargement of the message font by 1.35; the title font keeps it.
    layout.messageFont = textFont();
    return layout;
}
