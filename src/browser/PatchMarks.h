// The favourite and alpha marks a patch row is given in the browser: written into the patch file
// (through a temporary file renamed over it, so a failed write leaves the old file) and into every
// copy of the patch's metadata the browser holds, so the lists, the save form, the current patch
// and the metadata library agree. A mark never selects or loads a patch and never changes the
// sound. Message thread.
#pragma once

#include "patches/QVJuce_UniversalPatchManager.h"

// The copies besides the library and the current patch: the library's filter-stage trees (their
// children are matched by "name") and the save form's form tree ("IVT"), where the browser has them.
struct PatchMarkCopies
{
    juce::Array<juce::ValueTree> filterStageTrees;
    juce::ValueTree formTree;
};

namespace PatchMarks
{
// `row` holds the patch's "path". A missing file, or one that no longer reads as a patch, is left as
// it is and nothing else changes; the result says why.
juce::Result updateFavourite (bool favourite, const juce::ValueTree& row, QVJuce_UniversalPatchManager& manager,
                              const PatchMarkCopies& copies = {});
// A rank below 0 removes "alpha" everywhere.
juce::Result updateAlpha (int rank, const juce::ValueTree& row, QVJuce_UniversalPatchManager& manager,
                          const PatchMarkCopies& copies = {});
} // namespace PatchMarks
