// The editor's looks: the product style sheet and its derived colours, the browser fonts and their
// scale, the faces the family names resolve to, the colours the browser look sets, and the geometry
// and colour choices its painters make.
#include "widgets/MidiNoteSlider.h"
#include "widgets/QVDialogLF.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"
#include "widgets/QVJuce_VORDA_AlertLF.h"
#include "widgets/QVJuce_VORDA_DefaultLookAndFeel.h"
#include "widgets/TextBar.h"
#include "widgets/UPB_StyleSheet.h"

#include <gtest/gtest.h>

namespace
{
// Puts the browser font scale back after a test that changes it.
struct ScopedBrowserFontScale
{
    // The scale is a global, so without the restore one test's value would leak into the next.
    // Declared inside a loop, the guard restores it after every round.
    explicit ScopedBrowserFontScale (float scale) { browserFontScale = scale; }
    ~ScopedBrowserFontScale() { browserFontScale = previous; }
    // Member initialisers run before the constructor's body, so this holds the old scale even
    // though the body overwrites the global.
    const float previous = browserFontScale;
};

class LooksTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
};

// The final `true` clears the image, so painting starts from full transparency.
juce::Image canvas (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true);
}

//==============================================================================
TEST_F (LooksTest, ProductStyleSheetGivesTheInstrumentsColours)
{
    const VORDA_UPB_StyleSheet product;
    // Equals the panel colour with each channel divided by 1.4, as darker (0.4f) does: 49 and 50
    // become 35 (0x23), 45 becomes 32 (0x20), fractions cut.
    EXPECT_EQ (product.getBackgroundColour().getARGB(), 0xFF232320u) << "the dark olive darkened, not FF31322D";
    EXPECT_EQ (product.getPanelColour().getARGB(), 0xFF31322Du);
    EXPECT_EQ (product.getAccentColour().getARGB(), 0xFFE9E2D7u);
    EXPECT_EQ (product.getTextColour().getARGB(), 0xFFE9E2D7u);
    EXPECT_EQ (product.getLightColour().getARGB(), 0xFFE3E3E3u);
    // brighter() divides a channel's distance from 255 by 1 + amount. For 0x23 = 35 and 0.4, 220 /
    // 1.4 = 157.1, and 255 - 157.1 is cut to 97 = 0x61. With 0.75 it gives 129 = 0x81. The browser
    // look's text editor background and highlights use these two colours.
    EXPECT_EQ (product.getBackgroundColour().brighter (0.4f).getARGB(), 0xFF61615Fu);
    EXPECT_EQ (product.getBackgroundColour().brighter (0.75f).getARGB(), 0xFF81817Fu);

    // The base sheet has its own accent, background and text colours, which the product sheet
    // replaces.
    const UPB_StyleSheet maker;
    EXPECT_EQ (maker.getAccentColour().getARGB(), 0xFFFE5000u);
    EXPECT_EQ (maker.getBackgroundColour().getARGB(), 0xFF2B2B2Bu);
    EXPECT_EQ (maker.getTextColour().getARGB(), 0xFFFFFFFFu);
}

TEST_F (LooksTest, BrowserFontsFollowTheGlobalScale)
{
    struct Case
    {
        float scale, textHeight, buttonHeight;
    };
    // At scale 1 the heights are 29 and 39; at 1.2 they are 29 * 1.2 = 34.8 and 39 * 1.2 = 46.8.
    for (const auto& c : {Case{1.0f, 29.0f, 39.0f}, Case{1.2f, 34.8f, 46.8f}})
    {
        ScopedBrowserFontScale scale (c.scale);
        EXPECT_EQ (getBrowserTextFont().getTypefaceName(), "Sintony");
        EXPECT_NEAR (getBrowserTextFont().getHeight(), c.textHeight, 1.0e-4f) << c.scale;
        EXPECT_EQ (getBrowserButtonFont().getTypefaceName(), "Oswald");
        EXPECT_NEAR (getBrowserButtonFont().getHeight(), c.buttonHeight, 1.0e-4f) << c.scale;
        EXPECT_NEAR (VORDA_UPB_StyleSheet().getTextFont().getHeight(), c.textHeight, 1.0e-4f);
    }
}

TEST_F (LooksTest, TheFamilyNamesTheLooksAskForResolveToTheEmbeddedFaces)
{
    QVJuce_VORDA_DefaultLookAndFeel look;
    // Fonts find their typeface through the default look, so the look under test has to be
    // installed before any font is resolved.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    // As the module panels do: the default sans-serif face named "Oriya Mn".
    look.setDefaultSansSerifTypefaceName ("Oriya Mn");

    // Compares typeface pointers, not names: a system font that happened to have the same family
    // name would not pass.
    EXPECT_EQ (getBrowserTextFont().getTypefacePtr(), getBrowserTextTypeface());
    EXPECT_EQ (getBrowserButtonFont().getTypefacePtr(), getBrowserButtonTypeface());
    EXPECT_EQ (tavrin::gui::QVDialogLF().getPopupMenuFont().getTypefacePtr(), getBrowserTextTypeface());
    // A font made without a family name asks for the default sans-serif face, which the name set
    // above redirects.
    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr(), getOptimaTypeface());
    EXPECT_EQ (juce::Font ("Oriya Mn", 14.0f, juce::Font::plain).getTypefacePtr(), getOptimaTypeface());
    EXPECT_EQ (look.getAlertWindowFont().getTypefacePtr(), getOptimaTypeface());

    // The look is a local object and must not stay the default after it is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (LooksTest, DefaultLookPaintsTheFrameworkComponentsInTheTwoSchemeColours)
{
    QVJuce_VORDA_DefaultLookAndFeel look;
    const juce::Colour light (0xFFEAE2D6), dark (0xFF31322D);

    EXPECT_EQ (look.findColour (juce::AlertWindow::textColourId), juce::Colours::black);
    EXPECT_EQ (look.findColour (juce::TextButton::buttonColourId), dark);
    EXPECT_EQ (look.findColour (juce::TextButton::textColourOffId), light);
    EXPECT_EQ (look.findColour (juce::Label::textColourId), dark);
    EXPECT_EQ (look.findColour (juce::PopupMenu::textColourId), light);
    EXPECT_EQ (look.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground), light);
    EXPECT_EQ (look.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::menuText), light);

    EXPECT_EQ (look.getAlertWindowButtonHeight(), 50);
    EXPECT_FLOAT_EQ (look.getAlertWindowTitleFont().getHeight(), 20.0f);
    EXPECT_TRUE (look.getAlertWindowTitleFont().isBold());
    EXPECT_FLOAT_EQ (look.getAlertWindowMessageFont().getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (look.getAlertWindowFont().getHeight(), 14.0f);

    juce::TextButton button;
    // Both heights fit 0.6 of the button with a ceiling of 16: a button 40 high would give 24 and
    // is capped, one 20 high gives 12.
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 40).getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 20).getHeight(), 12.0f);
}

TEST_F (LooksTest, DefaultLookPlacesTheAlertTextBesideItsIcon)
{
    using Look = QVJuce_VORDA_DefaultLookAndFeel;
    // The face is the window less 2 on each side, so a height of 200 leaves 196. The text starts
    // at x = 2, and with no icon the icon's rectangle is empty.
    const auto plain = Look::getAlertBoxLayout ({0, 0, 400, 200}, juce::MessageBoxIconType::NoIcon, false, 60);
    EXPECT_EQ (plain.textArea.getPosition(), juce::Point<float> (2.0f, 30.0f));
    EXPECT_FLOAT_EQ (plain.textArea.getHeight(), 196.0f - 70.0f);
    EXPECT_TRUE (plain.iconArea.isEmpty());

    // The icon pushes the text 80 to the right, from 2 to 82. Its top is 196 * 0.45 + 2 = 90.2,
    // cut to 90, and its left edge lies outside the window at -13.
    const auto warning = Look::getAlertBoxLayout ({0, 0, 400, 200}, juce::MessageBoxIconType::WarningIcon, false, 60);
    EXPECT_EQ (warning.textArea.getPosition(), juce::Point<float> (82.0f, 30.0f));
    EXPECT_EQ (warning.iconArea, juce::Rectangle<int> (-13, static_cast<int> (196 * 0.45 + 2), 130, 130));

    // A low window gets an icon of its face's height; a crowded one no taller than its text + 50.
    EXPECT_EQ (Look::getAlertBoxLayout ({0, 0, 300, 104}, juce::MessageBoxIconType::InfoIcon, false, 60).iconSize, 100);
    EXPECT_EQ (Look::getAlertBoxLayout ({0, 0, 300, 300}, juce::MessageBoxIconType::InfoIcon, true, 40).iconSize, 90);
}

//==============================================================================
TEST_F (LooksTest, BrowserLookSetsItsTwentyFourColoursFromTheStyleSheet)
{
    VORDA_UPB_LF look (std::make_unique<VORDA_UPB_StyleSheet>());
    // Colour ids with the ARGB values expected for them. 0x00FFFFFF has an alpha of 0, so the list
    // background and the slider's box outline are invisible.
    const std::pair<int, juce::uint32> expected[] = {
        {juce::ListBox::textColourId, 0xFFE9E2D7},
        {juce::ListBox::outlineColourId, 0xFFE9E2D7},
        {juce::ListBox::backgroundColourId, 0x00FFFFFF},
        {juce::Label::textColourId, 0xFFE9E2D7},
        {juce::TextButton::textColourOnId, 0xFFE9E2D7},
        {juce::TextButton::textColourOffId, 0xFFE9E2D7},
        {juce::TextButton::buttonColourId, 0xFF232320},
        {juce::ScrollBar::thumbColourId, 0xFFE9E2D7},
        {juce::ScrollBar::backgroundColourId, 0xFF232320},
        {juce::ResizableWindow::backgroundColourId, 0xFF232320},
        {juce::TextEditor::backgroundColourId, 0xFF61615F},
        {juce::TextEditor::textColourId, 0xFFE9E2D7},
        {juce::PopupMenu::backgroundColourId, 0xFF232320},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xFF81817F},
        {juce::PopupMenu::textColourId, 0xFFE9E2D7},
        {juce::PopupMenu::highlightedTextColourId, 0xFFE9E2D7},
        {juce::PopupMenu::headerTextColourId, 0xFFE9E2D7},
        {juce::Slider::textBoxOutlineColourId, 0x00FFFFFF},
        {juce::ProgressBar::backgroundColourId, 0xFF31322D},
        {juce::ProgressBar::foregroundColourId, 0xFFE9E2D7},
        {juce::CaretComponent::caretColourId, 0xFFE9E2D7},
        {juce::DirectoryContentsDisplayComponent::highlightColourId, 0xFF81817F},
        {juce::DirectoryContentsDisplayComponent::textColourId, 0xFFE9E2D7},
        {juce::DirectoryContentsDisplayComponent::highlightedTextColourId, 0xFFE9E2D7}};

    for (const auto& [id, colour] : expected)
    {
        // Checked apart from the value, because findColour() also returns a colour for an id that
        // was never set.
        EXPECT_TRUE (look.isColourSpecified (id)) << std::hex << id;
        EXPECT_EQ (look.findColour (id).getARGB(), colour) << std::hex << id;
    }

    // The owned sheet's change hook re-applies the colours.
    look.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    // Calls the hook by hand, as a changed sheet would. The red set above must be gone afterwards,
    // which shows that the look sets its colours again.
    look.getStyleSheet().onChange();
    EXPECT_EQ (look.findColour (juce::TextButton::buttonColourId).getARGB(), 0xFF232320u);
}

TEST_F (LooksTest, TextButtonFontsOfTheLooks)
{
    QVJuce_UPB_LookAndFeel maker (std::make_unique<UPB_StyleSheet>());
    VORDA_UPB_LF product (std::make_unique<VORDA_UPB_StyleSheet>());
    tavrin::gui::QVDialogLF dialogue;
    juce::TextButton button;

    struct Case
    {
        float scale;
        int buttonHeight;
        float maker, product;
    };
    // The product font fills 0.8 of the button at any scale of 2/3 and more; smaller scales shrink it.
    const Case cases[] = {{1.0f, 40, 32.0f, 32.0f}, {1.2f, 40, 38.4f, 32.0f}, {0.5f, 40, 16.0f, 24.0f}};
    for (const auto& c : cases)
    {
        ScopedBrowserFontScale scale (c.scale);
        EXPECT_NEAR (maker.getTextButtonFont (button, c.buttonHeight).getHeight(), c.maker, 1.0e-4f) << c.scale;
        EXPECT_NEAR (product.getTextButtonFont (button, c.buttonHeight).getHeight(), c.product, 1.0e-4f) << c.scale;
        EXPECT_EQ (product.getTextButtonFont (button, c.buttonHeight).getTypefaceName(), "Oswald");
    }

    EXPECT_EQ (dialogue.getTextButtonFont (button, 40).getTypefaceName(), "Oswald");
    // 0.6 of the button's height of 40. The combo box below uses its full height of 24.
    EXPECT_FLOAT_EQ (dialogue.getTextButtonFont (button, 40).getHeight(), 24.0f);
    juce::ComboBox box;
    box.setSize (100, 24);
    EXPECT_FLOAT_EQ (dialogue.getComboBoxFont (box).getHeight(), 24.0f);
    EXPECT_EQ (dialogue.getPopupMenuFont().getTypefaceName(), "Sintony");
    EXPECT_FLOAT_EQ (dialogue.getPopupMenuFont().getHeight(), 14.0f);
}

TEST_F (LooksTest, AlertBoxesOfTheLooksOnAThousandBySixHundredArea)
{
    const juce::Rectangle<int> area (0, 0, 1000, 600);

    QVJuce_UPB_LookAndFeel maker (std::make_unique<VORDA_UPB_StyleSheet>());
    const auto makers = maker.getAlertLayout (area);
    // Half the area in each direction, centred: 500 by 300 at (250, 150). The logo sits 15 inside
    // the corner, a quarter of the box high (75) and 2.5 times as wide (187.5).
    EXPECT_EQ (makers.box, juce::Rectangle<int> (250, 150, 500, 300));
    EXPECT_EQ (makers.logo, juce::Rectangle<float> (265.0f, 165.0f, 187.5f, 75.0f));
    EXPECT_EQ (makers.messageArea, juce::Rectangle<int> (350, 240, 300, 105));
    EXPECT_NEAR (makers.titleFont.getHeight(), 39.0f * 1.35f, 1.0e-4f);
    EXPECT_NEAR (makers.messageFont.getHeight(), 29.0f * 1.35f, 1.0e-4f);

    VORDA_UPB_LF product (std::make_unique<VORDA_UPB_StyleSheet>());
    const auto products = product.getAlertLayout (area);
    // Here the box takes 0.7 of the area, 700 by 420, and the logo is a sixth of its height: 420 /
    // 6 = 70, again 2.5 times as wide.
    EXPECT_EQ (products.box, juce::Rectangle<int> (150, 90, 700, 420));
    EXPECT_EQ (products.logo, juce::Rectangle<float> (165.0f, 105.0f, 175.0f, 70.0f));
    EXPECT_NEAR (products.messageFont.getHeight(), 29.0f, 1.0e-4f);

    QVJuce_VORDA_AlertLF editors;
    const auto editor = editors.getAlertLayout (area);
    EXPECT_EQ (editor.box, juce::Rectangle<int> (250, 150, 500, 300));
    EXPECT_NEAR (editor.logo.getHeight(), 50.0f, 1.0e-4f);
    EXPECT_NEAR (editor.titleFont.getHeight(), 39.0f, 1.0e-4f);
    // 29 * 0.6 = 17.4, smaller than in the other two looks.
    EXPECT_NEAR (editor.messageFont.getHeight(), 17.4f, 1.0e-4f);
    // A message longer than a line is broken into lines inside its area, none squeezed past it.
    const auto message = editors.arrangeAlertMessage (editor, juce::String::repeatedString ("Collection ", 20));
    // A block taller than one font height shows that the 220 characters were wrapped.
    EXPECT_GT (message.getBoundingBox (0, -1, false).getHeight(), editor.messageFont.getHeight());
    EXPECT_TRUE (editor.messageArea.toFloat().contains (message.getBoundingBox (0, -1, false)));

    // The title stays centred in the box and clear of the logo.
    for (const auto* layout : {&makers, &products, &editor})
    {
        EXPECT_GT (static_cast<float> (layout->titleArea.getX()), layout->logo.getRight());
        EXPECT_EQ (layout->titleArea.getCentreX(), layout->box.getCentreX());
        // The title starts 5 per cent of the box height below its top: 150 + 15 = 165 for the 300
        // high boxes, 90 + 21 = 111 for the 420 high one.
        EXPECT_EQ (layout->titleArea.getY(), static_cast<int> (layout->box.getY() + layout->box.getHeight() * 0.05f));
    }

    ScopedBrowserFontScale scale (1.2f);
    // The editor's box grows with the font scale, 500 * 1.2 = 600 by 300 * 1.2 = 360, and stays
    // centred in the same area.
    EXPECT_EQ (editors.getAlertLayout (area).box, juce::Rectangle<int> (200, 120, 600, 360));
}

TEST_F (LooksTest, RowAndButtonColourChoices)
{
    VORDA_UPB_LF look (std::make_unique<VORDA_UPB_StyleSheet>());
    const juce::Colour text (0xFFE9E2D7);

    // The name "Empty" darkens the patch text once, and selecting such a row darkens it a second
    // time. The slot text keeps the plain text colour, and a row with a real name is not darkened
    // even when selected.
    const auto emptySelected = look.getProgramChangeRowColours (1, "Empty", true);
    EXPECT_EQ (emptySelected.patchText, text.darker (0.4f).darker (0.4f));
    EXPECT_EQ (emptySelected.slotText, text);
    EXPECT_EQ (emptySelected.fill, juce::Colour (0xFF232320).brighter (0.75f));
    EXPECT_EQ (look.getProgramChangeRowColours (2, "Empty", false).patchText, text.darker (0.4f));
    EXPECT_EQ (look.getProgramChangeRowColours (2, "Empty", false).fill, juce::Colour (0xFF31322D));
    EXPECT_EQ (look.getProgramChangeRowColours (2, "Bass One", true).patchText, text);

    // Three exact colours act as keys for replacement: this red gives white, 0xFF008000 a light
    // grey and this blue the sheet's text colour. Any other colour, like the last one here, passes
    // through unchanged.
    EXPECT_EQ (look.getImageButtonOverlayColour (juce::Colour (0xFFFF0000)), juce::Colours::white);
    EXPECT_EQ (look.getImageButtonOverlayColour (juce::Colour (0xFF008000)), juce::Colour (0xFFCCCCCC));
    EXPECT_EQ (look.getImageButtonOverlayColour (juce::Colour (0xFF0000FF)), text);
    EXPECT_EQ (look.getImageButtonOverlayColour (juce::Colour (0xFF123456)), juce::Colour (0xFF123456));

    juce::Component parent;
    juce::ImageButton button;
    parent.addChildComponent (button);
    EXPECT_FLOAT_EQ (QVJuce_UPB_LookAndFeel::getImageButtonOpacity (button, 0.8f), 0.8f);
    // Disabling the parent is enough, because a component counts as disabled when its parent is.
    // The opacity then drops to 0.3 of the requested value: 0.8 * 0.3 = 0.24.
    parent.setEnabled (false);
    EXPECT_FLOAT_EQ (QVJuce_UPB_LookAndFeel::getImageButtonOpacity (button, 0.8f), 0.24f);

    juce::ScrollBar bar (true);
    // Gives the bar this look's colours, so that the thumb colour comes from the style sheet;
    // pointing at it with the mouse brightens it by 0.25.
    bar.setLookAndFeel (&look);
    EXPECT_EQ (look.getScrollbarThumbColour (bar, false), text);
    EXPECT_EQ (look.getScrollbarThumbColour (bar, true), text.brighter (0.25f));
    bar.setLookAndFeel (nullptr);
}

TEST_F (LooksTest, RowPaintersAndTheBrowsersOwnComponentsDrawWithoutFailing)
{
    VORDA_UPB_LF look (std::make_unique<VORDA_UPB_StyleSheet>());
    auto image = canvas (400, 40);
    juce::Graphics g (image);

    // Zero, negative and ordinary sizes, selected and not, empty texts.
    for (const auto& [width, height] : {std::pair{0, 0}, {-5, 3}, {300, 36}})
    {
        for (const bool selected : {false, true})
        {
            look.drawPatchListRow (1, g, width, height, static_cast<int> (width * 0.85f), "Bass One", selected);
            look.drawPatchListRow (0, g, width, height, width, {}, selected);
            look.drawProgramChangeRow (2, g, width, height, "Empty", "3", selected);
            look.drawListRow (3, g, width, height, "Factory", selected);
        }
    }

    MidiNoteSlider note;
    note.setLookAndFeel (&look);
    note.setBounds (0, 0, 160, 40);
    note.setValue (60.0);
    // Middle C, note 60, is named C3 here, so the octave number is 60 / 12 - 2.
    EXPECT_EQ (note.getTextFromValue (note.getValue()), "C3");
    note.paintEntireComponent (g, false);
    note.setLookAndFeel (nullptr);
}

TEST_F (LooksTest, TextBarShowsItsPlaceholderWhileEmpty)
{
    TextBar bar (true);
    bar.setPlaceholder ("Search...");
    // The bar puts a space in front of the given text, so what it returns differs from what was
    // set.
    EXPECT_EQ (bar.getPlaceholder(), " Search...");
    EXPECT_TRUE (bar.isShowingPlaceholder());

    bar.setText ("Bass", true);
    EXPECT_FALSE (bar.isShowingPlaceholder());
    // The flag `showPlaceholder` changes only when the change message arrives, while
    // isShowingPlaceholder() already answers correctly before that. The loop must run before the
    // flag is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5); // the change message
    EXPECT_FALSE (bar.showPlaceholder);
    // Calls the button's handler directly. Clearing also sends a change message, which the next
    // loop run delivers to the flag.
    bar.getClearButton().onClick();
    EXPECT_TRUE (bar.getText().isEmpty()) << "the clear button empties the field";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_TRUE (bar.showPlaceholder);

    // `false` sends no change message, so the flag still stands from the cleared field; the answer
    // has to come from the text itself.
    bar.setText ("Pad", false);
    EXPECT_FALSE (bar.isShowingPlaceholder()) << "at once, also without the change message";

    // The constructor's argument decides whether the clear button is visible.
    EXPECT_FALSE (TextBar (false).getClearButton().isVisible());
    EXPECT_TRUE (bar.getClearButton().isVisible());

    juce::PopupMenu menu;
    bar.addPopupMenuItems (menu, nullptr);
    EXPECT_EQ (menu.getNumItems(), 0) << "no right-click entries";
}

//==============================================================================
TEST_F (LooksTest, DialogueLookColoursAndPopupItemGeometry)
{
    using tavrin::gui::QVDialogLF;
    QVDialogLF look;
    EXPECT_EQ (look.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xFF1F201Fu);
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xFF252625u);
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xFF525352u);
    EXPECT_EQ (look.findColour (juce::TextButton::buttonColourId).getARGB(), 0xFF252625u);
    EXPECT_EQ (look.findColour (juce::ScrollBar::thumbColourId).getARGB(), 0xFFFE5000u);

    // A ticked item's dot: a square of min(w - 2, h - 2) at the left, inset by (h - 2) / 2.5.
    const auto item = QVDialogLF::getPopupItemLayout ({10, 100, 200, 24});
    // The item shrinks by 1 on each side to 198 by 22 at (11, 101). The inset is 22 / 2.5 = 8.8,
    // cut to 8, which leaves a dot of 22 - 16 = 6. The text starts one full square of 22 further
    // right, so it does not move when the tick is absent.
    EXPECT_EQ (item.iconArea, juce::Rectangle<int> (11 + 8, 101 + 8, 22 - 16, 22 - 16));
    EXPECT_EQ (item.textArea, juce::Rectangle<int> (11 + 22, 101, 198 - 22, 22));

    // Two lines, each 1 high, directly below one another in the middle of the 10 high area, with 5
    // left free at both ends: 120 - 10 = 110.
    const auto [dark, light] = QVDialogLF::getSeparatorRows ({0, 50, 120, 10});
    EXPECT_EQ (dark, juce::Rectangle<int> (5, 54, 110, 1));
    EXPECT_EQ (light, juce::Rectangle<int> (5, 55, 110, 1));
    // An area 4 wide and 1 high has no room for the second line, which must come back empty and
    // not lie outside the area.
    const auto [tinyDark, tinyLight] = QVDialogLF::getSeparatorRows ({0, 0, 4, 1});
    EXPECT_TRUE (tinyLight.isEmpty());
    // A structured binding has to name both rows, and this keeps the unused one from causing a
    // warning.
    juce::ignoreUnused (tinyDark);

    auto image = canvas (200, 40);
    juce::Graphics g (image);
    // Draws a highlighted, ticked item with a submenu arrow and a shortcut, first enabled and then
    // disabled. The null pointers mean no icon and no text colour of its own. The call after the
    // loop draws a separator, with empty texts.
    for (const bool active : {true, false})
        look.drawPopupMenuItem (g, {0, 0, 200, 24}, false, active, true, true, true, "120%", "Ctrl+S", nullptr,
                                nullptr);
    look.drawPopupMenuItem (g, {0, 0, 200, 10}, true, true, false, false, false, {}, {}, nullptr, nullptr);
}
} // namespace
