#include "widgets/EmbeddedPictures.h"

#include "widgets/PicturesAtDrawnSize.h"

#include "VordaBinaryData.h"

#include <cstring>
#include <optional>
#include <tuple>

namespace
{
// A picture compiled into the program whose pixels are decoded the first time something reads or
// draws them: its size and format come from the PNG header, so the views that only hold it (a
// browser not yet shown, a button never painted) cost no decoding and no memory for the pixels.
class EmbeddedPicture final : public juce::ImagePixelData
{
public:
    EmbeddedPicture (const char* pngData, int pngSize, juce::Image::PixelFormat format, int pictureWidth,
                     int pictureHeight)
        : juce::ImagePixelData (format, pictureWidth, pictureHeight), data (pngData), size (pngSize)
    {
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        return decoded().createLowLevelContext();
    }

    Ptr clone() override { return decoded().clone(); }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override
    {
        decoded().initialiseBitmapData (bitmap, x, y, mode);
    }

    bool isDecoded() const noexcept { return pixels.isValid(); }

private:
    juce::ImagePixelData& decoded()
    {
        if (!pixels.isValid())
        {
            pixels = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
            // A picture that does not decode to the header's size and format still gives what its
            // users were promised: an empty picture of that size.
            if (pixels.getWidth() != width || pixels.getHeight() != height)
                pixels = juce::Image (pixelFormat, width, height, true, juce::SoftwareImageType());
            else if (pixels.getFormat() != pixelFormat)
                pixels = pixels.convertedToFormat (pixelFormat);
        }
        return *pixels.getPixelData();
    }

    const char* const data;
    const int size;
    juce::Image pixels;
};

std::uint32_t bigEndian32 (const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*> (bytes);
    return (static_cast<std::uint32_t> (b[0]) << 24) | (static_cast<std::uint32_t> (b[1]) << 16) |
           (static_cast<std::uint32_t> (b[2]) << 8) | static_cast<std::uint32_t> (b[3]);
}

// The size and format the framework's decoder gives a PNG: ARGB when the picture has an alpha
// channel or a transparency chunk, RGB otherwise. Nothing for data that is not a PNG.
std::optional<std::tuple<juce::Image::PixelFormat, int, int>> readPngHeader (const char* data, int size)
{
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 33 || std::memcmp (data, signature, sizeof (signature)) != 0 || std::memcmp (data + 12, "IHDR", 4) != 0)
        return std::nullopt;

    const auto width = static_cast<int> (bigEndian32 (data + 16));
    const auto height = static_cast<int> (bigEndian32 (data + 20));
    const auto colourType = static_cast<unsigned char> (data[25]);
    bool alpha = (colourType & 4) != 0;
    for (int chunk = 8; !alpha && chunk + 8 <= size;)
    {
        const auto length = static_cast<std::int64_t> (bigEndian32 (data + chunk));
        if (std::memcmp (data + chunk + 4, "IDAT", 4) == 0)
            break;
        alpha = std::memcmp (data + chunk + 4, "tRNS", 4) == 0;
        chunk += static_cast<int> (std::min<std::int64_t> (length + 12, size));
    }
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return std::make_tuple (alpha ? juce::Image::ARGB : juce::Image::RGB, width, height);
}

// One shared picture per compiled-in PNG, kept in the framework's image cache while anything holds
// it (the cache lets it go some seconds after the last holder, as it does decoded pictures).
juce::Image fromCache (const char* data, int size)
{
    // Apart from the keys the cache itself gives to decoded copies of the same data.
    const auto hashCode =
        static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_int> (data)) ^ 0x5049435455524553;
    if (auto picture = juce::ImageCache::getFromHashCode (hashCode); picture.isValid())
        return picture;

    const auto header = readPngHeader (data, size);
    if (!header)
        return juce::ImageCache::getFromMemory (data, size);

    const auto [format, width, height] = *header;
    juce::Image picture (new EmbeddedPicture (data, size, format, width, height));
    PicturesAtDrawnSize::setLastingKey (picture, hashCode);
    juce::ImageCache::addImageToCache (picture, hashCode);
    return picture;
}
} // namespace

bool EmbeddedPictures::isDecoded (const juce::Image& picture)
{
    auto* embedded = dynamic_cast<EmbeddedPicture*> (picture.getPixelData());
    return embedded == nullptr || embedded->isDecoded();
}

juce::Image EmbeddedPictures::imageButtonFaces()
{
    return fromCache (VordaBinaryData::image_button_faces_png, VordaBinaryData::image_button_faces_pngSize);
}

juce::Image EmbeddedPictures::displayFace()
{
    return fromCache (VordaBinaryData::display_face_png, VordaBinaryData::display_face_pngSize);
}

juce::Image EmbeddedPictures::tempoScreen()
{
    return fromCache (VordaBinaryData::tempo_screen_png, VordaBinaryData::tempo_screen_pngSize);
}

juce::Image EmbeddedPictures::alertLogo()
{
    return fromCache (VordaBinaryData::alert_logo_png, VordaBinaryData::alert_logo_pngSize);
}

juce::Image EmbeddedPictures::heartFilled()
{
    return fromCache (VordaBinaryData::heart_filled_png, VordaBinaryData::heart_filled_pngSize);
}

juce::Image EmbeddedPictures::heartOutline()
{
    return fromCache (VordaBinaryData::heart_outline_png, VordaBinaryData::heart_outline_pngSize);
}

juce::Image EmbeddedPictures::alphaSign()
{
    return fromCache (VordaBinaryData::alpha_sign_png, VordaBinaryData::alpha_sign_pngSize);
}

juce::Image EmbeddedPictures::exitIcon()
{
    return fromCache (VordaBinaryData::exit_icon_png, VordaBinaryData::exit_icon_pngSize);
}

juce::Image EmbeddedPictures::ledSetPicture (int index, bool doubleSize)
{
    using namespace VordaBinaryData;

    // Pictures 3 and 4 share one double-size drawing.
    switch (index)
    {
    case 0:
        return doubleSize ? fromCache (led_strip_double_png, led_strip_double_pngSize)
                          : fromCache (led_strip_png, led_strip_pngSize);
    case 1:
        return doubleSize ? fromCache (badge_vorda_double_png, badge_vorda_double_pngSize)
                          : fromCache (badge_vorda_png, badge_vorda_pngSize);
    case 2:
        return doubleSize ? fromCache (badge_tavrin_double_png, badge_tavrin_double_pngSize)
                          : fromCache (badge_tavrin_png, badge_tavrin_pngSize);
    case 3:
        return doubleSize ? fromCache (panel_lamp_double_png, panel_lamp_double_pngSize)
                          : fromCache (panel_lamp_png, panel_lamp_pngSize);
    case 4:
        return doubleSize ? fromCache (panel_lamp_double_png, panel_lamp_double_pngSize)
                          : fromCache (panel_lamp_large_png, panel_lamp_large_pngSize);
    default:
        return {};
    }
}

juce::String EmbeddedPictures::settingsIconSvg()
{
    return juce::String::fromUTF8 (VordaBinaryData::settings_icon_svg, VordaBinaryData::settings_icon_svgSize);
}
