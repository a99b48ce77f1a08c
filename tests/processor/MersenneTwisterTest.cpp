#include "processor/MersenneTwister.h"

#include <gtest/gtest.h>

#include <random>

// The standard fixes every output of MT19937 for a given seed, so the twister must give exactly what
// std::mt19937 gives, through several regenerations of its state.
TEST (MersenneTwister, GivesTheStandardGeneratorsNumbersForEverySeed)
{
    for (const std::uint32_t seed : {0u, 1u, 5489u, 4321u, 0xffffffffu})
    {
        MersenneTwister twister (seed);
        std::mt19937 standard (seed);
        for (int i = 0; i < 4 * MersenneTwister::stateSize + 17; ++i)
            ASSERT_EQ (twister(), standard()) << "seed " << seed << ", draw " << i;
    }
}

TEST (MersenneTwister, ReseedingStartsTheSequenceAgain)
{
    MersenneTwister twister;
    for (int i = 0; i < 9999; ++i)
        twister();
    EXPECT_EQ (twister(), 4123659995u) << "the standard's ten-thousandth draw of the default seed";

    twister.seed (77);
    std::mt19937 standard (77);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (twister(), standard());
}
