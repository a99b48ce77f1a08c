// What the parameter display hears of the patch manager, passed on by a GUI-side adapter so the
// patch manager needs nothing of the editor: the current patch's name, and its about-to-load,
// changed and saved events. patchChanged arrives on the message thread and goes on at once; a save
// from another thread is handed to the message thread. patchAboutToLoad goes on only when a load
// runs on the message thread (the display does nothing with it; a host's loading thread must not
// touch the editor). Message thread, except the manager's callbacks.
#pragma once

#include "patches/QVJuce_UniversalPatchManager.h"
#include "widgets/PatchNameSource.h"

#include <algorithm>
#include <atomic>
#include <vector>

class PatchManagerNameSource : public PatchNameSource,
                               private QVJuce_UniversalPatchManager::Listener,
                               private juce::AsyncUpdater
{
public:
    explicit PatchManagerNameSource (QVJuce_UniversalPatchManager& manager);
    ~PatchManagerNameSource() override;

    juce::String getCurrentPatchName() const override;
    void addListener (PatchNameSource::Listener* listener) override;
    void removeListener (PatchNameSource::Listener* listener) override;

    int getNumListeners() const { return static_cast<int> (listeners.size()); }

private:
    void patchAboutToLoad (QVJuce_UniversalPatchManager& manager) override;
    void patchChanged (QVJuce_UniversalPatchManager& manager) override;
    void currentPatchSaved (QVJuce_UniversalPatchManager& manager) override;
    void handleAsyncUpdate() override;
    // Calls each listener still registered when its turn comes (one may remove another).
    template <typename Call> void callListeners (Call&& call)
    {
        const auto listenersNow = listeners;
        for (auto* listener : listenersNow)
            if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
                call (*listener);
    }

    QVJuce_UniversalPatchManager& manager;
    std::vector<PatchNameSource::Listener*> listeners;
    std::atomic<bool> savePending{false};

    JUCE_DECLARE_NON_COPYABLE (PatchManagerNameSource)
};
