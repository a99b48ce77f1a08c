// The instrument's stereo "Matrix Reverb": per channel a pre-delay feeding a network of eight delay
// lines mixed back through a Hadamard matrix of signs, their lengths swayed by a shared sine LFO, with
// only the first line heard through a tilt filter. prepare() runs on the thread that prepares the
// processor, never during processing; processStereo() and processBlock() run on the audio thread.
// All arithmetic is float. processStereo() is the plain form, one step at a time; processBlock() gives
// the same samples working the lines a chunk of steps at a time, and costs next to nothing while the
// reverb sits in a steady state (silent, or holding the constant its input carries, give or take
// rounding flips at -240 dBFS).
#pragma once

#include <array>
#include <cmath>
#include <vector>

class MatrixReverb
{
public:
    static constexpr int lineCount = 8;
    static constexpr int lfoTableSize = 2048;

    struct StereoSample
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    // The values processStereo takes, held for a whole block.
    struct Settings
    {
        float preDelay = 0.1f;
        float size = 0.2f;
        float decay = 0.5f;
        float modFrequency = 1.0f;
        float modDepth = 0.3f;
        float tilt = 0.0f;
    };

    // The most steps worked as one chunk: the lines' shortest delay (about 240 samples at 44.1 kHz)
    // allows more, but this keeps the chunk's working arrays small.
    static constexpr int maximumChunk = 128;

    // One delay line of up to lineMaxTime seconds, read with linear interpolation.
    class Line
    {
        friend class MatrixReverb;

    public:
        static constexpr float lineMaxTime = 1.0f;

        void prepare (float sampleRate);
        void clear() noexcept;

        // Audio thread. Writes the input, then reads delaySamples (clamped to the line's length) behind
        // it; the read interpolates one sample further back than the write position.
        float writeAndRead (float input, float delaySamples) noexcept;

        float getSampleRate() const noexcept { return lineSampleRate; }
        float getOutput() const noexcept { return lineOutput; }

    private:
        std::vector<float> lineBuffer;
        int lineSize = 0;
        int lineWriteIndex = 0;
        float lineSampleRate = 48000.0f;
        int lineLength = 0;
        float lineOutput = 0.0f;
    };

    // One channel's feedback network: eight lines, the feedback vector and the tilt filter.
    class Network
    {
    public:
        void prepare (float sampleRate);
        void clear() noexcept;

        // Audio thread. One step; size 0..1 scales the line lengths from 1 to 10 times their base,
        // gain is the matrix feedback gain, modulation and offset (seconds) move even lines one way and
        // odd lines the other, tilt -1..1 moves the high-cut down or the low-cut up.
        float processSample (float input, float size, float gain, float modulation, float tilt, float offset) noexcept;

        // What one chunk of steps hands from stage to stage: history[j][0] is the feedback the chunk
        // starts from, history[j][n + 1] what line j gives at step n (line 0 after the tilt filter), which
        // feeds step n + 1; firstLineRaw holds line 0 before the filter.
        struct Chunk
        {
            static constexpr int storage = maximumChunk + 8;
            alignas (16) float history[lineCount][storage];
            alignas (16) float firstLineRaw[storage];
        };

        // Audio thread. The three stages of `length` steps, exactly as processSample would run them with
        // gain and the clamped tilt held and modulation[n] moving. Every line must be at least `length`
        // samples long throughout, so that the reads find only samples written before the chunk. Arrays
        // hold `length` rounded up to a multiple of four values. The watch (`trackChanges`) sets
        // `changed` when a line wrote a value other than its previous one or the tilt filter moved.
        void readChunk (Chunk& chunk, int length, float lengthScale, const float* modulation,
                        float offset) const noexcept;
        static void filterChunks (Network& a, Chunk& chunkA, float* wetA, Network& b, Chunk& chunkB, float* wetB,
                                  int length, float tilt, bool trackChanges, bool& changed) noexcept;
        void mixAndWriteChunk (Chunk& chunk, const float* input, int length, float gain, bool trackChanges,
                               bool& changed) noexcept;

        bool hasAllBuffers() const noexcept;
        int getLineSize() const noexcept { return lines[0].lineSize; }
        void advanceWriteIndices (int steps) noexcept;
        // Asks for the memory the next `steps` steps read and write, with the lines swayed by `sway`
        // seconds (odd lines the other way).
        void prefetchSteps (int steps, float lengthScale, float sway) const noexcept;

    private:
        struct OnePole
        {
            float frequency = -1.0f;
            float coefficient = 0.0f;
            float state = 0.0f;

            void setFrequency (float newFrequency, float radiansPerSample) noexcept;
        };

        std::array<Line, lineCount> lines;
        std::array<float, lineCount> feedback{};
        OnePole lowCut;
        OnePole highCut;
        float radiansPerSample = 0.0f;
    };

    explicit MatrixReverb (float sampleRate = 48000.0f);

    // Sizes every buffer for the rate and clears the reverb. Not while processing.
    void prepare (float sampleRate);

    // Audio thread. One stereo step: preDelay in seconds (0..1), size, decay 0..1, modFrequency in Hz,
    // modDepth 0..1 (up to 1 ms of line sway), tilt -1..1. Returns the wet signals.
    StereoSample processStereo (float left, float right, float preDelay, float size, float decay, float modFrequency,
                                float modDepth, float tilt) noexcept;

    // Audio thread. numSamples steps with the settings held, giving what processStereo would give for
    // each (the wet arrays may be the input arrays). Touches no heap.
    void processBlock (const float* left, const float* right, float* wetLeft, float* wetRight, int numSamples,
                       const Settings& settings) noexcept;

    // Audio thread: asks for the memory the next processBlock of numSamples steps with these settings
    // will read and write, so that it is at hand when the block comes (a hint: changes nothing).
    void prefetchBlock (int numSamples, const Settings& settings) const noexcept;

    // True while a constant input holds the reverb in a steady state that processBlock skips.
    bool isSteady() const noexcept;

private:
    struct PreDelay
    {
        std::vector<float> buffer;
        int writeIndex = 0;
        float sampleRate = 48000.0f;
        int delaySamples = 0;
        int maximumDelay = 0;

        void prepare (float rate);
        float process (float input, float delaySeconds) noexcept;
        void processChunk (const float* input, float* output, int length, float delaySeconds) noexcept;
        void skip (int steps, float delaySeconds) noexcept;
        void prefetchSteps (int steps, float delaySeconds) const noexcept;
    };

    void processStepByStep (const float* left, const float* right, float* wetLeft, float* wetRight, int numSamples,
                            const Settings& settings) noexcept;
    void skipSteadyBlock (float* wetLeft, float* wetRight, int numSamples, const Settings& settings) noexcept;
    // Audio thread: the LFO's value at its phase, between two table entries (inline, as the next).
    float currentLfoValue() const noexcept
    {
        const float lfoPosition = lfoPhase * static_cast<float> (lfoTableSize - 1);
        const int lfoIndex = static_cast<int> (lfoPosition);
        const float lfoLower = lfoTable[static_cast<std::size_t> (lfoIndex)];
        return lfoLower + (lfoTable[static_cast<std::size_t> (lfoIndex + 1)] - lfoLower) *
                              (lfoPosition - static_cast<float> (lfoIndex));
    }
    // Audio thread: one step of the LFO phase (inline: the block path runs it every step).
    void advanceLfo (float modFrequency) noexcept
    {
        lfoPhase += modFrequency * lfoStep;
        if (lfoPhase >= 1.0f)
            lfoPhase -= 1.0f;
        else if (lfoPhase < 0.0f)
            lfoPhase += 1.0f;
        // A rate beyond one cycle per sample (never from the host range) must still leave a readable phase.
        if (!(lfoPhase >= 0.0f && lfoPhase <= 1.0f))
            lfoPhase = std::isfinite (lfoPhase) ? lfoPhase - std::floor (lfoPhase) : 0.0f;
    }
    int longestChunkFor (const Settings& settings) const noexcept;

    Network networkA; // left
    Network networkB; // right
    float lfoPhase = 0.0f;
    float lfoStep = 0.0f;
    // One guard entry past the cycle, equal to the first, so the interpolating read at a phase that
    // rounds up to the last index still has a neighbour.
    std::array<float, lfoTableSize + 1> lfoTable{};
    PreDelay preDelayLeft;
    PreDelay preDelayRight;

    // Steady-state watch of processBlock: how many steps in a row took the same input and left every
    // line writing, and the tilt filter holding, what it did the step before (to within a rounding
    // flip far below hearing: see restTolerance); the input, gain and tilt of those steps and the wet
    // values they gave. Once that has lasted longer than a line, every line and pre-delay holds one
    // value throughout and each further step with that input repeats the last.
    bool chunkedPathReady = false;
    long long steadySteps = 0;
    float steadyInputLeft = 0.0f;
    float steadyInputRight = 0.0f;
    float steadyGain = 0.0f;
    float steadyTilt = 0.0f;
    StereoSample steadyWet;
};
