// The soft clipper at the very end of the output chain: a hyperbolic tangent run at twice the
// sample rate between a sixth-order interpolation low-pass and the same low-pass for decimation.
// The processor owns one per output channel; processSample (the plain form, one sample of one channel)
// and processStereoBlock (both channels side by side, a block at a time, the same samples to within a
// float step) run on the audio thread.
#pragma once

class OversampledSaturator
{
public:
    OversampledSaturator() noexcept;

    // Audio thread: replaces the sample with its saturated value. Small signals come out at 0.6 of
    // their level (the zero-stuffed half-rate signal is not made up) and a steady x settles at
    // tanh(0.6 x).
    void processSample (double& sample) noexcept;

    // Audio thread. Runs numSamples samples through left and right in place, as processSample would (the
    // tanh computed in the register: see the source), the two channels in the two lanes of one register. A held input
    // brings the filters to rest in a short cycle of states (its float rounding keeps them stepping round a few values
    // rather than standing still); while both inputs hold, the block path replays that cycle at no cost. No heap.
    static void processStereoBlock (OversampledSaturator& left, OversampledSaturator& right, double* leftSamples,
                                    double* rightSamples, int numSamples) noexcept;

    // True while a held input keeps the unit at rest (the block path then skips it).
    bool isAtRest() const noexcept { return atRest; }

    // The longest cycle of states the block path recognises as rest.
    static constexpr int longestRestCycle = 32;

private:
    // One sixth-order IIR low-pass at the doubled rate; its output is kept in single precision.
    struct LowPass
    {
        double inputs[6]{};
        double outputs[6]{};
    };

    // Everything that changes from sample to sample, as one comparable block of values.
    struct State
    {
        LowPass interpolation;
        LowPass decimation;
        double saturatedFirst = 0.0;
        double saturatedSecond = 0.0;

        bool operator== (const State& other) const noexcept;
    };

    double step (LowPass& filter, double input) const noexcept;
    void leaveRest() noexcept;

    double b[7];
    double c[6];
    struct StereoKernel;
    static bool findRestCycle (OversampledSaturator& left, OversampledSaturator& right,
                               const StereoKernel& kernel) noexcept;

    // Samples a held input must last before the block path looks for the rest cycle, and between looks.
    static constexpr long long restSearchInterval = 256;

    State state;

    // The rest watch of the block path. At rest, the held input steps the state round the cycle
    // (states and outputs, `restPeriod` long); `restPhase` is the entry the next sample gives. `state`
    // is brought up to date when the rest ends.
    bool atRest = true;
    double restInput = 0.0;
    int restPeriod = 1;
    int restPhase = 0;
    State restStates[longestRestCycle];
    double restOutputs[longestRestCycle]{};
    // Kept in the left unit of a pair: how long both inputs have held, and when the cycle was last sought.
    long long heldSamples = 0;
    long long lastRestSearch = 0;
};
