// Compiled with JUCE_GUI_BASICS_INCLUDE_XHEADERS (CMakeLists.txt): the framework's X11 declarations.
#include "editor/EmbeddedWindowFocusWatch.h"

#include "widgets/X11WindowAncestors.h"
#include "widgets/XErrorTrap.h"

#include <algorithm>
#include <optional>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
namespace
{
::Window windowOf (const juce::ComponentPeer& peer)
{
    return static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle()));
}

// The window's ancestors up to the root (not included); empty when the window is gone.
std::vector<::Window> windowsAround (::Display* display, ::Window window)
{
    return x11WindowAncestors (display, window).value_or (std::vector<::Window>{});
}
} // namespace

struct EmbeddedWindowFocusWatch::Connection
{
    ::Display* display = nullptr;
    ::Window window = 0;

    // Where the focus is now, seen from the watched window; none while the window holds it.
    std::optional<Loss> whereTheFocusWent() const
    {
        auto* x11 = juce::X11Symbols::getInstance();
        const XErrorTrap trap (display);
        ::Window focus = 0;
        int revert = 0;
        x11->xGetInputFocus (display, &focus, &revert);
        if (focus == None || focus == PointerRoot)
            return Loss::toAnotherTopLevel;
        // From the focus up: through the watched window (it holds the focus again), or through the
        // top-level it sits in, or neither.
        const auto focusAround = windowsAround (display, focus);
        if (focus == window || std::find (focusAround.begin(), focusAround.end(), window) != focusAround.end())
            return std::nullopt;
        const auto around = windowsAround (display, window);
        if (around.empty())
            return Loss::toAnotherTopLevel;
        if (std::find (around.begin(), around.end(), focus) != around.end())
            return Loss::toAWindowAround;
        if (std::find (focusAround.begin(), focusAround.end(), around.back()) == focusAround.end())
            return Loss::toAnotherTopLevel;
        return isThePointerInTheWindow() ? Loss::toTheHostWithThePointerInTheWindow
                                         : Loss::toTheHostWithThePointerElsewhere;
    }

    bool isThePointerInTheWindow() const
    {
        auto* x11 = juce::X11Symbols::getInstance();
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int buttons = 0;
        XWindowAttributes attributes{};
        return x11->xQueryPointer (display, window, &root, &child, &rootX, &rootY, &x, &y, &buttons) != 0 &&
               x11->xGetWindowAttributes (display, window, &attributes) != 0 && x >= 0 && y >= 0 &&
               x < attributes.width && y < attributes.height;
    }

    struct Changes
    {
        bool gained = false, lost = false;
    };

    // Whether the focus came to the window, and whether it left it, among the events that have come,
    // all of them read.
    Changes readFocusChanges()
    {
        auto* x11 = juce::X11Symbols::getInstance();
        Changes changes;
        while (x11->xPending (display) > 0)
        {
            XEvent event{};
            x11->xNextEvent (display, &event);
            // The focus given to a window inside the watched one is still the window's, and a
            // keyboard grab (a window manager's switcher) moves no focus.
            if ((event.type != FocusOut && event.type != FocusIn) || event.xfocus.window != window ||
                event.xfocus.detail == NotifyInferior || event.xfocus.mode == NotifyGrab ||
                event.xfocus.mode == NotifyUngrab)
                continue;
            (event.type == FocusIn ? changes.gained : changes.lost) = true;
        }
        return changes;
    }
};

EmbeddedWindowFocusWatch::EmbeddedWindowFocusWatch (juce::Component& windowComponent, std::function<void (Loss)> onLoss,
                                                    std::function<void()> onGain)
    : component (windowComponent), tell (std::move (onLoss)), tellGain (std::move (onGain))
{
    auto* peer = component.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* frameworkDisplay = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (peer == nullptr || frameworkDisplay == nullptr)
        return;
    const auto window = windowOf (*peer);

    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = x11->xOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    bool selected = false;
    {
        const XErrorTrap trap (display);
        x11->xSelectInput (display, window, FocusChangeMask);
        XWindowAttributes attributes{};
        selected = x11->xGetWindowAttributes (display, window, &attributes) != 0;
    }
    if (!selected)
    {
        x11->xCloseDisplay (display);
        return;
    }
    connection = std::make_unique<Connection>();
    connection->display = display;
    connection->window = window;
    juce::LinuxEventLoop::registerFdCallback (
        x11->xConnectionNumber (display),
        [this] (int)
        {
            // Events read by the round trips of a look at the
            // focus wait in the library's queue, not on the
            // connection.
            do
            {
                const auto changes = connection->readFocusChanges();
                if (changes.gained && tellGain)
                    tellGain();
                if (!changes.lost)
                    continue;
                if (const auto loss = connection->whereTheFocusWent())
                    tell (*loss);
            } while (juce::X11Symbols::getInstance()->xEventsQueued (connection->display, QueuedAlready) > 0);
        });
}

EmbeddedWindowFocusWatch::~EmbeddedWindowFocusWatch()
{
    if (connection == nullptr)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    juce::LinuxEventLoop::unregisterFdCallback (x11->xConnectionNumber (connection->display));
    x11->xCloseDisplay (connection->display);
}

void EmbeddedWindowFocusWatch::takeTheFocusBack()
{
    auto* peer = component.getPeer();
    if (connection != nullptr && peer != nullptr && windowOf (*peer) == connection->window)
        peer->grabFocus();
}
#else
struct EmbeddedWindowFocusWatch::Connection
{
};

EmbeddedWindowFocusWatch::EmbeddedWindowFocusWatch (juce::Component& windowComponent, std::function<void (Loss)> onLoss,
                                                    std::function<void()> onGain)
    : component (windowComponent), tell (std::move (onLoss)), tellGain (std::move (onGain))
{
}

EmbeddedWindowFocusWatch::~EmbeddedWindowFocusWatch() = default;

void EmbeddedWindowFocusWatch::takeTheFocusBack() {}
#endif
