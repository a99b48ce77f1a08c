// Where the window system places a top-level window that draws its own title bar, and the frame a
// window manager draws around it. The framework asks for such a window's position as the corner of
// the window itself and counts no frame; a manager that frames it anyway (twm, which reads no
// request to leave the decoration off) takes that position for its frame's corner unless the
// window's gravity is static, and every manager takes each request as a move asked by the program:
// icewm pulls a window the musician put partly over its taskbar back above it, at every request.
// The framework sends the window's unchanged position again at the first paint after an idle spell
// (when it lets go of its drawing image); a manager also reads the gravity when it first places a
// window, where fluxbox puts a window asked near the top with static gravity into the screen's
// corner. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace tavrin
{
// From now on every window of this process that draws its own title bar tells the window manager to
// take a position asked for it as the corner of the window itself, wherever the manager puts a frame
// (the window's gravity is static), except a window kept by a WindowPlacement before it is placed.
// Once the framework has its display; again is harmless.
void placeOwnTitledWindowsByTheirOwnCorner();

// Keeps one top-level window drawing its own title bar where it is asked to be, and asks the window
// system for nothing it has already: the framework's requests for the bounds the window has are
// dropped. The window is first shown with the default gravity, so that every manager puts the
// window, or the frame it draws around it, where the window is asked to be: the place kept is that
// of the frame's corner (the window's own where there is no frame). Once the manager has placed the
// window the frame is known, and the window is asked once more for the place it wants with that
// frame (the whole frame on the screen), if the manager put the frame elsewhere. The manager has
// placed the window when the window is shown inside a frame that holds it: a manager may show the
// window in a frame still at the screen's corner and place that frame later (kwin puts it into a
// frame of one pixel there first), and every event of the window or of its frame until then looks
// again.
class WindowPlacement : private juce::ComponentListener, private juce::AsyncUpdater
{
public:
    // Where the window's own corner goes with a frame of the given size around it (none known
    // before the window is shown).
    using PlaceFor = std::function<juce::Point<int> (juce::BorderSize<int> frame)>;

    // Wants the window on the desktop (with its native window), not yet shown. From before the
    // framework first asks for the window's place.
    WindowPlacement (juce::Component& window, PlaceFor placeFor);
    ~WindowPlacement() override;

    // Where the window's own corner goes with a frame of the given size around it.
    juce::Point<int> wantedPosition (juce::BorderSize<int> frame = {}) const { return placeFor (frame); }

    // The position to ask for at the next start to put the window where it is now: the corner of the
    // frame around it where the window system has it, or where it is asked to go while that request
    // is unanswered.
    juce::Point<int> getPositionToKeep() const;

    // Whether the manager has placed the window in its frame (and the window has the static gravity
    // from then on).
    bool isPlaced() const noexcept { return placed; }
    // Whether the window is placed and the window system has answered the request that put its frame
    // where it wants it, if one was needed.
    bool isSettled() const noexcept { return placed && !unansweredRequest.has_value(); }

    // For the window system's calls: the placement keeping `window`, or null.
    static WindowPlacement* find (juce::Component& window);
    // Whether these bounds, in physical pixels, are those the framework last asked for or learnt
    // from the window system: asking for them again changes nothing.
    bool alreadyHas (juce::Rectangle<int> physicalBounds) const;
    // The size, in physical pixels, the framework last asked for or learnt from the window system.
    juce::Point<int> knownPhysicalSize() const;
    // The window's resized() or moved() has learnt these bounds from the window system, before this
    // placement hears of them: a request made from there is compared with them.
    void learnt (juce::Rectangle<int> bounds) { known = bounds; }
    // The framework has read an event of this native window: one of the window or of its frame may
    // tell that the manager has placed it.
    void windowSystemEventArrived (unsigned long nativeWindow);

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBroughtToFront (juce::Component&) override;
    void handleAsyncUpdate() override;
    void placeOnceTheManagerHas();
    void watchFrame (unsigned long frameWindow);

    juce::Component& window;
    PlaceFor placeFor;
    juce::Rectangle<int> known;
    juce::Point<int> askedBeforeShown;
    std::optional<juce::Point<int>> unansweredRequest;
    juce::Point<int> positionBeforeRequest;
    bool placed = false;
    // The manager's frame around the window, whose moves are watched until the window is placed.
    unsigned long watchedFrame = 0;

    JUCE_DECLARE_NON_COPYABLE (WindowPlacement)
};

// The component's native window on the screen as the window system has it now (the framework's
// record follows the manager's moves only as their events arrive), and the frame the window manager
// put it into: the manager's window that holds ours, a child of the root window, with its border
// (the window itself where it has no frame). Read in one piece, with the server held, so that a
// manager's move cannot fall between the two. In logical pixels; nothing without a native window or
// a window system.
struct WindowOnScreen
{
    juce::Rectangle<int> window, frame;
    // The manager's window holding ours (ours where it has none).
    unsigned long frameWindow = 0;
    // Whether the manager has placed the window: ours and every window holding it are mapped, and the
    // frame holds ours (in the server's pixels).
    bool placedByTheManager = false;

    juce::BorderSize<int> getFrameSize() const;
};
std::optional<WindowOnScreen> getWindowOnScreen (juce::Component& topLevel);
} // namespace tavrin
