#include "processor/NoiseSource.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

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

// A piece advances the rings as many single steps would, and keeps what it overwrote: pieces of every
// length, one starting with the polar method's spare value pending, one wrapping round the rings' end.
TEST (NoiseSource, PiecesAdvanceLikeSingleStepsAndKeepWhatTheyOverwrote)
{
    NoiseSource stepped, pieced;
    for (auto* source : {&stepped, &pieced})
    {
        source->seed (99);
        source->fillRings();
        // An odd number of draws leaves a spare value for the first piece; the last piece wraps.
        for (int i = 0; i < NoiseSource::ringLength - 1330; ++i)
            source->advance();
    }

    for (const int length : {1, 2, 300, 511, 512, 7})
    {
        const int firstWritten = pieced.getWriteIndex();
        std::vector<double> before;
        for (int i = 0; i < length; ++i)
            before.push_back (pieced.getPinkRing()[(firstWritten + i) % NoiseSource::ringLength]);

        const auto piece = pieced.advancePiece (length);
        for (int i = 0; i < length; ++i)
            stepped.advance();

        EXPECT_EQ (piece.firstWritten, firstWritten);
        ASSERT_EQ (piece.length, length);
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (piece.previousPink[i], before[static_cast<std::size_t> (i)]) << "piece of " << length;
        EXPECT_EQ (pieced.getWriteIndex(), stepped.getWriteIndex());
        EXPECT_EQ (pieced.getLastWhite(), stepped.getLastWhite());
        for (int i = 0; i < NoiseSource::ringLength; ++i)
        {
            ASSERT_EQ (pieced.getPinkRing()[i], stepped.getPinkRing()[i]) << "piece of " << length;
            ASSERT_EQ (pieced.getWhiteRing()[i], stepped.getWhiteRing()[i]) << "piece of " << length;
        }
    }
    EXPECT_LT (pieced.getWriteIndex(), 1330) << "the pieces went round the rings' end";
}
