// The standalone program's window under window managers. Under one that frames it although it draws
// its own title bar (twm puts its own title bar above every window it manages), moved and pressed by
// the window system's own pointer: a drag of the window's title bar lands where it is dropped and
// the next start comes back there; a window left at an edge comes back with twm's frame on the
// screen; after an idle spell a held press on the close button closes and moves nothing; the
// minimise button minimises; the rename question opened from its menu takes the typed name. Under a manager of the
// test's own that counts the window's requests and answers them as icewm, fluxbox and kwin do: once shown, the window
// asks for no place it already has, after idle spells and the manager's own moves alike; a window left near the top
// comes back there; a window shown in a frame placed only later comes back where it was left, or centred; the place
// kept is the one asked for while the manager has not answered yet; under a manager answering every
// request late, one at a time, the window opens where and as large as it was left, a resize of the
// manager's before it has answered is not taken, and a frame grown in place under a covering window
// places the window. Each test waits for the window's place to settle
// (the manager's answer to a request heard), not for a quiet spell. Needs a display (and twm): without one these skip,
// and CTest runs them on a virtual display of their own, where each test starts its window manager itself. Compiled
// with JUCE_GUI_BASICS_INCLUDE_XHEADERS (tests/CMakeLists.txt): the framework's X11 declarations. The test framework
// comes before the X11 headers, whose macros would meet its names.
#include <gtest/gtest.h>

#include "browser/CollectionRenameByPointer.h"
#include "program/PluginStandalone.h"
#include "program/StandaloneFilterWindow.h"
#include "support/ComponentSearch.h"
#include "support/HandledWindowEvents.h"
#include "support/ScreenPointer.h"
#include "support/ScriptedWindowManager.h"
#include "support/WaitLimits.h"
#include "support/WindowEvents.h"
#include "views/QVJuce_VORDA_KeyPatchView.h"

#include <dlfcn.h>
#include <memory>
#include <optional>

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

// Where the window's own corner is on the screen as the server has it, the frame the manager put it
// into (the window itself where there is none), and whether the manager has framed it and shows it.
struct Placement
{
    juce::Point<int> corner;
    juce::Rectangle<int> frame;
    bool framed = false, shown = false;
};

Placement placementOf (juce::Component& window)
{
    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto handle = reinterpret_cast<::Window> (window.getWindowHandle());

    ::Window root = 0, parent = 0, child = 0, outermost = handle;
    for (auto current = handle;;)
    {
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (x11->xQueryTree (display, current, &root, &parent, &children, &count) == 0)
            return {};
        if (children != nullptr)
            x11->xFree (children);
        if (parent == root)
            break;
        outermost = current = parent;
    }
    int x = 0, y = 0, frameX = 0, frameY = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    XWindowAttributes attributes{};
    if (x11->xTranslateCoordinates (display, handle, root, 0, 0, &x, &y, &child) == 0 ||
        x11->xGetWindowAttributes (display, handle, &attributes) == 0 ||
        x11->xGetGeometry (display, outermost, &root, &frameX, &frameY, &width, &height, &border, &depth) == 0)
        return {};
    return {{x, y},
            {frameX, frameY, static_cast<int> (width + 2 * border), static_cast<int> (height + 2 * border)},
            outermost != handle,
            attributes.map_state == IsViewable};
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

juce::Point<int> sizeOf (juce::Rectangle<int> area)
{
    return {area.getWidth(), area.getHeight()};
}

juce::JUCEApplicationBase* makeNoApplication()
{
    return nullptr;
}

// The program's window on a display with a window manager that the tests start.
class StandaloneWindowOnScreen : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;

    // As the program runs: the standalone build, with an application object. Once the framework has
    // its display.
    void setUpProgram()
    {
        vorda::test::ignoreXErrors();
        previousCreate = juce::JUCEApplicationBase::createInstance;
        juce::JUCEApplicationBase::createInstance = makeNoApplication;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
        settings = std::make_unique<juce::PropertiesFile> (tavrin::PluginStandalone::settingsOptions());
        leaveWindowAt ({300, 219});
    }

    void TearDown() override
    {
        window.reset();
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        if (settings != nullptr)
            juce::JUCEApplicationBase::createInstance = previousCreate;
    }

    // Where the last run left the window, as its settings keep it (nowhere: the first start).
    void leaveWindowAt (juce::Point<int> position)
    {
        settings->setValue ("windowX", position.x);
        settings->setValue ("windowY", position.y);
    }
    void leaveWindowAt (std::optional<juce::Point<int>> position)
    {
        if (position.has_value())
            return leaveWindowAt (*position);
        settings->removeValue ("windowX");
        settings->removeValue ("windowY");
    }

    juce::Point<int> keptPosition() const
    {
        return {settings->getIntValue ("windowX", -1000), settings->getIntValue ("windowY", -1000)};
    }

    // The window as the program opens it, once the manager shows it (in its frame if `framed`), its
    // place has settled and it has painted.
    WatchedWindow& open (bool framed)
    {
        window = std::make_unique<WatchedWindow> ("Vorda", juce::Colours::black, settings.get(), false);
        window->setVisible (true);
        EXPECT_TRUE (waitOnMessageLoopUntil (
            [this, framed]
            {
                const auto placement = placementOf (*window);
                return placement.shown && (placement.framed || !framed);
            }))
            << "the window manager did not show the window";
        EXPECT_TRUE (waitUntilPlaced());
        EXPECT_TRUE (settle());
        return *window;
    }

    // Runs the message loop until the manager has placed the window, the window system has answered
    // the request that put its frame wholly on the screen (where one was needed), and the framework
    // has learnt where the window is: the place a click is aimed from.
    bool waitUntilPlaced()
    {
        return waitOnMessageLoopUntil (
            [this]
            {
                const auto* placement = tavrin::WindowPlacement::find (*window);
                return placement != nullptr && placement->isSettled() &&
                       window->getScreenPosition() == placementOf (*window).corner;
            });
    }

    // Runs the message loop until the window has neither painted nor moved for a quiet spell.
    bool settle (int quietMilliseconds = 300)
    {
        return vorda::test::waitUntilQuiet ([this] { return window->paints + window->moves; }, quietMilliseconds);
    }

    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<WatchedWindow> window;
    juce::JUCEApplicationBase* (*previousCreate)() = nullptr;
};

class StandaloneFramedByTwm : public StandaloneWindowOnScreen
{
protected:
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
        screenWatch = std::make_unique<ScreenWatch>();
        ASSERT_TRUE (screenWatch->isOpen()) << "the display took no connection";
        ASSERT_TRUE (waitOnMessageLoopUntil ([this] { return !screenWatch->isManaged(); }))
            << "a window manager from before still manages the screen";
        // What twm says goes to a file: a twm that ends says why.
        ASSERT_TRUE (twm.start (juce::StringArray{"sh", "-c", "exec env LANG=C twm -f \"$0\" >\"$1\" 2>&1",
                                                  twmSettings.getFile().getFullPathName(),
                                                  twmOutput.getFile().getFullPathName()},
                                0));
        waitOnMessageLoopUntil ([this] { return screenWatch->isManaged() || !twm.isRunning(); });
        ASSERT_TRUE (twm.isRunning() && screenWatch->isManaged())
            << "twm did not start: " << twmOutput.getFile().loadFileAsString();

        // The framework opens the display here, before the program's set-up below.
        ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);
        setUpProgram();
    }

    void TearDown() override
    {
        StandaloneWindowOnScreen::TearDown();
        if (twm.isRunning())
        {
            twm.kill();
            twm.waitForProcessToFinish (60000);
        }
    }

    WatchedWindow& openFramed() { return open (true); }

    juce::TemporaryFile twmSettings{".twmrc"}, twmOutput{".log"};
    std::unique_ptr<ScreenWatch> screenWatch;
    juce::ChildProcess twm;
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

    const auto droppedFrame = placementOf (shown).frame.getPosition();
    window.reset();
    // The place kept is the frame's corner, where twm puts the frame of a window asked there.
    EXPECT_EQ (juce::Point<int> (settings->getIntValue ("windowX"), settings->getIntValue ("windowY")).toString(),
               droppedFrame.toString());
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

TEST_F (StandaloneFramedByTwm, AWindowLeftAtAnEdgeComesBackWithTwmsFrameWhollyOnTheScreen)
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    const struct
    {
        const char* what;
        juce::Point<int> left;
    } cases[] = {
        {"at the top edge", {300, 0}},
        {"in the top left corner", {0, 0}},
        {"past the bottom right corner", {5000, 5000}},
        {"past the left edge", {-50, 300}},
    };
    for (const auto& c : cases)
    {
        leaveWindowAt (c.left);
        const auto placement = placementOf (openFramed());
        EXPECT_TRUE (screen.contains (placement.frame)) << c.what << ": twm's frame " << placement.frame.toString()
                                                        << ", the window at " << placement.corner.toString();
        // As near to where it was left as the frame on the screen allows.
        const auto& frame = placement.frame;
        const juce::Point<int> nearest (juce::jlimit (0, screen.getWidth() - frame.getWidth(), c.left.x),
                                        juce::jlimit (0, screen.getHeight() - frame.getHeight(), c.left.y));
        EXPECT_EQ (frame.getPosition().toString(), nearest.toString()) << c.what;
        window.reset();
    }
}

//==============================================================================
// Under a manager of the test's own that counts what the window asks of it.
class StandaloneUnderACountingManager : public StandaloneWindowOnScreen
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "no display";
        setUpProgram();
    }

    void TearDown() override
    {
        StandaloneWindowOnScreen::TearDown();
        manager.reset();
    }

    void startManager (vorda::test::ScriptedWindowManager::Rules rules)
    {
        manager = std::make_unique<vorda::test::ScriptedWindowManager> (rules);
        ASSERT_TRUE (manager->isRunning()) << "the display has a window manager already";
    }

    unsigned long handleOf (juce::Component& shown)
    {
        return reinterpret_cast<unsigned long> (shown.getWindowHandle());
    }

    // Answers the manager's late requests one at a time, each once the program has handled every event
    // the one before set off and its own requests have reached the manager, until none waits and the
    // window is settled where the framework knows it to be.
    bool answerLateRequestsUntilSettled()
    {
        auto* x11 = juce::X11Symbols::getInstance();
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        return waitOnMessageLoopUntil (
            [&]
            {
                if (!vorda::test::handleEveryWindowEvent())
                    return false;
                {
                    const juce::XWindowSystemUtilities::ScopedXLock lock;
                    x11->xSync (display, False);
                }
                if (manager->answerOneLateRequest())
                    return false;
                const auto* placement = tavrin::WindowPlacement::find (*window);
                return placement != nullptr && placement->isSettled() &&
                       window->getScreenPosition() == placementOf (*window).corner;
            });
    }

    std::unique_ptr<vorda::test::ScriptedWindowManager> manager;
};

TEST_F (StandaloneUnderACountingManager, OnceShownTheWindowAsksForNoPlaceItHasAfterIdleSpellsOrTheManagersMoves)
{
    vorda::test::ScreenPointer pointer;
    ASSERT_TRUE (pointer.isUsable()) << "the display offers no pointer of its own (XTEST)";
    // As icewm does: a request to move is answered with the window pulled above the taskbar.
    constexpr int taskbar = 40;
    startManager ({false, taskbar, std::nullopt, false, false});
    ASSERT_FALSE (HasFailure());
    leaveWindowAt ({300, 150});
    auto& shown = open (false);
    ASSERT_FALSE (HasFailure());
    const auto handle = handleOf (shown);
    EXPECT_EQ (placementOf (shown).corner.toString(), "300, 150");
    EXPECT_EQ (manager->requestsSinceShown (handle), 0) << "at the start";

    // The musician moves the window partly over the taskbar with the manager's own drag.
    const juce::Point<int> overTheTaskbar (300, manager->screen().getHeight() - taskbar - shown.getHeight() + 30);
    manager->moveWindow (handle, overTheTaskbar);
    ASSERT_TRUE (waitOnMessageLoopUntil ([&] { return shown.getPosition() == overTheTaskbar; }))
        << "the window did not learn of the manager's move";
    ASSERT_TRUE (settle());
    ASSERT_EQ (placementOf (shown).corner.toString(), overTheTaskbar.toString());

    // Idle for longer than the framework keeps the drawing image of a window that does not paint
    // (3 s); then a click on the window's title bar and a repaint.
    ASSERT_TRUE (settle (3500));
    const auto titleBar = shown.getTitleBarArea();
    pointer.clickAt (
        shown.localPointToGlobal (juce::Point<int> (titleBar.getX() + titleBar.getWidth() / 4, titleBar.getCentreY())));
    ASSERT_TRUE (settle());
    shown.repaint();
    ASSERT_TRUE (settle());
    EXPECT_EQ (placementOf (shown).corner.toString(), overTheTaskbar.toString()) << "the window moved";
    EXPECT_EQ (manager->requestsSinceShown (handle), 0) << "after the idle spell";

    // A place the window does not have is asked for, once.
    shown.setTopLeftPosition (500, 200);
    ASSERT_TRUE (settle());
    EXPECT_EQ (manager->requestsSinceShown (handle), 1);
    EXPECT_EQ (placementOf (shown).corner.toString(), "500, 200");
}

TEST_F (StandaloneUnderACountingManager, AWindowLeftNearTheTopComesBackThereUnderAManagerPlacingAsFluxboxDoes)
{
    startManager ({true, 0, std::nullopt, false, false});
    ASSERT_FALSE (HasFailure());
    for (const int top : {0, 10, 17, 18})
    {
        leaveWindowAt ({300, top});
        auto& shown = open (false);
        EXPECT_EQ (placementOf (shown).corner.toString(), juce::Point<int> (300, top).toString());
        EXPECT_EQ (manager->requestsSinceShown (handleOf (shown)), 0) << "left at " << top;
        window.reset();
    }
}

// As kwin does: the window is shown in a frame of one pixel at the screen's corner, the window in it
// where it asked to be, and the frame is placed later. The window comes back where it was left, or
// centred at the first start, with the frame wholly on the screen, and the next start keeps that.
TEST_F (StandaloneUnderACountingManager, AWindowComesBackWhereItWasLeftUnderAManagerPlacingItsFrameLate)
{
    const struct
    {
        const char* what;
        std::optional<juce::Point<int>> left;
        int titleBar;
    } cases[] = {
        {"left at 500, 200", juce::Point<int> (500, 200), 0},
        {"at the first start", std::nullopt, 0},
        {"left at 500, 200, in a frame with a title bar", juce::Point<int> (500, 200), 20},
        {"left past the bottom right corner, in a frame with a title bar", juce::Point<int> (5000, 5000), 20},
    };
    for (const auto& c : cases)
    {
        window.reset();
        manager.reset();
        startManager ({false, 0, c.titleBar, true, false});
        ASSERT_TRUE (manager->isRunning());
        leaveWindowAt (c.left);
        window = std::make_unique<WatchedWindow> ("Vorda", juce::Colours::black, settings.get(), false);
        window->setVisible (true);
        // The program has seen its window shown, in the frame still at the corner.
        ASSERT_TRUE (waitOnMessageLoopUntil ([this] { return manager->hasShown (handleOf (*window)); })) << c.what;
        ASSERT_TRUE (vorda::test::handleEveryWindowEvent()) << c.what;
        manager->placeFrames();
        ASSERT_TRUE (waitUntilPlaced()) << c.what;

        const auto frame = placementOf (*window).frame;
        const auto screen = manager->screen();
        if (c.left.has_value())
        {
            const juce::Point<int> nearest (juce::jlimit (0, screen.getWidth() - frame.getWidth(), c.left->x),
                                            juce::jlimit (0, screen.getHeight() - frame.getHeight(), c.left->y));
            EXPECT_EQ (frame.getPosition().toString(), nearest.toString()) << c.what;
        }
        else
        {
            EXPECT_LE (std::abs (frame.getCentreX() - screen.getCentreX()), 1) << c.what << ": " << frame.toString();
            EXPECT_LE (std::abs (frame.getCentreY() - screen.getCentreY()), 1) << c.what << ": " << frame.toString();
        }
        window.reset();
        EXPECT_EQ (keptPosition().toString(), frame.getPosition().toString()) << c.what << ": the place kept";
    }
}

// The place kept for the next start is the one the window asked for its frame, also while the manager
// has not answered that request yet.
TEST_F (StandaloneUnderACountingManager, ThePlaceKeptIsTheOneAskedForWhileTheManagerHasNotAnswered)
{
    constexpr int titleBar = 20;
    startManager ({false, 0, titleBar, false, true});
    ASSERT_FALSE (HasFailure());
    leaveWindowAt (juce::Point<int> (5000, 5000));
    window = std::make_unique<WatchedWindow> ("Vorda", juce::Colours::black, settings.get(), false);
    window->setVisible (true);
    // The frame was put where the window asked to be, its bottom off the screen: the window asks for a
    // place higher up, and the manager holds that request.
    ASSERT_TRUE (waitOnMessageLoopUntil ([this] { return manager->heldRequests() > 0; }))
        << "the window asked for no other place";
    const auto screen = manager->screen();
    EXPECT_GT (placementOf (*window).frame.getBottom(), screen.getBottom());
    const juce::Point<int> wholeFrameOnTheScreen (screen.getWidth() - window->getWidth(),
                                                  screen.getHeight() - window->getHeight() - titleBar);
    window.reset();
    EXPECT_EQ (keptPosition().toString(), wholeFrameOnTheScreen.toString());
}

// A manager stopped or still starting answers the window's requests late, one at a time, each once the
// program has handled what the one before set off: the window is told of sizes it asked for before its
// last request (its first size, a raise answered at that size). It opens where it was left, or centred,
// at the size of the editor, which keeps its first size for the next start.
TEST_F (StandaloneUnderACountingManager, AWindowOpensWhereAndAsLargeAsItWasLeftUnderAManagerAnsweringLate)
{
    const struct
    {
        const char* what;
        std::optional<juce::Point<int>> left;
        std::optional<int> titleBar;
    } cases[] = {
        {"at the first start", std::nullopt, std::nullopt},
        {"left at 500, 200", juce::Point<int> (500, 200), std::nullopt},
        {"left at 500, 200, in a frame with a title bar", juce::Point<int> (500, 200), 20},
    };
    for (const auto& c : cases)
    {
        window.reset();
        manager.reset();
        vorda::test::ScriptedWindowManager::Rules rules;
        rules.frameTitleBarHeight = c.titleBar;
        rules.answersOneAtATime = true;
        startManager (rules);
        ASSERT_TRUE (manager->isRunning());
        leaveWindowAt (c.left);
        window = std::make_unique<WatchedWindow> ("Vorda", juce::Colours::black, settings.get(), false);
        const auto asked = sizeOf (window->getBounds());
        auto* editor = window->getEditor();
        ASSERT_NE (editor, nullptr);
        const auto editorSize = sizeOf (editor->getBounds());
        window->setVisible (true);
        ASSERT_TRUE (answerLateRequestsUntilSettled()) << c.what;

        const auto onScreen = tavrin::getWindowOnScreen (*window);
        ASSERT_TRUE (onScreen.has_value()) << c.what;
        EXPECT_EQ (sizeOf (onScreen->window).toString(), asked.toString()) << c.what << ": the window's size";
        EXPECT_EQ (sizeOf (editor->getBounds()).toString(), editorSize.toString())
            << c.what << ": the editor's size, kept for the next start";
        const auto frame = onScreen->frame;
        const auto screen = manager->screen();
        if (c.left.has_value())
            EXPECT_EQ (frame.getPosition().toString(), c.left->toString()) << c.what;
        else
        {
            EXPECT_LE (std::abs (frame.getCentreX() - screen.getCentreX()), 1) << c.what << ": " << frame.toString();
            EXPECT_LE (std::abs (frame.getCentreY() - screen.getCentreY()), 1) << c.what << ": " << frame.toString();
        }
        window.reset();
        EXPECT_EQ (keptPosition().toString(), frame.getPosition().toString()) << c.what << ": the place kept";
    }
}

// The window is shown in its frame, and the manager has not answered the request that puts the frame
// wholly on the screen when it resizes the window itself, as one placing it does: the window takes
// that size only once the manager has answered, and asks again for its own until then.
TEST_F (StandaloneUnderACountingManager, AResizeOfTheManagersBeforeItAnswersTheWindowIsNotTaken)
{
    constexpr int titleBar = 20;
    startManager ({false, 0, titleBar, false, true});
    ASSERT_FALSE (HasFailure());
    leaveWindowAt (juce::Point<int> (5000, 5000));
    window = std::make_unique<WatchedWindow> ("Vorda", juce::Colours::black, settings.get(), false);
    const auto asked = sizeOf (window->getBounds());
    auto* editor = window->getEditor();
    ASSERT_NE (editor, nullptr);
    const auto editorSize = sizeOf (editor->getBounds());
    window->setVisible (true);
    ASSERT_TRUE (waitOnMessageLoopUntil ([this] { return manager->heldRequests() > 0; }))
        << "the window asked for no other place";

    manager->resizeWindow (handleOf (*window), asked / 2);
    ASSERT_TRUE (vorda::test::handleEveryWindowEvent());
    EXPECT_EQ (sizeOf (editor->getBounds()).toString(), editorSize.toString()) << "the editor took the manager's size";
    manager->answerHeldRequests();
    ASSERT_TRUE (waitUntilPlaced());
    ASSERT_TRUE (waitOnMessageLoopUntil (
        [this, asked]
        {
            manager->answerHeldRequests();
            const auto onScreen = tavrin::getWindowOnScreen (*window);
            return manager->heldRequests() == 0 && onScreen.has_value() && sizeOf (onScreen->window) == asked &&
                   sizeOf (window->getBounds()) == asked;
        }))
        << "the window did not come back to its size: " << window->getBounds().toString();
    EXPECT_EQ (sizeOf (editor->getBounds()).toString(), editorSize.toString());
    const auto screen = manager->screen();
    const juce::Point<int> wholeFrameOnTheScreen (screen.getWidth() - asked.x, screen.getHeight() - asked.y - titleBar);
    EXPECT_EQ (placementOf (*window).frame.getPosition().toString(), wholeFrameOnTheScreen.toString());
    window.reset();
    EXPECT_EQ (keptPosition().toString(), wholeFrameOnTheScreen.toString());
}

// A manager shows the frame one pixel large at the corner it goes to and grows it there later, while
// another program's window covers the screen: the window itself hears nothing (it neither moves nor
// is drawn), and the frame's own change tells that the window is placed.
TEST_F (StandaloneUnderACountingManager, AWindowIsPlacedWhenOnlyItsFrameChangesUnderACoveringWindow)
{
    vorda::test::ScriptedWindowManager::Rules rules;
    rules.frameTitleBarHeight = 20;
    rules.placesFramesWhenTold = true;
    rules.growsFramesInPlace = true;
    startManager (rules);
    ASSERT_FALSE (HasFailure());
    leaveWindowAt (juce::Point<int> (500, 200));
    window = std::make_unique<WatchedWindow> ("Vorda", juce::Colours::black, settings.get(), false);
    window->setVisible (true);
    ASSERT_TRUE (waitOnMessageLoopUntil ([this] { return manager->isFrameWatched (handleOf (*window)); }))
        << "the program does not watch the frame it was shown in";
    manager->coverTheScreen (true);
    ASSERT_TRUE (vorda::test::handleEveryWindowEvent());
    manager->placeFrames();
    EXPECT_TRUE (waitOnMessageLoopUntil (
        [this]
        {
            const auto* placement = tavrin::WindowPlacement::find (*window);
            return placement != nullptr && placement->isSettled();
        }))
        << "the window was never placed";
    manager->coverTheScreen (false);
    ASSERT_TRUE (waitUntilPlaced());
    EXPECT_EQ (placementOf (*window).frame.getPosition().toString(), "500, 200");
    window.reset();
    EXPECT_EQ (keptPosition().toString(), "500, 200");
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
