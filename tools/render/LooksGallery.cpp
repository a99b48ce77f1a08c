#include "LooksGallery.h"
#include "RenderPictures.h"

#include "processor/VordaAudioProcessor.h"
#include "widgets/EmbeddedFonts.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/MidiNoteSlider.h"
#include "widgets/Palette.h"
#include "widgets/QVDialogLF.h"
#include "widgets/QVJuce_AlertWithThread.h"
#include "widgets/QVJuce_ImageBPMDisplay.h"
#include "widgets/QVJuce_UPB_Alert.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"
#include "widgets/QVJuce_VORDA_AlertLF.h"
#include "widgets/QVJuce_VORDA_DefaultLookAndFeel.h"
#include "widgets/QVJuce_VORDA_Keyboard.h"
#include "widgets/QVJuce_VORDA_PatchRecallButton.h"
#include "widgets/SVG_Button.h"
#include "widgets/TextBar.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
// Page geometry in unscaled pixels. The caption strip is 18 high, of which the text gets 15,
// because render() starts it 3 below the cell.
constexpr int pageMargin = 16;
constexpr int gap = 18;
constexpr int looksCaptionHeight = 18;

//==============================================================================
// A page: cells in rows, each cell captioned underneath, on one backdrop colour.
class Page
{
public:
    // The page name becomes the stem of the PNG files, and its ending also tells
    // renderLooksGallery which font scale to draw with.
    Page (juce::String pageName, juce::Colour backdropColour, juce::Colour captionColour)
        : name (std::move (pageName)), backdrop (backdropColour), ink (captionColour)
    {
    }

    // Starts a new row; later put() and add() calls fill it until the next row().
    Page& row()
    {
        rows.emplace_back();
        return *this;
    }

    // Adds a cell to the last row and answers the component.
    template <typename ComponentType>
    ComponentType& put (const juce::String& caption, std::unique_ptr<ComponentType> component)
    {
        // The reference is taken before the pointer is moved into the cell. It stays valid
        // afterwards, because the component itself does not move when its owner changes or the
        // vectors grow.
        auto& added = *component;
        // Lets a page be filled without a first call to row().
        if (rows.empty())
            rows.emplace_back();
        rows.back().push_back ({caption, std::move (component), {}});
        return added;
    }

    // Same as put(), but answers the page so that calls can be chained. Use put() when the
    // component still needs something set after it has been added, such as its look.
    template <typename ComponentType> Page& add (const juce::String& caption, std::unique_ptr<ComponentType> component)
    {
        put (caption, std::move (component));
        return *this;
    }

    // Gives every cell its place from the component's current size, so sizes must be final before
    // this runs, and render() and findBlankCells() need it to have run. Example: one row of six
    // 120 x 40 buttons gives a page 16 + 6 * 120 + 5 * 18 + 16 = 842 wide and 16 + 40 + 18 + 16 =
    // 90 high.
    void layOut()
    {
        int y = pageMargin;
        width = 0;
        for (auto& cells : rows)
        {
            int x = pageMargin, tallest = 0;
            for (auto& cell : cells)
            {
                const auto size = cell.component->getBounds();
                // Narrow components get a column of at least 90 so the caption has room, and sit
                // in its middle: a 36 px icon starts 27 px into its column.
                const int cellWidth = std::max (size.getWidth(), 90);
                cell.area = {x + (cellWidth - size.getWidth()) / 2, y, size.getWidth(), size.getHeight()};
                x += cellWidth + gap;
                tallest = std::max (tallest, size.getHeight());
            }
            // A second pass is needed because the tallest cell is known only once the whole row
            // has been measured; shorter cells are then centred on it vertically.
            for (auto& cell : cells)
                cell.area.setY (y + (tallest - cell.area.getHeight()) / 2);
            y += tallest + looksCaptionHeight + gap;
            // x has already moved past the last cell and its gap, so that gap is taken off before
            // the margin goes on. The height below is corrected the same way.
            width = std::max (width, x - gap + pageMargin);
        }
        height = y - gap + pageMargin;
    }

    // Draws the laid-out page at `scale` times its size. The scale is a transform on the graphics
    // context, so text and vector shapes are drawn at the higher resolution instead of being
    // enlarged as pixels.
    juce::Image render (float scale) const
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (width) * scale),
                           juce::roundToInt (static_cast<float> (height) * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.fillAll (backdrop);

        const auto captionFont = juce::Font (getOptimaTypeface()).withHeight (13.0f);
        for (const auto& cells : rows)
        {
            for (const auto& cell : cells)
            {
                {
                    // The inner block ends this saved state before the caption is drawn: the
                    // caption uses page coordinates and would otherwise be shifted and clipped
                    // away with the component.
                    juce::Graphics::ScopedSaveState saved (g);
                    g.setOrigin (cell.area.getPosition());
                    // The component is painted directly and not by a parent, so the clip to its
                    // own bounds has to be set here; without it, drawing beyond the edge could run
                    // over the caption or a neighbour.
                    g.reduceClipRegion (cell.component->getLocalBounds());
                    cell.component->paintEntireComponent (g, false);
                }
                g.setColour (ink);
                g.setFont (captionFont);
                // The same minimum of 90 as in layOut(), centred on the component, so a caption
                // stays within its column. Long captions are squeezed to 80 % width at most and
                // then shortened.
                const int captionWidth = std::max (cell.area.getWidth(), 90);
                g.drawFittedText (cell.caption, cell.area.getCentreX() - captionWidth / 2, cell.area.getBottom() + 3,
                                  captionWidth, looksCaptionHeight - 3, juce::Justification::centredTop, 1, 0.8f);
            }
        }
        return image;
    }

    // Every cell alone, `scale` times its size, for a close look: (file-name stem, picture).
    std::vector<std::pair<juce::String, juce::Image>> renderCells (float scale) const
    {
        std::vector<std::pair<juce::String, juce::Image>> pictures;
        for (const auto& cells : rows)
        {
            for (const auto& cell : cells)
            {
                // Local bounds are enough here, since a lone cell has no place on the page; this
                // works without layOut().
                const auto bounds = cell.component->getLocalBounds();
                juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (bounds.getWidth()) * scale),
                                   juce::roundToInt (static_cast<float> (bounds.getHeight()) * scale), true);
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.fillAll (backdrop);
                cell.component->paintEntireComponent (g, false);
                // The running number keeps names unique where captions repeat, such as the several
                // "over" cells, and characters unfit for a file name are dropped. Example: the
                // fifth cell of looks_tempo, "99.9, picture size", becomes
                // looks_tempo_05_999_picture_size.
                const auto stem =
                    name + "_" + juce::String (pictures.size() + 1).paddedLeft ('0', 2) + "_" +
                    cell.caption.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ")
                        .replaceCharacter (' ', '_');
                pictures.emplace_back (stem, image);
            }
        }
        return pictures;
    }

    // Cells whose area is nothing but the backdrop: their component drew nothing.
    juce::StringArray findBlankCells (const juce::Image& rendered, float scale) const
    {
        juce::StringArray blank;
        // `rendered` must come from render() with the same scale, or the areas below would point
        // at the wrong pixels.
        const juce::Image::BitmapData pixels (rendered, juce::Image::BitmapData::readOnly);
        for (const auto& cells : rows)
        {
            for (const auto& cell : cells)
            {
                // Maps the cell to picture pixels, so (16, 16, 120, 40) at scale 2 becomes (32,
                // 32, 240, 80). Rounding outwards could reach past the picture, hence the
                // intersection.
                const auto area =
                    (cell.area.toFloat() * scale).getSmallestIntegerContainer().getIntersection (rendered.getBounds());
                bool drew = false;
                // Both loops stop at the first pixel that differs from the backdrop, so only a
                // blank cell is scanned in full. The caption lies below the area and does not
                // count as drawing.
                for (int y = area.getY(); y < area.getBottom() && !drew; ++y)
                    for (int x = area.getX(); x < area.getRight() && !drew; ++x)
                        drew = pixels.getPixelColour (x, y) != backdrop;
                if (!drew)
                    blank.add (name + " / " + cell.caption);
            }
        }
        return blank;
    }

    const juce::String name;

private:
    // The cell owns its component. The area is in unscaled page pixels and stays empty until
    // layOut() fills it.
    struct Cell
    {
        juce::String caption;
        std::unique_ptr<juce::Component> component;
        juce::Rectangle<int> area;
    };

    juce::Colour backdrop, ink;
    std::vector<std::vector<Cell>> rows;
    int width = 0, height = 0;
};

// Sets the size and passes ownership on with the type unchanged, so a component can be sized
// inside a put() or add() call.
template <typename ComponentType> std::unique_ptr<ComponentType> sized (std::unique_ptr<ComponentType> c, int w, int h)
{
    c->setSize (w, h);
    return c;
}

//==============================================================================
// What an alert lies over: an area of the editor, with its manager laying the alerts over it.
class AlertStage : public juce::Component
{
public:
    // setSize() calls resized(), which uses the manager. That works because members are
    // constructed before the constructor's body runs.
    AlertStage (juce::Colour backdropColour, int w, int h) : backdrop (backdropColour) { setSize (w, h); }
    // Removes the alerts while the stage they lie on is still whole, before the members and the
    // component base are destroyed.
    ~AlertStage() override { manager.clear(); }

    void resized() override { manager.layoutAlerts(); }

    void paint (juce::Graphics& g) override
    {
        // A faint impression of the panels behind.
        g.fillAll (backdrop);
        // Upright bars 80 wide, one every 120, with 40 left free above and below. A stage of 1000
        // x 600 gets eight of them, from x = 40 to x = 960, each 520 high.
        g.setColour (backdrop.contrasting (0.08f));
        for (int x = 40; x < getWidth(); x += 120)
            g.fillRect (x, 40, 80, getHeight() - 80);
    }

    // Shows the newest alert as the message loop would: visible and in front.
    QVJuce_UPB_Alert& showNewest()
    {
        // The newest alert is the last in the list, and the list must not be empty: call this
        // straight after showAlert or presentAlert.
        auto& alert = *manager.getAlerts().back();
        alert.handleAsyncUpdate();
        // The update has just been done by hand, so the pending one is dropped; otherwise the
        // later message loop would run it a second time.
        alert.cancelPendingUpdate();
        return alert;
    }

    // Public because addAlertCells and the gallery's jobs put their alerts on it.
    AlertManager manager{this};

private:
    // Also the base of the bars' tint, which paint() derives by contrast.
    juce::Colour backdrop;
};

// A library refresh stand-in: a third done, then waits to be told to stop.
class GalleryJob : public QVJuce_AlertWithThread
{
public:
    explicit GalleryJob (AlertManager& manager) : QVJuce_AlertWithThread ("REFRESHING...", manager) {}
    // The stop belongs in this destructor and not only in a base class: the thread runs this
    // class's run(), so it has to end while this part of the object still exists.
    ~GalleryJob() override { stopWorker(); }

    void run() override
    {
        // The progress and the message agree: 0.37 is 37 of 100 patches.
        setProgress (0.37);
        setStatusMessage ("Bass One.xml\n37 of 100 patches");
        // Stays in the loop, looking every 5 ms for the request to stop, so the worker is still
        // running when the page is drawn.
        while (!threadShouldExit())
            wait (5);
    }
};

// A small host: a keyboard state and the one parameter the keyboard follows.
class KeyboardHost : public juce::AudioProcessor
{
public:
    // The parameter tree is attached to this host and creates "DrumMode" with the wanted state as
    // its default, so drum mode is on or off from the start without a later change.
    explicit KeyboardHost (bool drumModeOn)
        : state (
              *this, nullptr, "savedParams",
              {std::make_unique<juce::AudioParameterBool> (juce::ParameterID{"DrumMode", 1}, "Drum Mode", drumModeOn)})
    {
    }

    const juce::String getName() const override { return "KeyboardHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    // The gallery plays no audio; this and the other overrides exist only because the base class
    // requires them.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Shared by every keyboard built on this host, so a note pressed here concerns all of them.
    // Both members are held by reference in the widgets and must outlive them.
    juce::MidiKeyboardState keyboardState;
    juce::AudioProcessorValueTreeState state;
};

//==============================================================================
// Draws rows of the browser's lists through the look's row painters, as the list models do.
class RowsView : public juce::Component
{
public:
    using Painter = std::function<void (QVJuce_UPB_LookAndFeel&, int row, juce::Graphics&, int w, int h)>;

    // The painter is kept and called at drawing time, long after the page was built, so it must
    // own what it uses; the callers capture their name lists by value.
    RowsView (int rowCount, int rowHeight, Painter painterToUse)
        : count (rowCount), height (rowHeight), painter (std::move (painterToUse))
    {
    }

    void paint (juce::Graphics& g) override
    {
        // The row painters exist only in this family of looks. With another look nothing is drawn,
        // and the page's blank-cell check then counts a failure.
        auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel());
        if (look == nullptr)
            return;
        for (int row = 0; row < count; ++row)
        {
            // Each row is painted as if it began at (0, 0) and is clipped to its own height, so a
            // painter needs no knowledge of its position and cannot draw into the next row.
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (0, row * height);
            g.reduceClipRegion (0, 0, getWidth(), height);
            painter (*look, row, g, getWidth(), height);
        }
    }

private:
    int count, height;
    Painter painter;
};

// Popup-menu items drawn through a look's drawPopupMenuItem, on the menu's background.
class MenuItemsView : public juce::Component
{
public:
    struct Item
    {
        juce::String text;
        // The order of these fields matters, because the item lists are written as positional
        // braces: {"110%", false, true, false, true} is an active, ticked item.
        bool separator = false, active = true, highlighted = false, ticked = false, subMenu = false;
        juce::String shortcut = {};
    };

    explicit MenuItemsView (std::vector<Item> itemsToDraw) : items (std::move (itemsToDraw)) {}

    void paint (juce::Graphics& g) override
    {
        auto& look = getLookAndFeel();
        g.fillAll (look.findColour (juce::PopupMenu::backgroundColourId));
        int y = 0;
        for (const auto& item : items)
        {
            // Separators take 10 and other items 24. The view does not size itself, so its creator
            // must add up the same heights.
            const int h = item.separator ? 10 : 24;
            look.drawPopupMenuItem (g, {0, y, getWidth(), h}, item.separator, item.active, item.highlighted,
                                    item.ticked, item.subMenu, item.text, item.shortcut, nullptr, nullptr);
            y += h;
        }
    }

private:
    std::vector<Item> items;
};

// The box of a framework alert window with its text, as the default look draws it.
class AlertBoxView : public juce::Component
{
public:
    // Keeps a reference to the look, which therefore has to outlive the view.
    AlertBoxView (QVJuce_VORDA_DefaultLookAndFeel& lookToUse, juce::MessageBoxIconType iconType,
                  const juce::String& messageText)
        : look (lookToUse), icon (iconType), message (messageText)
    {
    }

    void paint (juce::Graphics& g) override
    {
        juce::AttributedString text;
        text.append ("Audio device\n\n", look.getAlertWindowTitleFont(), juce::Colours::black);
        text.append (message, look.getAlertWindowMessageFont(), juce::Colours::black);
        text.setWordWrap (juce::AttributedString::byWord);
        // As the framework's window lays its text out: centred without an icon, else from the left.
        const bool hasIcon = icon != juce::MessageBoxIconType::NoIcon;
        text.setJustification (hasIcon ? juce::Justification::topLeft : juce::Justification::centredTop);
        juce::TextLayout textLayout;
        // The text is wrapped to what the icon leaves free. Without an icon only 4 are taken off,
        // so a box 360 wide wraps at 356.
        textLayout.createLayoutWithBalancedLineLengths (
            text, static_cast<float> (getWidth() - (hasIcon ? QVJuce_VORDA_DefaultLookAndFeel::iconSpace + 24 : 4)));
        look.paintAlertBox (g, getLocalBounds(), icon, false, {0, 0, getWidth(), 60}, textLayout, juce::Colours::black);
    }

private:
    QVJuce_VORDA_DefaultLookAndFeel& look;
    juce::MessageBoxIconType icon;
    juce::String message;
};

// The framework's image button with one of the browser's marker overlays.
std::unique_ptr<juce::ImageButton> overlayButton (juce::Colour overlay, bool enabled)
{
    auto button = std::make_unique<juce::ImageButton>();
    const auto icon = EmbeddedPictures::ledSetPicture (3, false);
    // One picture serves the normal, over and down states, each with the same overlay. The first
    // argument keeps the button from taking the picture's size, and the next two scale the picture
    // to the button in proportion, so the 40 x 40 set below holds.
    button->setImages (false, true, true, icon, 1.0f, overlay, icon, 1.0f, overlay, icon, 1.0f, overlay);
    button->setEnabled (enabled);
    button->setSize (40, 40);
    return button;
}

//==============================================================================
struct Looks
{
    // All looks live together in one object, which must outlive the components drawn with them;
    // renderLooksGallery destroys it after the pages.
    QVJuce_VORDA_DefaultLookAndFeel defaultLook;
    QVJuce_VORDA_AlertLF alertLook;
    VORDA_UPB_LF browserLook{std::make_unique<VORDA_UPB_StyleSheet>()};
    QVJuce_UPB_LookAndFeel makerLook{std::make_unique<UPB_StyleSheet>()};
    tavrin::gui::QVDialogLF dialogueLook;
};

const juce::Colour editorPanel (Palette::panel);
const juce::Colour editorInk (Palette::ink);
const juce::Colour browserDark (0xFF232320);
const juce::Colour browserText (Palette::lightText);

// Fills a page with three rows of two alert stages. Each row is 600 + 18 + 18 high, which makes
// the page 2050 x 1922 before scaling. One running job is added to `jobs` per call; it refers to
// the manager of a stage owned by the page, so the jobs must be destroyed before the page.
void addAlertCells (Page& page, juce::LookAndFeel& look, bool rootAlerts, juce::Colour backdrop,
                    std::vector<std::unique_ptr<GalleryJob>>& jobs)
{
    const auto stage = [&] { return std::make_unique<AlertStage> (backdrop, 1000, 600); };
    // Null if the look is of another family; only the showAlert branch reads it.
    auto* upbLook = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&look);

    // Shows one alert on a new stage: the root view's way (showAlert with the look) or the browser's
    // (presentAlert with the stage's look).
    const auto show = [&] (const juce::String& caption, const juce::String& title, const juce::String& message,
                           const juce::String& t1, const juce::String& t2, const juce::String& t3,
                           const std::function<void (QVJuce_UPB_Alert&)>& extra = {})
    {
        auto s = stage();
        // The look is set before the alert is made, so that it is already there when the alert is
        // built and measured. For the root view it goes in as an argument of showAlert instead.
        if (!rootAlerts)
            s->setLookAndFeel (&look);
        if (rootAlerts)
            s->manager.showAlert ([] (int) {}, title, message, upbLook, t1, t2, t3);
        else
            s->manager.presentAlert ([] (int) {}, title, message, t1, t2, t3, false, extra != nullptr);
        auto& alert = s->showNewest();
        // The extra step adds the text field once the alert is shown. The alert reference stays
        // good when the stage moves into the page below, since only the owning pointer moves.
        if (extra)
            extra (alert);
        page.put (caption, std::move (s));
    };

    page.row();
    show ("one button", "PATCH SAVED", "\"Bass One\" was saved to the collection \"User\".", "OK", {}, {});
    show ("two buttons", "CLEAR MIDI MAPPINGS", "Forget every learned MIDI controller?", "Yes", "Cancel", {});
    page.row();
    show ("three buttons", "PATCH EXISTS", "A patch named \"Bass One\" is already in this folder.", "Overwrite",
          "Rename", "Cancel");
    show ("text field", "NEW COLLECTION", "Name the new collection.", "Create", "Cancel", {},
          [] (QVJuce_UPB_Alert& alert)
          {
              alert.addTextEntry ("Evening Pads");
              if (auto* field = dynamic_cast<TextBar*> (alert.getTextEntry()))
                  field->setPlaceholder ("Collection name");
          });
    page.row();
    show ("text field, empty (placeholder)", "RENAME", "The patch's new name.", "Rename", "Cancel", {},
          [] (QVJuce_UPB_Alert& alert)
          {
              // The entry is left empty on purpose: a placeholder shows only while there is no
              // text.
              alert.addTextEntry ({});
              if (auto* field = dynamic_cast<TextBar*> (alert.getTextEntry()))
                  field->setPlaceholder ("Patch name");
          });

    // Built by hand and not through show(), because here the job brings its own alert to the
    // stage's manager. The manager keeps its address when the stage is handed to the page, so the
    // running job may go on using it.
    auto s = stage();
    s->setLookAndFeel (&look);
    auto job = std::make_unique<GalleryJob> (s->manager);
    job->launchThread();
    jobs.push_back (std::move (job));
    page.add ("progress bar (worker running)", std::move (s));
}

// The widget keeps using the host's keyboard state and parameters, so the host must outlive it.
// The split is a MIDI note number.
std::unique_ptr<QVJuce_VORDA_Keyboard> keyboard (KeyboardHost& host, int split, bool splitShown)
{
    auto widget = std::make_unique<QVJuce_VORDA_Keyboard> (host.keyboardState, host.state);
    widget->setSize (978, 200);
    widget->splitSlider.setValue (static_cast<float> (split));
    widget->setSplitSliderVisible (splitShown);
    return widget;
}

// The state is forced from here, so the over and down drawings need no mouse.
std::unique_ptr<juce::TextButton> textButton (const juce::String& text, juce::LookAndFeel& look, int w, int h,
                                              juce::Button::ButtonState state = juce::Button::buttonNormal)
{
    auto button = std::make_unique<juce::TextButton> (text);
    button->setLookAndFeel (&look);
    button->setSize (w, h);
    button->setState (state);
    return button;
}

} // namespace

int renderLooksGallery (VordaAudioProcessor& processor, const juce::File& folder)
{
    // The font scale is a global that other code reads too, so it is put back before returning.
    const float savedScale = browserFontScale;
    auto looks = std::make_unique<Looks>();
    auto* previousDefault = &juce::LookAndFeel::getDefaultLookAndFeel();
    // As the root view does: the editor's default look names every face the editor asks for.
    juce::LookAndFeel::setDefaultLookAndFeel (&looks->defaultLook);

    int failures = 0;
    std::vector<std::unique_ptr<GalleryJob>> jobs;
    std::vector<std::unique_ptr<Page>> pages;
    // What the progress bars of the components page show.
    std::array<double, 3> barValues{0.0, 0.37, 1.0};

    // The alerts of both looks, at font scale 1.0 and 1.2 (built at their scale: the box follows it).
    for (const float scale : {1.0f, 1.2f})
    {
        // Must be set before the alerts are built, because their boxes are sized from it.
        browserFontScale = scale;
        // The suffix does more than name the file: the drawing loop below looks for it to choose
        // the font scale again, so both places must change together.
        const auto suffix = scale == 1.0f ? juce::String() : juce::String ("_scale12");
        auto root = std::make_unique<Page> ("looks_alerts_editor" + suffix, editorPanel, editorInk);
        addAlertCells (*root, looks->alertLook, true, editorPanel, jobs);
        auto browser = std::make_unique<Page> ("looks_alerts_browser" + suffix, browserDark, browserText);
        addAlertCells (*browser, looks->browserLook, false, browserDark, jobs);
        pages.push_back (std::move (root));
        pages.push_back (std::move (browser));
    }
    // The remaining pages are built at the normal scale.
    browserFontScale = 1.0f;

    // The keyboard: split triangles, a held key, DRUM MODE.
    KeyboardHost plainHost (false), heldHost (false), drumHost (true);
    // The held note has a host of its own because keyboards on one host share their key state; on
    // plainHost the pressed key would belong to the other pictures as well.
    auto keys = std::make_unique<Page> ("looks_keyboard", editorPanel, editorInk);
    keys->row().add ("split at 60 (C)", keyboard (plainHost, 60, true));
    keys->row().add ("split at 61 (C#)", keyboard (plainHost, 61, true));
    keys->row().add ("split at 62 (D), key E3 held", keyboard (heldHost, 62, true));
    keys->row().add ("DRUM MODE (split off)", keyboard (drumHost, 60, false));
    keys->row().add ("DRUM MODE under the split slider", keyboard (drumHost, 72, true));
    // The keyboard is first laid out at 978 x 200 and then again at half that size.
    keys->row().add ("small: 489 x 100", sized (keyboard (plainHost, 48, true), 489, 100));
    // Note 64 is E3 where note 60 is C3. The press comes after the keyboard was built and is
    // undone on the same channel before the pages are destroyed.
    heldHost.keyboardState.noteOn (1, 64, 1.0f);
    pages.push_back (std::move (keys));

    // The tempo display.
    const auto tempo = [] (float value, bool sync, int w, int h)
    {
        auto display = std::make_unique<QVJuce_ImageBPMDisplay>();
        display->setSize (w, h);
        display->setValue (value);
        display->setSyncMode (sync);
        return display;
    };
    auto tempoPage = std::make_unique<Page> ("looks_tempo", editorPanel, editorInk);
    tempoPage->row().add ("120", tempo (120.0f, false, 106, 68)).add ("60", tempo (60.0f, false, 106, 68));
    tempoPage->add ("200", tempo (200.0f, false, 106, 68));
    tempoPage->add ("SYNC", tempo (140.0f, true, 106, 68));
    // Twice the 106 x 68 used in the first row, to compare the drawing at both sizes.
    tempoPage->row().add ("99.9, picture size", tempo (99.9f, false, 212, 136));
    tempoPage->add ("SYNC, picture size", tempo (120.0f, true, 212, 136));
    tempoPage->add ("small: 64 x 40", tempo (128.0f, false, 64, 40));

    // The quick-slot keys and the settings icon.
    auto& state = processor.getParameterState();
    tempoPage->row();
    for (int slot = 1; slot <= 4; ++slot)
    {
        auto key = std::make_unique<QVJuce_VORDA_PatchRecallButton> (state, "m" + juce::String (slot));
        key->setSize (44, 30);
        key->setText (juce::String (slot));
        key->setShowText (true);
        // Slot 2 alone is drawn held, through a drawing-only switch and not through a click.
        if (slot == 2)
            key->setPressedForDrawing (true);
        tempoPage->add (slot == 2 ? "m2 held" : "m" + juce::String (slot), std::move (key));
    }
    // The same icon twice, first normal and then down.
    for (const bool down : {false, true})
    {
        auto icon = std::make_unique<tavrin::gui::SVG_Button>();
        icon->setPicturesFromSvg (EmbeddedPictures::settingsIconSvg());
        icon->setColours (juce::Colour (0xFFB5B5B1), juce::Colour (0xFFB5B5B1));
        icon->setSize (36, 36);
        icon->setState (down ? juce::Button::buttonDown : juce::Button::buttonNormal);
        tempoPage->add (down ? "settings icon, down" : "settings icon", std::move (icon));
    }
    pages.push_back (std::move (tempoPage));

    // The browser and dialogue looks on plain framework components.
    auto widgets = std::make_unique<Page> ("looks_components", browserDark, browserText);
    auto& browserLook = looks->browserLook;
    auto& makerLook = looks->makerLook;
    widgets->row()
        .add ("VORDA_UPB_LF button", textButton ("Save", browserLook, 120, 40))
        .add ("over", textButton ("Save", browserLook, 120, 40, juce::Button::buttonOver))
        .add ("down", textButton ("Save", browserLook, 120, 40, juce::Button::buttonDown))
        .add ("maker's button", textButton ("Save", makerLook, 120, 40))
        .add ("over", textButton ("Save", makerLook, 120, 40, juce::Button::buttonOver))
        .add ("down", textButton ("Save", makerLook, 120, 40, juce::Button::buttonDown));

    const auto textBar = [&] (const juce::String& text, const juce::String& placeholder, bool clearButton)
    {
        auto bar = std::make_unique<TextBar> (clearButton);
        bar->setLookAndFeel (&browserLook);
        // The font must come before the text, since a text editor applies it only to text added
        // afterwards.
        bar->setFont (getBrowserTextFont().withHeight (20.0f));
        bar->setSize (240, 34);
        bar->setPlaceholder (placeholder);
        // false means no change message is sent for this text.
        bar->setText (text, false);
        return bar;
    };
    widgets->row()
        .add ("TextBar, placeholder", textBar ({}, "Search patches", false))
        .add ("TextBar, text", textBar ("Warm Bass", "Search patches", false))
        .add ("TextBar with clear button", textBar ({}, "Search...", true))
        .add ("TextBar with clear button, text", textBar ("Brass", "Search...", true));

    widgets->row();
    // The loop variable has to be a reference: a progress bar keeps a reference to its value and
    // reads it again later. A copy would be gone after each turn.
    for (auto& barValue : barValues)
    {
        auto bar = std::make_unique<juce::ProgressBar> (barValue);
        bar->setLookAndFeel (&browserLook);
        bar->setSize (260, 30);
        widgets->add ("progress " + juce::String (juce::roundToInt (barValue * 100.0)) + " %", std::move (bar));
    }
    // The knob at its lowest position and at 60 % of its 0 to 1 range.
    for (const double position : {0.0, 0.6})
    {
        auto knob =
            std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob->setLookAndFeel (&browserLook);
        knob->setRange (0.0, 1.0);
        knob->setSize (110, 110);
        knob->setValue (position, juce::dontSendNotification);
        widgets->add ("knob " + juce::String (position), std::move (knob));
    }
    // The list's type is spelled out because the two looks have different classes, and only the
    // common base pointer fits both.
    for (auto* look : std::initializer_list<QVJuce_UPB_LookAndFeel*>{&browserLook, &makerLook})
    {
        auto note = std::make_unique<MidiNoteSlider>();
        note->setLookAndFeel (look);
        note->setSize (170, 48);
        widgets->add (look == &browserLook ? "note slider" : "note slider, maker's", std::move (note));
    }

    widgets->row();
    // Rows count from 0, so the selected row 2 is the third name, the very long one; it shows
    // selection and lack of room together. At 340 wide the painter gets 85 %, or 289, as its text
    // width.
    const juce::StringArray patchNames{"Bass One", "Glass Choir", "Evening Pad with a very long name indeed", "Brass"};
    widgets
        ->put ("patch list rows (row 2 selected)",
               sized (std::make_unique<RowsView> (
                          4, 36,
                          [patchNames] (QVJuce_UPB_LookAndFeel& look, int row, juce::Graphics& g, int w, int h) {
                              look.drawPatchListRow (row, g, w, h, static_cast<int> (w * 0.85f), patchNames[row],
                                                     row == 2);
                          }),
                      340, 144))
        .setLookAndFeel (&browserLook);
    // The painter shows row + 1, so the selected rows 1 and 3 are slots 2 and 4: one empty and one
    // with a patch.
    const juce::StringArray slotPatches{"Bass One", "Empty", "Empty", "Glass Choir"};
    widgets
        ->put ("program-change rows (rows 1, 3 selected)",
               sized (std::make_unique<RowsView> (
                          4, 36,
                          [slotPatches] (QVJuce_UPB_LookAndFeel& look, int row, juce::Graphics& g, int w, int h) {
                              look.drawProgramChangeRow (row, g, w, h, slotPatches[row], juce::String (row + 1),
                                                         row == 1 || row == 3);
                          }),
                      300, 144))
        .setLookAndFeel (&browserLook);
    const juce::StringArray folders{"Factory", "User", "Favourites", "Imported"};
    widgets
        ->put ("list rows (row 1 selected)",
               sized (std::make_unique<RowsView> (
                          4, 36,
                          [folders] (QVJuce_UPB_LookAndFeel& look, int row, juce::Graphics& g, int w, int h)
                          { look.drawListRow (row, g, w, h, folders[row], row == 1); }),
                      220, 144))
        .setLookAndFeel (&browserLook);
    auto scrollBar = std::make_unique<juce::ScrollBar> (true);
    scrollBar->setLookAndFeel (&browserLook);
    scrollBar->setRangeLimits (0.0, 100.0);
    // Start and length, not start and end: the thumb covers 20 to 50 of the 0 to 100 range.
    scrollBar->setCurrentRange (20.0, 30.0);
    scrollBar->setSize (14, 144);
    widgets->add ("scroll bar", std::move (scrollBar));

    widgets->row();
    // The overlay colours are markers that the look turns into the colours named in the captions,
    // so each button needs the browser look set on it.
    widgets->put ("image button, red = white", overlayButton (juce::Colour (0xFFFF0000), true))
        .setLookAndFeel (&browserLook);
    widgets->put ("green = light grey", overlayButton (juce::Colour (0xFF008000), true)).setLookAndFeel (&browserLook);
    widgets->put ("blue = accent", overlayButton (juce::Colour (0xFF0000FF), true)).setLookAndFeel (&browserLook);
    widgets->put ("blue, disabled", overlayButton (juce::Colour (0xFF0000FF), false)).setLookAndFeel (&browserLook);
    // An overlay with zero alpha stands for no marker.
    widgets->put ("no overlay", overlayButton (juce::Colour (0x00000000), true)).setLookAndFeel (&browserLook);
    pages.push_back (std::move (widgets));

    // The settings dialogue's look and the editor's default look.
    auto dialogue = std::make_unique<Page> ("looks_dialogue_and_default", juce::Colour (0xFF1F201F), browserText);
    auto& dialogueLook = looks->dialogueLook;
    dialogue->row()
        .add ("dialogue button", textButton ("Manual", dialogueLook, 120, 36))
        .add ("over", textButton ("Manual", dialogueLook, 120, 36, juce::Button::buttonOver))
        .add ("down", textButton ("Manual", dialogueLook, 120, 36, juce::Button::buttonDown));
    auto label = std::make_unique<juce::Label> ("label", "Patch browser font scale:");
    label->setLookAndFeel (&dialogueLook);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setSize (260, 30);
    dialogue->add ("dialogue label", std::move (label));
    auto combo = std::make_unique<juce::ComboBox>();
    combo->setLookAndFeel (&dialogueLook);
    combo->addItemList ({"100%", "110%", "120%", "130%", "140%", "150%"}, 1);
    // Ids are numbered from 1 in list order, so id 3 is "120%".
    combo->setSelectedId (3, juce::dontSendNotification);
    combo->setSize (160, 24);
    dialogue->add ("dialogue combo box (row height 24)", std::move (combo));

    using Item = MenuItemsView::Item;
    // One item for each case of the drawing: plain, ticked, highlighted, with a shortcut, a
    // separator, disabled, disabled but highlighted, and with a submenu. The view takes its own
    // copy, so the list serves both menus.
    std::vector<Item> menuItems{{"Auto"},
                                {"110%", false, true, false, true},
                                {"120%", false, true, true},
                                {"Separator below", false, true, false, false, false, "Ctrl+S"},
                                {"", true},
                                {"Not available", false, false},
                                {"Not available, highlighted", false, false, true},
                                {"More", false, true, false, false, true}};
    auto menu = std::make_unique<MenuItemsView> (menuItems);
    menu->setLookAndFeel (&dialogueLook);
    // Seven items of 24 and one separator of 10 make 178. Adding an item to the list means
    // changing this sum in both menus.
    menu->setSize (220, 7 * 24 + 10);
    dialogue->row().add ("dialogue popup items", std::move (menu));
    auto browserMenu = std::make_unique<MenuItemsView> (menuItems);
    browserMenu->setLookAndFeel (&browserLook);
    browserMenu->setSize (260, 7 * 24 + 10);
    dialogue->add ("browser popup items (framework drawing)", std::move (browserMenu));

    // Framework components under the editor's default look.
    dialogue->row()
        .add ("default look: text button 40 px", textButton ("Load", looks->defaultLook, 110, 40))
        .add ("20 px", textButton ("Load", looks->defaultLook, 90, 20));
    // The framework's alert window needs a screen; its box is drawn here as the look draws it.
    const auto alertBox = [&looks] (juce::MessageBoxIconType icon, const juce::String& message)
    { return sized (std::make_unique<AlertBoxView> (looks->defaultLook, icon, message), 360, 160); };
    // The box without an icon has its text centred, the two with an icon have it from the left;
    // the look is passed in directly and not set on the view.
    dialogue->add ("framework alert box, no icon",
                   alertBox (juce::MessageBoxIconType::NoIcon, "The audio device could not be opened."));
    dialogue->add ("warning",
                   alertBox (juce::MessageBoxIconType::WarningIcon, "The audio device could not be opened."));
    dialogue->add ("information", alertBox (juce::MessageBoxIconType::InfoIcon, "The MIDI input was switched off."));
    pages.push_back (std::move (dialogue));

    // Let the worker reach its progress, the progress bars animate to it and the keys show the press.
    for (int i = 0; i < 90; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    // Drawing starts only after 90 turns of 10 ms, about 0.9 s, of message loop. All pages are
    // complete by then and no component is added any more.
    for (auto& page : pages)
    {
        // The alert pages were built at their scale; their drawing reads the scale too.
        browserFontScale = page->name.endsWith ("_scale12") ? 1.2f : 1.0f;
        // Once per page is enough, as the layout is unscaled and serves both scales.
        page->layOut();
        for (const float scale : {1.0f, 2.0f})
        {
            const auto image = page->render (scale);
            const auto name = page->name + (scale == 1.0f ? ".png" : "_2x.png");
            // Checked at both scales, so a cell that stays blank counts as two failures.
            for (const auto& cell : page->findBlankCells (image, scale))
            {
                std::cerr << name << ": nothing drawn for " << cell << "\n";
                ++failures;
            }
            if (!RenderPictures::writePngQuietly (image, folder.getChildFile (name)))
            {
                std::cerr << "cannot write " << name << "\n";
                ++failures;
            }
            std::cout << folder.getChildFile (name).getFullPathName() << " " << image.getWidth() << "x"
                      << image.getHeight() << "\n";
        }

        const auto cellFolder = folder.getChildFile ("looks_cells");
        cellFolder.createDirectory();
        // Single cells are saved at double size only. A failed write is counted without a message.
        for (const auto& [stem, picture] : page->renderCells (2.0f))
            if (!RenderPictures::writePngQuietly (picture, cellFolder.getChildFile (stem + "_2x.png")))
                ++failures;
    }

    heldHost.keyboardState.allNotesOff (1);
    // The jobs go first: each uses the manager of a stage that a page owns, and its destructor
    // stops the worker.
    jobs.clear();
    // Must be explicit. The keyboard hosts and the progress values were declared after `pages` and
    // would be destroyed before it on return, leaving components with references to dead objects.
    // An early return added above would need this same teardown.
    pages.clear();
    browserFontScale = savedScale;
    // Done before the looks are destroyed, so the framework is not left pointing at a deleted
    // default look. If the earlier default was this very object, nullptr makes the framework fall
    // back to its own.
    juce::LookAndFeel::setDefaultLookAndFeel (previousDefault == &looks->defaultLook ? nullptr : previousDefault);
    looks.reset();
    // Zero means no cell was blank and every picture was written.
    return failures;
}
