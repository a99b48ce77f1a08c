// The window a file dialogue belongs to: the top-level window of the component it came from, in the
// standalone program its own window, in a host the host's window around the plug-in's, and under a
// window manager the window it manages (not the frame around it). The dialogue program is told that
// window, the process's environment never, and the desktop's zenity, whose file dialogue ignores
// what it is told, finds its window made transient for it all the same, and for the window a host
// makes anew around the editor while the dialogue is open. Windows another program's connection
// destroys at any moment of a look bring the host's X error handler nothing. Needs a display;
// without one these skip, and the test command runs them on a virtual display of their own. Compiled
// with JUCE_GUI_BASICS_INCLUDE_XHEADERS (tests/CMakeLists.txt): the framework's X11 declarations.
// The test framework comes before the X11 headers, whose macros (None, Bool) would meet its names.
#include <gtest/gtest.h>

#include "DesktopDialogueRig.h"
#include "support/WindowEvents.h"
#include "widgets/DialogueOwnerWindow.h"
#include "widgets/ProgramOnPath.h"

#include <dlfcn.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace vorda::test;

juce::uint64 windowIdOf (juce::Component& component)
{
    return static_cast<juce::uint64> (reinterpret_cast<juce::pointer_sized_uint> (component.getWindowHandle()));
}

::Display* frameworkDisplay()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

// As a window manager marks the windows it manages.
void markAsManaged (juce::uint64 window)
{
    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto state = juce::XWindowSystemUtilities::Atoms::getCreating (frameworkDisplay(), "WM_STATE");
    long normalState[2] = {1, 0};
    x11->xChangeProperty (frameworkDisplay(), static_cast<::Window> (window), state, state, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*> (normalState), 2);
    x11->xSync (frameworkDisplay(), False);
}

// The window whose _NET_WM_NAME is the title and the window it is transient for (0: none); nothing
// while no window of that title is shown.
std::optional<juce::uint64> transientForOfWindowTitled (const juce::String& title)
{
    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = frameworkDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto nameAtom = juce::XWindowSystemUtilities::Atoms::getCreating (display, "_NET_WM_NAME");
    std::vector<std::pair<::Window, int>> toRead{{x11->xDefaultRootWindow (display), 0}};
    for (std::size_t next = 0; next < toRead.size(); ++next)
    {
        const auto [window, level] = toRead[next];
        const juce::XWindowSystemUtilities::GetXProperty name (display, window, nameAtom, 0, 1024, false,
                                                               AnyPropertyType);
        if (name.success && name.numItems > 0 &&
            juce::String::fromUTF8 (reinterpret_cast<const char*> (name.data), static_cast<int> (name.numItems)) ==
                title)
        {
            const juce::XWindowSystemUtilities::GetXProperty owner (display, window, XA_WM_TRANSIENT_FOR, 0, 1, false,
                                                                    XA_WINDOW);
            if (!owner.success || owner.numItems < 1)
                return juce::uint64 (0);
            return static_cast<juce::uint64> (*reinterpret_cast<const unsigned long*> (owner.data));
        }
        if (level >= 3)
            continue;
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (x11->xQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
        {
            for (unsigned int i = 0; i < count; ++i)
                toRead.emplace_back (children[i], level + 1);
            x11->xFree (children);
        }
    }
    return std::nullopt;
}

// A component on screen as an editor is shown, and the window its dialogues must belong to.
struct Scene
{
    std::vector<std::unique_ptr<juce::Component>> windows;
    juce::Component* editor = nullptr;
    juce::uint64 owner = 0;
};

std::unique_ptr<juce::DocumentWindow> shownWindow (const juce::String& name)
{
    auto window = std::make_unique<juce::DocumentWindow> (name, juce::Colours::black, 0);
    window->setSize (640, 480);
    window->setVisible (true);
    return window;
}

// A component whose window is a child of the given one, as a host shows a plug-in's editor.
std::unique_ptr<juce::Component> embeddedIn (juce::Component& parent)
{
    auto component = std::make_unique<juce::Component>();
    component->setSize (400, 300);
    component->addToDesktop (0, parent.getWindowHandle());
    component->setVisible (true);
    return component;
}

struct SceneCase
{
    const char* what;
    std::function<Scene()> make;
};

std::vector<SceneCase> scenes()
{
    return {
        {"the standalone program's window, another window active",
         []
         {
             Scene scene;
             auto window = shownWindow ("Vorda");
             scene.editor = new juce::Component();
             scene.editor->setSize (400, 300);
             window->setContentOwned (scene.editor, true);
             auto other = shownWindow ("Another");
             other->grabKeyboardFocus();
             loopMessagesUntil ([&other] { return juce::TopLevelWindow::getActiveTopLevelWindow() == other.get(); });
             scene.owner = windowIdOf (*window);
             scene.windows.push_back (std::move (window));
             scene.windows.push_back (std::move (other));
             return scene;
         }},
        {"a plug-in's editor inside a host's window",
         []
         {
             Scene scene;
             auto host = shownWindow ("Host");
             auto editor = embeddedIn (*host);
             scene.owner = windowIdOf (*host);
             scene.editor = editor.get();
             scene.windows.push_back (std::move (editor));
             scene.windows.push_back (std::move (host));
             return scene;
         }},
        {"a host's window in a window manager's frame",
         []
         {
             Scene scene;
             auto frame = shownWindow ("Frame");
             auto client = embeddedIn (*frame);
             markAsManaged (windowIdOf (*client));
             auto editor = embeddedIn (*client);
             scene.owner = windowIdOf (*client);
             scene.editor = editor.get();
             scene.windows.push_back (std::move (editor));
             scene.windows.push_back (std::move (client));
             scene.windows.push_back (std::move (frame));
             return scene;
         }},
    };
}

class DesktopDialoguesOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr || frameworkDisplay() == nullptr)
            GTEST_SKIP() << "needs a display";

        vorda::test::ignoreXErrors();
    }

    juce::ScopedJuceInitialiser_GUI framework;
    DesktopDialogueRig rig;
};

// zenity hears the window through WINDOWID, kdialog through --attach; the process's own environment
// never holds it.
TEST_F (DesktopDialoguesOnScreen, EachDialogueProgramIsToldTheWindowTheDialogueCameFromAndTheProcessNever)
{
    ScopedEnvironmentVariable windowId ("WINDOWID");
    windowId.unset();
    for (const auto& sceneCase : scenes())
        for (const auto program : {DialogueProgram::zenity, DialogueProgram::kdialog})
        {
            SCOPED_TRACE (juce::String (programName (program)) + ", " + sceneCase.what);
            const auto scene = sceneCase.make();
            rig.use (program);
            auto request = rig.dialogues().front().request;
            request.owner = scene.editor;
            const auto outcome = rig.open (request, "cancel");
            ASSERT_TRUE (outcome.opened) << "the dialogue program never started";

            const auto owner = juce::String (scene.owner);
            EXPECT_EQ (outcome.dialogue.windowId, owner);
            if (program == DialogueProgram::kdialog)
            {
                EXPECT_TRUE (outcome.dialogue.arguments.joinIntoString (" ").contains ("--attach " + owner))
                    << outcome.dialogue.arguments.joinIntoString (" ");
            }
            EXPECT_EQ (outcome.windowIdWhileOpen, std::nullopt);
            EXPECT_EQ (outcome.windowIdAfter, std::nullopt);
        }
}

// The desktop's own zenity: a click on the window under its dialogue cannot hide the dialogue
// behind it, as the window manager keeps a transient window above the one it is transient for.
TEST_F (DesktopDialoguesOnScreen, TheDesktopsZenityDialogueIsTransientForTheWindowItCameFrom)
{
    rig.useTheDesktopsPrograms();
    rig.setKdeSession (false);
    ASSERT_TRUE (findProgramOnPath ("zenity").existsAsFile()) << "zenity is not installed (scripts/install-deps.sh)";

    for (const auto& sceneCase : scenes())
    {
        SCOPED_TRACE (sceneCase.what);
        const auto scene = sceneCase.make();
        auto request = rig.dialogues().front().request;
        request.title = "Save Patch " + juce::Uuid().toString();
        request.owner = scene.editor;
        rig.launch (request);

        std::optional<juce::uint64> transientFor;
        EXPECT_TRUE (loopMessagesUntil (
            [&]
            {
                transientFor = transientForOfWindowTitled (request.title);
                return rig.closed || (transientFor.has_value() && *transientFor != 0);
            }))
            << "zenity's dialogue never showed, or never became transient for a window";
        EXPECT_FALSE (rig.closed) << "zenity ended without showing its dialogue";
        EXPECT_EQ (transientFor, std::optional<juce::uint64> (scene.owner));
        rig.openDialogue.reset();
    }
}
// A host that makes a new window around the plug-in's editor each time the musician opens it: a
// dialogue still open when the window was closed belongs to the new window once it shows, and the
// window manager keeps it above that one.
TEST_F (DesktopDialoguesOnScreen, ADialogueStillOpenBelongsToTheWindowMadeAnewAroundItsEditor)
{
    rig.useTheDesktopsPrograms();
    rig.setKdeSession (false);
    ASSERT_TRUE (findProgramOnPath ("zenity").existsAsFile()) << "zenity is not installed (scripts/install-deps.sh)";

    auto host = shownWindow ("Host");
    auto editor = embeddedIn (*host);
    auto request = rig.dialogues().front().request;
    request.title = "Save Patch " + juce::Uuid().toString();
    request.owner = editor.get();
    rig.launch (request);
    const auto transientForIs = [&] (juce::uint64 owner)
    {
        return loopMessagesUntil ([&] { return rig.closed || transientForOfWindowTitled (request.title) == owner; }) &&
               !rig.closed;
    };
    ASSERT_TRUE (transientForIs (windowIdOf (*host))) << "zenity's dialogue never became transient for the host";

    editor->removeFromDesktop();
    host.reset();
    auto reopened = shownWindow ("Host");
    editor->addToDesktop (0, reopened->getWindowHandle());
    editor->setVisible (true);
    EXPECT_TRUE (transientForIs (windowIdOf (*reopened)))
        << "the dialogue still belongs to the window that went: "
        << juce::String (transientForOfWindowTitled (request.title).value_or (0)).toStdString();
    rig.openDialogue.reset();
}
// In a host the X error handler is the host's, for the whole process: GTK's (Ardour's) ends the
// process at any error. A dialogue's window may go at any moment (answered, its program ended), and
// a request naming it then must bring that handler nothing, and leave it in place.
int hostHandlerErrors = 0;
int countAsAHostDoes (::Display*, XErrorEvent*)
{
    ++hostHandlerErrors;
    return 0;
}

TEST_F (DesktopDialoguesOnScreen, AWindowGoneMeanwhileBringsTheHostsErrorHandlerNothing)
{
    auto host = shownWindow ("Host");
    juce::Component dialogue;
    dialogue.setSize (100, 100);
    dialogue.addToDesktop (0);
    const auto gone = windowIdOf (dialogue);
    dialogue.removeFromDesktop();

    auto* x11 = juce::X11Symbols::getInstance();
    hostHandlerErrors = 0;
    const auto previous = x11->xSetErrorHandler (countAsAHostDoes);
    keepDialogueWindowAbove (gone, windowIdOf (*host));
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        x11->xSync (frameworkDisplay(), False);
    }
    const auto inPlace = x11->xSetErrorHandler (previous);
    EXPECT_EQ (hostHandlerErrors, 0);
    EXPECT_EQ (inPlace, &countAsAHostDoes) << "the host's handler was not put back";
}

// The windows of another program, made through a connection of its own: they go when the test says,
// unknown to the framework's connection, as a dialogue program's windows go when it is answered or
// ends.
class OtherProgramsWindows
{
public:
    OtherProgramsWindows() : x11 (juce::X11Symbols::getInstance()), display (x11->xOpenDisplay (nullptr)) {}
    ~OtherProgramsWindows()
    {
        if (display == nullptr)
            return;
        closeAll();
        x11->xCloseDisplay (display);
    }

    bool isOpen() const noexcept { return display != nullptr; }

    // A window of the root, shown, that says it belongs to that process (_NET_WM_PID).
    ::Window open (long processId)
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        const auto window = x11->xCreateWindow (display, x11->xDefaultRootWindow (display), 10, 10, 50, 50, 0,
                                                CopyFromParent, InputOutput, nullptr, CWOverrideRedirect, &attributes);
        const auto processIdAtom = x11->xInternAtom (display, "_NET_WM_PID", False);
        x11->xChangeProperty (display, window, processIdAtom, XA_CARDINAL, 32, PropModeReplace,
                              reinterpret_cast<unsigned char*> (&processId), 1);
        x11->xMapWindow (display, window);
        x11->xSync (display, False);
        windows.push_back (window);
        return window;
    }

    // Every window goes; once this returns, the server has destroyed them.
    void closeAll()
    {
        for (const auto window : windows)
            x11->xDestroyWindow (display, window);
        windows.clear();
        x11->xSync (display, False);
    }

private:
    juce::X11Symbols* x11;
    ::Display* display;
    std::vector<::Window> windows;
};

// Runs a function after each of the framework connection's requests to the server, once the request
// has gone out (and its answer come back, where it has one), through Xlib's after-function.
class AfterEachRequest
{
public:
    using AfterFunction = int (*) (::Display*);
    explicit AfterEachRequest (std::function<void()> toRun)
    {
        current = std::move (toRun);
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
            setAfterFunction = reinterpret_cast<SetAfterFunction> (dlsym (x11, "XSetAfterFunction"));
        if (setAfterFunction != nullptr)
            previous = setAfterFunction (frameworkDisplay(), run);
    }
    ~AfterEachRequest()
    {
        if (setAfterFunction != nullptr)
            setAfterFunction (frameworkDisplay(), previous);
        current = nullptr;
    }
    bool isSet() const noexcept { return setAfterFunction != nullptr; }

private:
    using SetAfterFunction = AfterFunction (*) (::Display*, AfterFunction);
    static int run (::Display*)
    {
        if (current)
            current();
        return 0;
    }
    static inline std::function<void()> current;
    SetAfterFunction setAfterFunction = nullptr;
    AfterFunction previous = nullptr;
};

struct GoneMeanwhileCase
{
    const char* what;
    // Opens the other program's windows; the look at them, made while they may go.
    std::function<std::function<void()> (OtherProgramsWindows&, juce::uint64 owner)> prepare;
};

// The other program's windows go after the look's first request to the server, then in a new round
// after its second, and so on through every request it makes: whenever they go, the errors of the
// requests that named them stay with the look, and the host's handler is in place once it returns.
TEST_F (DesktopDialoguesOnScreen, WindowsGoneAtAnyMomentOfALookBringTheHostsErrorHandlerNothing)
{
    auto host = shownWindow ("Host");
    const auto owner = windowIdOf (*host);
    constexpr long dialogueProcess = 424242, anotherProcess = 434343;
    const GoneMeanwhileCase cases[] = {
        {"the look for the dialogue program's window to make transient",
         [] (OtherProgramsWindows& others, juce::uint64 ownerWindow)
         {
             others.open (anotherProcess);
             others.open (dialogueProcess);
             return std::function<void()> ([ownerWindow]
                                           { makeDialogueWindowTransientFor (dialogueProcess, ownerWindow); });
         }},
        {"the dialogue's window kept above its owner",
         [] (OtherProgramsWindows& others, juce::uint64 ownerWindow)
         {
             const auto dialogue = others.open (dialogueProcess);
             return std::function<void()> ([dialogue, ownerWindow]
                                           { keepDialogueWindowAbove (dialogue, ownerWindow); });
         }},
    };

    auto* x11 = juce::X11Symbols::getInstance();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A look reads a few hundred windows at most: one that makes more requests fails here.
        constexpr int mostRequests = 10000;
        bool everyMomentTried = false;
        for (int goneAfter = 1; goneAfter <= mostRequests && !everyMomentTried && !HasFailure(); ++goneAfter)
        {
            SCOPED_TRACE ("gone after request " + std::to_string (goneAfter));
            OtherProgramsWindows others;
            ASSERT_TRUE (others.isOpen());
            const auto look = c.prepare (others, owner);
            int requests = 0;
            bool gone = false;
            hostHandlerErrors = 0;
            const auto previous = x11->xSetErrorHandler (countAsAHostDoes);
            {
                const AfterEachRequest counting (
                    [&]
                    {
                        if (++requests == goneAfter)
                        {
                            others.closeAll();
                            gone = true;
                        }
                    });
                ASSERT_TRUE (counting.isSet());
                look();
            }
            {
                const juce::XWindowSystemUtilities::ScopedXLock lock;
                x11->xSync (frameworkDisplay(), False);
            }
            const auto inPlace = x11->xSetErrorHandler (previous);
            EXPECT_EQ (hostHandlerErrors, 0);
            EXPECT_EQ (inPlace, &countAsAHostDoes) << "the host's handler was not put back";
            // The look ended before its request of that number: every moment has been tried.
            everyMomentTried = !gone;
        }
        EXPECT_TRUE (everyMomentTried || HasFailure()) << "the look made more than " << mostRequests << " requests";
    }
}
} // namespace
