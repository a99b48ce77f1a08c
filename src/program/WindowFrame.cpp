// Compiled with JUCE_GUI_BASICS_INCLUDE_XHEADERS (CMakeLists.txt): the framework's X11 declarations.
#include "program/WindowFrame.h"

namespace tavrin
{
namespace
{
juce::Array<WindowPlacement*>& placements()
{
    static juce::Array<WindowPlacement*> all;
    return all;
}

#if JUCE_LINUX || JUCE_BSD
// The framework's own calls, which the ones below wrap.
juce::X11Symbols::XSetWMNormalHints frameworkSetNormalHints = nullptr;
juce::X11Symbols::XMoveResizeWindow frameworkMoveResizeWindow = nullptr;
juce::X11Symbols::XNextEvent frameworkNextEvent = nullptr;

juce::ComponentPeer* findPeer (::Window window)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            if (reinterpret_cast<::Window> (peer->getNativeHandle()) == window)
                return peer;
    return nullptr;
}

bool drawsItsOwnTitleBar (const juce::ComponentPeer& peer)
{
    return (peer.getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) == 0;
}

// The framework writes a window's size hints whenever it moves or constrains it, each time anew, and
// asks for the move right after: the gravity goes into every write, so the manager has it when it
// reads the move. (A window with the manager's own title bar is asked for by its frame's corner and
// keeps the default gravity; so does a kept window until it is placed, so that the manager's first
// placement puts it, or its frame, where it is asked.)
void setNormalHintsWithStaticGravity (::Display* display, ::Window window, XSizeHints* hints)
{
    if (hints != nullptr)
        if (auto* peer = findPeer (window); peer != nullptr && drawsItsOwnTitleBar (*peer))
        {
            auto* placement = WindowPlacement::find (peer->getComponent());
            if (placement == nullptr || placement->isPlaced())
            {
                hints->flags |= PWinGravity;
                hints->win_gravity = StaticGravity;
            }
        }
    frameworkSetNormalHints (display, window, hints);
}

// The framework asks for a window's bounds again when nothing changed (its first paint after an idle
// spell): a manager takes each request as a move of the program's, so a kept window asks for nothing
// it already has. A new size at the place the window has is asked for alone: before the window is
// placed, a manager takes a position asked for as that of its frame's corner, and the window would
// go down by the frame's title bar.
void moveResizeUnlessAlreadyThere (::Display* display, ::Window window, int x, int y, unsigned int width,
                                   unsigned int height)
{
    if (auto* peer = findPeer (window))
        if (auto* placement = WindowPlacement::find (peer->getComponent()))
        {
            const juce::Rectangle<int> asked (x, y, static_cast<int> (width), static_cast<int> (height));
            if (placement->alreadyHas (asked))
                return;
            if (placement->alreadyHas (
                    asked.withSize (placement->knownPhysicalSize().x, placement->knownPhysicalSize().y)))
            {
                juce::X11Symbols::getInstance()->xResizeWindow (display, window, width, height);
                return;
            }
        }
    frameworkMoveResizeWindow (display, window, x, y, width, height);
}

// Every event the framework reads from its connection is shown to the kept windows that are not yet
// placed, after the framework's own handling (their checks come later, on the message loop).
int nextEventShownToPlacements (::Display* display, XEvent* event)
{
    const auto result = frameworkNextEvent (display, event);
    if (event != nullptr)
        for (auto* placement : placements())
            placement->windowSystemEventArrived (event->xany.window);
    return result;
}

std::optional<::Window> nativeWindowOf (juce::Component& topLevel)
{
    if (auto* peer = topLevel.getPeer())
        if (juce::XWindowSystem::getInstance()->getDisplay() != nullptr)
            return reinterpret_cast<::Window> (peer->getNativeHandle());
    return std::nullopt;
}
#endif
} // namespace

void placeOwnTitledWindowsByTheirOwnCorner()
{
#if JUCE_LINUX || JUCE_BSD
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    if (x11->xSetWMNormalHints == setNormalHintsWithStaticGravity)
        return;
    frameworkSetNormalHints = x11->xSetWMNormalHints;
    x11->xSetWMNormalHints = setNormalHintsWithStaticGravity;
    frameworkMoveResizeWindow = x11->xMoveResizeWindow;
    x11->xMoveResizeWindow = moveResizeUnlessAlreadyThere;
    frameworkNextEvent = x11->xNextEvent;
    x11->xNextEvent = nextEventShownToPlacements;
#endif
}

//==============================================================================
WindowPlacement::WindowPlacement (juce::Component& windowToKeep, PlaceFor whereFor)
    : window (windowToKeep), placeFor (std::move (whereFor)), known (windowToKeep.getBounds()),
      askedBeforeShown (windowToKeep.getPosition())
{
    placeOwnTitledWindowsByTheirOwnCorner();
    placements().add (this);
    window.addComponentListener (this);
}

WindowPlacement::~WindowPlacement()
{
    cancelPendingUpdate();
    watchFrame (0);
    window.removeComponentListener (this);
    placements().removeFirstMatchingValue (this);
}

WindowPlacement* WindowPlacement::find (juce::Component& window)
{
    for (auto* placement : placements())
        if (&placement->window == &window)
            return placement;
    return nullptr;
}

bool WindowPlacement::alreadyHas (juce::Rectangle<int> physicalBounds) const
{
    return juce::Desktop::getInstance().getDisplays().logicalToPhysical (known) == physicalBounds;
}

juce::Point<int> WindowPlacement::knownPhysicalSize() const
{
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (known);
    return {physical.getWidth(), physical.getHeight()};
}

juce::Point<int> WindowPlacement::getPositionToKeep() const
{
    if (!placed)
        return askedBeforeShown;
    if (unansweredRequest.has_value())
        return *unansweredRequest;
    if (const auto onScreen = getWindowOnScreen (window))
        return onScreen->frame.getPosition();
    return window.getPosition();
}

void WindowPlacement::componentMovedOrResized (juce::Component&, bool wasMoved, bool)
{
    known = window.getBounds();
    // Until the window is shown, where it is asked to be shown: there the manager puts its frame.
    if (!window.isVisible())
        askedBeforeShown = window.getPosition();
    // The window has moved from where the window system had it at the request: the manager has
    // answered it, or someone has moved the window since.
    if (wasMoved && window.getPosition() != positionBeforeRequest)
        unansweredRequest.reset();
}

void WindowPlacement::componentBroughtToFront (juce::Component&)
{
    // The framework brings the window to the front as it shows it and when the window system has
    // mapped it: where no manager frames it, it is placed at once.
    placeOnceTheManagerHas();
}

void WindowPlacement::windowSystemEventArrived (unsigned long nativeWindow)
{
    if (placed || nativeWindow == 0)
        return;
    if (nativeWindow == watchedFrame)
    {
        triggerAsyncUpdate();
        return;
    }
#if JUCE_LINUX || JUCE_BSD
    if (auto* peer = window.getPeer();
        peer != nullptr && reinterpret_cast<unsigned long> (peer->getNativeHandle()) == nativeWindow)
        triggerAsyncUpdate();
#endif
}

void WindowPlacement::handleAsyncUpdate()
{
    placeOnceTheManagerHas();
}

void WindowPlacement::watchFrame (unsigned long frameWindow)
{
#if JUCE_LINUX || JUCE_BSD
    if (frameWindow == watchedFrame)
        return;
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    if (display == nullptr)
        return;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    // Only this connection's interest in the manager's window: the manager's own is its own.
    if (watchedFrame != 0)
        x11->xSelectInput (display, static_cast<::Window> (watchedFrame), NoEventMask);
    watchedFrame = frameWindow;
    if (watchedFrame != 0)
        x11->xSelectInput (display, static_cast<::Window> (watchedFrame), StructureNotifyMask);
    x11->xFlush (display);
#else
    juce::ignoreUnused (frameWindow);
#endif
}

void WindowPlacement::placeOnceTheManagerHas()
{
    if (placed)
        return;
#if JUCE_LINUX || JUCE_BSD
    const auto onScreen = getWindowOnScreen (window);
    const auto handle = nativeWindowOf (window);
    if (!onScreen.has_value() || !handle.has_value())
        return;
    // Until the manager has shown the window inside its frame, the frame's moves and its showing are
    // what comes next: a frame watched from now on is looked at once more, for what it did between.
    if (!onScreen->placedByTheManager)
    {
        const auto frameWindow = onScreen->frameWindow != *handle ? onScreen->frameWindow : 0;
        if (frameWindow != watchedFrame)
        {
            watchFrame (frameWindow);
            triggerAsyncUpdate();
        }
        return;
    }
    watchFrame (0);
    placed = true;
    if (frameworkMoveResizeWindow == nullptr)
        return;

    // The frame's corner, not the window's, is compared: a manager that changes its frame just after
    // showing the window (fluxbox takes off the title bar it first put on) keeps the frame's corner
    // and moves the window inside it.
    const auto frame = onScreen->getFrameSize();
    const auto toWindow = juce::Point<int> (frame.getLeft(), frame.getTop());
    const auto wantedFrameCorner = placeFor (frame) - toWindow;
    if (onScreen->frame.getPosition() == wantedFrameCorner)
        return;

    // Asked of the window system directly, with the static gravity now: the framework's record of the
    // window may still be the position asked before it was shown, and it would send nothing.
    const auto target = onScreen->window.getPosition() + (wantedFrameCorner - onScreen->frame.getPosition());
    const auto physical =
        juce::Desktop::getInstance().getDisplays().logicalToPhysical (onScreen->window.withPosition (target));
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (auto* hints = x11->xAllocSizeHints())
    {
        hints->flags = USSize | USPosition;
        hints->x = physical.getX();
        hints->y = physical.getY();
        hints->width = physical.getWidth();
        hints->height = physical.getHeight();
        x11->xSetWMNormalHints (display, *handle, hints);
        x11->xFree (hints);
    }
    positionBeforeRequest = onScreen->window.getPosition();
    unansweredRequest = wantedFrameCorner;
    frameworkMoveResizeWindow (display, *handle, physical.getX(), physical.getY(),
                               static_cast<unsigned int> (physical.getWidth()),
                               static_cast<unsigned int> (physical.getHeight()));
    x11->xFlush (display);
#endif
}

//==============================================================================
juce::BorderSize<int> WindowOnScreen::getFrameSize() const
{
    return {window.getY() - frame.getY(), window.getX() - frame.getX(), frame.getBottom() - window.getBottom(),
            frame.getRight() - window.getRight()};
}

std::optional<WindowOnScreen> getWindowOnScreen (juce::Component& topLevel)
{
#if JUCE_LINUX || JUCE_BSD
    const auto window = nativeWindowOf (topLevel);
    if (!window.has_value())
        return std::nullopt;

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    // The window and its frame in one piece: no manager's move between reading the one and the other.
    struct HeldServer
    {
        ::Display* display;
        juce::X11Symbols* x11;
        HeldServer (::Display* d, juce::X11Symbols* x) : display (d), x11 (x) { x11->xGrabServer (display); }
        ~HeldServer()
        {
            x11->xUngrabServer (display);
            x11->xFlush (display);
        }
    } held (display, x11);

    // Our window on the screen.
    ::Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    XWindowAttributes attributes{};
    if (x11->xGetWindowAttributes (display, *window, &attributes) == 0 ||
        x11->xGetGeometry (display, *window, &root, &x, &y, &width, &height, &border, &depth) == 0 ||
        x11->xTranslateCoordinates (display, *window, root, 0, 0, &x, &y, &child) == 0)
        return std::nullopt;
    const juce::Rectangle<int> inner (x, y, static_cast<int> (width), static_cast<int> (height));

    // The manager's window that holds ours, a child of the root window.
    ::Window outermost = *window;
    for (auto current = *window;;)
    {
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (x11->xQueryTree (display, current, &root, &parent, &children, &count) == 0)
            return std::nullopt;
        if (children != nullptr)
            x11->xFree (children);
        if (parent == root || parent == 0)
            break;
        outermost = current = parent;
    }

    auto outer = inner;
    if (outermost != *window)
    {
        int frameX = 0, frameY = 0;
        if (x11->xGetGeometry (display, outermost, &root, &frameX, &frameY, &width, &height, &border, &depth) == 0)
            return std::nullopt;
        outer = juce::Rectangle<int> (frameX, frameY, static_cast<int> (width + 2 * border),
                                      static_cast<int> (height + 2 * border));
    }

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    return WindowOnScreen{displays.physicalToLogical (inner), displays.physicalToLogical (outer),
                          static_cast<unsigned long> (outermost),
                          attributes.map_state == IsViewable && outer.contains (inner)};
#else
    juce::ignoreUnused (topLevel);
    return std::nullopt;
#endif
}
} // namespace tavrin
