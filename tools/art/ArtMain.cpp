// Draws the editor's pictures with the framework's graphics and writes them, at their exact sizes, as
// PNG files (and the settings icon as SVG) into the folder given on the command line, normally
// resources/images. The pictures are our own design; the lettering uses the embedded caption face.
//
//     vorda_art <output folder>
#include "widgets/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace
{
using juce::Colour;
namespace Colours = juce::Colours;
using juce::ColourGradient;
using juce::Graphics;
using juce::Image;
using juce::Path;
using juce::Rectangle;

const Colour amber (0xFFF2A03D);

bool writePng (const Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (!stream.openedOk())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, stream);
}

Image draw (Image::PixelFormat format, int width, int height,
            const std::function<void (Graphics&, float, float)>& painter)
{
    Image image (format, width, height, true);
    Graphics g (image);
    painter (g, static_cast<float> (width), static_cast<float> (height));
    return image;
}

juce::Font letterFont (float height)
{
    return juce::Font (getOptimaBoldTypeface()).withHeight (height);
}

// Text as a path, spread by `tracking` (a fraction of the height) between letters and fitted into the
// area, centred.
Path letteredPath (const juce::String& text, float height, float tracking, Rectangle<float> area)
{
    juce::GlyphArrangement glyphs;
    const auto font = letterFont (height).withExtraKerningFactor (tracking);
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    Path path;
    glyphs.createPath (path);
    const auto bounds = path.getBounds();
    path.applyTransform (juce::AffineTransform::translation (area.getCentreX() - bounds.getCentreX(),
                                                             area.getCentreY() - bounds.getCentreY()));
    return path;
}

//==============================================================================
// The image buttons' key faces: a translucent bevel drawn over the fill colour the button lays down.
// Off: a raised key, lit from above. On: the same key pressed in, with a soft glow in its middle.
void drawKeyFace (Graphics& g, Rectangle<float> area, bool on)
{
    const float size = area.getWidth();
    const float rim = 0.045f * size;
    const float corner = 0.08f * size;

    // A dark rim all round.
    Path outer;
    outer.addRoundedRectangle (area, corner);
    Path inner;
    inner.addRoundedRectangle (area.reduced (rim), corner * 0.7f);
    Path rimShape = outer;
    rimShape.addPath (inner);
    rimShape.setUsingNonZeroWinding (false);
    g.setColour (Colour (0x8C000000));
    g.fillPath (rimShape);

    const auto face = area.reduced (rim);
    const float bevel = 0.07f * size;

    // Bevel: light from above on the upper and left edges, shade on the lower and right edges; a
    // pressed key turns it round.
    const Colour light = Colours::white.withAlpha (on ? 0.10f : 0.45f);
    const Colour shade = Colours::black.withAlpha (on ? 0.38f : 0.30f);
    const Colour top = on ? shade : light;
    const Colour bottom = on ? light : shade;

    g.setGradientFill (
        ColourGradient (top, face.getX(), face.getY(), top.withAlpha (0.0f), face.getX(), face.getY() + bevel, false));
    g.fillRect (face.withHeight (bevel));
    g.setGradientFill (ColourGradient (bottom.withAlpha (0.0f), face.getX(), face.getBottom() - bevel, bottom,
                                       face.getX(), face.getBottom(), false));
    g.fillRect (face.withTrimmedTop (face.getHeight() - bevel));
    g.setGradientFill (ColourGradient (top.withMultipliedAlpha (0.7f), face.getX(), face.getY(), top.withAlpha (0.0f),
                                       face.getX() + bevel, face.getY(), false));
    g.fillRect (face.withWidth (bevel));
    g.setGradientFill (ColourGradient (bottom.withAlpha (0.0f), face.getRight() - bevel, face.getY(),
                                       bottom.withMultipliedAlpha (0.7f), face.getRight(), face.getY(), false));
    g.fillRect (face.withTrimmedLeft (face.getWidth() - bevel));

    // The face itself: a gentle top-to-bottom sheen, and for a lit key a glow in its middle.
    const auto top3 = face.reduced (bevel);
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (on ? 0.05f : 0.16f), top3.getX(), top3.getY(),
                                       Colours::black.withAlpha (on ? 0.02f : 0.08f), top3.getX(), top3.getBottom(),
                                       false));
    g.fillRoundedRectangle (top3, corner * 0.4f);

    if (on)
    {
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.40f), top3.getCentreX(), top3.getCentreY(),
                                           Colours::white.withAlpha (0.0f), top3.getX(), top3.getCentreY(), true));
        g.fillRoundedRectangle (top3, corner * 0.4f);
    }
}

Image imageButtonFaces()
{
    return draw (Image::ARGB, 2048, 1024,
                 [] (Graphics& g, float, float height)
                 {
                     drawKeyFace (g, {0.0f, 0.0f, 1024.0f, height}, false);
                     drawKeyFace (g, {1024.0f, 0.0f, 1024.0f, height}, true);
                 });
}

//==============================================================================
// A round lamp in a dark bezel: a dim red lens when off, a glowing one when on.
void drawLamp (Graphics& g, Rectangle<float> frame, bool on, Colour lensColour)
{
    const float size = std::min (frame.getWidth(), frame.getHeight());
    const auto square = Rectangle<float> (size, size).withCentre (frame.getCentre());
    const auto bezel = square.reduced (0.08f * size);
    const auto lens = bezel.reduced (0.11f * size);
    const auto centre = lens.getCentre();

    if (on)
    {
        // Light spills onto the panel around the bezel.
        g.setGradientFill (ColourGradient (lensColour.withAlpha (0.55f), centre.x, centre.y,
                                           lensColour.withAlpha (0.0f), square.getRight(), centre.y, true));
        g.fillEllipse (square);
    }

    g.setGradientFill (ColourGradient (Colour (0xFF9A9A96), bezel.getX(), bezel.getY(), Colour (0xFF232323),
                                       bezel.getRight(), bezel.getBottom(), false));
    g.fillEllipse (bezel);
    g.setColour (Colour (0xFF111111));
    g.fillEllipse (lens.expanded (0.025f * size));

    const Colour core = on ? lensColour.brighter (0.9f) : lensColour.darker (1.6f);
    const Colour edge = on ? lensColour : lensColour.darker (3.0f);
    g.setGradientFill (ColourGradient (core, centre.x, centre.y, edge, lens.getRight(), centre.y, true));
    g.fillEllipse (lens);

    // A small reflection at the upper left of the glass.
    const auto glint =
        Rectangle<float> (0.34f * lens.getWidth(), 0.22f * lens.getHeight())
            .withCentre ({lens.getX() + 0.38f * lens.getWidth(), lens.getY() + 0.27f * lens.getHeight()});
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (on ? 0.75f : 0.45f), glint.getCentreX(), glint.getY(),
                                       Colours::white.withAlpha (0.0f), glint.getCentreX(), glint.getBottom(), false));
    g.fillEllipse (glint);
}

const Colour ledRed (0xFFFF3B22);
const Colour lampAmber (0xFFFFB43A);

Image ledStrip (int frame)
{
    return draw (Image::ARGB, 2 * frame, frame,
                 [frame] (Graphics& g, float, float)
                 {
                     const auto size = static_cast<float> (frame);
                     drawLamp (g, {0.0f, 0.0f, size, size}, false, ledRed);
                     drawLamp (g, {size, 0.0f, size, size}, true, ledRed);
                 });
}

Image panelLamp (int width, int height)
{
    return draw (Image::ARGB, width, height,
                 [] (Graphics& g, float w, float h) {
                     drawLamp (g, {0.0f, 0.0f, w, h}, true, lampAmber);
                 });
}

//==============================================================================
// A small name plate: a dark plate with a thin light edge and spaced lettering.
Image badge (const juce::String& text, int width, int height)
{
    return draw (Image::ARGB, width, height,
                 [text] (Graphics& g, float w, float h)
                 {
                     const auto plate = Rectangle<float> (w, h).reduced (0.04f * h);
                     const float corner = 0.18f * h;
                     g.setGradientFill (ColourGradient (Colour (0xFF3A3836), 0.0f, plate.getY(), Colour (0xFF1B1A19),
                                                        0.0f, plate.getBottom(), false));
                     g.fillRoundedRectangle (plate, corner);
                     g.setColour (Colour (0xFFB9B2A6));
                     g.drawRoundedRectangle (plate.reduced (0.04f * h), corner * 0.8f, std::max (1.0f, 0.04f * h));

                     const auto lettering = letteredPath (text, 0.56f * h, 0.22f, plate);
                     g.setColour (Colour (0xFFEDE6D8));
                     g.fillPath (lettering);
                 });
}

//==============================================================================
// The patch-name display's face: dark glass with a faint reflection across its upper part.
Image displayFace()
{
    return draw (Image::RGB, 1082, 136,
                 [] (Graphics& g, float w, float h)
                 {
                     g.setGradientFill (
                         ColourGradient (Colour (0xFF101418), 0.0f, 0.0f, Colour (0xFF1D2329), 0.0f, h, false));
                     g.fillRect (0.0f, 0.0f, w, h);

                     // Glass reflection: a soft band in the upper third.
                     g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.07f), 0.0f, 0.0f,
                                                        Colours::white.withAlpha (0.0f), 0.0f, 0.42f * h, false));
                     g.fillRect (0.0f, 0.0f, w, 0.42f * h);

                     // A recessed frame: dark above, a little light below.
                     g.setColour (Colour (0xFF050607));
                     g.fillRect (0.0f, 0.0f, w, 3.0f);
                     g.fillRect (0.0f, 0.0f, 3.0f, h);
                     g.setColour (Colour (0xFF3A4148));
                     g.fillRect (0.0f, h - 2.0f, w, 2.0f);
                     g.fillRect (w - 2.0f, 0.0f, 2.0f, h);
                 });
}

// The tempo display's screen: a dark frame around a teal screen, lighter at the top.
Image tempoScreen()
{
    return draw (
        Image::RGB, 212, 136,
        [] (Graphics& g, float w, float h)
        {
            g.setGradientFill (ColourGradient (Colour (0xFF2C2B29), 0.0f, 0.0f, Colour (0xFF121211), 0.0f, h, false));
            g.fillRect (0.0f, 0.0f, w, h);

            const auto screen = Rectangle<float> (w, h).reduced (12.0f, 12.0f);
            g.setColour (Colour (0xFF060808));
            g.fillRoundedRectangle (screen.expanded (2.0f), 6.0f);
            g.setGradientFill (ColourGradient (Colour (0xFF1F5C5A), 0.0f, screen.getY(), Colour (0xFF0A2526), 0.0f,
                                               screen.getBottom(), false));
            g.fillRoundedRectangle (screen, 5.0f);
            g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.10f), 0.0f, screen.getY(),
                                               Colours::white.withAlpha (0.0f), 0.0f, screen.getCentreY(), false));
            g.fillRoundedRectangle (screen.withHeight (screen.getHeight() * 0.5f), 5.0f);
        });
}

// The alerts' wordmark: light spaced lettering over a thin amber rule, on transparency.
Image alertLogo()
{
    return draw (Image::ARGB, 400, 152,
                 [] (Graphics& g, float w, float h)
                 {
                     const auto lettering = letteredPath ("TAVRIN", 0.5f * h, 0.2f, {0.0f, 0.0f, w, 0.8f * h});
                     g.setColour (Colour (0xFFF4F0E8));
                     g.fillPath (lettering);

                     const auto bounds = lettering.getBounds();
                     g.setColour (amber);
                     g.fillRoundedRectangle (bounds.getX(), bounds.getBottom() + 0.09f * h, bounds.getWidth(),
                                             0.045f * h, 0.02f * h);
                 });
}

//==============================================================================
// The patch browser's row marks. Each is a shape on transparency in opaque white: the browser paints
// only its alpha channel, in a colour of its own.
Path heartShape (Rectangle<float> area)
{
    // Two lobes meeting in a dip at the top and a point at the bottom, symmetric about the centre.
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float cx = x + 0.5f * w;
    Path heart;
    heart.startNewSubPath (cx, y + 0.26f * h);
    heart.cubicTo (cx - 0.06f * w, y + 0.08f * h, cx - 0.24f * w, y, cx - 0.33f * w, y + 0.02f * h);
    heart.cubicTo (x + 0.02f * w, y + 0.06f * h, x, y + 0.26f * h, x, y + 0.34f * h);
    heart.cubicTo (x, y + 0.58f * h, cx - 0.22f * w, y + 0.74f * h, cx, y + h);
    heart.cubicTo (cx + 0.22f * w, y + 0.74f * h, x + w, y + 0.58f * h, x + w, y + 0.34f * h);
    heart.cubicTo (x + w, y + 0.26f * h, x + 0.98f * w, y + 0.06f * h, cx + 0.33f * w, y + 0.02f * h);
    heart.cubicTo (cx + 0.24f * w, y, cx + 0.06f * w, y + 0.08f * h, cx, y + 0.26f * h);
    heart.closeSubPath();
    return heart;
}

Rectangle<float> heartArea (float w, float h)
{
    return {0.1f * w, 0.14f * h, 0.8f * w, 0.72f * h};
}

Image heartFilled()
{
    return draw (Image::ARGB, 1080, 1080,
                 [] (Graphics& g, float w, float h)
                 {
                     g.setColour (Colours::white);
                     g.fillPath (heartShape (heartArea (w, h)));
                 });
}

// The same heart as a line: the shape less a copy of itself shrunk about its middle.
Image heartOutline()
{
    return draw (Image::ARGB, 1080, 1080,
                 [] (Graphics& g, float w, float h)
                 {
                     const auto area = heartArea (w, h);
                     const float line = 0.075f * w;
                     const auto inner = area.reduced (line, line * 0.92f).translated (0.0f, -0.2f * line);
                     Path ring = heartShape (area);
                     ring.addPath (heartShape (inner));
                     ring.setUsingNonZeroWinding (false);
                     g.setColour (Colours::white);
                     g.fillPath (ring);
                 });
}

// The mark of the curated patches: a Greek alpha from the embedded monospaced face, centred.
Image alphaSign()
{
    return draw (Image::ARGB, 1080, 1080,
                 [] (Graphics& g, float w, float h)
                 {
                     juce::GlyphArrangement glyphs;
                     glyphs.addLineOfText (juce::Font (getMenloTypeface()).withHeight (0.9f * h),
                                           juce::String::charToString (static_cast<juce::juce_wchar> (0x03B1)), 0.0f,
                                           0.0f);
                     Path glyph;
                     glyphs.createPath (glyph);
                     glyph.applyTransform (glyph.getTransformToScaleToFit ({0.16f * w, 0.2f * h, 0.68f * w, 0.6f * h},
                                                                           true, juce::Justification::centred));
                     g.setColour (Colours::white);
                     g.fillPath (glyph);
                 });
}

// The text field's clear button: a cross with round ends.
Image exitIcon()
{
    return draw (Image::ARGB, 256, 256,
                 [] (Graphics& g, float w, float h)
                 {
                     Path cross;
                     cross.startNewSubPath (0.24f * w, 0.24f * h);
                     cross.lineTo (0.76f * w, 0.76f * h);
                     cross.startNewSubPath (0.76f * w, 0.24f * h);
                     cross.lineTo (0.24f * w, 0.76f * h);
                     g.setColour (Colours::white);
                     g.strokePath (cross, juce::PathStrokeType (0.13f * w, juce::PathStrokeType::curved,
                                                                juce::PathStrokeType::rounded));
                 });
}

//==============================================================================
// The settings icon: a gear with eight teeth and a round hole, one even-odd path in opaque black.
juce::String settingsIconSvg()
{
    const double centre = 128.0, outer = 116.0, root = 90.0, hole = 40.0;
    const int teeth = 8;
    const double pitch = juce::MathConstants<double>::twoPi / teeth;
    const double tipHalf = 0.17 * pitch, rootHalf = 0.30 * pitch;

    juce::String d;
    const auto point = [&] (double radius, double angle)
    {
        return juce::String (centre + radius * std::sin (angle), 2) + " " +
               juce::String (centre - radius * std::cos (angle), 2);
    };

    for (int tooth = 0; tooth < teeth; ++tooth)
    {
        const double middle = tooth * pitch;
        d << (tooth == 0 ? "M " : "L ") << point (root, middle - rootHalf) << " ";
        d << "L " << point (outer, middle - tipHalf) << " ";
        d << "L " << point (outer, middle + tipHalf) << " ";
        d << "L " << point (root, middle + rootHalf) << " ";
        d << "A " << root << " " << root << " 0 0 1 " << point (root, middle + pitch - rootHalf) << " ";
    }
    d << "Z ";
    d << "M " << point (hole, 0.0) << " A " << hole << " " << hole << " 0 1 1 "
      << point (hole, juce::MathConstants<double>::pi) << " A " << hole << " " << hole << " 0 1 1 " << point (hole, 0.0)
      << " Z";

    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
           "  <path fill=\"#000000\" fill-rule=\"evenodd\" d=\"" +
           d.trim() + "\"/>\n</svg>\n";
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: vorda_art <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const std::vector<std::pair<const char*, Image>> pictures{
        {"image_button_faces.png", imageButtonFaces()},
        {"led_strip.png", ledStrip (44)},
        {"led_strip_double.png", ledStrip (88)},
        {"badge_vorda.png", badge ("VORDA", 107, 37)},
        {"badge_vorda_double.png", badge ("VORDA", 214, 74)},
        {"badge_tavrin.png", badge ("TAVRIN", 196, 37)},
        {"badge_tavrin_double.png", badge ("TAVRIN", 392, 74)},
        {"panel_lamp.png", panelLamp (30, 30)},
        {"panel_lamp_large.png", panelLamp (65, 65)},
        {"panel_lamp_double.png", panelLamp (332, 308)},
        {"display_face.png", displayFace()},
        {"tempo_screen.png", tempoScreen()},
        {"alert_logo.png", alertLogo()},
        {"heart_filled.png", heartFilled()},
        {"heart_outline.png", heartOutline()},
        {"alpha_sign.png", alphaSign()},
        {"exit_icon.png", exitIcon()},
    };

    for (const auto& [name, image] : pictures)
    {
        if (!writePng (image, folder.getChildFile (name)))
        {
            std::cerr << "cannot write " << name << "\n";
            return 1;
        }
        std::cout << name << " " << image.getWidth() << "x" << image.getHeight() << "\n";
    }

    if (!folder.getChildFile ("settings_icon.svg").replaceWithText (settingsIconSvg()))
    {
        std::cerr << "cannot write settings_icon.svg\n";
        return 1;
    }
    std::cout << "settings_icon.svg 256x256\n";
    return 0;
}
