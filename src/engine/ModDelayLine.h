// A fractional delay line with a slow sine wobble of its read position, feedback taken from itself
// or from a partner line, damping and a high-pass in the write path. The processor runs four for
// its stereo delay section; every voice module runs two, unmodulated, for its pan stage.
// setSampleRate allocates and runs where the owner prepares (never the audio thread); every other
// member runs on the audio thread. processSample is the plain form, one sample of one line;
// processPairBlock runs two partner lines a block at a time, in chunks whose reads go two steps per
// register, giving the same samples, and skips a pair whose held input keeps it in a steady state.
#pragma once

#include <vector>

class ModDelayLine
{
public:
    // The cubic read looks two samples ahead of its position and one behind, so a delay shorter
    // than this would read samples not yet written (the far end of the ring).
    static constexpr int shortestDelaySamples = 3;

    // The longest delay the delay section can ask for: a free time of up to 1 s, or a synced time
    // of up to four quarter notes at the slowest tempo the delay section follows (20 beats per
    // minute), i.e. 12 s. Owners must hold synced times to that tempo; longer requests are clamped.
    static constexpr double longestFreeDelaySeconds = 1.0;
    static constexpr double longestSyncedDelayBeats = 4.0;
    static constexpr double slowestSyncedTempo = 20.0;
    static constexpr double longestDelaySeconds = longestSyncedDelayBeats * 60.0 / slowestSyncedTempo;

    // setDelayWithGlide never goes below this unless the line is built with a smaller minimum.
    static constexpr double defaultMinimumDelaySeconds = 0.01;

    // The line holds maximumDelaySeconds at any sample rate (plus room for the read wobble): the
    // default 12 s takes about 4.6 MB at 48 kHz and 18.5 MB at 192 kHz. It is sized for 48 kHz at
    // construction, so it runs safely before its owner prepares it.
    // A minimumDelaySeconds of 0 lets setDelayWithGlide go down to shortestDelaySamples, which the
    // pan stage needs so that the near channel is not held back by 10 ms.
    explicit ModDelayLine (double maximumDelaySeconds = longestDelaySeconds,
                           double minimumDelaySeconds = defaultMinimumDelaySeconds);

    // A partner line may hold the address of this line's last output.
    ModDelayLine (const ModDelayLine&) = delete;
    ModDelayLine& operator= (const ModDelayLine&) = delete;

    // Sizes the ring for the rate (allocating only when its size changes), then re-applies the
    // delay in samples and the modulation rate. Owner's preparation thread, not the audio thread.
    void setSampleRate (double rate);

    // Audio thread: one sample in; adds the wet output into output and returns output's new value.
    double processSample (double input, double& output) noexcept;

    // Audio thread: numSamples samples of two lines, giving what calling first.processSample and then
    // second.processSample for each sample would give (each adds its wet output into its output array,
    // which may be its input array: the processor's slots start as copies of the inputs).
    // The pair runs in chunks when each line takes its cross feedback from itself or from the other;
    // with any other source it runs sample by sample. While both inputs hold a value that keeps both
    // lines writing what they wrote before, for longer than the rings are long, only the read positions
    // move on. No heap.
    static void processPairBlock (ModDelayLine& first, ModDelayLine& second, const double* firstInput,
                                  const double* secondInput, double* firstOutput, double* secondOutput,
                                  int numSamples) noexcept;

    // Audio thread: numSamples samples, input[i] x gain in, each wet output added into sum[i] (sum may be
    // null), as processSample would do it sample by sample starting from an output of 0. An unmodulated
    // line without feedback reading at the normal speed (the voice modules' pan lines, except while
    // their delay glides) runs a lean loop; any other runs processSample.
    void processScaledBlock (const double* input, float gain, double* sum, int numSamples) noexcept;

    // Audio thread: asks for the memory the next numSamples samples read and write, so that it is at
    // hand when they come (a hint: changes nothing).
    void prefetchBlock (int numSamples) const noexcept;

    // True while a held input keeps the line in a steady state (what the block path watches for).
    bool isSteady() const noexcept { return steadySteps > bufferSize; }

    // Audio thread: empties the ring and the filters' memory and restarts the wobble.
    void clear() noexcept;

    // Audio thread: jumps to a delay of `samples` (whole part read; the fraction only remembered).
    void setDelay (double samples) noexcept;

    // Audio thread: moves to a delay of `samples`, at least the minimum delay; glides there when
    // jumping is off and the change is small enough, otherwise jumps.
    void setDelayWithGlide (int samples) noexcept;

    // Audio thread: 0 to 0.97, to the cross path in cross mode, else to the direct path.
    void setFeedback (double amount) noexcept;
    void setCrossMode (bool shouldTakeFeedbackFromSource) noexcept
    {
        crossMode = shouldTakeFeedbackFromSource;
        steadySteps = 0;
    }
    void setCrossSource (const double* source) noexcept;

    // Audio thread: damping coefficient 0 to 1 of the one-pole low-pass in the write path.
    // Until the first call the line writes silence. With feedback near its top keep it at 0.1 or
    // more: between samples the cubic read gains up to 1.09 (near 0.4 x Nyquist), so an undamped
    // loop at 0.97 grows while the wobble holds the read position half-way between samples.
    void setDamping (double coefficient) noexcept;
    void setMix (double wetGain) noexcept { wet = wetGain; }
    void setModDepth (double depth) noexcept { modDepth = depth; }
    // Audio thread: rate in Hz, held to 0 .. 1000 Hz so the wobble's table index stays in range.
    void setModRate (double rateHz) noexcept;
    void disableModulation() noexcept { modulationEnabled = false; }
    void setJumpOnDelayChange (bool shouldJump) noexcept { jumpOnDelayChange = shouldJump; }
    void enableFeedbackHighPass() noexcept;
    // Audio thread: 0 passes everything, 1 cuts hardest.
    void setFeedbackHighPass (double amount) noexcept;

    // The processor moves the feedback amount between the direct and the cross path.
    double getFeedback() const noexcept { return feedback; }
    double getCrossFeedback() const noexcept { return crossFeedback; }
    bool isCrossMode() const noexcept { return crossMode; }

    // A partner line reads this line's last output through this address.
    const double* getLastOutputAddress() const noexcept { return &lastOutput; }
    double getLastOutput() const noexcept { return lastOutput; }

    double getDelay() const noexcept { return delay; }
    double getReadIncrement() const noexcept { return readIncrement; }
    double getMinimumDelaySamples() const noexcept { return minDelay; }
    int getMaximumDelaySamples() const noexcept { return maximumDelaySamples; }
    double getDamping() const noexcept { return damping; }

private:
    static constexpr int modTableSize = 2048;
    static constexpr double defaultSampleRate = 48000.0;
    // Room beyond the longest delay for the wobble, whose excursion stays under about 5.3 ms over
    // the delay section's depth and rate ranges.
    static constexpr double modulationMarginSeconds = 0.01;
    // Values below this (-240 dB) are written as 0, so a feedback tail ends in exact silence instead
    // of ringing down through 300 orders of magnitude.
    static constexpr double silenceThreshold = 1.0e-12;

    struct ChunkLine;

    bool resizeFor (double rate);
    double wrapIndex (double position) const noexcept;

    double maximumDelaySeconds;
    double minimumDelaySeconds;
    int maximumDelaySamples = 0;
    int bufferSize = 0;

    double sampleRate = defaultSampleRate;
    float dampingMin = 0.0f;
    float dampingMax = 1.0f;
    std::vector<double> buffer;
    double readPosition = 0.0;
    int writeIndex = 10;
    double delay = 10.0;
    double minDelay = 0.0;
    double writeState = 0.0;
    double feedback = 0.0;
    double oneMinusDamping = 0.0;
    double damping = 0.0;
    float glideLength = 6000.0f;
    float glideCounter = 0.0f;
    double readIncrement = 1.0;
    double modRateOffset = 0.05;
    double modPhase = 0.0;
    double modIncrement = 0.0;
    double modDepth = 0.0;
    double modDepthOffset = 0.006;
    double modRate = static_cast<double> (0.1f);
    double modSine[modTableSize];
    double wet = 1.0;
    bool jumpOnDelayChange = true;
    double lastOutput = 0.0;
    const double* crossSource = &lastOutput;
    double crossFeedback = 0.0;
    bool crossMode = false;
    double highPassX1 = 0.0;
    double highPassY1 = 0.0;
    double highPassB0 = 1.0;
    double highPassA1 = 1.0;
    bool highPassEnabled = false;
    bool modulationEnabled = true;

    // The steady-state watch of the block path: steps in a row that took the input held in steadyInput
    // and wrote (before and after the high-pass) what the step before wrote. Every setter that changes
    // what a step writes starts it again.
    long long steadySteps = 0;
    double steadyInput = 0.0;
};
