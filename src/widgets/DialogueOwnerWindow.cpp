// Compiled with JUCE_GUI_BASICS_INCLUDE_XHEADERS (CMakeLists.txt): the framework's X11 declarations.
#include "widgets/DialogueOwnerWindow.h"

#include "widgets/XErrorTrap.h"

#include <vector>

#if JUCE_LINUX || JUCE_BSD
namespace
{
// Deeper than any host's nesting of a plug-in's window: the walk up stops there whatever the tree holds.
constexpr int mostLevels = 32;
// Deeper than any window manager's frames around a program's window, and more windows than a busy
// desktop shows: one look for a dialogue's window reads no more.
constexpr int deepestFrameLevel = 4;
constexpr std::size_t mostWindowsRead = 4096;

::Display* frameworkDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

struct TreePlace
{
    ::Window root = 0, parent = 0;
    std::vector<::Window> children;
    bool read = false;
};

TreePlace treePlaceOf (::Display* display, ::Window window)
{
    auto* x11 = juce::X11Symbols::getInstance();
    TreePlace place;
    ::Window* children = nullptr;
    unsigned int count = 0;
    place.read = x11->xQueryTree (display, window, &place.root, &place.parent, &children, &count) != 0;
    if (children != nullptr)
    {
        place.children.assign (children, children + count);
        x11->xFree (children);
    }
    return place;
}

bool hasProperty (::Display* display, ::Window window, Atom property)
{
    const juce::XWindowSystemUtilities::GetXProperty read (display, window, property, 0, 1, false, AnyPropertyType);
    return read.success && read.actualType != None;
}

// The process a window says it belongs to (_NET_WM_PID); -1 when it says none.
long processOf (::Display* display, ::Window window, Atom processIdAtom)
{
    const juce::XWindowSystemUtilities::GetXProperty read (display, window, processIdAtom, 0, 1, false, XA_CARDINAL);
    if (!read.success || read.actualFormat != 32 || read.numItems < 1)
        return -1;
    return static_cast<long> (*reinterpret_cast<const unsigned long*> (read.data));
}

void setTransientFor (::Display* display, ::Window window, juce::uint64 ownerWindow)
{
    auto owning = static_cast<::Window> (ownerWindow);
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xChangeProperty (display, window, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*> (&owning), 1);
    x11->xFlush (display);
}

bool isMapped (::Display* display, ::Window window)
{
    XWindowAttributes attributes{};
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) != 0 &&
           attributes.map_state != IsUnmapped;
}
} // namespace
#endif

juce::uint64 findDialogueOwnerWindow (const juce::Component& component)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = component.getPeer();
    auto* display = frameworkDisplay();
    if (peer == nullptr || display == nullptr)
        return 0;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const XErrorTrap trap (display);
    const auto managedState = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "WM_STATE");
    auto window = static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
    for (int level = 0; level < mostLevels && window != 0; ++level)
    {
        if (managedState != None && hasProperty (display, window, managedState))
            return window;
        const auto place = treePlaceOf (display, window);
        if (!place.read)
            return 0;
        if (place.parent == 0 || place.parent == place.root)
            return window;
        window = place.parent;
    }
    return 0;
#else
    juce::ignoreUnused (component);
    return 0;
#endif
}

juce::uint64 makeDialogueWindowTransientFor (int processId, juce::uint64 ownerWindow)
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = frameworkDisplay();
    if (display == nullptr || ownerWindow == 0 || processId <= 0)
        return 0;

    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const XErrorTrap trap (display);
    const auto processIdAtom = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_WM_PID");
    if (processIdAtom == None)
        return 0;

    // A program's windows are children of the root, or of a window manager's frames there: a window
    // that names no process is looked into, one that names another process is not.
    std::vector<std::pair<::Window, int>> toRead{{x11->xDefaultRootWindow (display), 0}};
    for (std::size_t next = 0; next < toRead.size(); ++next)
    {
        const auto [window, level] = toRead[next];
        const auto owner = level == 0 ? -1 : processOf (display, window, processIdAtom);
        if (owner == processId && isMapped (display, window))
        {
            if (!hasProperty (display, window, XA_WM_TRANSIENT_FOR))
                setTransientFor (display, window, ownerWindow);
            return window;
        }
        if (owner >= 0 || level >= deepestFrameLevel)
            continue;
        for (const auto child : treePlaceOf (display, window).children)
            if (toRead.size() < mostWindowsRead)
                toRead.emplace_back (child, level + 1);
    }
    return 0;
#else
    juce::ignoreUnused (processId, ownerWindow);
    return 0;
#endif
}

void keepDialogueWindowAbove (juce::uint64 dialogueWindow, juce::uint64 ownerWindow)
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = frameworkDisplay();
    if (display == nullptr || dialogueWindow == 0 || ownerWindow == 0)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const XErrorTrap trap (display);
    const auto window = static_cast<::Window> (dialogueWindow);
    setTransientFor (display, window, ownerWindow);
    // Raises the window, unless the musician has minimised it (a mapped window is only raised by this):
    // under a window manager a request, granted above the owner.
    if (isMapped (display, window))
        juce::X11Symbols::getInstance()->xMapRaised (display, window);
    juce::X11Symbols::getInstance()->xFlush (display);
#else
    juce::ignoreUnused (dialogueWindow, ownerWindow);
#endif
}

bool isComponentWindowViewable (const juce::Component& component)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = component.getPeer();
    auto* display = frameworkDisplay();
    if (peer == nullptr || display == nullptr)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const XErrorTrap trap (display);
    XWindowAttributes attributes{};
    const auto window = static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
#else
    return component.isShowing();
#endif
}
