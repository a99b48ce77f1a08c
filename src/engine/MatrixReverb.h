// The instrument's stereo "Matrix Reverb": per channel a pre-delay feeding a network of eight delay
// lines mixed back through a Hadamard matrix of signs, their lengths swayed by a shared sine LFO, with
// only the first line heard through a tilt filter. prepare() runs on the thread that prepares the
// processor, never during processing; processStereo() runs on the audio thread. All arithmetic is float.
#pragma once

#include <array>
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

    // One delay line of up to lineMaxTime seconds, read with linear interpolation.
    class Line
    {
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
    };

    Network networkA; // left
    Network networkB; // right
    float lfoPhase = 0.0f;
    float lfoStep = 0.0f;
    // One guard entry past the cycle, equal to the first, so the interpolating read at a phase that
    // rounds up to the last index still has a neighbour.
    std::array<float, lfoTableSize + 1> lfoTable{};
    PreDelay preDelayLeft;
    PreDelay preDelayRight;
};
