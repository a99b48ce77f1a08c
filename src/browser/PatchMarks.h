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
// `row` holds the patch's "path". A missing file, one outside the library's listed folders, or one
// that no longer reads as a patch, is left as it is and nothing else changes; so is everything when
// the file cannot be written. The result says why.
juce::Result updateFavourite (bool favourite, const juce::ValueTree& row, QVJuce_UniversalPatchManager& manager,
                              const PatchMarkCopies& copies = {});
// A rank below 0 removes "alpha" everywhere.
juce::Result updateAlpha (int rank, const juce::ValueTree& row, QVJuce_UniversalPatchManager& manager,
                          const PatchMarkCopies& copies = {});

// After a mark that could not be written: the row shows again the mark ("favourite" or "alpha")
// its patch file holds (the library record's when the file cannot be read). The row's listeners
// hear it; the caller keeps that from writing the mark again.
void showMarkOnDisk (juce::ValueTree& row, const juce::Identifier& mark, const QVJuce_UPB_MDL_Manager& library);
} // namespace PatchMarks
