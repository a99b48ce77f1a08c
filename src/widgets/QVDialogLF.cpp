/*
 * Sets the dialogue's colours once, in the constructor, and then hands out fonts and paints
 * buttons and popup items as the framework asks for them. Popup drawing has two steps: static
 * functions turn an item's area into rectangles, and drawPopupMenuItem fills those, so the
 * geometry can be worked out without a Graphics.
 */
#include "widgets/QVDialogLF.h"

namespace tavrin::gui
{
QVDialogLF::QVDialogLF()
{
    setColour (juce::ComboBox::backgroundColourId, backgroundColour);
    setColour (juce::ListBox::backgroundColourId, backgroundColour);
    setColour (juce::ComboBox::buttonColourId, backgroundColour);
    // Both popup colours derive from the face colour and move with it, the highlight staying the
    // lighter of the two.
    setColour (juce::PopupMenu::backgroundColourId, backgroundColour.brighter (0.03f));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, backgroundColour.brighter (0.3f));
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF252625));
    setColour (juce::ScrollBar::thumbColourId, accentColour);
}

juce::Font QVDialogLF::dialogueFont() const
{
    return juce::Font ("Oswald", 24.0f, juce::Font::plain);
}

juce::Font QVDialogLF::getComboBoxFont (juce::ComboBox& box)
{
    // The font is as tall as the box, so a box of 30 pixels gets height 30 in place of 24. The
    // lower limit keeps the height above zero for a box that has no size yet.
    return dialogueFont().withHeight (juce::jlimit (0.1f, 10000.0f, static_cast<float> (box.getHeight())));
}

juce::Font QVDialogLF::getPopupMenuFont()
{
    return juce::Font ("Sintony", 14.0f, juce::Font::plain);
}

void QVDialogLF::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                       const juce::Colour& backgroundColourToUse, bool isHighlighted, bool isDown)
{
    const auto w = static_cast<float> (button.getWidth()), h = static_cast<float> (button.getHeight());

    // Pressed is tested first, as a pressed button is usually highlighted too. Both flat faces
    // replace the given colour's brightness and keep its hue and saturation.
    if (isDown)
        g.setColour (backgroundColourToUse.withBrightness (0.1f));
    else if (isHighlighted)
        g.setColour (backgroundColourToUse.withBrightness (0.3f));
    else
        g.setGradientFill (juce::ColourGradient (backgroundColourToUse.withBrightness (0.22f), 0.0f, 0.0f,
                                                 backgroundColourToUse.darker (0.4f), 0.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);

    g.setColour (findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 3.0f, 1.0f);
}

QVDialogLF::PopupItemLayout QVDialogLF::getPopupItemLayout (juce::Rectangle<int> area)
{
    PopupItemLayout layout;
    // Held at zero, so an area less than two pixels wide or high gives empty rectangles, not
    // negative sizes.
    const int w1 = std::max (area.getWidth() - 2, 0), h1 = std::max (area.getHeight() - 2, 0);
    layout.inner = {area.getX() + 1, area.getY() + 1, w1, h1};

    // The icon column is as wide as the item is high, less when the item is narrower than that;
    // the text then gets no width. For an area of 100 by 22 at 0, 0 the side is 20 and the inset
    // 8, so the icon area is 4 by 4 at 9, 9 and the text starts at x 21 with a width of 78.
    const int side = std::min (w1, h1);
    const int inset = static_cast<int> (static_cast<float> (h1) / 2.5f);
    layout.iconArea = {area.getX() + 1 + inset, area.getY() + 1 + inset, std::max (side - 2 * inset, 0),
                       std::max (h1 - 2 * inset, 0)};
    layout.textArea = {area.getX() + 1 + side, area.getY() + 1, w1 - side, h1};
    return layout;
}

std::pair<juce::Rectangle<int>, juce::Rectangle<int>> QVDialogLF::getSeparatorRows (juce::Rectangle<int> area)
{
    juce::Rectangle<int> r (area.getX() + 5, area.getY(), std::max (area.getWidth() - 10, 0),
                            std::max (area.getHeight(), 0));
    // Centres the two rows: at height 10 four rows go, leaving dark at 4 and light at 5. At height
    // 1 the sum is -1, held at 0, so dark takes the only row and light is empty.
    r.removeFromTop (std::max (0, std::min (r.getHeight() / 2 - 1, r.getHeight())));
    const auto dark = r.removeFromTop (1);
    const auto light = r.removeFromTop (1);
    return {dark, light};
}

void QVDialogLF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                    bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                    const juce::String& text, const juce::String& shortcutKeyText,
                                    const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        const auto [dark, light] = getSeparatorRows (area);
        g.setColour (juce::Colour (0x33000000));
        g.fillRect (dark);
        g.setColour (juce::Colour (0x66FFFFFF));
        g.fillRect (light);
        return;
    }

    const auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    const auto layout = getPopupItemLayout (area);

    // Everything of an inactive item, its highlight included, at 30 %.
    const float opacity = isActive ? 1.0f : 0.3f;

    // The colour of the sub-menu arrow: the highlighted text colour on a highlighted item.
    auto markColour = textColour;
    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).withMultipliedAlpha (opacity));
        g.fillRect (layout.inner);
        markColour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    auto font = getPopupMenuFont();
    // Low items shrink the font: at 13 pixels the limit is about 10, while from about 18 pixels up
    // the full 14 fits.
    const float maximumHeight = static_cast<float> (area.getHeight()) / 1.3f;
    if (font.getHeight() > maximumHeight)
        font.setHeight (juce::jlimit (0.1f, 10000.0f, maximumHeight));
    g.setFont (font);

    // An icon takes the place of the dot, so a ticked item with an icon shows no tick.
    if (icon != nullptr)
    {
        icon->drawWithin (g, layout.iconArea.toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, opacity);
    }
    else if (isTicked)
    {
        g.setColour (accentColour.withMultipliedAlpha (opacity));
        g.fillEllipse (layout.iconArea.toFloat());
    }

    auto textArea = layout.textArea;
    if (hasSubMenu)
    {
        // Measured from the full popup font, not the one shrunk above, so the arrow keeps its size
        // in a low item.
        const float arrowHeight = 0.6f * getPopupMenuFont().getAscent();
        const auto strip = textArea.removeFromRight (static_cast<int> (arrowHeight));
        const auto x0 = static_cast<float> (strip.getX());
        const auto cy = static_cast<float> (area.getY() + 1 + layout.inner.getHeight() / 2);
        juce::Path arrow;
        arrow.addTriangle (x0, cy - arrowHeight * 0.5f, x0, cy + arrowHeight * 0.5f, x0 + arrowHeight * 0.6f, cy);
        g.setColour (markColour.withMultipliedAlpha (opacity));
        g.fillPath (arrow);
    }
    // Taken after the arrow's strip, so the gap lies between text and arrow, or at the right edge
    // without one.
    textArea.removeFromRight (3);

    // The text keeps its colour on a highlighted item; only the arrow changes.
    g.setColour (textColour.withMultipliedAlpha (opacity));
    // A minimum scale of 0 asks JUCE for its default squeeze limit, not for unlimited squeezing.
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1, 0.0f);

    if (shortcutKeyText.isNotEmpty())
    {
        // Follows the font as already shrunk: 10.5 for an item font of 14.
        auto shortcutFont = font.withHeight (juce::jlimit (0.1f, 10000.0f, font.getHeight() * 0.75f));
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, textArea.toFloat(), juce::Justification::centredRight, true);
    }
}
} // namespace tavrin::gui
