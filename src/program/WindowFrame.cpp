// Compiled with JUCE_GUI_BASICS_INCLUDE_XHEADERS (CMakeLists.txt): the framework's X11 declarations.
#include "program/WindowFrame.h"

namespace tavrin
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// The framework's own call, which the one below wraps.
juce::X11Symbols::XSetWMNormalHints frameworkSetNormalHints = nullptr;

bool drawsItsOwnTitleBar (::Window window)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            if (reinterpret_cast<::Window> (peer->getNativeHandle()) == window)
                return (peer->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) == 0;
    return false;
}

// The framework writes a window's size hints whenever it moves or constrains it, each time anew, and
// asks for the move right after: the gravity goes into every write, so the manager has it when it
// reads the move. (A window with the manager's own title bar is asked for by its frame's corner and
// keeps the default gravity.)
void setNormalHintsWithStaticGravity (::Display* display, ::Window window, XSizeHints* hints)
{
    if (hints != nullptr && drawsItsOwnTitleBar (window))
    {
        hints->flags |= PWinGravity;
        hints->win_gravity = StaticGravity;
    }
    frameworkSetNormalHints (display, window, hints);
}
} // namespace
#endif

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
#endif
}

std::optional<juce::Point<int>> getWindowPositionOnScreen (juce::Component& topLevel)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = topLevel.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return std::nullopt;

    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto window = reinterpret_cast<::Window> (peer->getNativeHandle());
    const auto root = x11->xRootWindow (display, x11->xDefaultScreen (display));

    int screenX = 0, screenY = 0;
    ::Window child = 0;
    if (x11->xTranslateCoordinates (display, window, root, 0, 0, &screenX, &screenY, &child) == 0)
        return std::nullopt;
    return juce::Desktop::getInstance().getDisplays().physicalToLogical (juce::Point<int> (screenX, screenY));
#else
    juce::ignoreUnused (topLevel);
    return std::nullopt;
#endif
}
} // namespace tavrin
