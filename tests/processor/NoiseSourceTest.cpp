#include "processor/NoiseSource.h"

#include <gtest/gtest.h>

#include <random>

// The source writes its own form of the standard library's draws; seeded alike, the white ring holds
// exactly what std::normal_distribution over std::mt19937 gives (the GNU library's algorithm; other
// libraries draw their normals differently, so there only the statistics would match).
TEST (NoiseSource, WhiteNoiseIsTheStandardNormalDistributionOverTheMersenneTwister)
{
#if !defined(__GLIBCXX__)
    GTEST_SKIP() << "the draws follow the GNU standard library's normal distribution";
#endif
    NoiseSource source;
    source.seed (4321);
    std::mt19937 generator (4321);
    std::normal_distribution<double> distribution (0.0, NoiseSource::whiteStandardDeviation);

    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < NoiseSource::ringLength; ++i)
        {
            source.advance();
            ASSERT_EQ (source.getLastWhite(), distribution (generator)) << "draw " << i << " of pass " << pass;
        }
}

// A piece advances the rings as many single steps would, and keeps what it overwrote.
TEST (NoiseSource, APieceAdvancesLikeSingleStepsAndKeepsWhatItOverwrote)
{
    NoiseSource stepped, pieced;
    for (auto* source : {&stepped, &pieced})
    {
        source->seed (99);
        source->fillRings();
    }

    const double firstBefore = pieced.getPinkRing()[0];
    const auto piece = pieced.advancePiece (300);
    for (int i = 0; i < 300; ++i)
        stepped.advance();

    EXPECT_EQ (piece.firstWritten, 0);
    EXPECT_EQ (piece.length, 300);
    EXPECT_EQ (piece.previousPink[0], firstBefore);
    EXPECT_EQ (pieced.getWriteIndex(), stepped.getWriteIndex());
    for (int i = 0; i < NoiseSource::ringLength; ++i)
    {
        ASSERT_EQ (pieced.getPinkRing()[i], stepped.getPinkRing()[i]);
        ASSERT_EQ (pieced.getWhiteRing()[i], stepped.getWhiteRing()[i]);
    }
}
