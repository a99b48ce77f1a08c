/*
 * Builds a sheet of the product's widgets, each set by hand to one fixed state, and paints it into
 * images without opening a window. The constructor first fills the rows through RowBuilder and
 * then lays them out, because the layout reads the size each component was given while building.
 * Painting and the blank check work from the stored cell areas, in unscaled units, and take the
 * scale as an argument. One panel colour is both the background of the pictures and the reference
 * for deciding that a cell drew nothing.
 */
#include "WidgetGallery.h"

#include "processor/VordaAudioProcessor.h"
#include "widgets/EmbeddedFonts.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/LedImageSet.h"
#include "widgets/Palette.h"
#include "widgets/QVJuce_Display.h"
#include "widgets/QVJuce_ImageButton.h"
#include "widgets/QVJuce_Knob.h"
#include "widgets/QVJuce_Slider.h"
#include "widgets/QVJuce_TextDisplay.h"
#include "widgets/QVJuce_VORDA_Button.h"
#include "widgets/QVJuce_VORDA_Knobs.h"
#include "widgets/QVJuce_VORDA_LED.h"
#include "widgets/QVJuce_VORDA_WaveDisplay.h"
#include "widgets/QVJuce_VORDA_ZoomButton.h"
#include "widgets/QV_ModuleStateButton.h"

#include <functional>

namespace
{
constexpr int margin = 12;
// The first cell of a row starts at margin + rowNameWidth = 12 + 190 = 202, so the names and the
// widgets never share a column.
constexpr int rowNameWidth = 190;
constexpr int captionHeight = 16;
constexpr int cellGap = 14;

// Fills the background and is also what findBlankCells compares against. If the two ever differed,
// bare panel would count as drawing and no blank cell would be found.
const juce::Colour panelColour (Palette::panel);
const juce::Colour inkColour (Palette::ink);

// An empty value that carries a type, so the generic lambda knobStates can be told which knob to
// make without a knob being constructed just to pass its type.
template <typename Widget> struct Tag
{
    using type = Widget;
};

// A patch manager stand-in with a fixed current patch.
class FixedPatchName : public PatchNameSource
{
public:
    // A constant keeps the text display's picture the same on every run, whatever patch the
    // processor holds.
    juce::String getCurrentPatchName() const override { return "Glass Choir"; }
    // Listeners can be ignored because the name never changes, so there is never anything to tell
    // them.
    void addListener (Listener*) override {}
    void removeListener (Listener*) override {}
};

// A picture shown as it is, optionally on a backdrop (light pictures need a dark one).
class PictureView : public juce::Component
{
public:
    // The default backdrop is JUCE's default colour, transparent black, so without one the panel
    // shows through the transparent parts of the picture.
    explicit PictureView (juce::Image imageToShow, juce::Colour backdropColour = {})
        : image (std::move (imageToShow)), backdrop (backdropColour)
    {
        // Reads the member and not the parameter, which has been moved from by now. The size
        // matters because layOut takes the cell's area from it: one unit for each pixel of the
        // picture.
        setSize (image.getWidth(), image.getHeight());
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (backdrop);
        // The bounds have the picture's own size, so stretching changes nothing at scale 1. At a
        // larger render scale the picture is enlarged with everything else.
        g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

private:
    juce::Image image;
    juce::Colour backdrop;
};

// The settings icon as the key and patch strip recolours it.
class IconView : public juce::Component
{
public:
    // The icon stays null if the XML or the SVG can't be read. The size is fixed at 40 x 40 all
    // the same, so the cell keeps its place and paint then shows just the square.
    IconView()
    {
        if (auto xml = juce::parseXML (EmbeddedPictures::settingsIconSvg()))
            icon = juce::Drawable::createFromSVG (*xml);
        if (icon != nullptr)
            icon->replaceColour (juce::Colours::black, juce::Colour (0xFFB5B5B1));
        setSize (40, 40);
    }

    void paint (juce::Graphics& g) override
    {
        // The dark square goes down first, since the icon has been recoloured to a light grey. The
        // inset of 6 leaves it 28 x 28 of the 40 x 40.
        g.fillAll (Palette::knob);
        if (icon != nullptr)
            icon->drawWithin (g, getLocalBounds().reduced (6).toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }

private:
    std::unique_ptr<juce::Drawable> icon;
};
} // namespace

// Holds what the widgets are given a pointer to but do not own. It has to outlive the rows, which
// the destructor sees to by clearing them first.
struct WidgetGallery::Support
{
    FixedPatchName patchName;
};

// Adds cells to one row in a chain of calls. It keeps the row's index and not a reference to the
// row, so a builder held in a variable stays valid while further rows are added, and it can be
// copied freely, as knobStates does by taking it by value. The gallery must outlive it.
class WidgetGallery::RowBuilder
{
public:
    RowBuilder (WidgetGallery& galleryToFill, std::size_t rowIndex) : gallery (galleryToFill), index (rowIndex) {}

    // For widgets with a default constructor; others are made by the caller and go in through
    // addComponent. The template argument has to be named in the call, since Widget can't be
    // deduced from a lambda.
    template <typename Widget>
    RowBuilder& add (const juce::String& caption, int width, int height,
                     const std::function<void (Widget&)>& setUp = {})
    {
        auto widget = std::make_unique<Widget>();
        // The size is set before setUp runs, so the calls in setUp meet a widget that already has
        // its final bounds. The position stays at 0, 0, as cells are placed by their area and not
        // by moving the component.
        widget->setBounds (0, 0, width, height);
        if (setUp)
            setUp (*widget);
        return addComponent (caption, std::move (widget));
    }

    RowBuilder& addComponent (const juce::String& caption, std::unique_ptr<juce::Component> component)
    {
        // The row takes ownership of the component. The area stays empty until layOut fills it in.
        gallery.rows[index].cells.push_back ({caption, std::move (component), {}});
        return *this;
    }

private:
    WidgetGallery& gallery;
    std::size_t index;
};

// Top and height start at 0 and get their values in layOut. The new row is the last one, hence the
// index size - 1.
WidgetGallery::RowBuilder WidgetGallery::addRow (const juce::String& name)
{
    rows.push_back ({name, 0, 0, {}});
    return RowBuilder (*this, rows.size() - 1);
}

WidgetGallery::WidgetGallery (VordaAudioProcessor& processorToUse)
    : processor (processorToUse), lookAndFeel (std::make_unique<EmbeddedTypefaceLookAndFeel>()),
      support (std::make_unique<Support>())
{
    // Set before build, so that the widgets are created with this look and feel as the default.
    // The default is shared by the whole process and JUCE does not take ownership, so lookAndFeel
    // must stay alive until the destructor resets it.
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    build();
    layOut();
}

WidgetGallery::~WidgetGallery()
{
    // The components go first, while the look and feel and the patch name source they may refer to
    // still exist.
    rows.clear();
    // Null puts JUCE's own default back, so no pointer to our look and feel remains once the
    // member is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// Counts each cell, including the one of zero size that findBlankCells passes over, so the result
// can be higher than the number of cells checked for drawing.
int WidgetGallery::getNumCells() const
{
    int count = 0;
    for (const auto& row : rows)
        count += static_cast<int> (row.cells.size());
    return count;
}

// The order of the calls here is the order in the picture: rows from top to bottom, cells from
// left to right. A row index passed to renderRow therefore shifts when a row is inserted before
// it.
void WidgetGallery::build()
{
    auto& state = processor.getParameterState();

    // Learn mode with no controller yet ("--"), or with one and as the learn target (orange number).
    const auto learn = [&state] (QVJuce_View& view, int controller, bool target)
    {
        // The same parameter ID serves for every widget type, as only the look of learn mode is
        // wanted and not a real assignment.
        view.setParameterID ("voice1vcfcutoff");
        view.setMidiLearnMode (true, state);
        // A negative number means that no controller is set at all; 0 is a valid controller number
        // and is passed on.
        if (controller >= 0)
            view.setMidiCCNumber (controller);
        view.setLearnHighlight (target);
    };

    using View = QVJuce_View;
    addRow ("QVJuce_View")
        .add<View> ("plain, dark", 90, 44, [] (View& v) { v.setBackgroundColour (inkColour); })
        .add<View> ("shadow, outline", 90, 44,
                    [] (View& v)
                    {
                        v.setBorderWidth (3);
                        v.setOutlineColour (juce::Colours::black);
                        v.setCornerSize (4);
                    })
        .add<View> ("dashed", 90, 44,
                    [] (View& v)
                    {
                        v.setOutlineColour (inkColour);
                        v.setDashedOutline (true);
                        v.setDashedOutlineWidth (1.0f);
                    })
        .add<View> ("image", 90, 44, [] (View& v) { v.setBackgroundImage (EmbeddedPictures::tempoScreen()); });

    using Knob = QVJuce_Knob;
    addRow ("QVJuce_Knob")
        .add<Knob> ("0", 56, 56, [] (Knob& k) { k.setValue (0.0f); })
        .add<Knob> ("0.5", 56, 56, [] (Knob& k) { k.setValue (0.5f); })
        .add<Knob> ("1", 56, 56, [] (Knob& k) { k.setValue (1.0f); })
        .add<Knob> ("learn", 56, 56, [&] (Knob& k) { learn (k, 21, true); });

    // The product knobs: the same states for each.
    const auto knobStates = [&] (auto row, auto tag, int size)
    {
        using Product = typename decltype (tag)::type;
        // The template keyword is needed because the type of row is deduced, so the compiler can't
        // know by itself that add is a template. All twelve states are built the same way for each
        // knob type, which lets their rows be compared column by column.
        row.template add<Product> ("0", size, size, [] (Product& k) { k.setNormalisedValue (0.0f); })
            .template add<Product> ("0.5", size, size, [] (Product& k) { k.setNormalisedValue (0.5f); })
            .template add<Product> ("1", size, size, [] (Product& k) { k.setNormalisedValue (1.0f); })
            .template add<Product> ("ring 0.3", size, size,
                                    [] (Product& k)
                                    {
                                        // The value and the ring are both 0.3 here, whereas the
                                        // next two cells use different numbers for the value and
                                        // each ring, so a mix-up between them would show.
                                        k.setNormalisedValue (0.3f);
                                        k.setRingAmount (0.3f);
                                    })
            .template add<Product> ("rings 0.2 0.1", size, size,
                                    [] (Product& k)
                                    {
                                        k.setNormalisedValue (0.4f);
                                        k.setRingAmount (0.2f);
                                        k.setSecondRingAmount (0.1f);
                                    })
            .template add<Product> ("rings 0.2 -0.1", size, size,
                                    [] (Product& k)
                                    {
                                        k.setNormalisedValue (0.6f);
                                        k.setRingAmount (0.2f);
                                        // The second ring has the opposite sign to the first,
                                        // while the cell before has both positive. Together they
                                        // cover rings that run the same way and rings that run
                                        // against each other.
                                        k.setSecondRingAmount (-0.1f);
                                    })
            .template add<Product> ("group", size, size,
                                    [] (Product& k)
                                    {
                                        k.setNormalisedValue (0.5f);
                                        k.setGroupHighlight (true);
                                    })
            .template add<Product> ("offset", size, size,
                                    [] (Product& k)
                                    {
                                        k.setNormalisedValue (0.5f);
                                        k.setOffsetHighlight (true);
                                    })
            .template add<Product> ("alert", size, size,
                                    [] (Product& k)
                                    {
                                        k.setNormalisedValue (0.5f);
                                        k.setAlertHighlight (true);
                                    })
            .template add<Product> ("disabled, group", size, size,
                                    [] (Product& k)
                                    {
                                        // Two states are set at once, so the picture shows how a
                                        // disabled knob looks while its group highlight is still
                                        // on.
                                        k.setNormalisedValue (0.5f);
                                        k.setGroupHighlight (true);
                                        k.setDisabled (true);
                                    })
            .template add<Product> ("learn", size, size,
                                    [&] (Product& k)
                                    {
                                        k.setNormalisedValue (0.5f);
                                        // With -1 no controller number is set, and false leaves
                                        // the learn highlight off: the plain learn look. The next
                                        // cell has both a number and the highlight.
                                        learn (k, -1, false);
                                    })
            .template add<Product> ("learn target 74", size, size,
                                    [&] (Product& k)
                                    {
                                        k.setNormalisedValue (0.5f);
                                        learn (k, 74, true);
                                    });
    };

    // Twelve cells of 56 take a slot of 60 and a gap of 14 each, 888 in all. With 202 on the left
    // and the margin of 12 the row needs a width of 1102.
    knobStates (addRow ("QVJuce_VORDA_SmallKnob"), Tag<QVJuce_VORDA_SmallKnob>{}, 56);
    addRow ("SmallKnob extras")
        .add<QVJuce_VORDA_SmallKnob> ("arrows, shade at 0", 56, 56,
                                      [] (QVJuce_VORDA_SmallKnob& k)
                                      {
                                          k.setArrowDecoration();
                                          // The same shade is used at value 0 here and at value 1
                                          // in the next cell, so both ends of the range can be
                                          // compared.
                                          k.setShadeColour (juce::Colour (0xFF202020));
                                          k.setNormalisedValue (0.0f);
                                      })
        .add<QVJuce_VORDA_SmallKnob> ("shade at 1", 56, 56,
                                      [] (QVJuce_VORDA_SmallKnob& k)
                                      {
                                          k.setShadeColour (juce::Colour (0xFF202020));
                                          k.setNormalisedValue (1.0f);
                                      })
        .add<QVJuce_VORDA_SmallKnob> ("24 px", 24, 24, [] (QVJuce_VORDA_SmallKnob& k) { k.setNormalisedValue (0.7f); })
        .add<QVJuce_VORDA_SmallKnob> ("36 px", 36, 36, [] (QVJuce_VORDA_SmallKnob& k) { k.setNormalisedValue (0.7f); })
        .add<QVJuce_VORDA_SmallKnob> ("96 px", 96, 96,
                                      [] (QVJuce_VORDA_SmallKnob& k)
                                      {
                                          // The value is 0.7 at 24, 36 and 96 pixels alike, so the
                                          // pointer should stand at the same angle whatever the
                                          // size.
                                          k.setNormalisedValue (0.7f);
                                          k.setRingAmount (0.2f);
                                      });

    // Uses the same states as the small knob at 84 pixels. Each slot is 84 + 14 = 98 wide, so the
    // twelve cells need 202 + 1176 + 12 = 1390.
    knobStates (addRow ("QVJuce_VORDA_LargeKnob"), Tag<QVJuce_VORDA_LargeKnob>{}, 84);
    knobStates (addRow ("QVJuce_VORDA_LargeAmpKnob"), Tag<QVJuce_VORDA_LargeAmpKnob>{}, 84);
    addRow ("LargeKnob sizes")
        .add<QVJuce_VORDA_LargeKnob> ("40 px", 40, 40, [] (QVJuce_VORDA_LargeKnob& k) { k.setNormalisedValue (0.7f); })
        .add<QVJuce_VORDA_LargeKnob> ("60 px", 60, 60, [] (QVJuce_VORDA_LargeKnob& k) { k.setNormalisedValue (0.7f); })
        .add<QVJuce_VORDA_LargeKnob> ("140 px", 140, 140,
                                      [] (QVJuce_VORDA_LargeKnob& k)
                                      {
                                          k.setNormalisedValue (0.7f);
                                          // Here the first ring is negative and the second
                                          // positive, the reverse of the signs in knobStates.
                                          k.setRingAmount (-0.25f);
                                          k.setSecondRingAmount (0.15f);
                                      })
        .add<QVJuce_VORDA_LargeAmpKnob> ("amp at 0, group", 84, 84,
                                         [] (QVJuce_VORDA_LargeAmpKnob& k)
                                         {
                                             k.setNormalisedValue (0.0f);
                                             k.setGroupHighlight (true);
                                         });

    using Slider = QVJuce_Slider;
    // Shared colours for the whole row. Each cell's setUp calls this first and then sets what is
    // particular to it.
    const auto sliderStyle = [] (Slider& s)
    {
        s.setBackgroundColour (inkColour);
        s.setForegroundColour (juce::Colour (0xFFE0501E));
    };
    addRow ("QVJuce_Slider")
        .add<Slider> ("0", 24, 90,
                      [&] (Slider& s)
                      {
                          sliderStyle (s);
                          s.setValue (0.0f);
                      })
        .add<Slider> ("0.5", 24, 90,
                      [&] (Slider& s)
                      {
                          sliderStyle (s);
                          s.setValue (0.5f);
                      })
        .add<Slider> ("1", 24, 90,
                      [&] (Slider& s)
                      {
                          sliderStyle (s);
                          s.setValue (1.0f);
                      })
        .add<Slider> ("horizontal 0.3", 120, 24,
                      [&] (Slider& s)
                      {
                          // No orientation is set anywhere: only the bounds, 120 x 24 in place of
                          // 24 x 90, set this slider apart from the upright ones.
                          sliderStyle (s);
                          s.setValue (0.3f);
                      })
        .add<Slider> ("learn", 24, 90,
                      [&] (Slider& s)
                      {
                          sliderStyle (s);
                          learn (s, -1, false);
                      })
        .add<Slider> ("horizontal learn 74", 120, 24,
                      [&] (Slider& s)
                      {
                          sliderStyle (s);
                          learn (s, 74, true);
                      });

    using Switch = QVJuce_Switch;
    // The maximum is the number of positions less one, so 2.0 gives the three positions 0, 1 and
    // 2. It is set before the value, so that the value is given against its own range.
    const auto switchStyle = [] (Switch& s, float maximum, float value)
    {
        s.setMaximum (maximum);
        s.setValue (value);
        s.setOutlineColour (inkColour);
        s.setForegroundColour (Palette::keyFace);
        s.setBorderWidth (2);
        s.setOutlineWidth (1);
    };
    addRow ("QVJuce_Switch")
        .add<Switch> ("3 pos, 0", 24, 72, [&] (Switch& s) { switchStyle (s, 2.0f, 0.0f); })
        .add<Switch> ("3 pos, 2", 24, 72, [&] (Switch& s) { switchStyle (s, 2.0f, 2.0f); })
        .add<Switch> ("horizontal, 1", 72, 24, [&] (Switch& s) { switchStyle (s, 2.0f, 1.0f); })
        .add<Switch> ("learn", 24, 72,
                      [&] (Switch& s)
                      {
                          switchStyle (s, 2.0f, 1.0f);
                          learn (s, -1, false);
                      });

    using Lever = QVJuce_VORDA_Switch;
    // Returns a ready setUp function for add. The inner lambda must capture by value, since the
    // parameters of the outer call are gone by the time add runs it. For example, lever (3.0f,
    // 2.0f) gives four positions, 0 to 3, and stands on the third.
    const auto lever = [] (float maximum, float value)
    {
        return [maximum, value] (Lever& s)
        {
            s.setMaximum (maximum);
            s.setValue (value);
        };
    };
    addRow ("QVJuce_VORDA_Switch")
        .add<Lever> ("2 pos, 0", 26, 56, lever (1.0f, 0.0f))
        .add<Lever> ("2 pos, 1", 26, 56, lever (1.0f, 1.0f))
        .add<Lever> ("3 pos, 0", 26, 56, lever (2.0f, 0.0f))
        .add<Lever> ("3 pos, 1", 26, 56, lever (2.0f, 1.0f))
        .add<Lever> ("3 pos, 2", 26, 56, lever (2.0f, 2.0f))
        .add<Lever> ("4 pos, 1", 26, 56, lever (3.0f, 1.0f))
        .add<Lever> ("4 pos, 2", 26, 56, lever (3.0f, 2.0f))
        .add<Lever> ("horizontal 3, 1", 64, 26, lever (2.0f, 1.0f))
        .add<Lever> ("disabled", 26, 56,
                     [] (Lever& s)
                     {
                         s.setMaximum (1.0f);
                         s.setDisabled (true);
                     })
        .add<Lever> ("learn", 26, 56, [&] (Lever& s) { learn (s, -1, false); })
        .add<Lever> ("learn target 12", 26, 56, [&] (Lever& s) { learn (s, 12, true); });

    using Button = QVJuce_Button;
    // Takes just the button, so it can be handed to add as a setUp on its own, as the "off" cell
    // does. The other cells call it first and then add their own state.
    const auto plain = [] (Button& b)
    {
        b.setBorderWidth (2);
        b.setOutlineWidth (2);
        b.setCornerSize (3);
        b.setOnColour (Palette::litKey);
        b.setForegroundColour (Palette::keyFace);
        b.setTextColour (juce::Colours::black);
    };
    addRow ("QVJuce_Button")
        .add<Button> ("off", 64, 30, plain)
        .add<Button> ("on", 64, 30,
                      [&] (Button& b)
                      {
                          plain (b);
                          b.setValue (1.0f);
                      })
        .add<Button> ("pressed", 64, 30,
                      [&] (Button& b)
                      {
                          plain (b);
                          // Puts the button into its pressed look without a mouse event. The value
                          // is left alone, so this is pressed while off.
                          b.setPressedForDrawing (true);
                      })
        .add<Button> ("caption", 64, 30,
                      [&] (Button& b)
                      {
                          plain (b);
                          // The text and its visibility are separate settings, and both are made
                          // here. The other cells of this row set neither.
                          b.setText ("HOLD");
                          b.setShowText (true);
                      })
        .add<Button> ("learn", 64, 30,
                      [&] (Button& b)
                      {
                          plain (b);
                          learn (b, -1, false);
                      });

    addRow ("QVJuce_ImageButton")
        .add<QVJuce_ImageButton> (
            "off", 64, 30, [] (QVJuce_ImageButton& b) { b.setStripImage (EmbeddedPictures::imageButtonFaces()); })
        .add<QVJuce_ImageButton> ("on", 64, 30,
                                  [] (QVJuce_ImageButton& b)
                                  {
                                      // Both cells get the same strip picture, so only the value
                                      // decides which face is seen.
                                      b.setStripImage (EmbeddedPictures::imageButtonFaces());
                                      b.setValue (1.0f);
                                  });

    using ImageButton = QVJuce_VORDA_ImageButton;
    // Takes the base class, so that one helper serves the image buttons, the flip button and the
    // zoom buttons.
    const auto captioned = [] (QVJuce_View& b, const juce::String& caption)
    {
        b.setText (caption);
        b.setShowText (true);
    };
    addRow ("QVJuce_VORDA_ImageButton")
        .add<ImageButton> ("off", 64, 30, [&] (ImageButton& b) { captioned (b, "FX"); })
        .add<ImageButton> ("on", 64, 30,
                           [&] (ImageButton& b)
                           {
                               captioned (b, "FX");
                               b.setValue (1.0f);
                           })
        .add<ImageButton> ("shows press, held", 64, 30,
                           [&] (ImageButton& b)
                           {
                               captioned (b, "FX");
                               // The held state is combined with the option to show it. In the
                               // QVJuce_Button row the held state is set without this option.
                               b.setShowsPressedState();
                               b.setPressedForDrawing (true);
                           })
        .add<ImageButton> ("no caption", 64, 30)
        .add<ImageButton> ("learn", 64, 30,
                           [&] (ImageButton& b)
                           {
                               captioned (b, "FX");
                               learn (b, -1, false);
                           })
        .add<QVJuce_VORDA_GlobalFlipImageButton> (
            "FLIP off", 64, 30, [&] (QVJuce_VORDA_GlobalFlipImageButton& b) { captioned (b, "FLIP"); })
        .add<QVJuce_VORDA_GlobalFlipImageButton> ("FLIP on", 64, 30,
                                                  [&] (QVJuce_VORDA_GlobalFlipImageButton& b)
                                                  {
                                                      captioned (b, "FLIP");
                                                      b.setValue (1.0f);
                                                  });

    using ZoomImage = QVJuce_VORDA_ZoomImageButton;
    addRow ("QVJuce_VORDA_ZoomImageButton")
        .add<ZoomImage> ("plain", 40, 30, [&] (ZoomImage& b) { captioned (b, "3"); })
        .add<ZoomImage> ("selected", 40, 30,
                         [&] (ZoomImage& b)
                         {
                             captioned (b, "3");
                             b.setSelected (true);
                         })
        .add<ZoomImage> ("latched", 40, 30,
                         [&] (ZoomImage& b)
                         {
                             captioned (b, "3");
                             // Latched without lock mode. The last but one cell sets latched
                             // together with lock mode, so the two uses of the flag can be told
                             // apart in the picture.
                             b.setLatched (true);
                         })
        .add<ZoomImage> ("lock mode", 40, 30,
                         [&] (ZoomImage& b)
                         {
                             captioned (b, "3");
                             b.setLockMode (true);
                         })
        .add<ZoomImage> ("lock mode, locked", 40, 30,
                         [&] (ZoomImage& b)
                         {
                             captioned (b, "3");
                             // Lock mode alone is the cell before; with the latch added it is the
                             // locked look. Both calls are needed to get it.
                             b.setLockMode (true);
                             b.setLatched (true);
                         })
        .add<ZoomImage> ("learn", 40, 30,
                         [&] (ZoomImage& b)
                         {
                             captioned (b, "3");
                             learn (b, -1, false);
                         });

    // Each cell sets the border width of 1 itself, as there is no shared style helper for this
    // row.
    addRow ("QVJuce_DiagonalButton")
        .add<QVJuce_DiagonalButton> ("off", 40, 40, [] (QVJuce_DiagonalButton& b) { b.setBorderWidth (1); })
        .add<QVJuce_DiagonalButton> ("on", 40, 40,
                                     [] (QVJuce_DiagonalButton& b)
                                     {
                                         b.setBorderWidth (1);
                                         b.setValue (1.0f);
                                     })
        .add<QVJuce_DiagonalButton> ("pressed", 40, 40,
                                     [] (QVJuce_DiagonalButton& b)
                                     {
                                         b.setBorderWidth (1);
                                         b.setPressedForDrawing (true);
                                     })
        .add<QVJuce_VORDA_KvoFlipDiagonalButton> ("flip corner", 40, 40,
                                                  [] (QVJuce_VORDA_KvoFlipDiagonalButton& b)
                                                  {
                                                      b.setBorderWidth (1);
                                                      // Mirrored is set on both flip corners, off and on,
                                                      // so only the value differs between the two.
                                                      b.setMirrored (true);
                                                  })
        .add<QVJuce_VORDA_KvoFlipDiagonalButton> ("flip corner on", 40, 40,
                                                  [] (QVJuce_VORDA_KvoFlipDiagonalButton& b)
                                                  {
                                                      b.setBorderWidth (1);
                                                      b.setMirrored (true);
                                                      b.setValue (1.0f);
                                                  });

    using Key = QVJuce_VORDA_Button;
    const auto keyCaption = [] (QVJuce_View& b, const juce::String& caption)
    {
        b.setText (caption);
        b.setShowText (true);
        b.setTextColour (juce::Colours::black);
        // The font is made from a typeface object and not from a name, so no font has to be looked
        // up on the machine that draws the picture.
        b.setFont (juce::Font (getOptimaBoldTypeface()).withHeight (12.0f));
    };
    // The "zero size" key has no area. It still gets a slot of 60 from layOut, so its caption has
    // room, and findBlankCells leaves it out because it can't draw anything.
    addRow ("QVJuce_VORDA_Button")
        .add<Key> ("off", 52, 22, [&] (Key& b) { keyCaption (b, "COPY"); })
        .add<Key> ("on", 52, 22,
                   [&] (Key& b)
                   {
                       keyCaption (b, "COPY");
                       b.setValue (1.0f);
                   })
        .add<Key> ("shows press, held", 52, 22,
                   [&] (Key& b)
                   {
                       keyCaption (b, "COPY");
                       b.setShowsPressedState();
                       b.setPressedForDrawing (true);
                   })
        .add<Key> ("plain", 52, 22)
        .add<Key> ("zero size", 0, 0)
        .add<Key> ("learn", 52, 22,
                   [&] (Key& b)
                   {
                       keyCaption (b, "COPY");
                       learn (b, -1, false);
                   })
        .add<Key> ("learn target 3", 52, 22,
                   [&] (Key& b)
                   {
                       keyCaption (b, "COPY");
                       learn (b, 3, true);
                   })
        .add<QVJuce_VORDA_MidiDragButton> ("MIDI drag", 52, 22,
                                           [&] (QVJuce_VORDA_MidiDragButton& b) { keyCaption (b, "DRAG"); })
        .add<QVJuce_VORDA_ZoomButton> ("zoom off", 52, 22, [&] (QVJuce_VORDA_ZoomButton& b) { keyCaption (b, "ZOOM"); })
        .add<QVJuce_VORDA_ZoomButton> ("zoom on", 52, 22,
                                       [&] (QVJuce_VORDA_ZoomButton& b)
                                       {
                                           keyCaption (b, "ZOOM");
                                           b.setValue (1.0f);
                                       })
        .add<QV_ModuleStateButton> ("solo, all on", 52, 22,
                                    [&] (QV_ModuleStateButton& b)
                                    {
                                        keyCaption (b, "SOLO");
                                        b.setValue (1.0f);
                                    });

    using Led = QVJuce_VORDA_LED;
    // The "off" cell has no setUp and shows the LED as constructed. "Pressed" is drawn with the
    // value at 1, unlike the pressed QVJuce_Button, which is off.
    addRow ("QVJuce_VORDA_LED")
        .add<Led> ("off", 26, 26)
        .add<Led> ("on", 26, 26, [] (Led& l) { l.setValue (1.0f); })
        .add<Led> ("pressed", 26, 26,
                   [] (Led& l)
                   {
                       l.setValue (1.0f);
                       l.setPressedForDrawing (true);
                   })
        .add<Led> ("disabled", 26, 26, [] (Led& l) { l.setDisabled (true); })
        .add<Led> ("large, on", 48, 48, [] (Led& l) { l.setValue (1.0f); });

    using Display = QVJuce_Display;
    addRow ("QVJuce_Display")
        .add<Display> ("value 60", 72, 30, [] (Display& d) { d.setValue (60.0f); })
        .add<Display> ("note C4", 72, 30,
                       [] (Display& d)
                       {
                           // The captions give the expected text, counted in octaves of 12 from
                           // note 0: 60 is 5 x 12 + 0, a C, and the fifth octave from zero is
                           // numbered 4, so C4. The first cell shows the same 60 as a plain
                           // number.
                           d.setShowNoteNames();
                           d.setValue (60.0f);
                       })
        .add<Display> ("note F#9", 72, 30,
                       [] (Display& d)
                       {
                           d.setShowNoteNames();
                           // 126 is 10 x 12 + 6, so F sharp in octave 9: the longest kind of name,
                           // with a sharp sign. 127 in the next cell is the top note, G9.
                           d.setValue (126.0f);
                       })
        .add<Display> ("note G9", 72, 30,
                       [] (Display& d)
                       {
                           d.setShowNoteNames();
                           d.setValue (127.0f);
                       })
        .add<Display> ("note C-", 72, 30,
                       [] (Display& d)
                       {
                           d.setShowNoteNames();
                           // Note 0 lies one octave below octave 0. The expected text is "C-",
                           // with the minus sign but no digit after it.
                           d.setValue (0.0f);
                       })
        .add<Display> ("continuous 0.5", 72, 30,
                       [] (Display& d)
                       {
                           d.setContinuous (true);
                           // A fraction with continuous set, in contrast to the whole numbers of
                           // the other cells.
                           d.setValue (0.5f);
                       });

    using Scale = QVJuce_ScaleDisplay;
    addRow ("QVJuce_ScaleDisplay")
        .add<Scale> ("OFF", 96, 40)
        .add<Scale> ("C Maj", 96, 40,
                     [] (Scale& d)
                     {
                         // The captions fit a range with OFF at 0 and then blocks of twelve roots,
                         // one block for each kind of scale. Value 1 is the first root of the
                         // first block, C Maj.
                         d.setMaximum (48.0f);
                         d.setValue (1.0f);
                     })
        .add<Scale> ("C#Min", 96, 40,
                     [] (Scale& d)
                     {
                         d.setMaximum (48.0f);
                         // 14 - 1 = 13 = 1 x 12 + 1, so the second block and the second root:
                         // C#Min.
                         d.setValue (14.0f);
                     })
        .add<Scale> ("B Nat", 96, 40,
                     [] (Scale& d)
                     {
                         d.setMaximum (48.0f);
                         // 48 - 1 = 47 = 3 x 12 + 11, so the last root of the fourth block, B Nat.
                         // It is also the maximum, the upper end of the range.
                         d.setValue (48.0f);
                     })
        .add<Scale> ("learn target 9", 96, 40, [&] (Scale& d) { learn (d, 9, true); });

    using Reverb = QVJuce_ReverbPresetDisplay;
    // The builder is kept in a variable because the cells come from a loop, followed by one more
    // cell for learn mode.
    auto reverbRow = addRow ("QVJuce_ReverbPresetDisplay");
    // Values count from 0 and captions from 1, so value 0 is captioned "size 1" and value 4 "size
    // 5".
    for (int size = 0; size < 5; ++size)
        reverbRow.add<Reverb> ("size " + juce::String (size + 1), 36, 36,
                               [size] (Reverb& d) { d.setValue (static_cast<float> (size)); });
    reverbRow.add<Reverb> ("learn", 36, 36, [&] (Reverb& d) { learn (d, -1, false); });

    using Wave = QVJuce_VORDA_WaveDisplay;
    auto waveRow = addRow ("QVJuce_VORDA_WaveDisplay");
    // The position of a name is the value given to the display, so "Half Square" is value 3. The
    // loop below runs to 6, the number of names, and the two have to change together.
    const char* const waveNames[] = {"Triangle", "Sine", "Ramp", "Half Square", "Square", "Noise"};
    for (int shape = 0; shape < 6; ++shape)
        waveRow.add<Wave> (waveNames[shape], 72, 48, [shape] (Wave& d) { d.setValue (static_cast<float> (shape)); });
    waveRow.add<Wave> ("Sine, group", 72, 48,
                       [] (Wave& d)
                       {
                           // Value 1 is Sine in waveNames, which is what the caption says.
                           d.setValue (1.0f);
                           d.setGroupHighlight (true);
                       });

    using Pressure = QVJuce_VORDA_AftertouchDisplay;
    auto pressureRow = addRow ("QVJuce_VORDA_AftertouchDisplay");
    // The caption comes from the same index as the value, so each picture is labelled with the
    // name belonging to the destination it shows.
    for (int destination = 0; destination < 5; ++destination)
        pressureRow.add<Pressure> (pressureDestinationName (destination), 72, 48,
                                   [destination] (Pressure& d) { d.setValue (static_cast<float> (destination)); });

    // Text displays can't go through add, because their constructor needs the processor and a
    // patch name source. This makes, sizes and sets up one in the same order as add does, for
    // addComponent to take over.
    const auto textDisplay = [this] (const std::function<void (QVJuce_TextDisplay&)>& setUp)
    {
        // The display is given the address of the patch name source inside support, so support has
        // to live as long as the display does.
        auto display = std::make_unique<QVJuce_TextDisplay> (processor, &support->patchName);
        display->setBounds (0, 0, 360, 46);
        if (setUp)
            setUp (*display);
        return display;
    };
    // getParameter gives null for an unknown ID, so this has to be the ID of a parameter the
    // processor declares. The text shown comes from the parameter's current value.
    auto* cutoff = state.getParameter ("voice3vcfcutoff");
    addRow ("QVJuce_TextDisplay")
        .addComponent ("patch name", textDisplay ({}))
        .addComponent ("parameter shown",
                       textDisplay ([cutoff] (QVJuce_TextDisplay& d)
                                    { d.showParameterValue (cutoff->getCurrentValueAsText(), *cutoff); }))
        .addComponent ("quick save", textDisplay ([] (QVJuce_TextDisplay& d) { d.currentPatchSaved(); }));

    // The LED image set's pictures, normal set (no display: the normal set).
    LedImageSet pictures;
    // The image set is local to this function, but the pictures outlast it: a juce::Image shares
    // its pixels by reference count, and each PictureView holds its own copy of the handle.
    auto pictureRow = addRow ("LedImageSet");
    for (int index = 0; index < LedImageSet::numImages; ++index)
        pictureRow.addComponent ("image " + juce::String (index),
                                 std::make_unique<PictureView> (pictures.getImage (index)));

    const juce::Colour dark (Palette::knob);
    // LED set pictures 0 and 3 are shown here and 1 and 2 in the next row, which is kept for the
    // wide ones.
    addRow ("Pictures")
        .addComponent ("tempo screen", std::make_unique<PictureView> (EmbeddedPictures::tempoScreen()))
        .addComponent ("alert logo", std::make_unique<PictureView> (EmbeddedPictures::alertLogo(), dark))
        .addComponent ("settings icon", std::make_unique<IconView>())
        .addComponent ("LED strip, double", std::make_unique<PictureView> (EmbeddedPictures::ledSetPicture (0, true)))
        .addComponent ("lamp, double", std::make_unique<PictureView> (EmbeddedPictures::ledSetPicture (3, true)));
    addRow ("Pictures, wide")
        .addComponent ("display face", std::make_unique<PictureView> (EmbeddedPictures::displayFace()))
        .addComponent ("badges, double", std::make_unique<PictureView> (EmbeddedPictures::ledSetPicture (1, true)))
        .addComponent ("", std::make_unique<PictureView> (EmbeddedPictures::ledSetPicture (2, true)));
}

// Places the cells from the sizes of their components and works out the total size for render. It
// goes over each row twice, since the middle line is known only when the tallest cell has been
// found. The components themselves are not moved.
void WidgetGallery::layOut()
{
    int y = margin;
    totalWidth = 0;

    for (auto& row : rows)
    {
        int x = margin + rowNameWidth;
        int tallest = 0;
        for (auto& cell : row.cells)
        {
            const auto bounds = cell.component->getBounds();
            // A slot is at least 60 wide, so that narrow widgets leave room for a caption. A
            // slider of 24 is centred in it, (60 - 24) / 2 = 18 from the left edge, and the next
            // slot starts 60 + 14 = 74 further on.
            const int cellWidth = std::max (bounds.getWidth(), 60);
            // The y given here is provisional; the second loop replaces it once tallest is final.
            cell.area = {x + (cellWidth - bounds.getWidth()) / 2, y, bounds.getWidth(), bounds.getHeight()};
            x += cellWidth + cellGap;
            tallest = std::max (tallest, bounds.getHeight());
        }

        row.top = y;
        // The caption strip belongs to the row's height. The first row, at top 12 with cells 44
        // high, is 60 high, and the next one starts at 12 + 60 + 14 = 86.
        row.height = tallest + captionHeight;
        // Cells of a row share the row's middle line.
        for (auto& cell : row.cells)
            cell.area.setY (y + (tallest - cell.area.getHeight()) / 2);

        y += row.height + cellGap;
        // x already includes the gap after the last cell, so a margin on top of it leaves 26 to
        // the right of the last slot. The widest row decides the width of the whole picture.
        totalWidth = std::max (totalWidth, x + margin);
    }

    // As with the width, y has already passed the last row by one gap before the margin is added.
    totalHeight = y + margin;
}

// Only the image size and the transform know about the scale, so the painting code works in layout
// units throughout. Widgets are drawn afresh at the scale, not enlarged from a small picture.
juce::Image WidgetGallery::render (float scale) const
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (totalWidth) * scale),
                       juce::roundToInt (static_cast<float> (totalHeight) * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (panelColour);

    for (const auto& row : rows)
        paintRow (g, row);

    return image;
}

// Draws a single row, cropped to its own width and height. The index must be from 0 to the number
// of rows less one, as it is not checked. The result does not suit findBlankCells, which looks for
// cells where render puts them.
juce::Image WidgetGallery::renderRow (int rowIndex, float scale) const
{
    const auto& row = rows[static_cast<std::size_t> (rowIndex)];
    // Starts at the end of the name column, so a row without cells still gives a picture 202 wide
    // with its name on it.
    int right = margin + rowNameWidth;
    for (const auto& cell : row.cells)
        right = std::max (right, cell.area.getRight() + cellGap + margin);

    // Half a gap is taken above the row and half below, so no part of a neighbouring row comes
    // into view. For the first row that is top 12 - 7 = 5 and height 60 + 14 = 74.
    const int top = row.top - cellGap / 2;
    const int height = row.height + cellGap;
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (right) * scale),
                       juce::roundToInt (static_cast<float> (height) * scale), true);
    juce::Graphics g (image);
    // The shift is applied before the scaling, so top is in layout units. At scale 2 a row with
    // top 5 has its y = 12 drawn at (12 - 5) x 2 = 14.
    g.addTransform (juce::AffineTransform::translation (0.0f, static_cast<float> (-top)).scaled (scale));
    g.fillAll (panelColour);
    paintRow (g, row);
    return image;
}

// Shared by render and renderRow. It draws at the positions set by layOut and leaves it to the
// caller's transform where they fall in the image.
void WidgetGallery::paintRow (juce::Graphics& g, const Row& row) const
{
    const auto labelFont = juce::Font (getOptimaTypeface()).withHeight (13.0f);
    const auto nameFont = juce::Font (getOptimaBoldTypeface()).withHeight (13.0f);

    g.setColour (inkColour);
    g.setFont (nameFont);
    // The height without the caption strip is that of the tallest cell, so the name is centred on
    // the same middle line as the widgets. The 8 units taken off the width keep it clear of the
    // first cell.
    g.drawFittedText (row.name, margin, row.top, rowNameWidth - 8, row.height - captionHeight,
                      juce::Justification::centredLeft, 2);

    for (const auto& cell : row.cells)
    {
        {
            // Undoes the moved origin and the reduced clip at the end of the block; otherwise the
            // caption and the later cells would be shifted and cut off.
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (cell.area.getPosition());
            // As inside a parent: a child draws within its own bounds.
            g.reduceClipRegion (cell.component->getLocalBounds());
            // The components have no parent and no window, so they are painted by a direct call.
            // False makes JUCE respect a component's own transparency, as it would on screen.
            cell.component->paintEntireComponent (g, false);
        }

        g.setColour (inkColour);
        g.setFont (labelFont);
        // Matches the distance from slot to slot: 60 + 14 = 74 for narrow cells and the width plus
        // the gap for wider ones. Neighbouring captions can therefore touch but not overlap, and a
        // long one is squeezed to 0.8 of its width at most.
        const int captionWidth = std::max (cell.area.getWidth() + cellGap, 74);
        g.drawFittedText (cell.caption, cell.area.getCentreX() - captionWidth / 2,
                          row.top + row.height - captionHeight + 2, captionWidth, captionHeight - 2,
                          juce::Justification::centredTop, 1, 0.8f);
    }
}

// Returns "row / caption" for each cell whose whole area still has the panel colour. The image
// must come from render with the same scale, or the areas looked at will not be those of the
// widgets. A widget that paints exactly the panel colour counts as blank too.
juce::StringArray WidgetGallery::findBlankCells (const juce::Image& rendered, float scale) const
{
    juce::StringArray blank;
    // Opens the pixels once for all cells, which is much cheaper than asking the image for each
    // pixel separately.
    const juce::Image::BitmapData pixels (rendered, juce::Image::BitmapData::readOnly);

    for (const auto& row : rows)
    {
        for (const auto& cell : row.cells)
        {
            // A cell without area has no pixels to look at and would otherwise be reported each
            // time.
            if (cell.area.isEmpty())
                continue;

            // Scaled edges can fall between pixels, so the area is rounded outwards and edge
            // pixels are included. The intersection keeps the reads below inside the image.
            const auto area =
                (cell.area.toFloat() * scale).getSmallestIntegerContainer().getIntersection (rendered.getBounds());
            bool drewSomething = false;
            // Both loops test the flag, so the search ends at the first pixel that differs. Only a
            // blank cell is read in full.
            for (int y = area.getY(); y < area.getBottom() && !drewSomething; ++y)
                for (int x = area.getX(); x < area.getRight() && !drewSomething; ++x)
                    drewSomething = pixels.getPixelColour (x, y) != panelColour;

            if (!drewSomething)
                blank.add (row.name + " / " + cell.caption);
        }
    }

    return blank;
}
