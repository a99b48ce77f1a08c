// The catalogue's queries: the parameter numbers of the earlier versions, the composing and reading
// of module parameter IDs, and finding a place of the host list by its ID.
#include "engine/ParameterCatalogue.h"
#include "engine/ModuleParameterId.h"

#include <gtest/gtest.h>

namespace
{
TEST (ParameterCatalogue, LegacyNumbersNameTheParametersTheEarlierVersionsStored)
{
    const std::pair<int, const char*> numbers[] = {
        {0, "KeyboardVoiceMode"},
        {3, ""},
        {8, "GlobalTune"},
        {11, "LowerModuleAmp"},
        {12, "UpperModuleAmp"},
        {13, "copy"},
        {14, "paste"},
        {18, ""},
        {22, "EditMode"},
        {55, "GlobalOctaveShift"},
        {92, ""},
        {93, "voice1vco1frequency"},
        {139, "voice1PRESSUREAMOUNT"},
        {159, ""},
        {561, ""},
        {627, "voice8VCO3LFOFREQ"},
        {628, ""},
        {636, "SequencerOn"},
        {671, ""},
        {692, "DelayHighpass"},
        {693, "SequencerScale"},
        {694, ""},
        {695, "MatrixReverbSplit"},
        {703, "GlobalVintage"},
    };
    for (const auto& [number, id] : numbers)
        EXPECT_EQ (ParameterCatalogue::legacyParameterId (number), juce::String (id)) << number;

    int named = 0;
    for (int number = 0; number < ParameterCatalogue::numberOfLegacyNumbers; ++number)
    {
        const auto id = ParameterCatalogue::legacyParameterId (number);
        EXPECT_FALSE (id.endsWith ("vcfkeyscalecurve")) << "the tracking curve came later";
        named += id.isEmpty() ? 0 : 1;
    }
    // 22 global numbers, 65 per module, 66 later global ones.
    EXPECT_EQ (named, 22 + 8 * 65 + 66);
    EXPECT_TRUE (ParameterCatalogue::legacyParameterId (704).isEmpty());
}

TEST (ParameterCatalogue, ModuleParameterIdsReadTheWholeModuleNumber)
{
    struct Case
    {
        const char* id;
        int moduleNumber; // 0: not a module parameter's ID
        const char* baseId;
    };
    const Case cases[] = {
        {"voice3vcfcutoff", 3, "vcfcutoff"},
        {"voice8VCO1V", 8, "VCO1V"},
        {"voice12vcfcutoff", 0, ""}, // two digits are one number, beyond the eighth module
        {"voice0pan", 0, ""},
        {"voice03pan", 0, ""},
        {"voice3", 0, ""},
        {"voicepan", 0, ""},
        {"kvo3", 0, ""},
        {"GlobalTune", 0, ""},
    };
    for (const auto& c : cases)
    {
        const auto parsed = ModuleParameterId::parse (c.id);
        EXPECT_EQ (parsed.has_value(), c.moduleNumber != 0) << c.id;
        if (parsed.has_value())
        {
            EXPECT_EQ (parsed->getModuleNumber(), c.moduleNumber) << c.id;
            EXPECT_EQ (parsed->getBaseId(), juce::String (c.baseId)) << c.id;
            EXPECT_EQ (parsed->toString(), juce::String (c.id));
        }
    }

    EXPECT_EQ (ModuleParameterId::compose (12, "pan"), "voice12pan");
    EXPECT_EQ (ModuleParameterId::parse ("voice12pan", 16)->getModuleNumber(), 12);
    EXPECT_EQ (ModuleParameterId::parse ("voice5lock")->withModule (1).toString(), "voice1lock");
}

TEST (ParameterCatalogue, EveryHostIdFindsItsPlaceAndNothingElseFindsOne)
{
    for (std::size_t index = 0; index < ParameterCatalogue::hostList.size(); ++index)
    {
        const auto& slot = ParameterCatalogue::hostList[index];
        ASSERT_NE (slot.row, nullptr) << index;
        EXPECT_EQ (ParameterCatalogue::findHostSlot (ParameterCatalogue::hostIdOf (slot)), &slot) << index;
    }

    for (const char* unknown : {"voice9vcfcutoff", "voice1", "deactivated", "", "globaltune", "kvo9"})
        EXPECT_EQ (ParameterCatalogue::findHostSlot (unknown), nullptr) << unknown;
}

// A bound engine parameter takes its host parameter's range; the catalogue keeps one range for both,
// and the engine default inside it.
TEST (ParameterCatalogue, EngineDefaultsLieInsideTheRange)
{
    ParameterCatalogue::forEachRow (
        [] (const ParameterCatalogue::Row& row)
        {
            if (!row.hasEngineParameter())
                return;
            EXPECT_LE (row.minimum, row.engineDefault) << row.engineName;
            EXPECT_GE (row.maximum, row.engineDefault) << row.engineName;
        });
}
} // namespace
