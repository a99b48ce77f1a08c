// The musical lengths the instrument offers wherever a time follows the tempo, each with its name
// and its length in quarter notes: the sixteen note lengths of the LFO and VCO3 sync rates and the
// sequencer rate, the fourteen delay lengths, and the names of the sequencer's step orders.
// Constant; read from any thread.
#pragma once

#include <array>
#include <cstddef>

namespace NoteLengths
{
struct NoteLength
{
    const char* name;
    float beats; // quarter notes
};

// The triplet eighth is 0.3333 beats, as the instrument has always played it, not an exact third.
inline constexpr std::array<NoteLength, 16> noteLengths{{{"16/4", 16.0f},
                                                         {"12/4", 12.0f},
                                                         {"8/4", 8.0f},
                                                         {"7/4", 7.0f},
                                                         {"6/4", 6.0f},
                                                         {"5/4", 5.0f},
                                                         {"4/4", 4.0f},
                                                         {"3/4", 3.0f},
                                                         {"2/4", 2.0f},
                                                         {"3/8", 1.5f},
                                                         {"1/4", 1.0f},
                                                         {"3/16", 0.75f},
                                                         {"1/8", 0.5f},
                                                         {"1/8T", 0.3333f},
                                                         {"1/16", 0.25f},
                                                         {"1/32", 0.125f}}};

inline constexpr int noteLengthCount = static_cast<int> (noteLengths.size());

// Beats of note length `index`; 0 for an index outside the list.
constexpr float noteLengthBeats (int index) noexcept
{
    return index >= 0 && index < noteLengthCount ? noteLengths[static_cast<std::size_t> (index)].beats : 0.0f;
}

// The intro lengths list the same names the other way round: an intro value v means note length
// noteLengthCount - 1 - v, so turning the control up lengthens the intro.
constexpr int noteLengthOfIntro (int introValue) noexcept
{
    return noteLengthCount - 1 - introValue;
}

// Delay lengths; the triplets and dotted lengths here are exact.
inline constexpr std::array<NoteLength, 14> delayLengths{{{"1/32", 0.125f},
                                                          {"1/16T", 0.16666667f},
                                                          {"1/16", 0.25f},
                                                          {"1/16d", 0.375f},
                                                          {"1/8T", 0.33333334f},
                                                          {"1/8", 0.5f},
                                                          {"1/8d", 0.75f},
                                                          {"1/4T", 0.6666667f},
                                                          {"1/4", 1.0f},
                                                          {"1/4d", 1.5f},
                                                          {"2/4T", 1.3333334f},
                                                          {"2/4", 2.0f},
                                                          {"2/4d", 3.0f},
                                                          {"4/4", 4.0f}}};

inline constexpr int delayLengthCount = static_cast<int> (delayLengths.size());

template <std::size_t count>
constexpr std::array<const char*, count> namesOf (const std::array<NoteLength, count>& lengths)
{
    std::array<const char*, count> names{};
    for (std::size_t i = 0; i < count; ++i)
        names[i] = lengths[i].name;
    return names;
}

template <std::size_t count> constexpr std::array<const char*, count> reversed (std::array<const char*, count> names)
{
    for (std::size_t i = 0; i < count / 2; ++i)
    {
        const auto swapped = names[i];
        names[i] = names[count - 1 - i];
        names[count - 1 - i] = swapped;
    }
    return names;
}

inline constexpr auto noteLengthNames = namesOf (noteLengths);
inline constexpr auto introLengthNames = reversed (noteLengthNames);
inline constexpr auto delayLengthNames = namesOf (delayLengths);

// The sequencer's step orders, by the value of its mode.
inline constexpr std::array<const char*, 5> sequencerModeNames{"->", "<-", "-><-", "Random", "Chord"};
} // namespace NoteLengths
