/*
 * Gives standard JUCE components two colours and one typeface, and paints alert windows itself.
 * JUCE calls drawAlertBox, which reads what it needs from the window and hands it to
 * paintAlertBox; that gets its positions from the static getAlertBoxLayout, so the geometry can be
 * worked out without a window. The remaining overrides supply sizes and fonts that JUCE asks for
 * when it lays out alerts and draws text buttons.
 */
#include "widgets/QVJuce_VORDA_DefaultLookAndFeel.h"

#include "widgets/Palette.h"
#include "widgets/QVJuce_View.h"

namespace
{
juce::Colour lightColour()
{
    return Palette::panel;
}

juce::Colour darkColour()
{
    return Palette::ink;
}
} // namespace

QVJuce_VORDA_DefaultLookAndFeel::QVJuce_VORDA_DefaultLookAndFeel()
{
    const auto light = lightColour(), dark = darkColour();

    // The order is JUCE's: window, widget and menu backgrounds, outline, default text, default
    // fill, highlighted text, highlighted fill, menu text. Setting a scheme resets the component
    // colours derived from it, so the single colours below must come after this call.
    setColourScheme ({light, dark, dark, light, light, dark, dark, light, light});

    setColour (juce::AlertWindow::textColourId, juce::Colours::black);
    setColour (juce::TextButton::buttonColourId, dark);
    setColour (juce::TextButton::textColourOffId, light);
    setColour (juce::TextButton::textColourOnId, light);
    // The scheme's default text is light and would vanish on the light window background, so
    // labels take the dark colour.
    setColour (juce::Label::textColourId, dark);
    setColour (juce::PopupMenu::textColourId, light);

    setDefaultSansSerifTypeface (getOptimaTypeface());
}

QVJuce_VORDA_DefaultLookAndFeel::AlertBoxLayout
QVJuce_VORDA_DefaultLookAndFeel::getAlertBoxLayout (juce::Rectangle<int> windowSize, juce::MessageBoxIconType icon,
                                                    bool crowded, int textAreaHeight)
{
    AlertBoxLayout layout;
    // A window of 400 by 200 gives a face of 396 by 196; a window under 4 pixels gives 0 rather
    // than a negative size.
    layout.bounds = {2, 2, std::max (windowSize.getWidth() - 4, 0), std::max (windowSize.getHeight() - 4, 0)};

    // 130 unless the face is lower. In a crowded alert, text 40 high brings it down to 90.
    layout.iconSize = std::min (130, layout.bounds.getHeight());
    if (crowded)
        layout.iconSize = std::min (layout.iconSize, textAreaHeight + 50);

    const bool hasIcon = icon != juce::MessageBoxIconType::NoIcon;
    // With a face 196 high and an icon of 130 this gives x -13 and y 90: the icon runs past the
    // left and bottom edges, and paintAlertBox clips it to the face.
    if (hasIcon)
        layout.iconArea = {layout.iconSize / -10, static_cast<int> (layout.bounds.getHeight() * 0.45 + 2.0),
                           layout.iconSize, layout.iconSize};

    const int iconSpaceUsed = hasIcon ? iconSpace : 0;
    // The text starts at x 82 beside an icon and at 2 without one. A face 196 high leaves it 126,
    // after the button row and 20 pixels of spacing.
    layout.textArea = {static_cast<float> (2 + iconSpaceUsed), 30.0f, static_cast<float> (layout.bounds.getWidth()),
                       static_cast<float> (layout.bounds.getHeight() - alertButtonHeight - 20)};
    return layout;
}

void QVJuce_VORDA_DefaultLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                                    const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    paintAlertBox (g, alert.getLocalBounds(), alert.getAlertType(),
                   alert.containsAnyExtraComponents() || alert.getNumButtons() > 2, textArea, textLayout,
                   alert.findColour (juce::AlertWindow::textColourId));
}

void QVJuce_VORDA_DefaultLookAndFeel::paintAlertBox (juce::Graphics& g, juce::Rectangle<int> windowSize,
                                                     juce::MessageBoxIconType iconType, bool crowded,
                                                     juce::Rectangle<int> textArea, juce::TextLayout& textLayout,
                                                     juce::Colour textColour)
{
    // Of textArea only the height counts, and only in a crowded alert; the text is drawn in the
    // layout's own area.
    const auto layout = getAlertBoxLayout (windowSize, iconType, crowded, textArea.getHeight());

    // The outline has to be drawn before the clip region shrinks to the face, which would cut it
    // away.
    g.setColour (darkColour());
    g.drawRoundedRectangle (windowSize.withZeroOrigin().toFloat(), 4.0f, 2.0f);

    g.reduceClipRegion (layout.bounds);
    g.setColour (lightColour());
    g.fillRoundedRectangle (layout.bounds.toFloat(), 4.0f);

    if (!layout.iconArea.isEmpty())
    {
        const auto area = layout.iconArea.toFloat();
        juce::Path icon;
        juce::juce_wchar glyph;
        juce::Colour colour;

        if (iconType == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle (area.getX() + area.getWidth() * 0.5f, area.getY(), area.getRight(), area.getBottom(),
                              area.getX(), area.getBottom());
            // Rounded before the glyph joins the path, so that the glyph keeps its own corners.
            icon = icon.createPathWithRoundedCorners (5.0f);
            glyph = '!';
            colour = juce::Colour (0x66FF2A00);
        }
        else
        {
            icon.addEllipse (area);
            // Question alerts end up with '?'; an alert without an icon never gets here, as its
            // icon area is empty.
            glyph = iconType == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            colour = juce::Colour (0x6600B0B9);
        }

        // The glyph is cut out of the shape.
        juce::GlyphArrangement glyphs;
        const auto glyphFont =
            juce::Font (getOptimaBoldTypeface()).withHeight (juce::jlimit (0.1f, 10000.0f, 0.9f * area.getHeight()));
        glyphs.addFittedText (glyphFont, juce::String::charToString (glyph), area.getX(), area.getY(), area.getWidth(),
                              area.getHeight(), juce::Justification::centred, 1);
        glyphs.createPath (icon);
        // Under the even-odd rule a point inside both the shape and the glyph counts as outside,
        // which leaves the glyph as a hole showing the face.
        icon.setUsingNonZeroWinding (false);

        g.setColour (colour);
        g.fillPath (icon);
    }

    g.setColour (textColour);
    textLayout.draw (g, layout.textArea);
}

juce::Array<int>
QVJuce_VORDA_DefaultLookAndFeel::getWidthsForTextButtons (juce::AlertWindow&,
                                                          const juce::Array<juce::TextButton*>& buttons)
{
    juce::Array<int> widths;
    widths.insertMultiple (0, 140, buttons.size());
    return widths;
}

juce::Font QVJuce_VORDA_DefaultLookAndFeel::getAlertWindowTitleFont()
{
    return juce::Font (getOptimaBoldTypeface()).withHeight (20.0f);
}

juce::Font QVJuce_VORDA_DefaultLookAndFeel::getAlertWindowMessageFont()
{
    return juce::Font (getOptimaTypeface()).withHeight (16.0f);
}

juce::Font QVJuce_VORDA_DefaultLookAndFeel::getAlertWindowFont()
{
    // The default sans-serif name, which this look resolves to the embedded face.
    return juce::Font (14.0f);
}

juce::Font QVJuce_VORDA_DefaultLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // A button 20 high gets a 12 point high font; from about 27 upwards the height stays at 16.
    return juce::Font (getOptimaTypeface()).withHeight (std::min (0.6f * static_cast<float> (buttonHeight), 16.0f));
}
