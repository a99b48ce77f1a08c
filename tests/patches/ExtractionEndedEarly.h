// A start's writing of a factory bank ended after a given change on the disk (a bank file, its
// record or its note), as a kill, a crash or a power cut ends it: the extraction's step throws
// there, and nothing after it runs. Test thread.
#pragma once

#include "patches/FactoryPatchExtraction.h"

namespace vorda::test
{
// Whether the extraction was ended there (false: it finished before that change).
inline bool extractEndedAfterChange (int change, const std::vector<FactoryPatchFile>& bank,
                                     const juce::File& presetsRoot, const juce::File& extractedBankNote)
{
    struct Ended
    {
    };
    int changes = 0;
    FactoryExtractionSteps steps;
    steps.changed = [&changes, change]
    {
        if (++changes == change)
            throw Ended();
    };
    try
    {
        FactoryPatches::extract (bank, presetsRoot, extractedBankNote, steps);
        return false;
    }
    catch (const Ended&)
    {
        return true;
    }
}
} // namespace vorda::test
