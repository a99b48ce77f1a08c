// What the parameter display needs of the patch manager: the current patch's name and word when a
// patch is about to load, has changed, or was saved over its own file. The patch manager (or an
// adapter around it) implements it; the display is one of its listeners. Message thread.
#pragma once

#include <juce_core/juce_core.h>

class PatchNameSource
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // Synchronously, before a patch's parameters are applied.
        virtual void patchAboutToLoad() {}
        // After the current patch changed.
        virtual void patchChanged() = 0;
        // After the current patch's own file was overwritten by a save.
        virtual void currentPatchSaved() = 0;
    };

    virtual ~PatchNameSource() = default;

    // The "name" of the current patch's metadata; empty before the first load.
    virtual juce::String getCurrentPatchName() const = 0;
    // Appends the listener unless it is already there; null is ignored.
    virtual void addListener (Listener* listener) = 0;
    // Safe while listeners are being called.
    virtual void removeListener (Listener* listener) = 0;
};
