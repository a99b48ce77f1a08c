/*
 * Compares MatrixReverb's per-sample output with values worked out independently from its
 * settings. The helpers predict when the first echo of an impulse arrives and how loud it is, and
 * the tests measure the real one against that. Further tests cover the pre-delay, the tail at the
 * corners of the ranges, a change of sample rate, random settings with noise and then silence, and
 * heap use. The reverb keeps its state between calls, so tests that need a known start build a new
 * one.
 */
#include "engine/MatrixReverb.h"

#include "support/AllocationGuard.h"
#include "support/SignalAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

using vorda::test::Signal;

namespace
{
constexpr double twoPi = 6.28318530717958647692;

// The defaults give no pre-delay, the smallest size, no recirculation and no modulation, so a test
// sets only what it varies. Some tests fill it by position, so the order of the fields matters.
struct Settings
{
    float preDelay = 0.0f;
    float size = 0.0f;
    float decay = 0.0f;
    float modFrequency = 1.0f;
    float modDepth = 0.0f;
    float tilt = 0.0f;
};

struct ReverbSignal
{
    Signal left;
    Signal right;
};

// Feeds one impulse per channel at the first sample and records the wet output.
ReverbSignal renderImpulse (MatrixReverb& reverb, const Settings& s, std::size_t length, float leftImpulse = 1.0f,
                            float rightImpulse = 1.0f)
{
    ReverbSignal out{Signal (length), Signal (length)};
    for (std::size_t n = 0; n < length; ++n)
    {
        // With the impulse at sample 0, an index in the output is also the delay in samples.
        const bool first = n == 0;
        const auto wet = reverb.processStereo (first ? leftImpulse : 0.0f, first ? rightImpulse : 0.0f, s.preDelay,
                                               s.size, s.decay, s.modFrequency, s.modDepth, s.tilt);
        out.left[n] = wet.left;
        out.right[n] = wet.right;
    }
    return out;
}

double onePoleCoefficient (double frequency, double rate)
{
    // The share of the way to its input that a one-pole low-pass moves in one sample: about 0.0026
    // for 20 Hz at 48 kHz, and about 0.927 for 20 kHz.
    return 1.0 - std::exp (-frequency * twoPi / rate);
}

// Level of the first echo of a unit impulse: line 0's copy through the low-cut and high-cut, scaled.
double firstEchoLevel (double tilt, double rate)
{
    // A positive tilt raises the low-cut and a negative one lowers the high-cut, while the other
    // filter stays at its end of the range. Tilt 0.5 gives 0.25 x 1980 + 20 = 515 Hz for the
    // low-cut; tilt -0.5 gives 0.25 x 19980 + 20 = 5015 Hz for the high-cut.
    const double lowCutFrequency = std::pow (std::max (0.0, tilt), 2.0) * 1980.0 + 20.0;
    const double highCutFrequency = std::pow (std::min (1.0, tilt + 1.0), 2.0) * 19980.0 + 20.0;
    // Only the first sample of the filters' response counts: the low-cut lets through 1 minus its
    // coefficient, the high-cut exactly its coefficient. At tilt 0 and 48 kHz that is 0.35 x
    // 0.9974 x 0.927, about 0.324.
    return 0.35 * (1.0 - onePoleCoefficient (lowCutFrequency, rate)) * onePoleCoefficient (highCutFrequency, rate);
}

// Line 0 sits 7 ms (times 1 + 9 x size) away, moved 0.5 ms shorter on the left and longer on the right;
// the interpolating read lands one sample behind the nominal delay.
double firstEchoDelay (double size, double channelOffset, double rate)
{
    // At size 0 and 48 kHz the left echo is due at 48000 x 0.0065 + 1 = 313 samples and the right
    // one at 361. At 44.1 kHz the left delay is 287.65, which is not a whole number.
    return rate * (0.007 * (1.0 + 9.0 * size) + channelOffset) + 1.0;
}

// Index of the first echo's first sample and the share of the echo it carries: a fractional delay
// splits the echo between two neighbouring samples.
struct EchoStart
{
    long index;
    double share;
};

EchoStart firstEchoStart (double delay)
{
    // A delay of 287.65 gives index 287 with a share of 0.35. The small addition keeps a delay
    // that rounding left just under 313 from being floored to 312, and the max then holds its
    // share at 1.
    const double whole = std::floor (delay + 1.0e-3);
    return {static_cast<long> (whole), 1.0 - std::max (0.0, delay - whole)};
}

long firstEchoIndex (double size, double channelOffset, double rate)
{
    return firstEchoStart (firstEchoDelay (size, channelOffset, rate)).index;
}

} // namespace

TEST (MatrixReverb, WithoutDecayEachChannelHearsOneFilteredEchoOfItsFirstLine)
{
    struct EchoCase
    {
        float rate;
        float size;
        float tilt;
    };
    // The sizes stretch the delay, the tilts move one filter at a time, and the rates check that
    // delays and coefficients both scale.
    const EchoCase cases[] = {{44100.0f, 0.0f, 0.0f},  {48000.0f, 0.0f, 0.0f},  {48000.0f, 0.5f, 0.0f},
                              {48000.0f, 1.0f, 0.0f},  {48000.0f, 0.0f, -1.0f}, {48000.0f, 0.0f, -0.5f},
                              {48000.0f, 0.0f, 0.5f},  {48000.0f, 0.0f, 1.0f},  {96000.0f, 1.0f, 0.0f},
                              {192000.0f, 0.0f, 0.0f}, {192000.0f, 1.0f, 1.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("rate " + std::to_string (c.rate) + " size " + std::to_string (c.size) + " tilt " +
                      std::to_string (c.tilt));
        MatrixReverb reverb (c.rate);
        Settings settings;
        settings.size = c.size;
        settings.tilt = c.tilt;
        // The right impulse is half the left, so a swapped or mixed channel shows in the levels.
        const auto wet = renderImpulse (reverb, settings, static_cast<std::size_t> (c.rate * 0.4f), 1.0f, 0.5f);

        const auto left = firstEchoStart (firstEchoDelay (c.size, -0.0005, c.rate));
        const auto right = firstEchoStart (firstEchoDelay (c.size, 0.0005, c.rate));
        const long leftEcho = left.index;
        const long rightEcho = right.index;
        const double level = firstEchoLevel (c.tilt, c.rate);

        // The threshold follows the predicted level because the levels differ widely: at tilt -1
        // and 48 kHz the echo is only about 0.0009, which a fixed limit of 0.001 would miss.
        EXPECT_EQ (vorda::test::firstSampleAbove (wet.left, 1.0e-3 * level), leftEcho);
        EXPECT_EQ (vorda::test::firstSampleAbove (wet.right, 1.0e-3 * level), rightEcho);
        EXPECT_NEAR (wet.left[static_cast<std::size_t> (leftEcho)], left.share * level, level * 1.0e-3);
        EXPECT_NEAR (wet.right[static_cast<std::size_t> (rightEcho)], right.share * 0.5 * level, level * 1.0e-3);

        // The range stops before the sample just ahead of the echo, since a delay rounded slightly
        // below a whole number puts a trace of the echo there. Everything earlier must be exactly
        // zero.
        EXPECT_TRUE (vorda::test::isSilent (Signal (wet.left.begin(), wet.left.begin() + leftEcho - 1), 0.0));
        EXPECT_TRUE (vorda::test::isSilent (Signal (wet.right.begin(), wet.right.begin() + rightEcho - 1), 0.0));

        // No recirculation: after the echo only the filters' own short tail remains.
        EXPECT_LT (vorda::test::peak (wet.left, static_cast<std::size_t> (leftEcho + 64)), 0.01 * 0.35);
        EXPECT_LT (vorda::test::peak (wet.right, static_cast<std::size_t> (rightEcho + 64)), 0.01 * 0.35);
    }
}

TEST (MatrixReverb, PreDelayShiftsTheOnsetByWholeSamplesUpToOneSecond)
{
    for (const float rate : {44100.0f, 48000.0f})
    {
        struct PreDelayCase
        {
            float seconds;
            long expectedShift;
        };
        const long oneSecond = static_cast<long> (rate);
        // Fractions of a sample are dropped, so 1.5 samples shift the echo by 1 and half a sample
        // short of a second shifts it by one sample less than the rate. Requests beyond one second
        // act like one second.
        const PreDelayCase cases[] = {{0.0f, 0},
                                      {1.5f / rate, 1},
                                      {0.25f, oneSecond / 4},
                                      {0.5f, oneSecond / 2},
                                      {(rate - 0.5f) / rate, oneSecond - 1},
                                      {1.0f, oneSecond},
                                      {3.0f, oneSecond}};

        const long undelayedEcho = firstEchoIndex (0.0, -0.0005, rate);
        for (const auto& c : cases)
        {
            SCOPED_TRACE ("rate " + std::to_string (rate) + " pre-delay " + std::to_string (c.seconds));
            MatrixReverb reverb (rate);
            Settings settings;
            settings.preDelay = c.seconds;
            // Long enough for the largest pre-delay of 1 s plus the first echo a few milliseconds
            // later.
            const auto wet = renderImpulse (reverb, settings, static_cast<std::size_t> (rate * 1.1f));

            EXPECT_EQ (vorda::test::firstSampleAbove (wet.left, 1.0e-4) - undelayedEcho, c.expectedShift);
            EXPECT_EQ (vorda::test::firstSampleAbove (wet.right, 1.0e-4) - firstEchoIndex (0.0, 0.0005, rate),
                       c.expectedShift);
        }
    }
}

TEST (MatrixReverb, TailGrowsWithDecayAndDiesAtEveryCornerOfTheRanges)
{
    // Without flushing denormals, filter tails could linger as tiny values and the exact silence
    // demanded at decay 0 might not come.
    juce::ScopedNoDenormals noDenormals;
    constexpr float rate = 48000.0f;
    const auto window = [] (double fromSeconds) { return static_cast<std::size_t> (fromSeconds * rate); };

    for (const float size : {0.0f, 1.0f})
        for (const float modFrequency : {0.05f, 5.0f})
            for (const float modDepth : {0.0f, 1.0f})
                for (const float tilt : {-1.0f, 1.0f})
                {
                    SCOPED_TRACE ("size " + std::to_string (size) + " mod " + std::to_string (modFrequency) +
                                  " Hz depth " + std::to_string (modDepth) + " tilt " + std::to_string (tilt));
                    // Starts below any possible level so that the first decay has nothing to beat.
                    // The decays must stay in rising order, because each tail is compared with the
                    // one before it.
                    double previousTail = -1.0;
                    for (const float decay : {0.0f, 0.5f, 1.0f})
                    {
                        SCOPED_TRACE ("decay " + std::to_string (decay));
                        MatrixReverb reverb (rate);
                        const Settings settings{0.0f, size, decay, modFrequency, modDepth, tilt};
                        const auto wet = renderImpulse (reverb, settings, window (1.5));

                        EXPECT_LT (vorda::test::peak (wet.left), 0.5);
                        EXPECT_LT (vorda::test::peak (wet.right), 0.5);

                        const double early = vorda::test::rms (wet.left, 0, window (0.5));
                        const double tail = vorda::test::rms (wet.left, window (1.0), window (1.5));
                        if (decay == 0.0f)
                        {
                            // Without recirculation the last half second must be exactly zero. The
                            // tail stored for the next round is then 0, so decay 0.5 has to leave
                            // something audible to the comparison.
                            const Signal late (wet.left.begin() + static_cast<long> (window (1.0)), wet.left.end());
                            EXPECT_TRUE (vorda::test::isSilent (late, 0.0));
                        }
                        else
                        {
                            EXPECT_GT (tail, previousTail);
                            EXPECT_LT (tail, early);
                        }
                        previousTail = tail;
                    }
                }
}

TEST (MatrixReverb, PreparingForANewRateBehavesLikeAFreshUnitAtThatRate)
{
    const Settings settings{0.0f, 0.3f, 0.6f, 1.0f, 0.0f, 0.4f};

    MatrixReverb reprepared (48000.0f);
    // Leaves sound in the delay lines and filters at the old rate, which prepare must clear
    // completely.
    renderImpulse (reprepared, settings, 2000);
    reprepared.prepare (96000.0f);

    MatrixReverb fresh (96000.0f);

    const auto expected = renderImpulse (fresh, settings, 40000);
    const auto actual = renderImpulse (reprepared, settings, 40000);
    // Compared for exact equality, so even a faint remainder of the earlier sound or a coefficient
    // kept from 48 kHz fails.
    EXPECT_EQ (actual.left, expected.left);
    EXPECT_EQ (actual.right, expected.right);
}

TEST (MatrixReverb, RandomSettingsAtEveryRateStayBoundedAndFallToExactSilence)
{
    juce::ScopedNoDenormals noDenormals;
    // The fixed seed repeats the same run each time; adding, removing or reordering draws changes
    // everything that follows.
    std::mt19937 generator (20240611u);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_real_distribution<float> bipolar (-1.0f, 1.0f);
    std::uniform_int_distribution<int> holdSamples (1, 4096);

    for (const float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f})
    {
        SCOPED_TRACE ("rate " + std::to_string (rate));
        MatrixReverb reverb (rate);
        Settings s;
        // Draws every setting anew within its range, with the decay capped by the caller so that
        // the silent phase can be made to die out.
        const auto drawSettings = [&] (float maximumDecay)
        {
            s.preDelay = unit (generator);
            s.size = unit (generator);
            s.decay = unit (generator) * maximumDecay;
            s.modFrequency = 0.05f + unit (generator) * 4.95f;
            s.modDepth = unit (generator);
            s.tilt = bipolar (generator);
            // The range ends themselves come up now and then.
            if (unit (generator) < 0.2f)
                s.decay = maximumDecay;
            if (unit (generator) < 0.2f)
                s.size = 1.0f;
        };

        // Writes its results through the references, so the caller decides what carries over from
        // one run to the next. A non-finite sample ends the run at once, since it would spoil all
        // later output.
        const auto runFor = [&] (long samples, bool withInput, float maximumDecay, long& lastNonZero, double& largest)
        {
            // Starting at 0 makes the first sample draw settings. A hold of 3 drawn at sample 0
            // then brings the next draw at sample 3.
            long untilChange = 0;
            for (long n = 0; n < samples; ++n)
            {
                if (--untilChange <= 0)
                {
                    drawSettings (maximumDecay);
                    untilChange = holdSamples (generator);
                }
                const float left = withInput ? bipolar (generator) : 0.0f;
                const float right = withInput ? bipolar (generator) : 0.0f;
                const auto wet =
                    reverb.processStereo (left, right, s.preDelay, s.size, s.decay, s.modFrequency, s.modDepth, s.tilt);
                if (!std::isfinite (wet.left) || !std::isfinite (wet.right))
                {
                    ADD_FAILURE() << "non-finite output at sample " << n;
                    return;
                }
                largest = std::max (
                    {largest, static_cast<double> (std::abs (wet.left)), static_cast<double> (std::abs (wet.right))});
                // An exact comparison on purpose: a tail that is merely very quiet still counts as
                // sound.
                if (wet.left != 0.0f || wet.right != 0.0f)
                    lastNonZero = n;
            }
        };

        long lastNonZero = 0;
        double largest = 0.0;
        runFor (static_cast<long> (rate * 4.0f), true, 1.0f, lastNonZero, largest);
        EXPECT_LT (largest, 4.0);

        // A long decay can ring for many minutes; with the decay turned down the tail must reach true
        // zero (the pre-delay and the lines hold at most 1.3 s) and stay there.
        lastNonZero = 0;
        // The last non-zero sample must come before the final 2 s of the minute, at 48 kHz before
        // sample 2784000 of 2880000. Those 2 s exceed the 1.3 s the reverb can hold, so anything
        // still circulating would surface within them.
        const long tailSamples = static_cast<long> (rate * 60.0f);
        runFor (tailSamples, false, 0.25f, lastNonZero, largest);
        EXPECT_LT (lastNonZero, tailSamples - static_cast<long> (rate * 2.0f));
    }
}

TEST (MatrixReverb, ProcessingAllocatesNothing)
{
    MatrixReverb reverb (48000.0f);
    std::mt19937 generator (7u);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    float sum = 0.0f;
    // Created after the reverb and the generator, so that only the processing falls under the
    // guard.
    vorda::test::AllocationGuard guard;
    for (int n = 0; n < 48000; ++n)
    {
        // C++ does not fix the order in which these arguments draw their numbers, so the values
        // may differ between compilers. That does no harm here, since no particular output is
        // expected.
        const auto wet = reverb.processStereo (unit (generator) - 0.5f, unit (generator) - 0.5f, unit (generator),
                                               unit (generator), unit (generator), 0.05f + 4.95f * unit (generator),
                                               unit (generator), 2.0f * unit (generator) - 1.0f);
        // Summing gives the output a use, and one infinite or NaN sample leaves the sum non-finite
        // to the end.
        sum += wet.left + wet.right;
    }
    EXPECT_TRUE (std::isfinite (sum));
}
