// The standalone program's window under a window manager that frames it although it draws its own
// title bar (twm puts its own title bar above every window it manages), moved and pressed by the
// window system's own pointer: a drag of the window's title bar lands where it is dropped and the
// next start comes back there; after an idle spell a held press on the close button closes and
// moves nothing; the minimise button minimises; the rename question opened from its menu takes the
// typed name. Needs a display and twm: without a display these skip, and CTest runs them on a
// virtual display of their own, where each test starts twm itself. Compiled with
// JUCE_GUI_BASICS_INCLUDE_XHEADERS (tests/CMakeLists.txt): the framework's X11 declarations. The
// test framework comes before the X11 headers, whose macros would meet its names.
#include <gtest/gtest.h>

#include "browser/CollectionRenameByPointer.h"
#include "program/PluginStandalone.h"
#include "program/StandaloneFilterWindow.h"
#include "support/ComponentSearch.h"
#include "support/ScreenPointer.h"
#include "support/WindowEvents.h"
#include "views/QVJuce_VORDA_KeyPatchView.h"

#include <memory>

namespace
{
using vorda::test::waitOnMessageLoopUntil;

// The program's window, counting its paints and moves; its close button only counts its presses
// here (the program would quit).
class WatchedWindow : public tavrin::StandaloneFilterWindow
{
public:
    using StandaloneFilterWindow::StandaloneFilterWindow;

    void paintOverChildren (juce::Graphics&) override { ++paints; }
    void moved() override
    {
        StandaloneFilterWindow::moved();
        ++moves;
    }
    void closeButtonPressed() override { ++closes; }
    void minimiseButtonPressed() override
    {
        ++minimises;
        StandaloneFilterWindow::minimiseButtonPressed();
    }

    int paints = 0, moves = 0, closes = 0, minimises = 0;
};

// Where the window's own corner is on the screen, as the server has it, and whether the manager has
// put it into a frame and shows it.
struct Placement
{
    juce::Point<int> corner;
    bool framedAndShown = false;
};

Placement placementOf (juce::Component& window)
{
    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto handle = reinterpret_cast<::Window> (window.getWindowHandle());

    ::Window root = 0, parent = 0, child = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (x11->xQueryTree (display, handle, &root, &parent, &children, &count) == 0)
        return {};
    if (children != nullptr)
        x11->xFree (children);
    int x = 0, y = 0;
    XWindowAttributes attributes{};
    if (x11->xTranslateCoordinates (display, handle, root, 0, 0, &x, &y, &child) == 0 ||
        x11->xGetWindowAttributes (display, handle, &attributes) == 0)
        return {};
    return {{x, y}, parent != root && attributes.map_state == IsViewable};
}

juce::JUCEApplicationBase* makeNoApplication()
{
    return nullptr;
}

class StandaloneFramedByTwm : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;

    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";

        // twm first, before the framework opens the display: the framework looks up the window
        // manager's names (minimising asks by one of them) once, when it opens the display. twm's
        // default fonts are not installed with it: the "fixed" font of xfonts-base. A press that lands
        // on twm's title bar moves the window without taking the whole server (as twm does by
        // default, when the pointer's events made here would wait until the press ends: for ever).
        ASSERT_TRUE (twmSettings.getFile().replaceWithText (
            "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\nIconFont \"fixed\"\n"
            "IconManagerFont \"fixed\"\nRandomPlacement\nNoGrabServer\nOpaqueMove\n"));
        ASSERT_TRUE (
            twm.start (juce::StringArray{"env", "LANG=C", "twm", "-f", twmSettings.getFile().getFullPathName()}, 0));
        // twm sets this property on the root window once it manages the screen.
        ASSERT_TRUE (waitOnMessageLoopUntil (
            [this]
            {
                juce::ChildProcess query;
                return twm.isRunning() && query.start ("xprop -root _MIT_PRIORITY_COLORS") &&
                       query.readAllProcessOutput().contains ("CARDINAL");
            }))
            << "twm did not start";

        // The framework opens the display here, before the program's set-up below.
        ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);
        vorda::test::ignoreXErrors();
        // As the program runs: the standalone build, with an application object.
        previousCreate = juce::JUCEApplicationBase::createInstance;
        juce::JUCEApplicationBase::createInstance = makeNoApplication;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
        settings = std::make_unique<juce::PropertiesFile> (tavrin::PluginStandalone::settingsOptions());
        // Where a musician left the window: well inside the screen.
        settings->setValue ("windowX", 300);
        settings->setValue ("windowY", 219);
    }

    void TearDown() override
    {
        window.reset();
        if (twm.isRunning())
        {
            twm.kill();
            twm.waitForProcessToFinish (60000);
        }
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        if (settings != nullptr)
            juce::JUCEApplicationBase::createInstance = previousCreate;
    }

    // The window as the program opens it, once twm has framed and shown it and it has settled.
    WatchedWindow& openFramed()
    {
        window = std::make_unique<WatchedWindow> ("Vorda", juce::Colours::black, settings.get(), false);
        window->setVisible (true);
        EXPECT_TRUE (waitOnMessageLoopUntil ([this] { return placementOf (*window).framedAndShown; }))
            << "twm did not frame and show the window";
        EXPECT_TRUE (settle());
        return *window;
    }

    // Runs the message loop until the window has neither painted nor moved for a quiet spell.
    bool settle (int quietMilliseconds = 300)
    {
        return vorda::test::waitUntilQuiet ([this] { return window->paints + window->moves; }, quietMilliseconds);
    }

    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<WatchedWindow> window;
    juce::TemporaryFile twmSettings{".twmrc"};
    juce::ChildProcess twm;
    juce::JUCEApplicationBase* (*previousCreate)() = nullptr;
};

TEST_F (StandaloneFramedByTwm, ADragOfItsOwnTitleBarLandsWhereDroppedAndTheNextStartComesBackThere)
{
    vorda::test::ScreenPointer pointer;
    ASSERT_TRUE (pointer.isUsable()) << "the display offers no pointer of its own (XTEST)";
    auto& shown = openFramed();
    ASSERT_FALSE (HasFailure());

    const auto before = placementOf (shown).corner;
    const auto titleBar = shown.getTitleBarArea();
    const auto grip =
        shown.localPointToGlobal (juce::Point<int> (titleBar.getX() + titleBar.getWidth() / 4, titleBar.getCentreY()));
    const juce::Point<int> offset (60, 40);
    pointer.pressAt (grip);
    for (int step = 1; step <= 4; ++step)
    {
        pointer.moveTo (grip + offset * step / 4);
        ASSERT_TRUE (settle());
    }
    pointer.release();
    ASSERT_TRUE (settle());
    const auto dropped = placementOf (shown).corner;
    EXPECT_EQ (dropped.toString(), (before + offset).toString()) << "dragged from " << before.toString();

    window.reset();
    EXPECT_EQ (juce::Point<int> (settings->getIntValue ("windowX"), settings->getIntValue ("windowY")).toString(),
               dropped.toString());
    openFramed();
    EXPECT_EQ (placementOf (*window).corner.toString(), dropped.toString()) << "the next start";
}

TEST_F (StandaloneFramedByTwm, AfterAnIdleSpellAHeldPressOnCloseClosesAndMovesNothingAndMinimiseMinimises)
{
    vorda::test::ScreenPointer pointer;
    ASSERT_TRUE (pointer.isUsable()) << "the display offers no pointer of its own (XTEST)";
    auto& shown = openFramed();
    ASSERT_FALSE (HasFailure());
    const auto place = placementOf (shown).corner;

    // Idle for longer than the framework keeps the drawing image of a window that does not paint
    // (3 s): the next paint makes a new one and asks for the window's position again.
    ASSERT_TRUE (settle (3500));
    auto* close = shown.getCloseButton();
    ASSERT_NE (close, nullptr);
    const auto onClose = close->getScreenBounds().getCentre();
    // As a hand presses: the button goes down and is drawn so, the hand moves by a pixel, the button
    // comes up.
    pointer.pressAt (onClose);
    ASSERT_TRUE (settle());
    pointer.moveTo (onClose + juce::Point<int> (1, 0));
    ASSERT_TRUE (settle());
    pointer.release();
    ASSERT_TRUE (settle());
    EXPECT_EQ (shown.closes, 1) << "the press missed the close button";
    EXPECT_EQ (placementOf (shown).corner.toString(), place.toString()) << "the window moved";

    auto* minimise = shown.getMinimiseButton();
    ASSERT_NE (minimise, nullptr);
    pointer.clickAt (minimise->getScreenBounds().getCentre());
    EXPECT_TRUE (waitOnMessageLoopUntil ([&shown] { return shown.isMinimised(); }, 10000))
        << "the window was not minimised " << shown.minimises;
}
// BROWSE, a right-click on a collection, a click on "Rename" in its menu: the question takes the typed
// name and Return at once, with twm moving the window system's focus as the pointer goes.
TEST_F (StandaloneFramedByTwm, TheRenameQuestionOpenedFromItsClickedMenuItemTakesTheTypedNameAndReturn)
{
    vorda::test::ScreenPointer pointer;
    ASSERT_TRUE (pointer.isUsable()) << "the display offers no pointer of its own (XTEST)";
    auto& shown = openFramed();
    ASSERT_FALSE (HasFailure());
    auto* strip = vorda::test::findFirstOfClass<QVJuce_VORDA_KeyPatchView> (shown);
    auto* browser = vorda::test::findFirstOfClass<VORDA_PatchBrowser> (shown);
    ASSERT_TRUE (strip != nullptr && browser != nullptr);
    pointer.clickAt (strip->browseButton.getScreenBounds().getCentre());
    ASSERT_TRUE (waitOnMessageLoopUntil ([browser] { return browser->library.collectionList.isShowing(); }))
        << "BROWSE did not show the library";
    ASSERT_TRUE (settle());

    const auto heard = vorda::test::renameCollectionByPointer (
        shown, *browser, pointer, vorda::test::QuestionOpening::menuItemClicked, "zzq", 0, [this] { settle(); });
    EXPECT_TRUE (heard.fieldHeldTheKeyboard) << "no caret in the question's field";
    EXPECT_TRUE (heard.questionAnswered) << "Return did not answer the question";
    EXPECT_EQ (heard.newName.toStdString(), "zzq");
    EXPECT_EQ (heard.oldName.toStdString(), "Motion");
    EXPECT_EQ (heard.keysPastTheQuestion, 0) << "keys went past the question";
}
} // namespace
