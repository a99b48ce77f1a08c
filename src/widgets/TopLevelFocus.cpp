// Compiled with JUCE_GUI_BASICS_INCLUDE_XHEADERS (CMakeLists.txt): the framework's X11 declarations.
#include "widgets/TopLevelFocus.h"

#include "widgets/XErrorTrap.h"

#if JUCE_LINUX || JUCE_BSD
namespace
{
// Deeper than any host's nesting of a plug-in's window and any window manager's frames: the walk up
// stops there whatever the tree holds.
constexpr int mostLevels = 32;

// The window's ancestor that is a child of the root window (the window itself where it is one); 0
// where the window is gone.
::Window topLevelOf (::Display* display, ::Window window)
{
    auto* x11 = juce::X11Symbols::getInstance();
    for (int level = 0; level < mostLevels; ++level)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        const auto read = x11->xQueryTree (display, window, &root, &parent, &children, &count) != 0;
        if (children != nullptr)
            x11->xFree (children);
        if (!read)
            return 0;
        if (parent == 0 || parent == root)
            return window;
        window = parent;
    }
    return 0;
}
} // namespace
#endif

bool hasTheFocusLeftTheTopLevelOf (const juce::Component& component)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = component.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (peer == nullptr || display == nullptr)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const XErrorTrap trap (display);
    ::Window focus = 0;
    int revert = 0;
    juce::X11Symbols::getInstance()->xGetInputFocus (display, &focus, &revert);
    if (focus == None)
        return true;
    if (focus == PointerRoot)
        return false;
    const auto ownTopLevel = topLevelOf (
        display, static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle())));
    const auto focusTopLevel = topLevelOf (display, focus);
    return ownTopLevel != 0 && focusTopLevel != 0 && focusTopLevel != ownTopLevel;
#else
    juce::ignoreUnused (component);
    return false;
#endif
}
