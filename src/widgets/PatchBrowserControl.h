// What the key and patch strip drives of the patch browser, which lives beside the views: the
// browser itself (shown and hidden by the root view), its library and save form (whose visibility the
// strip's BROWSE and SAVE show), the two views, quick save and the previous and next patch of its
// list. The browser implements it. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatchBrowserControl
{
public:
    virtual ~PatchBrowserControl() = default;

    virtual juce::Component& getBrowserComponent() = 0;
    virtual juce::Component& getLibraryComponent() = 0;
    virtual juce::Component& getSaveFormComponent() = 0;

    // The library in front, the save form hidden.
    virtual void showLibraryView() = 0;
    // The save form in front.
    virtual void showSaveView() = 0;
    // Saves the current patch over its own file without asking.
    virtual void quickSave() = 0;
    // The patch before or after the current one in the browser's list, loaded.
    virtual void selectPreviousPatch() = 0;
    virtual void selectNextPatch() = 0;
};
