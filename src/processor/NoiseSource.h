// The processor's noise source: one Gaussian white value per sample and a pink-filtered copy of
// it, written into two rings of 48000 values that the voice modules read at their own positions
// (white noise for the sample-and-hold LFO, pink noise as oscillator drift and VCO3 noise).
// Built on the thread that creates the processor; advance() runs on the audio thread and never
// allocates.
#pragma once

#include "engine/VoiceBlockContext.h"
#include "engine/VoiceModuleConstants.h"
#include "processor/MersenneTwister.h"

#include <array>
#include <cstdint>
#include <vector>

class NoiseSource
{
public:
    // The voice modules wrap their reads at the same length.
    static constexpr int ringLength = vorda::voice::noiseRingLength;
    static constexpr double whiteStandardDeviation = 0.1;

    // Seeds from the clock; fills nothing yet (see fillRings).
    NoiseSource();

    // Restarts the source from a known state, so two sources seeded alike produce the same noise.
    void seed (std::uint32_t newSeed);

    // Runs advance() once per ring position, so both rings hold a full cycle of fresh noise and the
    // write position is back at 0.
    void fillRings();

    // Audio thread: one white value, one pink filter step, one ring position.
    void advance() noexcept;

    // Audio thread: advance() once per sample of a piece of up to VoiceBlockContext::maximumSamples
    // samples, keeping what the overwritten positions held for modules that read them later in the piece.
    vorda::voice::NoiseRingPiece advancePiece (int numSamples) noexcept;

    // Every value of both rings := 0 (tests that want drift-free oscillators).
    void zeroRings() noexcept;

    const double* getWhiteRing() const noexcept { return whiteRing.data(); }
    const double* getPinkRing() const noexcept { return pinkRing.data(); }
    int getWriteIndex() const noexcept { return writeIndex; }
    double getLastWhite() const noexcept { return whiteSample; }

private:
    // The draws of std::normal_distribution<double> (its polar method, a spare value kept for the next
    // call) over std::generate_canonical and std::mt19937, written out so they cost less and give the
    // same numbers.
    double nextUniform() noexcept;
    double nextGaussian() noexcept;
    void drawWhite (double* out, int count) noexcept;

    MersenneTwister generator;
    double spareGaussian = 0.0;
    bool spareAvailable = false;
    std::array<double, 7> pinkState{};
    double whiteSample = 0.0;
    std::vector<double> whiteRing;
    std::vector<double> pinkRing;
    int writeIndex = 0;
    static constexpr std::size_t pieceLength = vorda::voice::VoiceBlockContext::maximumSamples;
    std::array<double, pieceLength> previousWhite{}, previousPink{};
    // A piece's new noise before it goes into the rings, and the polar method's accepted points.
    std::array<double, pieceLength> whitePiece{}, pinkPiece{};
    std::array<double, pieceLength / 2 + 1> pairX{}, pairY{}, pairR2{};
};
