// The earlier versions' parameter numbers and the host IDs they stand for now.
#include "patches/ParameterIdTable.h"

#include "patches/PatchTestHost.h"

#include <gtest/gtest.h>

namespace
{
// Looks up known numbers at the seams of the numbering, then numbers outside it, then searches
// every entry for an ID that must not appear.
TEST (ParameterIdTable, EachEarlierNumberNamesTheParameterItStoodFor)
{
    vorda::test::PatchTestHost host;
    const ParameterIdTable table (host.state);

    // The voices lie 67 numbers apart: voice 1 starts at 92, voice 2 at 92 + 67 = 159 and voice 8
    // at 92 + 7 * 67 = 561. Its last number is 561 + 66 = 627, and 628 is outside the voices
    // again. A shift of one entry anywhere before a listed number shows up there.
    const std::pair<int, const char*> cases[] = {{0, "KeyboardVoiceMode"},
                                                 {8, "GlobalTune"},
                                                 {13, "copy"},
                                                 {14, "paste"},
                                                 {18, "deactivated"},
                                                 {19, "deactivated"},
                                                 {22, "EditMode"},
                                                 {55, "GlobalOctaveShift"},
                                                 {91, "deactivated"},
                                                 {92, "voice1deactivated"},
                                                 {93, "voice1vco1frequency"},
                                                 {124, "voice1deactivated"},
                                                 {139, "voice1PRESSUREAMOUNT"},
                                                 {159, "voice2deactivated"},
                                                 {561, "voice8deactivated"},
                                                 {627, "voice8VCO3LFOFREQ"},
                                                 {628, "deactivated"},
                                                 {636, "SequencerOn"},
                                                 {671, "deactivated"},
                                                 {693, "SequencerScale"},
                                                 {694, "deactivated"},
                                                 {695, "MatrixReverbSplit"},
                                                 {703, "GlobalVintage"}};

    for (const auto& [number, id] : cases)
    {
        EXPECT_EQ (table.getId (number), id) << number;
        // The ending decides, so "voice1deactivated" counts just as the plain "deactivated" does.
        EXPECT_EQ (table.isDeactivated (number), juce::String (id).endsWith ("deactivated")) << number;
    }

    // -1 and 704 are the nearest numbers on either side of the range, 703 being the last one
    // listed above.
    for (const int outside : {-1, 704, 100000})
    {
        EXPECT_TRUE (table.getId (outside).isEmpty()) << outside;
        // An outside number reports as deactivated as well as having no ID, so a caller that tests
        // only this skips it too.
        EXPECT_TRUE (table.isDeactivated (outside)) << outside;
    }

    // The filter tracking curve came after the numbering ended.
    for (int number = 0; number < ParameterIdTable::numberOfEntries; ++number)
        EXPECT_FALSE (table.getId (number).endsWith ("vcfkeyscalecurve")) << number;

    // Looking up IDs by number leaves the read position unset, even after all the calls above.
    EXPECT_FALSE (table.readPosition.has_value());
}
} // namespace
