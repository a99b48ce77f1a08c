/*
 * Checks the compiled-in pictures, the settings icon, the LED picture sets and the typefaces
 * against sizes, names and object identities written out as literals. The broader tests walk a
 * table of cases in a loop. Two pieces of shared state matter between tests: JUCE's image cache,
 * which can still hold pictures from an earlier test, and the default look-and-feel with its
 * typeface cache, which one font test replaces and then puts back. Screen widths come from a
 * scoped override, so the LED cases do not depend on the machine's real display.
 */
#include "widgets/EmbeddedFonts.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/LedImageSet.h"
#include "widgets/MainDisplay.h"
#include "widgets/QVJuce_VORDA_LED.h"

#include <gtest/gtest.h>

namespace
{
class PicturesTest : public ::testing::Test
{
protected:
    // googletest builds a fresh fixture for each test, so JUCE is up before the body starts and
    // outlives the images and components local to it.
    juce::ScopedJuceInitialiser_GUI framework;
};

struct PictureCase
{
    const char* name;
    // A std::function takes both a plain loader and a lambda that binds the index and size
    // arguments of ledSetPicture.
    std::function<juce::Image()> load;
    int width, height;
    bool hasAlpha;
};

TEST_F (PicturesTest, EveryPictureHasItsSizeAndFrame)
{
    // Double does not mean twice the pixels for every entry: the strip goes from 88 by 44 to 176
    // by 88, but lamp 3 goes from 30 by 30 to 332 by 308, the same size as double lamp 4.
    const PictureCase cases[] = {
        {"image button faces", EmbeddedPictures::imageButtonFaces, 2048, 1024, true},
        {"display face", EmbeddedPictures::displayFace, 1082, 136, false},
        {"tempo screen", EmbeddedPictures::tempoScreen, 212, 136, false},
        {"alert logo", EmbeddedPictures::alertLogo, 400, 152, true},
        {"filled heart", EmbeddedPictures::heartFilled, 1080, 1080, true},
        {"heart outline", EmbeddedPictures::heartOutline, 1080, 1080, true},
        {"alpha sign", EmbeddedPictures::alphaSign, 1080, 1080, true},
        {"clear icon", EmbeddedPictures::exitIcon, 256, 256, true},
        {"LED strip", [] { return EmbeddedPictures::ledSetPicture (0, false); }, 88, 44, true},
        {"LED strip, double", [] { return EmbeddedPictures::ledSetPicture (0, true); }, 176, 88, true},
        {"badge 1", [] { return EmbeddedPictures::ledSetPicture (1, false); }, 107, 37, true},
        {"badge 1, double", [] { return EmbeddedPictures::ledSetPicture (1, true); }, 214, 74, true},
        {"badge 2", [] { return EmbeddedPictures::ledSetPicture (2, false); }, 196, 37, true},
        {"badge 2, double", [] { return EmbeddedPictures::ledSetPicture (2, true); }, 392, 74, true},
        {"lamp 3", [] { return EmbeddedPictures::ledSetPicture (3, false); }, 30, 30, true},
        {"lamp 4", [] { return EmbeddedPictures::ledSetPicture (4, false); }, 65, 65, true},
        {"lamp 3, double", [] { return EmbeddedPictures::ledSetPicture (3, true); }, 332, 308, true},
        {"lamp 4, double", [] { return EmbeddedPictures::ledSetPicture (4, true); }, 332, 308, true},
    };

    for (const auto& c : cases)
    {
        const auto image = c.load();
        // An invalid image ends the whole test here, so the checks below are not run on it and
        // later cases are not reached.
        ASSERT_TRUE (image.isValid()) << c.name;
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.name;
        EXPECT_EQ (image.hasAlphaChannel(), c.hasAlpha) << c.name;
    }
}

TEST_F (PicturesTest, PicturesAreDecodedOnceAndShared)
{
    const auto first = EmbeddedPictures::imageButtonFaces();
    const auto second = EmbeddedPictures::imageButtonFaces();
    // Compares the identity of the pixel data, not the colours: two separate decodings would look
    // alike but fail. Both images are still held, so a reused address cannot make them match.
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
}

// A view that holds a picture and is never drawn (a browser not yet shown) costs no decoding: the
// picture tells its size and format from the start and is decoded when something draws it.
TEST_F (PicturesTest, APictureIsDecodedWhenFirstDrawnNotWhenHandedOut)
{
    // Nothing of an earlier test holds the picture, so this one starts undecoded.
    juce::ImageCache::releaseUnusedImages();
    const auto heart = EmbeddedPictures::heartFilled();
    EXPECT_FALSE (EmbeddedPictures::isDecoded (heart));
    EXPECT_EQ (heart.getBounds(), juce::Rectangle<int> (0, 0, 1080, 1080));
    EXPECT_TRUE (heart.hasAlphaChannel());
    // Comes after the size and alpha queries, so it also shows that neither of them triggered a
    // decoding.
    EXPECT_FALSE (EmbeddedPictures::isDecoded (EmbeddedPictures::heartFilled())) << "handed out again";

    juce::Image target (juce::Image::ARGB, 40, 40, true);
    {
        // The inner scope ends the graphics context before the target's pixels are read.
        juce::Graphics g (target);
        g.drawImage (heart, target.getBounds().toFloat());
    }
    EXPECT_TRUE (EmbeddedPictures::isDecoded (heart));
    EXPECT_TRUE (EmbeddedPictures::isDecoded (EmbeddedPictures::heartFilled())) << "one shared picture";
    // The target began fully transparent, so alpha here can only come from the drawing. At 1080 to
    // 40, one target pixel covers 27 source pixels, which puts (20, 22) at about (540, 594), just
    // below the heart's centre.
    EXPECT_GT (target.getPixelAt (20, 22).getAlpha(), 0x80) << "the heart was drawn";
}

TEST_F (PicturesTest, KeyFacesAreTranslucentSoTheFillColourShowsThrough)
{
    const auto faces = EmbeddedPictures::imageButtonFaces();
    // The picture holds two faces side by side, each 1024 wide, so 512 and 1536 are their centres;
    // 512 is also half the height.
    for (const int x : {512, 1536})
    {
        const auto middle = faces.getPixelAt (x, 512);
        EXPECT_LT (middle.getAlpha(), 0x80) << x;
    }
}

TEST_F (PicturesTest, SettingsIconIsA256SquareDrawnInOpaqueBlackOnly)
{
    const auto svg = juce::parseXML (EmbeddedPictures::settingsIconSvg());
    ASSERT_NE (svg, nullptr);
    EXPECT_EQ (svg->getIntAttribute ("width"), 256);
    EXPECT_EQ (svg->getIntAttribute ("height"), 256);
    // Visits direct children only. A child without a fill attribute yields an empty string and
    // fails too.
    for (auto* element : svg->getChildIterator())
        EXPECT_EQ (element->getStringAttribute ("fill"), "#000000");

    auto icon = juce::Drawable::createFromSVG (*svg);
    ASSERT_NE (icon, nullptr);
    // replaceColour returns whether it changed anything, so the order counts: the first call must
    // find black, and the second must find none after it.
    EXPECT_TRUE (icon->replaceColour (juce::Colours::black, juce::Colour (0xFFB5B5B1)));
    EXPECT_FALSE (icon->replaceColour (juce::Colours::black, juce::Colours::red)) << "no black is left";
}

struct LedDisplayCase
{
    std::optional<juce::Rectangle<int>> userArea;
    bool doubleSize;
    int stripWidth, stripHeight;
};

TEST_F (PicturesTest, LedSetFollowsTheMainDisplaysWidth)
{
    // 1920 and 1921 sit on either side of the switch: a width of 1920 still gets the normal set,
    // one pixel more gets the double one. The height is the same in both, so width alone decides
    // between them.
    const LedDisplayCase cases[] = {
        {juce::Rectangle<int> (0, 0, 1920, 1040), false, 88, 44},
        {juce::Rectangle<int> (0, 0, 1921, 1040), true, 176, 88},
        {juce::Rectangle<int> (0, 0, 2560, 1400), true, 176, 88},
        {std::nullopt, false, 88, 44}, // no display: the normal set
    };

    for (const auto& c : cases)
    {
        // Declared before the set and the LED, so it is in force while both are built and is
        // removed after both are destroyed.
        MainDisplay::ScopedOverride display (c.userArea);
        LedImageSet set;
        EXPECT_EQ (set.isDoubleSize(), c.doubleSize);
        EXPECT_EQ (set.getImage (0).getWidth(), c.stripWidth);
        EXPECT_EQ (set.getImage (0).getHeight(), c.stripHeight);
        // The pictures have indexes 0 to 4; the one after them gives an invalid image.
        EXPECT_FALSE (set.getImage (5).isValid());

        QVJuce_VORDA_LED led;
        EXPECT_EQ (led.getStripImage().getWidth(), c.stripWidth) << "each LED draws from its own set";
    }
}

TEST_F (PicturesTest, WithoutADisplayThereIsNoUserArea)
{
    // The tests run headless; an override in place wins over the real display.
    {
        MainDisplay::ScopedOverride display (juce::Rectangle<int> (0, 0, 2560, 1400));
        EXPECT_EQ (MainDisplay::getUserAreaWidth(), 2560);
    }
    // Runs once the override has gone. On a machine with a real display the zero width cannot be
    // expected, so the check is left out.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        EXPECT_EQ (MainDisplay::getUserAreaWidth(), 0);
    }
}

class FontsTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
};

TEST_F (FontsTest, EveryRequestedFamilyResolvesToAnEmbeddedFace)
{
    struct Case
    {
        const char* family;
        bool bold;
        // Compared as a prefix, so a face name that carries a style after the family also matches.
        const char* embeddedFamily;
    };
    // The names in angle brackets are JUCE's placeholders for its default sans-serif and
    // monospaced fonts, which components use when they name no family.
    const Case cases[] = {
        {"Menlo", false, "DejaVu Sans Mono"},
        {"Optima", false, "Cabin"},
        {"Optima", true, "Cabin"},
        {"Oriya Mn", true, "Cabin"},
        {"Sintony", false, "Open Sans"},
        {"Oswald", false, "Roboto Condensed"},
        {"<Sans-Serif>", false, "Cabin"},
        {"<Monospaced>", false, "DejaVu Sans Mono"},
    };

    EmbeddedTypefaceLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // Typefaces resolved through the previous look-and-feel may be cached; without clearing them,
    // getTypefacePtr could return one of those instead of asking the new one.
    juce::Typeface::clearTypefaceCache();

    for (const auto& c : cases)
    {
        const juce::Font requested (c.family, 20.0f, c.bold ? juce::Font::bold : juce::Font::plain);
        const auto embedded = findEmbeddedTypeface (requested);
        ASSERT_NE (embedded, nullptr) << c.family;
        EXPECT_TRUE (embedded->getName().startsWith (c.embeddedFamily)) << c.family << " gave " << embedded->getName();

        // What a component drawing with that family name gets.
        EXPECT_EQ (requested.getTypefacePtr().get(), embedded.get()) << c.family;
    }

    // The table accepts any Cabin face for bold Optima; this pins it to the bold one.
    EXPECT_EQ (findEmbeddedTypeface (juce::Font ("Optima", 20.0f, juce::Font::bold)), getOptimaBoldTypeface());
    // The lookup itself reports an unknown family with null. The fallback to plain Optima belongs
    // to the look-and-feel, as the next check shows.
    EXPECT_EQ (findEmbeddedTypeface (juce::Font ("Times Roman", 20.0f, juce::Font::plain)), nullptr);
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font ("Times Roman", 20.0f, juce::Font::plain)),
               getOptimaTypeface())
        << "an unknown family still gets an embedded face";

    // The look-and-feel is a local object, so it must stop being the default before it is
    // destroyed. Clearing the cache then keeps its faces from reaching later tests.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

TEST_F (FontsTest, EachFaceIsMadeOnceAndKept)
{
    EXPECT_EQ (getMenloTypeface(), getMenloTypeface());
    EXPECT_EQ (getOptimaTypeface(), getOptimaTypeface());
    EXPECT_NE (getOptimaTypeface(), getOptimaBoldTypeface());
    EXPECT_EQ (getBrowserTextTypeface()->getName(), "Open Sans");
    EXPECT_EQ (getBrowserButtonTypeface()->getName(), "Roboto Condensed");
}
} // namespace
