#include "widgets/EmbeddedPictures.h"

#include "VordaBinaryData.h"

namespace
{
juce::Image fromCache (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}
} // namespace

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
