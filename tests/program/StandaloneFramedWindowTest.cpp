// The standalone program's window under a window manager that frames it although it draws its own
// title bar (twm puts its own title bar above every window it manages), moved and pressed by the
// window system's own pointer: a drag of the window's title bar lands where it is dropped and the
// next start comes back there; after an idle spell a held press on the close button closes and
// moves nothing; the minimise button minimises. Needs a display and twm: without a display these
// skip, and CTest runs them on a virtual display of their own, where each test starts twm itself.
// Compiled with JUCE_GUI_BASICS_INCLUDE_XHEADERS (tests/CMakeLists.txt): the framework's X11
// declarations. The test framework comes before the X11 headers, whose macros would meet its names.
#include <gtest/gtest.h>

#include "program/PluginStandalone.h"
#include "program/StandaloneFilterWindow.h"
#include "support/ScreenPointer.h"
#include "support/WaitLimits.h"
#include "support/WindowEvents.h"

#include <dlfcn.h>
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

// A connection of the test's own to the display, open while twm starts, works and ends. A server
// resets when its last client leaves and drops the connections it is still setting up: a query of
// the server (each one a client of its own) ending as twm started, or the framework's connection
// closing at the end of the test before, left twm without a display, and twm ended (2 of 24 runs on
// a loaded core). While this connection is open the server does not reset. It also tells whether a
// window manager manages the screen: one has the root window's children redirected to it (twm has
// its names, which the framework looks up, by then).
class ScreenWatch
{
public:
    ScreenWatch()
    {
        x11 = dlopen ("libX11.so.6", RTLD_LAZY);
        if (x11 == nullptr)
            return;
        openDisplay = reinterpret_cast<decltype (&XOpenDisplay)> (dlsym (x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype (&XCloseDisplay)> (dlsym (x11, "XCloseDisplay"));
        defaultRootWindow = reinterpret_cast<decltype (&XDefaultRootWindow)> (dlsym (x11, "XDefaultRootWindow"));
        getWindowAttributes = reinterpret_cast<decltype (&XGetWindowAttributes)> (dlsym (x11, "XGetWindowAttributes"));
        if (openDisplay == nullptr || closeDisplay == nullptr || defaultRootWindow == nullptr ||
            getWindowAttributes == nullptr)
            return;
        // A connection the server took while it reset was dropped: ask again.
        const auto giveUp = juce::Time::getMillisecondCounter() + vorda::test::waitLimitMilliseconds;
        while ((display = openDisplay (nullptr)) == nullptr && juce::Time::getMillisecondCounter() < giveUp)
            juce::Thread::sleep (20);
    }

    ~ScreenWatch()
    {
        if (display != nullptr)
            closeDisplay (display);
        if (x11 != nullptr)
            dlclose (x11);
    }

    bool isOpen() const noexcept { return display != nullptr; }

    bool isManaged()
    {
        XWindowAttributes attributes{};
        return getWindowAttributes (display, defaultRootWindow (display), &attributes) != 0 &&
               (attributes.all_event_masks & SubstructureRedirectMask) != 0;
    }

    ScreenWatch (const ScreenWatch&) = delete;
    ScreenWatch& operator= (const ScreenWatch&) = delete;

private:
    void* x11 = nullptr;
    decltype (&XOpenDisplay) openDisplay = nullptr;
    decltype (&XCloseDisplay) closeDisplay = nullptr;
    decltype (&XDefaultRootWindow) defaultRootWindow = nullptr;
    decltype (&XGetWindowAttributes) getWindowAttributes = nullptr;
    Display* display = nullptr;
};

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
        screen = std::make_unique<ScreenWatch>();
        ASSERT_TRUE (screen->isOpen()) << "the display took no connection";
        ASSERT_TRUE (waitOnMessageLoopUntil ([this] { return !screen->isManaged(); }))
            << "a window manager from before still manages the screen";
        // What twm says goes to a file: a twm that ends says why.
        ASSERT_TRUE (twm.start (juce::StringArray{"sh", "-c", "exec env LANG=C twm -f \"$0\" >\"$1\" 2>&1",
                                                  twmSettings.getFile().getFullPathName(),
                                                  twmOutput.getFile().getFullPathName()},
                                0));
        waitOnMessageLoopUntil ([this] { return screen->isManaged() || !twm.isRunning(); });
        ASSERT_TRUE (twm.isRunning() && screen->isManaged())
            << "twm did not start: " << twmOutput.getFile().loadFileAsString();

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
    juce::TemporaryFile twmSettings{".twmrc"}, twmOutput{".log"};
    std::unique_ptr<ScreenWatch> screen;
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
} // namespace
