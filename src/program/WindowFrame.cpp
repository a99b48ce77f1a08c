// Compiled with JUCE_GUI_BASICS_INCLUDE_XHEADERS (CMakeLists.txt): the framework's X11 declarations.
#include "program/WindowFrame.h"

namespace tavrin
{
std::optional<juce::Point<int>> getFramePosition (juce::Component& topLevel)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = topLevel.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return std::nullopt;

    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto window = reinterpret_cast<::Window> (peer->getNativeHandle());

    ::Window root = 0, parent = 0, child = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (x11->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return std::nullopt;
    if (children != nullptr)
        x11->xFree (children);

    int x = 0, y = 0, screenX = 0, screenY = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (x11->xGetGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth) == 0 ||
        x11->xTranslateCoordinates (display, window, root, 0, 0, &screenX, &screenY, &child) == 0)
        return std::nullopt;

    // In a frame: our window's corner on the screen less its place inside the frame.
    if (parent != 0 && parent != root)
    {
        screenX -= x;
        screenY -= y;
    }
    return juce::Desktop::getInstance().getDisplays().physicalToLogical (juce::Point<int> (screenX, screenY));
#else
    juce::ignoreUnused (topLevel);
    return std::nullopt;
#endif
}
} // namespace tavrin
