// Numbers as patch and preset files hold them, and the catalogue's facts the patch code asks for.
#include "patches/PatchParameterAccess.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// The whole text has to be a number, apart from spaces around it: "12abc" and "1,5" give nothing
// rather than 12 or 1.
TEST (PatchParameterAccess, OnlyFiniteNumbersAreReadFromFiles)
{
    // A digit may be missing on one side of the point, but not on both. "1e999" is well formed yet
    // too large for a double, so it is refused like "inf".
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"0.5", 0.5},          {" -11.87 ", -11.87},  {"1e-05", 1.0e-5},       {"+3.", 3.0},
        {".25", 0.25},         {"120", 120.0},        {"1E+2", 100.0},         {"", std::nullopt},
        {" ", std::nullopt},   {"-", std::nullopt},   {".", std::nullopt},     {"12abc", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e999", std::nullopt}, {"0x10", std::nullopt},
        {"1e", std::nullopt},  {"1,5", std::nullopt}};

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (PatchParameterAccess::numberFromText (text), expected) << "\"" << text << "\"";

    EXPECT_EQ (PatchParameterAccess::numberFromValue (juce::var (0.75)), 0.75);
    EXPECT_EQ (PatchParameterAccess::numberFromValue (juce::var (3)), 3.0);
    EXPECT_EQ (PatchParameterAccess::numberFromValue (juce::var (std::numeric_limits<double>::quiet_NaN())),
               std::nullopt);
    EXPECT_EQ (PatchParameterAccess::numberFromValue (juce::var()), std::nullopt);
    // Text is accepted as well as a number, and 1.5 is clamped to the top of the 0 to 1 range.
    EXPECT_EQ (PatchParameterAccess::normalisedFromFile (juce::var ("1.5")), 1.0f);
    // Finite as a double but too large for a float, so it is clamped to the lowest float instead
    // of being refused.
    EXPECT_EQ (PatchParameterAccess::numberFromText ("-1e300"),
               -static_cast<double> (std::numeric_limits<float>::max()));
}

TEST (PatchParameterAccess, TheCatalogueNamesThePlaceholdersAndTheLockSwitches)
{
    // An id that isn't a known parameter, such as "nothing" below, counts as no placeholder.
    for (const char* id : {"zoom", "zoomedKvo", "kvo3", "vcfTypePlaceholder8", "kP_lock2"})
        EXPECT_TRUE (PatchParameterAccess::isPlaceholder (id)) << id;
    for (const char* id : {"voice3vcfcutoff", "EditMode", "nothing"})
        EXPECT_FALSE (PatchParameterAccess::isPlaceholder (id)) << id;

    for (const char* id : {"voice1lock", "voice8lock", "LowerModuleLock", "UpperModuleLock"})
        EXPECT_TRUE (PatchParameterAccess::isLockSwitch (id)) << id;
    // Having "lock" in the id isn't enough: "kP_lock1" and the bare word are both turned down, and
    // an empty id is too.
    for (const char* id : {"kP_lock1", "voice1mute", "LowerModuleSolo", "lock", ""})
        EXPECT_FALSE (PatchParameterAccess::isLockSwitch (id)) << id;
}
} // namespace
