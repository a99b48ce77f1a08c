// The smallest patch list the root view's keyboard commands need, until the browser's list replaces
// it: the library's records in name order, and moving the selection to the record after or before
// the selected one, which loads that patch through the patch manager. At either end it stays.
// Message thread only.
#pragma once

#include "patches/QVJuce_UniversalPatchManager.h"

class QVJuce_UPB_PatchList
{
public:
    explicit QVJuce_UPB_PatchList (QVJuce_UniversalPatchManager& manager);

    void selectNextPatch();
    void selectPreviousPatch();

    // The library's patch names, sorted without regard to case.
    juce::StringArray getPatchNames() const;

private:
    void selectRelative (int step);

    QVJuce_UniversalPatchManager& manager;

    JUCE_DECLARE_NON_COPYABLE (QVJuce_UPB_PatchList)
};
