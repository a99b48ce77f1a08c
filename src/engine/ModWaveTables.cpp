/*
 * Computes every table into one contiguous float block, then publishes raw pointers into it
 * through the wave list, the curve array and the linear fallback. The accessors hand out those
 * pointers without copying, so the bank must outlive its readers, and running generate again
 * rewrites the samples under them.
 */
#include "engine/ModWaveTables.h"

#include <cmath>
#include <stdexcept>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Triangle shape over one doubled index: rises 0 to 1 over the first half, falls back to 0 over the second.
double triangleHalf (int k)
{
    // Being a double, half keeps the divisions fractional: k = 16384 gives 0.5, 32768 gives 1 and
    // 49152 gives 0.5 again.
    constexpr double half = ModWaveTables::tableSize / 2;
    return k < half ? k / half : (ModWaveTables::tableSize - k) / half;
}

[[noreturn]] void throwInvalidSubscript()
{
    throw std::out_of_range ("invalid vector subscript");
}
} // namespace

void ModWaveTables::generate()
{
    generate (ownRandom);
}

void ModWaveTables::generate (RuntimeRandom& random)
{
    // Sizing comes first because slot() is bare pointer arithmetic on this storage; a later resize
    // would leave the published pointers dangling.
    storage.assign (static_cast<std::size_t> (slotCount) * tableSize, 0.0f);

    // The power list omits 1.0, which the linear slot covers, so from 1.5 on its positions lag the
    // sine list by one.
    static constexpr std::array<double, 8> powerExponents{0.25, 0.5, 0.75, 1.5, 2.0, 3.0, 4.0, 6.0};
    static constexpr std::array<double, 9> sineExponents{0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0};

    // Values are computed in double and stored as float.
    for (int i = 0; i < tableSize; ++i)
    {
        // The end point is left out, so the last sample leads into index 0 without a repeated
        // value.
        const double angle = 2.0 * pi * i / tableSize;
        const double r = static_cast<double> (i) / tableSize;
        const bool firstHalf = i < tableSize / 2;

        slot (cosineSlot)[i] = static_cast<float> (std::cos (angle));
        slot (sineSlot)[i] = static_cast<float> (std::sin (angle));
        // Doubling the index fits a whole hump into each half cycle: the peak of 1 falls at i =
        // 16384, the trough of -1 at 49152.
        slot (triangleSlot)[i] =
            static_cast<float> (firstHalf ? triangleHalf (2 * i) : -triangleHalf (2 * (i - tableSize / 2)));
        slot (rampSlot)[i] = static_cast<float> (2.0 * r - 1.0);
        slot (unipolarSquareSlot)[i] = firstHalf ? 1.0f : 0.0f;
        slot (bipolarSquareSlot)[i] = firstHalf ? 1.0f : -1.0f;
        slot (noiseSlot)[i] = static_cast<float> ((random.next() / 32768.0 - 0.5) * 2.0);

        for (std::size_t p = 0; p < powerExponents.size(); ++p)
            slot (powerCurveFirstSlot + static_cast<int> (p))[i] = static_cast<float> (std::pow (r, powerExponents[p]));

        slot (linearSlot)[i] = static_cast<float> (r);

        const double quarterSineValue = std::sin (r * pi / 2.0);
        for (std::size_t p = 0; p < sineExponents.size(); ++p)
            slot (sineCurveFirstSlot + static_cast<int> (p))[i] =
                static_cast<float> (std::pow (quarterSineValue, sineExponents[p]));
    }

    // Clearing keeps a repeated call from appending duplicates. Slot order puts the cosine first,
    // which makeRef relies on.
    allTables.clear();
    for (int s = 0; s < slotCount; ++s)
        allTables.push_back (slot (s));

    // This order must match the LfoWave enum, not the slot order.
    lfoWaves = {slot (triangleSlot),       slot (sineSlot),          slot (rampSlot),
                slot (unipolarSquareSlot), slot (bipolarSquareSlot), slot (noiseSlot)};

    // Curve pairs share an exponent step: even index sin^p, odd index r^p; index 7 is r itself.
    for (int index = 0; index < responseCurveCount; ++index)
    {
        // Index 9 gives step 4, hence power slot 3 with exponent 1.5, the same exponent index 8
        // finds at sine slot 4.
        const int step = index / 2;
        if (index % 2 == 0)
            responseCurves[static_cast<std::size_t> (index)] = slot (sineCurveFirstSlot + step);
        else if (step < 3)
            responseCurves[static_cast<std::size_t> (index)] = slot (powerCurveFirstSlot + step);
        else if (step == 3)
            responseCurves[static_cast<std::size_t> (index)] = slot (linearSlot);
        else
            responseCurves[static_cast<std::size_t> (index)] = slot (powerCurveFirstSlot + step - 1);
    }
    linearCurve = slot (linearSlot);
}

const float* ModWaveTables::curve (int index) const noexcept
{
    if (index < 0 || index >= responseCurveCount)
        return linearCurve;
    return responseCurves[static_cast<std::size_t> (index)];
}

const float* ModWaveTables::getWave (int index) const
{
    // Before generate the list is empty, so every index throws.
    if (index < 0 || index >= waveCount())
        throwInvalidSubscript();
    return lfoWaves[static_cast<std::size_t> (index)];
}

std::unique_ptr<WaveTableRef> ModWaveTables::makeRef() const
{
    if (allTables.empty())
        throwInvalidSubscript();

    auto ref = std::make_unique<WaveTableRef>();
    ref->table = allTables.front();
    ref->length = tableSize;
    return ref;
}
