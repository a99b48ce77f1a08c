#include "widgets/PicturesAtDrawnSize.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/QVJuce_ImageButton.h"

#include <gtest/gtest.h>

namespace
{
class PicturesAtDrawnSizeTest : public ::testing::Test
{
protected:
    // Paints the component as a window at `scale` does (1.5: a 150 % display).
    static void paintAt (juce::Component& component, float scale)
    {
        juce::Image window (juce::Image::ARGB, juce::roundToInt (component.getWidth() * scale),
                            juce::roundToInt (component.getHeight() * scale), true);
        juce::Graphics g (window);
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, true);
    }

    juce::ScopedJuceInitialiser_GUI framework;
};

// The key face, a picture of 1024 pixels a side, is resampled once into a copy of the key's own
// pixel size, which every paint then draws pixel for pixel: at 150 % the copy is half as large again.
TEST_F (PicturesAtDrawnSizeTest, AKeyDrawsItsFaceFromACopyOfItsOwnPixelSize)
{
    QVJuce_VORDA_ImageButton key;
    key.setSize (41, 23);
    const int border = key.getBorderWidth();
    const auto faces = EmbeddedPictures::imageButtonFaces();
    const juce::Rectangle<int> offFace (0, 0, faces.getWidth() / 2, faces.getHeight());

    for (const float scale : {1.0f, 1.5f})
    {
        const juce::Point<int> pixels (juce::roundToInt ((41 - 2 * border) * scale),
                                       juce::roundToInt ((23 - 2 * border) * scale));
        EXPECT_FALSE (PicturesAtDrawnSize::holdsCopy (faces, offFace, pixels)) << scale;
        paintAt (key, scale);
        EXPECT_TRUE (PicturesAtDrawnSize::holdsCopy (faces, offFace, pixels)) << scale;

        const int copies = PicturesAtDrawnSize::numCopies();
        key.repaint();
        paintAt (key, scale);
        EXPECT_EQ (PicturesAtDrawnSize::numCopies(), copies) << "a second paint makes nothing new";
    }
}

// An editor opened again after the image cache let the pictures of the last one go draws the
// compiled-in pictures at the sizes drawn before without decoding them again.
TEST_F (PicturesAtDrawnSizeTest, ACompiledInPictureKeepsItsCopiesAfterItWasLetGo)
{
    const juce::Rectangle<float> place (0.0f, 0.0f, 37.0f, 23.0f);
    juce::Image target (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (target);
    PicturesAtDrawnSize::draw (g, EmbeddedPictures::heartOutline(), place);
    juce::ImageCache::releaseUnusedImages();

    const auto heart = EmbeddedPictures::heartOutline();
    ASSERT_FALSE (EmbeddedPictures::isDecoded (heart)) << "a new picture";
    PicturesAtDrawnSize::draw (g, heart, place);
    EXPECT_FALSE (EmbeddedPictures::isDecoded (heart));
    EXPECT_TRUE (PicturesAtDrawnSize::holdsCopy (heart, heart.getBounds(), {37, 23}));
}

TEST_F (PicturesAtDrawnSizeTest, APictureDrawnAtItsSizeOrLargerIsDrawnAsItIs)
{
    juce::Image picture (juce::Image::ARGB, 32, 32, true);
    juce::Image target (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (target);
    PicturesAtDrawnSize::draw (g, picture, {0.0f, 0.0f, 32.0f, 32.0f});
    PicturesAtDrawnSize::draw (g, picture, {0.0f, 0.0f, 64.0f, 64.0f});
    EXPECT_FALSE (PicturesAtDrawnSize::holdsCopy (picture, picture.getBounds(), {32, 32}));
    EXPECT_FALSE (PicturesAtDrawnSize::holdsCopy (picture, picture.getBounds(), {64, 64}));
}

// A window dragged through hundreds of sizes leaves no trail of copies, and a picture's copies go
// with the picture.
TEST_F (PicturesAtDrawnSizeTest, CopiesStayWithinTheirBudgetAndGoWithTheirPicture)
{
    const int before = PicturesAtDrawnSize::numCopies();
    {
        juce::Image picture (juce::Image::ARGB, 1024, 1024, true);
        juce::Image target (juce::Image::ARGB, 400, 400, true);
        juce::Graphics g (target);
        for (int side = 100; side < 400; side += 3)
            PicturesAtDrawnSize::draw (g, picture, {0.0f, 0.0f, static_cast<float> (side), static_cast<float> (side)});

        EXPECT_TRUE (PicturesAtDrawnSize::holdsCopy (picture, picture.getBounds(), {397, 397})) << "the newest";
        EXPECT_FALSE (PicturesAtDrawnSize::holdsCopy (picture, picture.getBounds(), {100, 100})) << "the oldest";
        EXPECT_LT (PicturesAtDrawnSize::numCopies() - before, 100);
    }
    EXPECT_LE (PicturesAtDrawnSize::numCopies(), before);
}
} // namespace
