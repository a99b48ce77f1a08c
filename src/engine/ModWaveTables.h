// The bank of single-cycle tables behind the voice modules' LFO waves and their response curves
// (control-to-time, velocity and key-tracking shapes). The processor fills it once on its constructing
// thread before any audio runs; afterwards the audio thread only reads it, so it needs no locking.
#pragma once

#include "engine/RuntimeRandom.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A borrowed view of one table of the bank. The bank keeps the samples; the holder owns only this record.
struct WaveTableRef
{
    const float* table = nullptr;
    std::int64_t length = 0;
    std::string name;
    std::string description;
};

class ModWaveTables
{
public:
    static constexpr int tableSize = 65536;
    static constexpr int responseCurveCount = 18;

    // The response curves by index: pairs share an exponent, the even one shaped like a quarter sine
    // (sin(r pi / 2)^p: fast start, gentle end), the odd one a power r^p; index 7 is r itself. The
    // parameters that choose a curve ("Filter Vel Fnc", the internal "FQ Scale") store these numbers.
    enum ResponseCurve
    {
        sinePower0_25 = 0,
        power0_25,
        sinePower0_5,
        power0_5,
        sinePower0_75,
        power0_75,
        quarterSine,
        linear,
        sinePower1_5,
        power1_5,
        sinePower2,
        power2,
        sinePower3,
        power3,
        sinePower4,
        power4,
        sinePower6,
        power6
    };

    static constexpr int linearCurveIndex = linear;

    // Positions in the LFO wave list; the voice modules' "LFO Wave" parameter indexes it.
    enum LfoWave
    {
        triangleWave = 0,
        sineWave,
        rampWave,
        unipolarSquareWave,
        bipolarSquareWave,
        noiseWave,
        lfoWaveCount
    };

    // Builds an empty bank; nothing is readable until generate() has run.
    ModWaveTables() = default;

    // Computes every table. The noise wave takes its 65536 draws, in index order, from the bank's own
    // generator, or from the one given (which the caller may have seeded or advanced).
    void generate();
    void generate (RuntimeRandom& random);

    bool isGenerated() const noexcept { return !allTables.empty(); }

    // Audio thread. The response curve of that index: even indices are sine-shaped (fast start,
    // gentle end), odd ones power curves, exponents rising with the index; any index outside
    // 0..17 gives the linear curve. Null before generate().
    const float* curve (int index) const noexcept;
    const float* curve (ResponseCurve which) const noexcept { return curve (static_cast<int> (which)); }

    // Audio thread. The LFO wave of that index; an index outside the list throws std::out_of_range
    // ("invalid vector subscript"), so callers bound their index with waveCount().
    const float* getWave (int index) const;

    int waveCount() const noexcept { return static_cast<int> (lfoWaves.size()); }

    // A new reference to the cosine table, full length, names empty. Throws std::out_of_range before
    // generate().
    std::unique_ptr<WaveTableRef> makeRef() const;

private:
    enum TableSlot
    {
        cosineSlot = 0,
        sineSlot,
        triangleSlot,
        rampSlot,
        unipolarSquareSlot,
        bipolarSquareSlot,
        noiseSlot,
        powerCurveFirstSlot, // eight power curves r^p
        linearSlot = powerCurveFirstSlot + 8,
        sineCurveFirstSlot, // nine sine curves sin(r pi / 2)^p
        slotCount = sineCurveFirstSlot + 9
    };

    float* slot (int index) noexcept { return storage.data() + static_cast<std::size_t> (index) * tableSize; }

    std::vector<float> storage;
    std::vector<const float*> allTables; // cosine first
    std::vector<const float*> lfoWaves;
    std::array<const float*, responseCurveCount> responseCurves{};
    const float* linearCurve = nullptr;
    RuntimeRandom ownRandom;
};
