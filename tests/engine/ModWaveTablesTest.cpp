/*
 * Pins down the contents and access rules of the modulation wave tables, entry by entry where the
 * values are exact. The fixture generates a fresh set of tables before a test body runs, while the
 * two plain tests build their own because they need a chosen random generator or tables that are
 * still empty. Expected values come either from fixed points of a shape or from recomputing the
 * formula beside the table. The remaining tests cover indices outside the range, the cosine
 * reference and reads that must not allocate.
 */
#include "engine/ModWaveTables.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace
{
constexpr double piRadians = 3.14159265358979323846;
constexpr int last = ModWaveTables::tableSize - 1;

class ModWaveTablesTest : public ::testing::Test
{
protected:
    void SetUp() override { tables.generate(); }

    ModWaveTables tables;
};

// Compares neighbours through a negated "greater than", so a NaN entry fails as well as a repeated
// or falling value.
bool risesStrictly (const float* table)
{
    for (int i = 1; i < ModWaveTables::tableSize; ++i)
        if (!(table[i] > table[i - 1]))
            return false;
    return true;
}
} // namespace

TEST_F (ModWaveTablesTest, LfoWavesHaveTheirShapesInListOrder)
{
    ASSERT_EQ (tables.waveCount(), 6);

    const float* triangle = tables.getWave (ModWaveTables::triangleWave);
    EXPECT_EQ (triangle[0], 0.0f);
    EXPECT_EQ (triangle[8192], 0.5f);
    EXPECT_EQ (triangle[16384], 1.0f);
    EXPECT_EQ (triangle[32768], 0.0f);
    EXPECT_EQ (triangle[49152], -1.0f);
    // The triangle moves by 1/16384 per entry and would be back at 0 at entry 65536, so the last
    // entry is one step short of it: -1/16384, written here as -2/32768.
    EXPECT_FLOAT_EQ (triangle[last], -2.0f / 32768.0f);

    const float* sine = tables.getWave (ModWaveTables::sineWave);
    EXPECT_EQ (sine[0], 0.0f);
    EXPECT_EQ (sine[16384], 1.0f);
    EXPECT_EQ (sine[49152], -1.0f);
    EXPECT_FLOAT_EQ (sine[1000], static_cast<float> (std::sin (2.0 * piRadians * 1000.0 / 65536.0)));

    const float* ramp = tables.getWave (ModWaveTables::rampWave);
    EXPECT_EQ (ramp[0], -1.0f);
    EXPECT_EQ (ramp[32768], 0.0f);
    // The ramp climbs 2/65536 per entry from -1, so the last entry stops one step below 1 and the
    // wrap to entry 0 does not repeat a value.
    EXPECT_FLOAT_EQ (ramp[last], 1.0f - 2.0f / 65536.0f);
    EXPECT_TRUE (risesStrictly (ramp));

    const float* unipolar = tables.getWave (ModWaveTables::unipolarSquareWave);
    const float* bipolar = tables.getWave (ModWaveTables::bipolarSquareWave);
    EXPECT_EQ (unipolar[0], 1.0f);
    EXPECT_EQ (unipolar[32767], 1.0f);
    EXPECT_EQ (unipolar[32768], 0.0f);
    EXPECT_EQ (unipolar[last], 0.0f);
    EXPECT_EQ (bipolar[32767], 1.0f);
    EXPECT_EQ (bipolar[32768], -1.0f);
}

TEST_F (ModWaveTablesTest, NoiseWaveFollowsTheRuntimeSequenceWithinMinusOneToOne)
{
    // A default-constructed generator has to start in the same state as the one that generate()
    // uses without an argument, otherwise the first entry already differs.
    RuntimeRandom reference;
    const float* noise = tables.getWave (ModWaveTables::noiseWave);
    double sum = 0.0;
    for (int i = 0; i < ModWaveTables::tableSize; ++i)
    {
        // Maps a draw onto the bipolar range: 0 gives -1, 16384 gives 0 and 32767 gives about
        // 0.99994. The division is done in double and rounded to float once, which the exact
        // comparison below relies on.
        const float expected = static_cast<float> ((reference.next() / 32768.0 - 0.5) * 2.0);
        ASSERT_EQ (noise[i], expected) << "entry " << i;
        ASSERT_GE (noise[i], -1.0f);
        ASSERT_LT (noise[i], 1.0f);
        sum += noise[i];
    }
    // For 65536 evenly spread values the mean has a standard deviation of about 0.0023, so 0.01
    // leaves room for chance but still catches a shifted range.
    EXPECT_NEAR (sum / ModWaveTables::tableSize, 0.0, 0.01);
}

TEST (ModWaveTables, NoiseDrawsFromAGivenGeneratorAndAdvancesIt)
{
    RuntimeRandom given (12345);
    RuntimeRandom reference (12345);
    ModWaveTables tables;
    tables.generate (given);

    EXPECT_EQ (tables.getWave (ModWaveTables::noiseWave)[0],
               static_cast<float> ((reference.next() / 32768.0 - 0.5) * 2.0));
    // Starts at 1 because the comparison above already took the first draw. After 65536 draws in
    // total both generators must agree on the next one, which shows that filling the tables leaves
    // the caller's generator one draw further per noise entry.
    for (int i = 1; i < ModWaveTables::tableSize; ++i)
        reference.next();
    EXPECT_EQ (given.next(), reference.next());
}

TEST_F (ModWaveTablesTest, ResponseCurvesPairSineAndPowerShapesWithRisingExponents)
{
    struct CurveCase
    {
        int index;
        bool sineShaped;
        double exponent;
    };
    // Even indices take a quarter sine and odd ones the plain ratio, both raised to the same
    // exponent. Halfway through, curve 6 gives sin(pi/4), about 0.7071, and curve 11 gives 0.5
    // squared, 0.25.
    const CurveCase cases[] = {{0, true, 0.25},  {1, false, 0.25}, {2, true, 0.5},  {3, false, 0.5},  {4, true, 0.75},
                               {5, false, 0.75}, {6, true, 1.0},   {7, false, 1.0}, {8, true, 1.5},   {9, false, 1.5},
                               {10, true, 2.0},  {11, false, 2.0}, {12, true, 3.0}, {13, false, 3.0}, {14, true, 4.0},
                               {15, false, 4.0}, {16, true, 6.0},  {17, false, 6.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("curve " + std::to_string (c.index));
        const float* curve = tables.curve (c.index);
        const auto shape = [&] (int i)
        {
            const double r = i / 65536.0;
            return static_cast<float> (std::pow (c.sineShaped ? std::sin (r * piRadians / 2.0) : r, c.exponent));
        };

        EXPECT_EQ (curve[0], 0.0f);
        // Exact equality holds only while the table is computed in double with the same order of
        // operations and rounded to float at the end.
        EXPECT_EQ (curve[last], shape (last));
        EXPECT_EQ (curve[16384], shape (16384));
        EXPECT_EQ (curve[32768], shape (32768));
        EXPECT_EQ (curve[50000], shape (50000));

        // Strict rise holds where float resolution allows; the flattest tops of the sine curves
        // may repeat a value between neighbours, so look at the whole curve in coarse steps.
        for (int i = 256; i < ModWaveTables::tableSize; i += 256)
            ASSERT_GT (curve[i], curve[i - 256]) << "at " << i;
    }

    // Curve 7 is the ratio itself and curve 17 its sixth power. Even the first step of curve 17, 2
    // to the power -96, is still a normal float, so these two can be checked between direct
    // neighbours.
    EXPECT_TRUE (risesStrictly (tables.curve (7)));
    EXPECT_TRUE (risesStrictly (tables.curve (17)));
}

TEST_F (ModWaveTablesTest, CurveIndicesOutsideTheRangeGiveTheLinearCurve)
{
    const float* linear = tables.curve (ModWaveTables::linearCurveIndex);
    EXPECT_EQ (linear[32768], 0.5f);
    // Compares pointers, so the fallback must hand out the linear table itself and not an equal
    // copy. 18 is the first index past the last curve.
    EXPECT_EQ (tables.curve (18), linear);
    EXPECT_EQ (tables.curve (-1), linear);
    EXPECT_EQ (tables.curve (1000), linear);
}

TEST_F (ModWaveTablesTest, WaveIndicesOutsideTheListAreRefused)
{
    EXPECT_EQ (tables.getWave (5), tables.getWave (ModWaveTables::noiseWave));

    for (int index : {6, -1})
    {
        // Written out instead of using EXPECT_THROW because the message text is checked too.
        // Reaching the line after the call means that nothing was thrown.
        try
        {
            tables.getWave (index);
            ADD_FAILURE() << "index " << index << " was accepted";
        }
        catch (const std::out_of_range& error)
        {
            EXPECT_STREQ (error.what(), "invalid vector subscript");
        }
    }
}

TEST (ModWaveTables, ReferenceIsTheFullCosineTableAndNeedsGeneratedTables)
{
    ModWaveTables tables;
    // Before generate() the two accessors differ: makeRef() throws, whereas curve() returns null,
    // so a caller of curve() has to check the pointer.
    EXPECT_THROW (tables.makeRef(), std::out_of_range);
    EXPECT_EQ (tables.curve (3), nullptr);

    tables.generate();
    const auto ref = tables.makeRef();
    ASSERT_NE (ref, nullptr);
    EXPECT_EQ (ref->length, 65536);
    EXPECT_TRUE (ref->name.empty());
    EXPECT_TRUE (ref->description.empty());
    EXPECT_EQ (ref->table[0], 1.0f);
    EXPECT_EQ (ref->table[32768], -1.0f);
    // A quarter turn of the cosine is not exactly zero in floating point, hence a tolerance here
    // and exact values at 0 and at half a turn.
    EXPECT_NEAR (ref->table[16384], 0.0f, 1.0e-7f);
    EXPECT_NE (ref->table, tables.getWave (ModWaveTables::sineWave));
}

TEST_F (ModWaveTablesTest, ReadsAllocateNothing)
{
    float sum = 0.0f;
    {
        vorda::test::AllocationGuard guard;
        // Begins at -1 so that the fallback for an index out of range is measured along with the
        // ordinary lookups.
        for (int index = -1; index <= ModWaveTables::responseCurveCount; ++index)
            sum += tables.curve (index)[12345];
        for (int wave = 0; wave < tables.waveCount(); ++wave)
            sum += tables.getWave (wave)[54321];
    }
    // Checked after the guard's scope has closed, so the test framework's own work is not counted.
    // Using the sum also gives the reads a visible result.
    EXPECT_TRUE (std::isfinite (sum));
}
