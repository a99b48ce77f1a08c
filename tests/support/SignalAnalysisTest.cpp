/*
 * Checks the signal measurements against signals whose answers are known beforehand, and the heap
 * counting of AllocationGuard against a known number of allocations. The sine test feeds one
 * synthesised tone to each level and pitch function, so the two pitch methods are held to the same
 * frequency.
 */
#include "support/SignalAnalysis.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vorda::test;

TEST (SignalAnalysis, MeasuresASineItsLevelAndPitch)
{
    const auto tone = sine (440.0, 48000.0, 48000, 0.5);

    EXPECT_NEAR (rms (tone), 0.5 / std::sqrt (2.0), 1.0e-4);
    EXPECT_NEAR (peak (tone), 0.5, 1.0e-4);
    EXPECT_NEAR (frequencyByZeroCrossings (tone, 48000.0), 440.0, 0.01);
    // Bins lie about 0.73 Hz apart at this length, hence a wider tolerance than for the crossings.
    EXPECT_NEAR (frequencyBySpectrum (tone, 48000.0), 440.0, 0.5);
    EXPECT_NEAR (amplitudeAt (tone, 48000.0, 440.0), 0.5, 0.005);
    EXPECT_LT (amplitudeAt (tone, 48000.0, 880.0), 1.0e-3);
}

TEST (SignalAnalysis, FindsOnsetAndSilence)
{
    Signal signal (100, 0.0);
    EXPECT_TRUE (isSilent (signal));
    EXPECT_EQ (firstSampleAbove (signal, 0.1), -1);

    signal[37] = 0.25;
    EXPECT_FALSE (isSilent (signal));
    EXPECT_EQ (firstSampleAbove (signal, 0.1), 37);
}

TEST (AllocationGuard, CountsHeapUseOnlyInsideItsScope)
{
    if (!AllocationGuard::isActive())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";

    AllocationGuard guard;
    {
        auto* block = new std::vector<int> (16);
        delete block;
    }
    // One allocation for the vector object and one for its 16 elements; the delete frees both.
    EXPECT_EQ (guard.allocations(), 2u);
    EXPECT_EQ (guard.deallocations(), 2u);
    guard.dismiss();

    int onTheStack[16] = {};
    EXPECT_NO_HEAP_USE (onTheStack[3] = 4);
    EXPECT_EQ (onTheStack[3], 4);
}
