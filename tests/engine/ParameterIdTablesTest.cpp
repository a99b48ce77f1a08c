/*
 * Guards the order and contents of the fixed parameter ID tables, in which an entry's position
 * carries meaning. Sizes, deactivated slots and selected positions are pinned, so inserting or
 * moving an entry makes a test fail. Active entries are also looked up in the host parameter
 * layout, which catches a misspelt ID. Voice entries hold names without a module, so they are
 * combined with a module number before the lookup.
 */
#include "engine/ParameterIdTables.h"

#include "processor/HostParameterLayout.h"

#include <gtest/gtest.h>

#include <map>

using namespace ParameterIdTables;

namespace
{
// A template because the tables differ in length.
template <typename Table> int countDeactivated (const Table& table)
{
    int count = 0;

    for (auto* entry : table)
        count += isDeactivated (entry) ? 1 : 0;

    return count;
}

template <typename Table> void expectEveryActiveEntryIsAParameter (const Table& table, const char* name)
{
    for (auto* entry : table)
    {
        if (!isDeactivated (entry))
        {
            // A negative index means that the layout does not know the ID. The table's name and
            // the entry go into the message, since one helper serves several tables.
            EXPECT_GE (HostParameterLayout::findHostIndex (entry), 0) << name << ": " << entry;
        }
    }
}

TEST (ParameterIdTables, SizesAndDeactivatedSlots)
{
    EXPECT_EQ (voiceParameterTable.size(), 68u);
    EXPECT_EQ (sequencerParameterTable.size(), 44u);
    EXPECT_EQ (delayParameterTable.size(), 13u);
    EXPECT_EQ (reverbParameterTable.size(), 13u);
    EXPECT_EQ (globalParameterTable.size(), 168u);
    EXPECT_EQ (midiDefaultParameterTable.size(), 65u);

    // Two of the 68 slots are deactivated, which leaves the 66 parameters per module that the next
    // test looks up.
    EXPECT_EQ (countDeactivated (voiceParameterTable), 2);
    EXPECT_TRUE (isDeactivated (voiceParameterTable[0]));
    EXPECT_TRUE (isDeactivated (voiceParameterTable[32]));
    EXPECT_EQ (countDeactivated (sequencerParameterTable), 1);
    EXPECT_TRUE (isDeactivated (sequencerParameterTable[34]));
    EXPECT_EQ (countDeactivated (delayParameterTable), 0);
    EXPECT_EQ (countDeactivated (reverbParameterTable), 0);
    EXPECT_EQ (countDeactivated (globalParameterTable), 80);
    EXPECT_EQ (countDeactivated (midiDefaultParameterTable), 0);
}

TEST (ParameterIdTables, VoiceTableCoversSixtySixParametersPerModule)
{
    const std::pair<int, const char*> picked[] = {
        {1, "vco1frequency"},     {11, "oscsync"},        {26, "VCO1V"},
        {31, "Bandpass"},         {33, "VCO2V"},          {46, "vcfkeyscalecentre"},
        {47, "vcfkeyscalecurve"}, {48, "PRESSUREAMOUNT"}, {62, "LFORatePressureTrim"},
        {67, "VCO3LFOFREQ"}};

    // Compares the text, as equal string literals need not share an address.
    for (const auto& [index, id] : picked)
        EXPECT_STREQ (voiceParameterTable[(std::size_t)index], id) << index;

    for (int module = 1; module <= 8; ++module)
    {
        // Counts the entries that exist for this module. The comparison with zero adds 1 for a hit
        // and 0 for a miss.
        int found = 0;

        for (auto* entry : voiceParameterTable)
            if (!isDeactivated (entry))
                found +=
                    HostParameterLayout::findHostIndex (HostParameterLayout::moduleParameterId (module, entry)) >= 0;

        EXPECT_EQ (found, 66) << module;
    }

    // These module actions must stay out of the table.
    for (auto* action : {"copy", "paste", "lock", "zoom"})
        for (auto* entry : voiceParameterTable)
            EXPECT_STRNE (entry, action);
}

TEST (ParameterIdTables, SequencerTableLeavesOutTheRhythm)
{
    expectEveryActiveEntryIsAParameter (sequencerParameterTable, "sequencer");
    EXPECT_EQ (sequencerParameterTable.size() - (std::size_t)countDeactivated (sequencerParameterTable), 43u);

    for (auto* entry : sequencerParameterTable)
        EXPECT_STRNE (entry, "SequencerRhythm");

    EXPECT_STREQ (sequencerParameterTable[4], "Sequencer1");
    EXPECT_STREQ (sequencerParameterTable[27], "Sequencer8Velo");
    EXPECT_STREQ (sequencerParameterTable[43], "Sequencer8Swing");
}

TEST (ParameterIdTables, ReverbTableVisitsFiveParametersTwice)
{
    std::map<std::string, int> visits;

    for (auto* entry : reverbParameterTable)
        ++visits[entry];

    // Five parameters listed twice and three listed once make up the 13 entries. This count has to
    // come before the lookups below, because the map's subscript would insert a missing name with
    // a count of 0.
    EXPECT_EQ (visits.size(), 8u);

    for (auto* twice : {"MatrixReverbSplit", "MatrixReverbPreDelay", "MatrixReverbSize", "MatrixReverbDecay",
                        "MatrixReverbModFrequency"})
        EXPECT_EQ (visits[twice], 2) << twice;

    EXPECT_EQ (visits["MatrixReverbMix"], 1);
    expectEveryActiveEntryIsAParameter (reverbParameterTable, "reverb");
    expectEveryActiveEntryIsAParameter (delayParameterTable, "delay");
    EXPECT_STREQ (delayParameterTable[4], "DelayTimeLeft");
    EXPECT_STREQ (delayParameterTable[12], "DelayHighpass");
}

TEST (ParameterIdTables, OlderNumberingKeepsItsOwnOrder)
{
    EXPECT_STREQ (globalParameterTable[11], "LowerModuleAmp");
    EXPECT_STREQ (globalParameterTable[12], "UpperModuleAmp");
    EXPECT_STREQ (globalParameterTable[13], "copy");
    EXPECT_STREQ (globalParameterTable[14], "paste");
    EXPECT_TRUE (isDeactivated (globalParameterTable[3]));
    EXPECT_STREQ (globalParameterTable[100], "SequencerOn");
    // A position in this table is not a host index: entry 100 is found at 636 in the host layout.
    EXPECT_EQ (HostParameterLayout::findHostIndex (globalParameterTable[100]), 636);
    EXPECT_STREQ (globalParameterTable[139], "SequencerRhythm");
    EXPECT_TRUE (isDeactivated (globalParameterTable[158]));
    EXPECT_STREQ (globalParameterTable[167], "GlobalVintage");

    for (std::size_t i = 0; i < globalParameterTable.size(); ++i)
    {
        // Entries 13 and 14 are the bare actions copy and paste, so they are exempt from the
        // lookup, as are the deactivated slots.
        if (i != 13 && i != 14 && !isDeactivated (globalParameterTable[i]))
        {
            EXPECT_GE (HostParameterLayout::findHostIndex (globalParameterTable[i]), 0) << i;
        }
    }
}

TEST (ParameterIdTables, ControllerDefaultsHoldOnlyTheSecondSwing)
{
    expectEveryActiveEntryIsAParameter (midiDefaultParameterTable, "controller defaults");

    int swings = 0;

    // Matches the ending, so a swing entry of any sequencer is counted. With the total of 1 and
    // the check of entry 36, no other sequencer's swing can be present.
    for (auto* entry : midiDefaultParameterTable)
        swings += juce::String (entry).endsWith ("Swing") ? 1 : 0;

    EXPECT_EQ (swings, 1);
    EXPECT_STREQ (midiDefaultParameterTable[36], "Sequencer2Swing");
    EXPECT_STREQ (midiDefaultParameterTable[0], "KeyboardVoiceMode");
    // 64 is the last position of the 65 entries, so both ends of the table are pinned.
    EXPECT_STREQ (midiDefaultParameterTable[64], "UpperModuleAmp");
}
} // namespace
