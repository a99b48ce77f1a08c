// Compiled with JUCE_GUI_BASICS_INCLUDE_XHEADERS (CMakeLists.txt): the framework's X11 declarations.
#include "widgets/TopLevelFocus.h"

#include "widgets/X11WindowAncestors.h"
#include "widgets/XErrorTrap.h"

#if JUCE_LINUX || JUCE_BSD
namespace
{
// The window's ancestor that is a child of the root window (the window itself where it is one); 0
// where the window is gone.
::Window topLevelOf (::Display* display, ::Window window)
{
    const auto ancestors = x11WindowAncestors (display, window);
    if (!ancestors)
        return 0;
    return ancestors->empty() ? window : ancestors->back();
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
