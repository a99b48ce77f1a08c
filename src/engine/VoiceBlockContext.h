// What the voice allocator's block rendering shares with the processor for one piece of a block:
// the two groups' sums it adds into, the vibrato factor of every sample, and which stretch of the
// noise rings the processor wrote for the piece (a module reading ahead of the noise source must still
// hear what the ring held before the source reached that position). Filled and read on the audio thread.
#pragma once

namespace vorda::voice
{
// The noise rings as the processor's noise source left them after advancing through a whole piece:
// positions firstWritten .. firstWritten + length - 1 (wrapping at ringLength) were written, one per
// sample of the piece; the previous arrays hold what those positions held before.
struct NoiseRingPiece
{
    double* pinkRing = nullptr;
    double* whiteRing = nullptr;
    int ringLength = 0;
    int firstWritten = 0;
    int length = 0;
    const double* previousPink = nullptr;
    const double* previousWhite = nullptr;

    // What a read of `ring` (the pink or the white ring, or any other) at `position` finds during
    // sample `sample` of the piece, had the rings advanced one position per sample.
    const double* slotFor (const double* ring, const double* previous, int position, int sample) const noexcept
    {
        int written = position - firstWritten;
        if (written < 0)
            written += ringLength;
        return written < length && written > sample ? previous + written : ring + position;
    }

    bool isPink (const double* ring) const noexcept { return ring == pinkRing && ring != nullptr; }
    bool isWhite (const double* ring) const noexcept { return ring == whiteRing && ring != nullptr; }
};

struct VoiceBlockContext
{
    // The largest piece.
    static constexpr int maximumSamples = 512;

    // Sums of the lower (modules 1 to 4) and upper (5 to 8) group, indexed by sample of the piece;
    // each module's output is added in module order, as the per-sample rendering adds it.
    double* lowerLeft = nullptr;
    double* lowerRight = nullptr;
    double* upperLeft = nullptr;
    double* upperRight = nullptr;

    // The vibrato factor of each sample of the piece, and the factor that the modules following the
    // vibrato point at (the others keep reading their own): where a module's own code renders a
    // sample, the renderer sets it to that sample's factor first, and puts it back afterwards.
    const float* vibrato = nullptr;
    float* vibratoSource = nullptr;

    NoiseRingPiece noise;
};
} // namespace vorda::voice
