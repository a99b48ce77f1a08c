/*
 * Turns font data held in the binary into typefaces and chooses among them by a font's family
 * name. Each getter builds its face through makeTypeface and holds it in a local static.
 * findEmbeddedTypeface tries one group of names after another and gives null for a name in none of
 * them; getTypefaceForFont, which the framework calls for a face, puts the caption face in place
 * of that null. Boldness counts for the caption family and for that fallback; the other families
 * have a single cut here.
 */
#include "widgets/EmbeddedFonts.h"

#include "VordaBinaryData.h"

namespace
{
juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}

bool isOneOf (const juce::String& family, std::initializer_list<const char*> names)
{
    for (auto* name : names)
        if (family.equalsIgnoreCase (name))
            return true;
    return false;
}

// The style name is searched for the word anywhere in it, so "SemiBold" counts as bold just as
// "Bold Italic" does.
bool wantsBold (const juce::Font& font)
{
    return font.isBold() || font.getTypefaceStyle().containsIgnoreCase ("bold");
}
} // namespace

juce::Typeface::Ptr getMenloTypeface()
{
    // The static holds a reference of its own, so clearing the framework's typeface cache does not
    // destroy the face.
    static const juce::Typeface::Ptr face =
        makeTypeface (VordaBinaryData::DejaVuSansMono_ttf, VordaBinaryData::DejaVuSansMono_ttfSize);
    return face;
}

juce::Typeface::Ptr getOptimaTypeface()
{
    static const juce::Typeface::Ptr face =
        makeTypeface (VordaBinaryData::CabinMedium_otf, VordaBinaryData::CabinMedium_otfSize);
    return face;
}

juce::Typeface::Ptr getOptimaBoldTypeface()
{
    static const juce::Typeface::Ptr face =
        makeTypeface (VordaBinaryData::CabinBold_otf, VordaBinaryData::CabinBold_otfSize);
    return face;
}

juce::Typeface::Ptr getBrowserTextTypeface()
{
    static const juce::Typeface::Ptr face =
        makeTypeface (VordaBinaryData::OpenSansRegular_ttf, VordaBinaryData::OpenSansRegular_ttfSize);
    return face;
}

juce::Typeface::Ptr getBrowserButtonTypeface()
{
    static const juce::Typeface::Ptr face =
        makeTypeface (VordaBinaryData::RobotoCondensedRegular_ttf, VordaBinaryData::RobotoCondensedRegular_ttfSize);
    return face;
}

juce::Typeface::Ptr findEmbeddedTypeface (const juce::Font& font)
{
    const auto family = font.getTypefaceName();

    if (isOneOf (family, {"Menlo", "Menlo Regular", "DejaVu Sans Mono"}) ||
        family == juce::Font::getDefaultMonospacedFontName())
        return getMenloTypeface();

    // A font made without a family name carries the framework's default sans-serif name, so such
    // text takes the caption face too.
    if (isOneOf (family, {"Optima", "Oriya Mn", "Cabin", "Cabin Medium"}) ||
        family == juce::Font::getDefaultSansSerifFontName() || family == juce::Font::getDefaultSerifFontName())
        return wantsBold (font) ? getOptimaBoldTypeface() : getOptimaTypeface();

    if (isOneOf (family, {"Sintony", "Open Sans"}))
        return getBrowserTextTypeface();

    if (isOneOf (family, {"Oswald", "Roboto Condensed"}))
        return getBrowserButtonTypeface();

    return nullptr;
}

EmbeddedTypefaceLookAndFeel::EmbeddedTypefaceLookAndFeel()
{
    // Fonts already resolved under another look-and-feel are looked up again.
    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr EmbeddedTypefaceLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (auto face = findEmbeddedTypeface (font))
        return face;

    // A family the editor never asks for still gets a face of its own rather than whatever the
    // machine has installed.
    return wantsBold (font) ? getOptimaBoldTypeface() : getOptimaTypeface();
}
