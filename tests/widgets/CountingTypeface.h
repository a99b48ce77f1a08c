// A face that measures and places glyphs as another face does and counts the characters it was
// given to measure or place: the text layout work of whatever draws with it, counted instead of
// timed. Message thread (the test's thread).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace vorda::test
{
class CountingTypeface : public juce::Typeface
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<CountingTypeface>;

    explicit CountingTypeface (juce::Typeface::Ptr realFace)
        : juce::Typeface (realFace->getName(), realFace->getStyle()), face (std::move (realFace))
    {
    }

    float getAscent() const override { return face->getAscent(); }
    float getDescent() const override { return face->getDescent(); }
    float getHeightToPointsFactor() const override { return face->getHeightToPointsFactor(); }
    float getStringWidth (const juce::String& text) override
    {
        characters += text.length();
        return face->getStringWidth (text);
    }
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        characters += text.length();
        face->getGlyphPositions (text, glyphs, xOffsets);
    }
    bool getOutlineForGlyph (int glyph, juce::Path& path) override { return face->getOutlineForGlyph (glyph, path); }
    juce::EdgeTable* getEdgeTableForGlyph (int glyph, const juce::AffineTransform& transform, float height) override
    {
        return face->getEdgeTableForGlyph (glyph, transform, height);
    }
    bool isHinted() const override { return face->isHinted(); }

    // A font of this face at that height.
    juce::Font font (float height) { return juce::Font (juce::Typeface::Ptr (this)).withHeight (height); }

    // Characters measured or placed since the last call.
    std::int64_t take()
    {
        const auto counted = characters;
        characters = 0;
        return counted;
    }

private:
    juce::Typeface::Ptr face;
    std::int64_t characters = 0;
};
} // namespace vorda::test
