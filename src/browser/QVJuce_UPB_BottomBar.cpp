/*
 * Lays out the browser's bottom bar and switches its buttons between the library, save and
 * directory views. The constructor adds the members, resized places them as fractions of the bar,
 * and the three show methods read one column each of the visibility tables. Some library and save
 * buttons share a place, and all members start visible, so a show method has to be called to pick
 * the view. The derived bar drops "Init Patch" and moves the step buttons into its room.
 */
#include "browser/QVJuce_UPB_BottomBar.h"

namespace
{
// Which view shows which member: 1 shown, 0 hidden, -1 left as it is.
struct BarVisibility
{
    int library, save, directory;
};

// Previous, next and "Init Patch": there in the library and save views, gone in the directory
// view.
constexpr BarVisibility barStepButtons{1, 1, 0};
// Must not be 1 in the same view as barSaveButtons, because "Random" and "Clear boxes" both sit at
// x 0.8, and "Prog Change" and "Save" both at 0.9.
constexpr BarVisibility barLibraryButtons{1, 0, 0};
constexpr BarVisibility barSaveButtons{0, 1, 0};
} // namespace

void QVJuce_UPB_BottomBar::AltButton::mouseMove (const juce::MouseEvent& event)
{
    // Ctrl is read when the mouse moves, so pressing or releasing the key shows at the next move
    // over the button. The flag and the text are set together and must agree.
    quickSaveArmed = event.mods.isCtrlDown();
    setButtonText (quickSaveArmed ? "Quick Save" : "Save");
    juce::TextButton::mouseMove (event);
}

void QVJuce_UPB_BottomBar::AltButton::mouseExit (const juce::MouseEvent& event)
{
    // Leaving the button disarms the quick save, whatever the state of Ctrl. The base call lets
    // the button drop its hover look.
    setButtonText ("Save");
    quickSaveArmed = false;
    juce::TextButton::mouseExit (event);
}

QVJuce_UPB_BottomBar::QVJuce_UPB_BottomBar (bool programChange) : offersProgramChange (programChange)
{
    for (auto* component : std::initializer_list<juce::Component*>{&prevButton, &nextButton, &initPatchButton,
                                                                   &randomButton, &auditionButton, &noteSlider})
        addAndMakeVisible (*component);
    // Without program change the button never becomes a child of the bar, which is what
    // placeButtons tests.
    if (offersProgramChange)
    {
        programChangeButton.setButtonText ("Prog Change");
        addAndMakeVisible (programChangeButton);
    }
    for (auto* component : std::initializer_list<juce::Component*>{&closeButton, &saveButton, &clearBoxesButton})
        addAndMakeVisible (*component);
}

void QVJuce_UPB_BottomBar::paint (juce::Graphics& g)
{
    const auto base = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // Each colour channel is cut to 80 percent and rounded down, 51 becoming 40, so the bar is
    // darker than the background; alpha is kept.
    g.setColour (juce::Colour::fromRGBA (static_cast<juce::uint8> (base.getRed() * 0.8f),
                                         static_cast<juce::uint8> (base.getGreen() * 0.8f),
                                         static_cast<juce::uint8> (base.getBlue() * 0.8f), base.getAlpha()));
    g.fillRect (getLocalBounds().expanded (1));
}

// The step buttons' x values are parameters because the two bars differ only there. "Init Patch"
// is not in the table, since just one of the bars holds it.
void QVJuce_UPB_BottomBar::placeButtons (float prevX, float nextX)
{
    // One row per member: x and width, fractions of the bar; all at y 0.25 with height 0.5.
    const std::tuple<juce::Component*, float, float> places[] = {
        {&prevButton, prevX, 0.0375f},     {&nextButton, nextX, 0.0375f},        {&closeButton, 0.4625f, 0.075f},
        {&auditionButton, 0.65f, 0.075f},  {&noteSlider, 0.725f, 0.05f},         {&randomButton, 0.8f, 0.075f},
        {&clearBoxesButton, 0.8f, 0.075f}, {&programChangeButton, 0.9f, 0.075f}, {&saveButton, 0.9f, 0.075f}};
    // A member the bar does not hold (the VST3 plug-in's "Prog Change") has no place: placed relative
    // to nothing it would be placed relative to the screen.
    for (const auto& [component, x, width] : places)
        if (component->getParentComponent() == this)
            component->setBoundsRelative (x, 0.25f, width, 0.5f);
}

void QVJuce_UPB_BottomBar::resized()
{
    // The button ends at 0.025 + 0.075 = 0.1, where previous starts; next follows at 0.1 + 0.0375
    // = 0.1375.
    initPatchButton.setBoundsRelative (0.025f, 0.25f, 0.075f, 0.5f);
    placeButtons (0.1f, 0.1375f);
}

VORDA_PatchBrowser_BottomBar::VORDA_PatchBrowser_BottomBar (bool programChange) : QVJuce_UPB_BottomBar (programChange)
{
    // The instrument starts from its own Init patch through the patch list: no "Init Patch" here.
    removeChildComponent (&initPatchButton);
}

// Does not call the base method, which would place "Init Patch" although it has no parent here.
// Previous takes the free room at 0.025 and next follows at 0.025 + 0.0375 = 0.0625.
void VORDA_PatchBrowser_BottomBar::resized()
{
    placeButtons (0.025f, 0.0625f);
}

namespace
{
// A negative value leaves the component as it is; the tables hold only 0 and 1 at present.
void applyBarVisibility (juce::Component& component, int shown)
{
    if (shown >= 0)
        component.setVisible (shown == 1);
}
} // namespace

void QVJuce_UPB_BottomBar::showLibraryButtons()
{
    for (auto* component : {&prevButton, &nextButton, &initPatchButton})
        applyBarVisibility (*component, barStepButtons.library);
    for (auto* component : std::initializer_list<juce::Component*>{&randomButton, &auditionButton, &noteSlider})
        applyBarVisibility (*component, barLibraryButtons.library);
    // This is the one view that shows the button, so the flag is tested here; the other two just
    // hide it.
    if (offersProgramChange)
        applyBarVisibility (programChangeButton, barLibraryButtons.library);
    for (auto* component : std::initializer_list<juce::Component*>{&saveButton, &clearBoxesButton})
        applyBarVisibility (*component, barSaveButtons.library);
}

// Stepping through patches stays possible while saving; "Save" and "Clear boxes" take the places
// of "Prog Change" and "Random".
void QVJuce_UPB_BottomBar::showSaveButtons()
{
    for (auto* component : {&prevButton, &nextButton, &initPatchButton})
        applyBarVisibility (*component, barStepButtons.save);
    for (auto* component :
         std::initializer_list<juce::Component*>{&randomButton, &auditionButton, &noteSlider, &programChangeButton})
        applyBarVisibility (*component, barLibraryButtons.save);
    for (auto* component : std::initializer_list<juce::Component*>{&saveButton, &clearBoxesButton})
        applyBarVisibility (*component, barSaveButtons.save);
}

// Hides everything but the close button, which is in no table and so stays visible in each view.
void QVJuce_UPB_BottomBar::showDirectoryButtons()
{
    for (auto* component : {&prevButton, &nextButton, &initPatchButton})
        applyBarVisibility (*component, barStepButtons.directory);
    for (auto* component :
         std::initializer_list<juce::Component*>{&randomButton, &auditionButton, &noteSlider, &programChangeButton})
        applyBarVisibility (*component, barLibraryButtons.directory);
    for (auto* component : std::initializer_list<juce::Component*>{&saveButton, &clearBoxesButton})
        applyBarVisibility (*component, barSaveButtons.directory);
}
