// What the on-screen tests of editors under the tests' own window manager share: the browser's
// parts they press and read, on the screen, and the waits that handle the manager's events as they
// come (a click-to-focus manager holds a press until it has given the focus) besides the
// framework's. Needs the framework's X11 declarations (JUCE_GUI_BASICS_INCLUDE_XHEADERS), included
// after the test framework.
#pragma once

#include "EditorShellRig.h"

#include "browser/VORDA_PatchBrowser.h"
#include "support/HandledWindowEvents.h"
#include "support/ScriptedWindowManager.h"
#include "support/WaitLimits.h"
#include "support/WindowEvents.h"

#include <functional>

namespace vorda::test::browser_on_screen
{
// A minute: what a step awaits comes within a second even in a sanitizer build on a loaded machine;
// one that never comes fails the test.
constexpr int awaitedMilliseconds = 60000;

// A patch played by a click closes the browser: the tests show it again.
inline void showBrowser (VordaAudioProcessorEditor& editor)
{
    auto& browser = editor.getRootView().patchBrowser;
    browser.setVisible (true);
    browser.showLibraryView();
}

inline QVJuce_UPB_PatchLibrary& library (VordaAudioProcessorEditor& editor)
{
    return editor.getRootView().patchBrowser.library;
}

inline TextBar& search (VordaAudioProcessorEditor& editor)
{
    return library (editor).patchHeader.searchBar;
}

inline juce::Point<int> centreOf (juce::Component& component)
{
    return component.getScreenBounds().getCentre();
}

// The patch row's area on the screen; a failure where the list shows no such row.
inline juce::Rectangle<int> patchRowArea (VordaAudioProcessorEditor& editor, const juce::String& name)
{
    auto& list = library (editor).patchList;
    for (int row = 0; row < list.getNumRows(); ++row)
        if (list.getRowTree().getChild (row).getType().toString() == name)
            return list.localAreaToGlobal (list.getRowPosition (row, true));
    ADD_FAILURE() << "no row " << name;
    return {};
}

inline juce::Point<int> patchRow (VordaAudioProcessorEditor& editor, const juce::String& name)
{
    return patchRowArea (editor, name).getCentre();
}

inline juce::String playing (EditorShellRig& rig)
{
    return rig.processor->getPatchManager().getCurrentPatchName();
}

// Waits until the condition holds, handling the manager's events as they come and the framework's.
inline bool waitUntil (ScriptedWindowManager& manager, const std::function<bool()>& condition,
                       int limitMilliseconds = awaitedMilliseconds)
{
    return loopMessagesUntil (
        [&]
        {
            manager.handlePendingEvents();
            return condition();
        },
        limitMilliseconds);
}

// Everything the program has asked of the server by now has reached the manager and been handled,
// and every event the server has sent the program by now too: what did not happen by then was not
// set off by what came before.
inline void handleEverythingSent (ScriptedWindowManager& manager)
{
    EXPECT_TRUE (handleEveryWindowEvent());
    manager.handlePendingEvents();
    EXPECT_TRUE (handleEveryWindowEvent());
    EXPECT_TRUE (deliverPostedMessages());
}
} // namespace vorda::test::browser_on_screen
