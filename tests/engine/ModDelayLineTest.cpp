/*
 * Drives ModDelayLine one sample at a time and compares what comes out with values worked out by
 * hand or by formula. Impulses show the time and level of echoes, a weighted mean locates echoes
 * read between samples, and sines measure the filters in the write path. Longer runs with random
 * settings check that the output stays bounded and decays to exact zeros. A line keeps its audio,
 * filter and glide state from one render to the next, so several tests depend on the order of
 * calls: the starting delay is set before jumping is switched off, and a glide is run out before
 * its result is measured.
 */
#include "engine/ModDelayLine.h"

#include "support/AllocationGuard.h"
#include "support/SignalAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

using namespace vorda::test;

namespace
{
constexpr double pi = 3.14159265358979323846;

// A line as a test drives it: prepared, fully wet, no damping, no wobble.
void prepareDry (ModDelayLine& line, double sampleRate, double feedback = 0.0)
{
    line.setSampleRate (sampleRate);
    line.setDamping (0.0);
    line.setMix (1.0);
    line.setModDepth (0.0);
    // Goes to the line's own feedback, as cross mode is not yet on when the tests call this. The
    // crossed test relies on that to keep its own feedback at 0.0.
    line.setFeedback (feedback);
}

// Continues from whatever state the line is in, so successive calls act as one unbroken run, while
// the indices of each returned signal start again at 0.
Signal render (ModDelayLine& line, const Signal& input)
{
    Signal output (input.size(), 0.0);
    for (std::size_t n = 0; n < input.size(); ++n)
        line.processSample (input[n], output[n]);
    return output;
}

// With the impulse at index 0, the index of an echo is its delay in samples. The length must be at
// least 1.
Signal impulse (std::size_t length)
{
    Signal signal (length, 0.0);
    signal[0] = 1.0;
    return signal;
}

struct Echo
{
    std::size_t time;
    // Keeps its sign, which the feedback tests need to see the inversion on each pass.
    double level;
};

// Every sample above the threshold, in order.
std::vector<Echo> echoesOf (const Signal& signal, double threshold = 1.0e-6)
{
    // An echo read between two samples spreads over several entries, so counting echoes suits
    // whole-sample delays.
    std::vector<Echo> echoes;
    for (std::size_t n = 0; n < signal.size(); ++n)
        if (std::abs (signal[n]) > threshold)
            echoes.push_back ({n, signal[n]});
    return echoes;
}

// Time of an interpolated echo: the level-weighted mean time of the samples around its peak.
double centroidNear (const Signal& signal, std::size_t approximateTime, std::size_t halfWidth = 8)
{
    // Levels of 0.25 at 929 and 0.75 at 930, for example, give 929.75. The window must lie inside
    // the signal, with approximateTime no smaller than halfWidth because the subtraction is
    // unsigned, and the levels in it must not sum to zero.
    double weighted = 0.0;
    double total = 0.0;
    for (std::size_t n = approximateTime - halfWidth; n <= approximateTime + halfWidth; ++n)
    {
        weighted += static_cast<double> (n) * signal[n];
        total += signal[n];
    }
    return weighted / total;
}

// Gain of the write path for a sine, measured on the delayed output after the line has settled.
double gainThrough (ModDelayLine& line, double sampleRate, double frequency)
{
    // One second of the sine. The first half, which holds the initial delay and the filters'
    // settling, is dropped, leaving 24000 samples at 48000 Hz to measure.
    const auto length = static_cast<std::size_t> (sampleRate);
    const auto output = render (line, sine (frequency, sampleRate, length));
    const Signal settled (output.begin() + static_cast<long> (length / 2), output.end());
    return amplitudeAt (settled, sampleRate, frequency);
}

// Magnitude of (1 - c) / (1 - c/z) on the unit circle. With c = 0.9 at 8000 Hz and a rate of
// 48000, w is pi/3, re is 0.55 and im about 0.78, which gives a gain of about 0.105.
double onePoleLowPassGain (double coefficient, double frequency, double sampleRate)
{
    const double w = 2.0 * pi * frequency / sampleRate;
    const double re = 1.0 - coefficient * std::cos (w);
    const double im = coefficient * std::sin (w);
    return (1.0 - coefficient) / std::sqrt (re * re + im * im);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Echo times and feedback

struct EchoCase
{
    double sampleRate;
    double delay;
    // The value handed to setFeedback, which may lie outside the range the line accepts.
    double feedbackSetting;
    // The amount expected in the loop after limiting: a setting of 1.2 is heard as 0.97 and -0.1
    // as 0.0.
    double feedbackHeard;
};

class ModDelayLineEchoes : public ::testing::TestWithParam<EchoCase>
{
};

TEST_P (ModDelayLineEchoes, RepeatAfterEachDelayWithAlternatingSign)
{
    const auto c = GetParam();
    ModDelayLine line;
    prepareDry (line, c.sampleRate, c.feedbackSetting);
    line.setDelay (c.delay);

    // Long enough for echoes at one to four delays; a fifth would fall past the end for delays
    // above 10 samples.
    const auto echoes = echoesOf (render (line, impulse (static_cast<std::size_t> (c.delay) * 4 + 10)));

    // Without feedback the impulse is heard once, delayed, and does not come round again.
    const std::size_t expectedCount = c.feedbackHeard > 0.0 ? 4 : 1;
    ASSERT_EQ (echoes.size(), expectedCount);
    for (std::size_t k = 0; k < expectedCount; ++k)
    {
        EXPECT_EQ (echoes[k].time, static_cast<std::size_t> (c.delay) * (k + 1));
        // The first echo is the plain delayed impulse, and each further pass multiplies by minus
        // the feedback: 1, -0.5, 0.25, -0.125 for 0.5.
        EXPECT_NEAR (echoes[k].level, std::pow (-c.feedbackHeard, static_cast<double> (k)), 1.0e-12);
    }
}

INSTANTIATE_TEST_SUITE_P (FeedbackAmounts, ModDelayLineEchoes,
                          ::testing::Values (EchoCase{48000.0, 1000.0, 0.5, 0.5}, EchoCase{44100.0, 8820.0, 0.25, 0.25},
                                             EchoCase{96000.0, 2500.0, 1.2, 0.97},
                                             EchoCase{192000.0, 700.0, -0.1, 0.0}));

TEST (ModDelayLine, CrossedFeedbackTravelsThroughThePartnerInverted)
{
    ModDelayLine left;
    ModDelayLine right;
    for (auto* line : {&left, &right})
    {
        prepareDry (*line, 48000.0);
        line->setCrossMode (true);
        // Has to follow setCrossMode, because the mode in force decides which of the two feedback
        // amounts is set.
        line->setFeedback (0.5);
    }
    left.setCrossSource (right.getLastOutputAddress());
    right.setCrossSource (left.getLastOutputAddress());
    left.setDelay (1000.0);
    right.setDelay (1500.0);

    // Holds two echoes per side. Left's third would come at 6002: right's echo at 5001 is heard a
    // sample later and then delayed by 1000.
    Signal leftOut (6000, 0.0);
    Signal rightOut (6000, 0.0);
    for (std::size_t n = 0; n < leftOut.size(); ++n)
    {
        left.processSample (n == 0 ? 1.0 : 0.0, leftOut[n]);
        right.processSample (0.0, rightOut[n]);
    }

    // Left is run first each sample, so right hears left's echo at once and left hears right's a
    // sample later.
    const auto leftEchoes = echoesOf (leftOut);
    const auto rightEchoes = echoesOf (rightOut);
    ASSERT_EQ (leftEchoes.size(), 2u);
    ASSERT_EQ (rightEchoes.size(), 2u);
    EXPECT_EQ (leftEchoes[0].time, 1000u);
    EXPECT_DOUBLE_EQ (leftEchoes[0].level, 1.0);
    // Left's echo at 1000 enters right in the same sample and leaves it 1500 later.
    EXPECT_EQ (rightEchoes[0].time, 2500u);
    EXPECT_DOUBLE_EQ (rightEchoes[0].level, -0.5);
    // Left takes right's echo of sample 2500 at 2501 and plays it 1000 later; the second inversion
    // makes it positive again.
    EXPECT_EQ (leftEchoes[1].time, 3501u);
    EXPECT_DOUBLE_EQ (leftEchoes[1].level, 0.25);
    EXPECT_EQ (rightEchoes[1].time, 5001u);
    EXPECT_DOUBLE_EQ (rightEchoes[1].level, -0.125);
    // Shows that setting feedback in cross mode left the line's own amount at zero.
    EXPECT_EQ (left.getFeedback(), 0.0);
    EXPECT_EQ (left.getCrossFeedback(), 0.5);
}

// ---------------------------------------------------------------------------------------------
// Delay limits

struct LimitCase
{
    const char* what;
    // Floor given to the constructor. In the table it limits the glide setter, whereas setDelay
    // with the same 0.01 s floor goes down to 3 samples.
    double minimumSeconds;
    double sampleRate;
    bool glideSetter;
    // In samples. The glide setter takes an int, so a request for it must fit one; 1.0e9 does.
    double request;
    std::size_t expectedEcho;
};

class ModDelayLineLimits : public ::testing::TestWithParam<LimitCase>
{
};

TEST_P (ModDelayLineLimits, HoldTheDelayBetweenFloorAndCapacity)
{
    const auto c = GetParam();
    ModDelayLine line (ModDelayLine::longestDelaySeconds, c.minimumSeconds);
    prepareDry (line, c.sampleRate);
    if (c.glideSetter)
        line.setDelayWithGlide (static_cast<int> (c.request));
    else
        line.setDelay (c.request);

    const auto echoes = echoesOf (render (line, impulse (c.expectedEcho + 10)));
    ASSERT_EQ (echoes.size(), 1u) << c.what;
    EXPECT_EQ (echoes[0].time, c.expectedEcho) << c.what;
    EXPECT_DOUBLE_EQ (echoes[0].level, 1.0) << c.what;
}

// At 48000 Hz the 0.01 s floor is 480 samples. With a floor of 0 the glide setter still stops at 3
// samples, and a request far too long ends at 576001, one sample more than 12 s.
INSTANTIATE_TEST_SUITE_P (
    Requests, ModDelayLineLimits,
    ::testing::Values (LimitCase{"glide to 0 stops at 10 ms", 0.01, 48000.0, true, 0.0, 480},
                       LimitCase{"free time of 0.2 s", 0.01, 44100.0, true, 8820.0, 8820},
                       LimitCase{"pan line goes down to the read's reach", 0.0, 48000.0, true, 0.0, 3},
                       LimitCase{"pan line far side", 0.0, 48000.0, true, 48.0, 48},
                       LimitCase{"half a sample reads three behind", 0.01, 48000.0, false, 0.5, 3},
                       LimitCase{"too long a request is clamped", 0.01, 48000.0, true, 1.0e9, 576001}));

TEST (ModDelayLine, TempoSyncedWholeBarAtTheSlowestTempoIsNotCutShortAt192kHz)
{
    constexpr double sampleRate = 192000.0;
    ModDelayLine line;
    prepareDry (line, sampleRate);
    // Rounded to float before it is multiplied by four. The expected 2304000 samples mean 576000
    // to a beat, which is 20 beats per minute at this rate, and a float holds that number exactly.
    const float samplesPerBeat = static_cast<float> (sampleRate / (ModDelayLine::slowestSyncedTempo / 60.0));
    const double wholeBar = 4.0 * static_cast<double> (samplesPerBeat);
    line.setDelay (wholeBar);

    // Ends 10 samples after the expected echo. A shortened delay would show as an echo at an
    // earlier time.
    const auto echoes = echoesOf (render (line, impulse (static_cast<std::size_t> (wholeBar) + 10)));
    ASSERT_EQ (echoes.size(), 1u);
    EXPECT_EQ (echoes[0].time, 2304000u); // 12 s
}

TEST (ModDelayLine, ResizingForANewRateKeepsTheDelayInSamples)
{
    ModDelayLine line;
    prepareDry (line, 44100.0);
    line.setDelay (30000.0);
    // Goes up and then down again, so the line is resized in both directions after the delay was
    // set. The 30000 samples remain, although they last 0.68 s at 44100 Hz and 0.625 s at 48000
    // Hz.
    line.setSampleRate (192000.0);
    line.setSampleRate (48000.0);

    const auto echoes = echoesOf (render (line, impulse (30010)));
    ASSERT_EQ (echoes.size(), 1u);
    EXPECT_EQ (echoes[0].time, 30000u);
}

// ---------------------------------------------------------------------------------------------
// Glide

TEST (ModDelayLine, ASmallChangeGlidesMostOfTheWayWithoutLanding)
{
    ModDelayLine line;
    prepareDry (line, 48000.0);
    // Set while the line still jumps, so the glide below starts from exactly 1000 samples.
    line.setDelay (1000.0);
    line.setJumpOnDelayChange (false);
    line.setDelayWithGlide (900);
    // The increment is two to the power of the distance over a glide of 6000 samples, here about
    // 1.0116. Reading faster than writing shortens the delay.
    EXPECT_DOUBLE_EQ (line.getReadIncrement(), std::pow (2.0, 100.0 / 6000.0));

    // Runs the glide to its end before measuring; from then on the read keeps pace with the write
    // again.
    render (line, Signal (6001, 0.0));
    EXPECT_DOUBLE_EQ (line.getReadIncrement(), 1.0);

    const auto output = render (line, impulse (1100));
    // The delay shrinks by about 0.0116 samples per step. Over 6001 steps that is about 69.7 of
    // the 100 asked for, so it rests near 930.3 instead of 900.
    const double expected = 1000.0 - 6001.0 * (std::pow (2.0, 100.0 / 6000.0) - 1.0);
    EXPECT_NEAR (centroidNear (output, 930), expected, 0.15);
}

TEST (ModDelayLine, AChangeAsLongAsTheGlideJumpsAtOnce)
{
    ModDelayLine line;
    prepareDry (line, 48000.0);
    line.setDelay (1000.0);
    line.setJumpOnDelayChange (false);
    // The distance is 6000 samples, as long as the glide itself, and that is enough to jump even
    // with jumping switched off. The increment therefore stays at 1.0 and the echo lands on a
    // whole sample.
    line.setDelayWithGlide (7000);
    EXPECT_DOUBLE_EQ (line.getReadIncrement(), 1.0);

    const auto echoes = echoesOf (render (line, impulse (7010)));
    ASSERT_EQ (echoes.size(), 1u);
    EXPECT_EQ (echoes[0].time, 7000u);
}

TEST (ModDelayLine, PanLineGlidesBetweenNearAndFarSide)
{
    ModDelayLine line (0.002, 0.0);
    prepareDry (line, 48000.0);
    line.disableModulation();
    // Lands at 3 samples, not 0, because of the read's reach. The next glide to 48 therefore
    // covers a distance of 45.
    line.setDelayWithGlide (0);
    line.setJumpOnDelayChange (false);
    line.setDelayWithGlide (48);
    // Reading slower than writing lets the delay grow.
    EXPECT_LT (line.getReadIncrement(), 1.0);

    // Longer than the glide's 6001 steps, so the delay is at rest when the impulse goes in.
    render (line, Signal (7000, 0.0));
    const auto output = render (line, impulse (100));
    // The increment of about 0.9948 adds about 0.0052 samples per step, 31.1 in total, so the
    // delay rests near 34.1 on its way to 48.
    const double expected = 3.0 + 6001.0 * (1.0 - std::pow (2.0, -45.0 / 6000.0));
    EXPECT_NEAR (centroidNear (output, 34), expected, 0.15);
}

// ---------------------------------------------------------------------------------------------
// Write-path filters

struct FilterCase
{
    // Given to setDamping in one suite and to setFeedbackHighPass in the other.
    double setting;
    double frequency;
};

class ModDelayLineDamping : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P (ModDelayLineDamping, IsAOnePoleLowPassOnWhatIsWritten)
{
    const auto c = GetParam();
    constexpr double sampleRate = 48000.0;
    ModDelayLine line;
    prepareDry (line, sampleRate);
    line.setDamping (c.setting);
    // A whole-sample delay shifts the sine without changing its amplitude, and with feedback at
    // 0.0 the sine passes the filter once, so the measured gain is the filter's own.
    line.setDelay (480.0);

    EXPECT_NEAR (gainThrough (line, sampleRate, c.frequency), onePoleLowPassGain (c.setting, c.frequency, sampleRate),
                 0.005);
}

INSTANTIATE_TEST_SUITE_P (Settings, ModDelayLineDamping,
                          ::testing::Values (FilterCase{0.3, 100.0}, FilterCase{0.3, 10000.0}, FilterCase{0.9, 1000.0},
                                             FilterCase{0.9, 8000.0}));

class ModDelayLineFeedbackHighPass : public ::testing::TestWithParam<FilterCase>
{
};

namespace
{
// The filter is (1 + a) / 2 (1 - 1/z) / (1 - a/z) with a = 1 - setting^3: unity at Nyquist, nothing
// at DC; setting 0 passes everything, 1 gives 0.5 (1 - 1/z), whose gain is sin(w / 2).
double feedbackHighPassGain (double setting, double frequency, double sampleRate)
{
    // Rounded through float and widened again. A setting of 0.5 gives 0.875, 1 gives 0, and 0
    // gives exactly 1, which the comparison below relies on.
    const double a = static_cast<float> (1.0 - setting * setting * setting);
    if (a == 1.0)
        return 1.0;
    const double w = 2.0 * pi * frequency / sampleRate;
    const double re = 1.0 - a * std::cos (w);
    const double im = a * std::sin (w);
    // The factor 2 sin(w / 2) is the magnitude of 1 - 1/z. For a setting of 0.5 at 50 Hz and a
    // rate of 48000 the result is about 0.049.
    return (1.0 + a) * 0.5 * 2.0 * std::sin (w / 2.0) / std::sqrt (re * re + im * im);
}
} // namespace

TEST_P (ModDelayLineFeedbackHighPass, CutsLowsByItsSetting)
{
    const auto c = GetParam();
    constexpr double sampleRate = 48000.0;
    ModDelayLine line;
    prepareDry (line, sampleRate);
    // The loop's feedback is 0.0 here, yet the filter is measured, since it acts on what is
    // written to the line and not just on what comes back.
    line.enableFeedbackHighPass();
    line.setFeedbackHighPass (c.setting);
    line.setDelay (480.0);

    EXPECT_NEAR (gainThrough (line, sampleRate, c.frequency), feedbackHighPassGain (c.setting, c.frequency, sampleRate),
                 0.005);
}

INSTANTIATE_TEST_SUITE_P (Settings, ModDelayLineFeedbackHighPass,
                          ::testing::Values (FilterCase{0.0, 30.0}, FilterCase{0.0, 15000.0}, FilterCase{1.0, 100.0},
                                             FilterCase{1.0, 12000.0}, FilterCase{0.5, 50.0},
                                             FilterCase{0.5, 15000.0}));

TEST (ModDelayLine, HighPassTurnedBackToZeroLeavesNoOffsetInTheLoop)
{
    juce::ScopedNoDenormals noDenormals;
    ModDelayLine line;
    prepareDry (line, 48000.0, 0.9);
    line.setDamping (0.3);
    line.enableFeedbackHighPass();
    line.setFeedbackHighPass (1.0);
    line.setDelay (480.0);

    render (line, Signal (20000, 0.8)); // a held offset charges the high-pass
    // At setting 0 the filter's pole sits at 1, where stored state no longer decays by itself. An
    // offset left over from the held input would go round the loop for good.
    line.setFeedbackHighPass (0.0);
    // Five seconds are 500 passes of 480 samples. At 0.9 per pass the tail falls by a factor of
    // about 1e-23, far below the -240 dB floor.
    render (line, Signal (48000 * 5, 0.0));

    const auto tail = render (line, Signal (4800, 0.0));
    EXPECT_TRUE (isSilent (tail, 0.0));
}

TEST (ModDelayLine, AFullFeedbackTailEndsInExactSilenceOnceBelowTheFloor)
{
    // Feedback at its top with nothing cutting the lows: each pass keeps 0.97 of the level, so
    // falling from 1 to the -240 dB floor takes about 910 passes (a double alone would ring on for
    // some 23000 passes before flushing to zero).
    juce::ScopedNoDenormals noDenormals;
    ModDelayLine line;
    // The request of 1.0 is held at 0.97, the factor the waiting time below is worked out from.
    prepareDry (line, 48000.0, 1.0);
    line.setDamping (0.4);
    line.enableFeedbackHighPass();
    line.setDelay (480.0);
    std::mt19937 random (5u);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    // One delay length of noise, so the whole loop carries signal.
    Signal burst (480);
    for (auto& sample : burst)
        sample = noise (random);
    render (line, burst);

    // Waits for a fall to 1e-14, below the floor, plus two passes: about 1060 passes of 481
    // samples, or some 510000 samples. The 1000 samples checked next span two more passes.
    render (line, Signal (static_cast<std::size_t> ((std::log (1.0e-14) / std::log (0.97) + 2.0) * 481.0), 0.0));
    EXPECT_TRUE (isSilent (render (line, Signal (1000, 0.0)), 0.0));
}

TEST (ModDelayLine, AClearedLineStaysSilent)
{
    ModDelayLine line;
    prepareDry (line, 48000.0, 0.7);
    line.setDamping (0.9);
    line.enableFeedbackHighPass();
    line.setFeedbackHighPass (0.3);
    line.setDelay (500.0);
    // Six delay lengths with feedback, so the ring and both filters hold signal when the line is
    // cleared.
    render (line, sine (300.0, 48000.0, 3000));

    line.clear();
    // Checked from the first sample after clearing, with no time to decay. The 3000 samples read
    // back six delay lengths, so a remainder in the ring or a filter would show.
    EXPECT_TRUE (isSilent (render (line, Signal (3000, 0.0)), 0.0));
}

// ---------------------------------------------------------------------------------------------
// Whole-range runs

namespace
{
// Note lengths in beats, written as floats and then widened, so 0.16666667f keeps its float
// rounding. The longest, 4.0, is a whole bar.
constexpr std::array<double, 14> syncBeats{0.125f,     0.16666667f, 0.25f, 0.375f,     0.33333334f, 0.5f, 0.75f,
                                           0.6666667f, 1.0f,        1.5f,  1.3333334f, 2.0f,        3.0f, 4.0f};

// The processor's delay section: lines 1 and 2 cross-coupled, 3 and 4 likewise, every setting taken
// from a delay-section control the way the processor maps it.
class DelayLineSection
{
public:
    explicit DelayLineSection (double sampleRate) : rate (sampleRate)
    {
        for (std::size_t k = 0; k < lines.size(); ++k)
        {
            auto& line = lines[k];
            line.setSampleRate (rate);
            line.setFeedback (0.5);
            line.setMix (0.5);
            line.setDamping (0.2);
            line.setCrossMode (false);
            // Flipping the lowest bit pairs 0 with 1 and 2 with 3. The addresses point at lines
            // inside this object, so a section has to stay where it was built.
            line.setCrossSource (lines[k ^ 1u].getLastOutputAddress());
            line.enableFeedbackHighPass();
        }
    }

    // Draws every control at once. Free times only when long synced times are not allowed; the
    // feedback control is drawn from lowestFeedback .. 1.
    void randomise (std::mt19937& random, bool longSyncedTimesAllowed, double lowestFeedback = 0.0)
    {
        std::uniform_real_distribution<double> unit (0.0, 1.0);
        const bool synced = longSyncedTimesAllowed && unit (random) < 0.5;
        const double tempo = 20.0 + 180.0 * unit (random);
        // Started afresh, so that it describes the delays of the latest draw alone.
        longestDelaySeconds = 0.0;
        for (std::size_t k = 0; k < lines.size(); ++k)
        {
            auto& line = lines[k];
            // Drawn before the new time is set, so it decides whether that very change jumps or
            // glides.
            if (unit (random) < 0.3)
                line.setJumpOnDelayChange (unit (random) < 0.5);
            // Beats times samples per beat: 4 beats at 20 beats per minute and 48000 Hz make
            // 576000 samples. Free times run from 0.01 to 1 s.
            if (synced)
                line.setDelay (syncBeats[random() % syncBeats.size()] *
                               static_cast<double> (static_cast<float> (rate / (tempo / 60.0))));
            else
                line.setDelayWithGlide (static_cast<int> (static_cast<float> ((0.01 + 0.99 * unit (random)) * rate)));
            // Read back from the line, so a limit applied to the request is taken into account.
            longestDelaySeconds = std::max (longestDelaySeconds, line.getDelay() / rate);
        }

        feedback = lowestFeedback + (1.0 - lowestFeedback) * unit (random);
        const bool crossover = unit (random) < 0.5;
        const double mix = unit (random);
        const double depth = 0.25 * unit (random);
        const double modRate = 0.05 + 6.95 * unit (random);
        const double highPass = unit (random);
        for (auto& line : lines)
        {
            // Read before the mode changes: the setFeedback that follows acts on the amount the
            // new mode selects, so the value has to come from the other one.
            const double moved = crossover ? line.getFeedback() : line.getCrossFeedback();
            line.setCrossMode (crossover);
            line.setFeedback (moved);
            line.setFeedback (feedback);
            // Rises from 0.3 just above the middle to 0.4 at full feedback; 0.7 gives 0.34. At
            // exactly 0.5 the damping keeps its previous value.
            if (feedback > 0.5)
                line.setDamping (static_cast<float> ((feedback - 0.5) * 0.2 + 0.3));
            else if (feedback < 0.5)
                line.setDamping (0.3);
            line.setMix (mix);
            line.setModDepth (depth);
            line.setModRate (modRate);
            line.setFeedbackHighPass (highPass);
        }
    }

    // Both groups feed the same stereo input; returns the larger output magnitude.
    double process (double left, double right) noexcept
    {
        double outLeft = 0.0;
        double outRight = 0.0;
        lines[0].processSample (left, outLeft);
        lines[1].processSample (right, outRight);
        lines[2].processSample (left, outLeft);
        lines[3].processSample (right, outRight);
        lastWasSilent = outLeft == 0.0 && outRight == 0.0;
        return std::max (std::abs (outLeft), std::abs (outRight));
    }

    // True when both outputs of the latest sample were exactly zero, not merely small.
    bool lastWasSilent = false;
    // The value as drawn, which can exceed the 0.97 a line holds it to, so the tail estimate has
    // to limit it again.
    double feedback = 0.0;
    double longestDelaySeconds = 0.0;

private:
    double rate;
    std::array<ModDelayLine, 4> lines;
};

constexpr std::array<double, 4> sampleRates{44100.0, 48000.0, 96000.0, 192000.0};
} // namespace

TEST (ModDelayLine, DelaySectionStaysBoundedOverEverySettingAndEndsInExactSilence)
{
    juce::ScopedNoDenormals noDenormals;
    // One generator serves all rates and trials, so each trial continues the sequence and gets
    // other settings.
    std::mt19937 random (20240611u);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);

    for (const double rate : sampleRates)
    {
        for (int trial = 0; trial < 2; ++trial)
        {
            // Built before the guard, so allocations made while setting up the lines are not
            // counted; being declared first, it is also destroyed after the guard.
            DelayLineSection section (rate);
            AllocationGuard guard;
            const auto blockLength = static_cast<int> (rate / 100.0);
            double loudest = 0.0;
            bool finite = true;

            // Three seconds of noise with every control moving each 10 ms, synced times up to a
            // whole bar at 20 beats per minute included.
            for (int block = 0; block < 300; ++block)
            {
                section.randomise (random, true);
                for (int n = 0; n < blockLength; ++n)
                {
                    const double level = section.process (noise (random), noise (random));
                    // Tracked apart from the peak, because std::max (loudest, level) keeps loudest
                    // when level is NaN.
                    finite = finite && std::isfinite (level);
                    loudest = std::max (loudest, level);
                }
            }
            EXPECT_TRUE (finite) << rate;
            // Noise of +-1 through two lines per channel peaks near 2.5; a loop gaining on each pass
            // would run far past this within the three seconds.
            EXPECT_LT (loudest, 20.0) << rate;

            // Then the input stops under one last setting (free times, so the tail is short enough to
            // wait for; the second trial with feedback near its top). Every pass round the loop
            // loses at least the feedback factor, so the tail must fall from below 20 to the
            // -240 dB floor within log(1e-14) / log(feedback) passes of the longest delay (plus the
            // wobble); after that a whole pass of exact zeros shows the rings are empty.
            section.randomise (random, false, trial == 0 ? 0.0 : 0.9);
            // Length of one pass in samples, with 11 ms added for the wobble: a longest delay of 1
            // s at 48000 Hz gives 48528.
            const double pass = (section.longestDelaySeconds + 0.011) * rate;
            const double feedback = std::min (section.feedback, 0.97);
            // At 0.97 this comes to about 1058 passes. Without feedback there is no loop to decay,
            // and the three spare passes below are enough.
            const double passes = feedback > 0.0 ? std::log (1.0e-14) / std::log (feedback) : 0.0;
            const auto limit = static_cast<long> ((passes + 3.0) * pass);
            long silentRun = 0;
            // Stops early once a full pass of zeros has been counted. A single non-zero sample
            // restarts the count, and reaching the limit first fails the check below.
            for (long n = 0; n < limit && silentRun < static_cast<long> (pass); ++n)
            {
                section.process (0.0, 0.0);
                silentRun = section.lastWasSilent ? silentRun + 1 : 0;
            }
            EXPECT_GE (silentRun, static_cast<long> (pass))
                << rate << " Hz, trial " << trial << ", feedback " << feedback;
        }
    }
}

TEST (ModDelayLine, PanLinesStayBoundedOverEverySettingAndEndInExactSilence)
{
    juce::ScopedNoDenormals noDenormals;
    std::mt19937 random (77u);
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    for (const double rate : sampleRates)
    {
        // Room for 1 ms of delay, 192 samples at 192000 Hz, and no floor in seconds.
        std::array<ModDelayLine, 2> lines{ModDelayLine (0.001, 0.0), ModDelayLine (0.001, 0.0)};
        for (auto& line : lines)
        {
            line.setSampleRate (rate);
            line.setFeedback (0.0);
            line.setMix (1.0);
            line.setDamping (1.0);
            line.disableModulation();
            line.clear();
        }

        AllocationGuard guard;
        double loudest = 0.0;
        for (int block = 0; block < 200; ++block)
        {
            // Pan moves; a note starting or ending switches gliding on or off.
            const double offset = 2.0 * unit (random) - 1.0;
            // The sign of the offset picks which line is delayed; the other one goes to its
            // shortest delay. The roles can therefore swap from block to block, even in the middle
            // of a glide.
            auto& far = offset < 0.0 ? lines[1] : lines[0];
            auto& near = offset < 0.0 ? lines[0] : lines[1];
            for (auto& line : lines)
                line.setJumpOnDelayChange (unit (random) < 0.3);
            near.setDelayWithGlide (0);
            near.setDamping (0.0);
            // Grows with the offset: 0.5 at 48000 Hz asks for 24 samples. The damping follows in
            // the same way, up to 0.25.
            far.setDelayWithGlide (static_cast<int> (std::abs (offset) * static_cast<float> (0.001 * rate)));
            far.setDamping (std::abs (offset) * 0.25);

            for (int n = 0; n < 256; ++n)
            {
                const double input = 2.0 * unit (random) - 1.0;
                for (auto& line : lines)
                {
                    double out = 0.0;
                    line.processSample (input, out);
                    ASSERT_TRUE (std::isfinite (out));
                    loudest = std::max (loudest, std::abs (out));
                }
            }
        }
        // The input stays within +-1 and there is no feedback to build up, so 1.5 leaves a margin
        // above the input's own peak.
        EXPECT_LE (loudest, 1.5) << rate;

        // Unchecked time for the tail to end. It is far longer than the delay, and a damping of
        // 0.25 divides the remainder by four each sample, which takes a double to its smallest
        // normal value in about 511 samples.
        for (int n = 0; n < 2000; ++n)
            for (auto& line : lines)
            {
                double out = 0.0;
                line.processSample (0.0, out);
            }
        for (int n = 0; n < 1000; ++n)
            for (auto& line : lines)
            {
                double out = 0.0;
                line.processSample (0.0, out);
                // An assertion, so the test stops at the first non-zero sample instead of
                // reporting thousands.
                ASSERT_EQ (out, 0.0) << rate;
            }
    }
}

TEST (ModDelayLine, ProcessingAndSettingTouchNoHeap)
{
    ModDelayLine line;
    prepareDry (line, 48000.0, 0.6);
    line.enableFeedbackHighPass();

    EXPECT_NO_HEAP_USE ({
        double out = 0.0;
        for (int n = 0; n < 48000; ++n)
        {
            // True ten times in the run, from n = 0 to 43200, so the setters are called both
            // before the first sample and while audio is in the line.
            if (n % 4800 == 0)
            {
                line.setDelayWithGlide (1000 + n / 10);
                // Follows the glide request at once, so both delay setters are exercised and the
                // processing runs with a delay that falls between two samples.
                line.setDelay (900.5);
                line.setFeedback (0.8);
                line.setDamping (0.35);
                line.setModDepth (0.2);
                line.setModRate (3.0);
                line.setFeedbackHighPass (0.4);
                line.setMix (0.7);
            }
            line.processSample (std::sin (n * 0.01), out);
        }
        line.clear();
    });
}
