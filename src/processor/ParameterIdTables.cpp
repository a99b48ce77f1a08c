/*
 * Builds the fixed lists that turn a table position into a parameter id, for the voice, sequencer,
 * delay, reverb, global and MIDI default sets. The voice list is generated at compile time from
 * the module rows of HostParameterTables, the global list is filled with the deactivated marker
 * and then given its ids by number, and the others are written out. Position is what counts:
 * SequencerOn sits at 0 in the sequencer table, 100 in the global one and 4 in the MIDI one, so an
 * index means something only together with its table. Assertions at the end pin four voice slots.
 */
#include "processor/ParameterIdTables.h"

#include "processor/HostParameterTables.h"

namespace ParameterIdTables
{
namespace
{
// Compares the characters, not the pointers, since equal literals need not share an address, and
// does so in a constant expression, where std::strcmp can't be relied on. Both arguments must be
// non-null, terminated strings.
constexpr bool sameText (const char* a, const char* b)
{
    // Checking a for its terminator is enough: if b ends first, the characters differ and the loop
    // stops there too.
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }

    // Equal only when both stopped on the terminator. "ab" against "abc" stops at 0 against 'c'
    // and gives false.
    return *a == *b;
}

// The voice table follows a module's block row by row, with "deactivated" for its two placeholders,
// and takes the filter tracking curve (which lives in a later block) right after the track centre.
constexpr std::array<const char*, 68> makeVoiceParameterTable()
{
    // The braces set every slot to null, so a slot the loop below doesn't reach would stay null
    // rather than deactivated.
    std::array<const char*, 68> table{};
    // Counts slots written, not rows read; the two drift apart once the curve rows are inserted.
    std::size_t next = 0;

    for (const auto& row : HostParameterTables::moduleRows)
    {
        // A placeholder still uses up a slot, which keeps the rows after it at their positions.
        table[next++] = row.parameterClass == HostParameterClass::placeholder ? deactivated : row.id;

        // The insertion point is found by id, so the curve stays behind the centre if rows before
        // it move. Every row after it lands later in the table by the number of curve rows.
        // Writing past slot 67 would not compile, because the table is evaluated as a constant.
        if (sameText (row.id, "vcfkeyscalecentre"))
            for (const auto& curve : HostParameterTables::moduleFilterCurveRows)
                table[next++] = curve.id;
    }

    return table;
}

// Sparse table: the numbers are assigned by hand, and unused ones such as 3, 6, 15 to 19, 135 and
// 158 keep the deactivated marker.
constexpr std::array<const char*, 168> makeGlobalParameterTable()
{
    std::array<const char*, 168> table{};

    // Has to run before the assignments, which it would otherwise overwrite. It also means that a
    // reader of a gap gets a valid string instead of null.
    for (auto& entry : table)
        entry = deactivated;

    table[0] = "KeyboardVoiceMode";
    table[1] = "KeyboardUnison";
    table[2] = "KeyboardPolyCycle";
    table[4] = "GlobalPortamento";
    table[5] = "GlobalPortamentoSplit";
    table[7] = "GlobalBendRange";
    table[8] = "GlobalTune";
    table[9] = "VCO1GlobalFrequency";
    table[10] = "VCO2GlobalFrequency";
    table[11] = "LowerModuleAmp";
    table[12] = "UpperModuleAmp";
    table[13] = "copy";
    table[14] = "paste";
    table[20] = "KeyboardSplit";
    table[21] = "KeyboardSplitPosition";
    table[22] = "EditMode";
    table[23] = "DrumMode";
    table[25] = "GlobalDetune";
    table[26] = "GlobalVibratoRate";
    table[27] = "GlobalVibratoAmount";
    table[28] = "GlobalVibratoSplit";
    table[55] = "GlobalOctaveShift";
    // The step blocks run in parallel: step n has its value at 101 + n, its gate at 109 + n and
    // its velo at 117 + n, so step 5 uses 106, 114 and 122.
    table[100] = "SequencerOn";
    table[101] = "SequencerDawSync";
    table[102] = "Sequencer1";
    table[103] = "Sequencer2";
    table[104] = "Sequencer3";
    table[105] = "Sequencer4";
    table[106] = "Sequencer5";
    table[107] = "Sequencer6";
    table[108] = "Sequencer7";
    table[109] = "Sequencer8";
    table[110] = "Sequencer1Gate";
    table[111] = "Sequencer2Gate";
    table[112] = "Sequencer3Gate";
    table[113] = "Sequencer4Gate";
    table[114] = "Sequencer5Gate";
    table[115] = "Sequencer6Gate";
    table[116] = "Sequencer7Gate";
    table[117] = "Sequencer8Gate";
    table[118] = "Sequencer1Velo";
    table[119] = "Sequencer2Velo";
    table[120] = "Sequencer3Velo";
    table[121] = "Sequencer4Velo";
    table[122] = "Sequencer5Velo";
    table[123] = "Sequencer6Velo";
    table[124] = "Sequencer7Velo";
    table[125] = "Sequencer8Velo";
    // Swing exists for the even steps alone, at 125 + n / 2: step 6 is at 128.
    table[126] = "Sequencer2Swing";
    table[127] = "Sequencer4Swing";
    table[128] = "Sequencer6Swing";
    table[129] = "Sequencer8Swing";
    table[130] = "SequencerRate";
    table[131] = "SequencerSteps";
    table[132] = "SequencerStart";
    table[133] = "SequencerSet";
    table[134] = "SequencerHold";
    table[136] = "SequencerOutput";
    table[137] = "SequencerStartKvo";
    table[138] = "SequencerMode";
    table[139] = "SequencerRhythm";
    table[140] = "SequencerOctaves";
    table[141] = "SequencerGatesReset";
    table[142] = "SequencerVelosReset";
    table[143] = "SequencerSwingReset";
    table[144] = "DelayBypass";
    table[145] = "DelayTimeLeft";
    table[146] = "DelayTimeRight";
    table[147] = "DelayFeedback";
    table[148] = "DelayMix";
    table[149] = "DelayLFODepth";
    table[150] = "DelayLFORate";
    table[151] = "DelaySync";
    table[152] = "DelayCrossover";
    table[153] = "DelaySplit";
    table[154] = "DelayTimeLeftSynced";
    table[155] = "DelayTimeRightSynced";
    table[156] = "DelayHighpass";
    // Sits behind the delay block, apart from the other sequencer ids, so the sequencer's numbers
    // are not one contiguous range.
    table[157] = "SequencerScale";
    table[159] = "MatrixReverbSplit";
    table[160] = "MatrixReverbPreDelay";
    table[161] = "MatrixReverbSize";
    table[162] = "MatrixReverbDecay";
    table[163] = "MatrixReverbModFrequency";
    table[164] = "MatrixReverbModDepth";
    table[165] = "MatrixReverbDamping";
    table[166] = "MatrixReverbMix";
    table[167] = "GlobalVintage";
    return table;
}
} // namespace

// Being constexpr, the table is built by the compiler, and a row count that overruns it stops the
// build.
constexpr std::array<const char*, 68> voiceParameterTable = makeVoiceParameterTable();

// Its own order, not the global one: step n is at 3 + n, its gate at 11 + n and its velo at 19 +
// n, so step 5 uses 8, 16 and 24. Dropping an entry would shift all later ones and leave a null at
// the end, which is why slot 34 is held by the marker.
constexpr std::array<const char*, 44> sequencerParameterTable{
    "SequencerOn",         // 0
    "SequencerOutput",     // 1
    "SequencerSet",        // 2
    "SequencerHold",       // 3
    "Sequencer1",          // 4
    "Sequencer2",          // 5
    "Sequencer3",          // 6
    "Sequencer4",          // 7
    "Sequencer5",          // 8
    "Sequencer6",          // 9
    "Sequencer7",          // 10
    "Sequencer8",          // 11
    "Sequencer1Gate",      // 12
    "Sequencer2Gate",      // 13
    "Sequencer3Gate",      // 14
    "Sequencer4Gate",      // 15
    "Sequencer5Gate",      // 16
    "Sequencer6Gate",      // 17
    "Sequencer7Gate",      // 18
    "Sequencer8Gate",      // 19
    "Sequencer1Velo",      // 20
    "Sequencer2Velo",      // 21
    "Sequencer3Velo",      // 22
    "Sequencer4Velo",      // 23
    "Sequencer5Velo",      // 24
    "Sequencer6Velo",      // 25
    "Sequencer7Velo",      // 26
    "Sequencer8Velo",      // 27
    "SequencerGatesReset", // 28
    "SequencerVelosReset", // 29
    "SequencerSwingReset", // 30
    "SequencerScale",      // 31
    "SequencerDawSync",    // 32
    "SequencerMode",       // 33
    deactivated,           // 34: the rhythm is not part of the locked sequencer
    "SequencerOctaves",    // 35
    "SequencerStartKvo",   // 36
    "SequencerSteps",      // 37
    "SequencerStart",      // 38
    "SequencerRate",       // 39
    "Sequencer2Swing",     // 40
    "Sequencer4Swing",     // 41
    "Sequencer6Swing",     // 42
    "Sequencer8Swing",     // 43
};

// The same 13 ids as global slots 144 to 156 in a different order; DelaySync, for instance, is 1
// here and 151 there.
constexpr std::array<const char*, 13> delayParameterTable{
    "DelayBypass",          // 0
    "DelaySync",            // 1
    "DelayCrossover",       // 2
    "DelaySplit",           // 3
    "DelayTimeLeft",        // 4
    "DelayTimeRight",       // 5
    "DelayTimeLeftSynced",  // 6
    "DelayTimeRightSynced", // 7
    "DelayLFODepth",        // 8
    "DelayLFORate",         // 9
    "DelayFeedback",        // 10
    "DelayMix",             // 11
    "DelayHighpass",        // 12
};

// Ids are not unique here: slots 8 to 12 repeat slots 0 to 4, so slot 9 names the same parameter
// as slot 1. A search by id from the front ends at the lower slot.
constexpr std::array<const char*, 13> reverbParameterTable{
    "MatrixReverbSplit",        // 0
    "MatrixReverbPreDelay",     // 1
    "MatrixReverbSize",         // 2
    "MatrixReverbDecay",        // 3
    "MatrixReverbModFrequency", // 4
    "MatrixReverbModDepth",     // 5
    "MatrixReverbDamping",      // 6
    "MatrixReverbMix",          // 7
    "MatrixReverbSplit",        // 8
    "MatrixReverbPreDelay",     // 9
    "MatrixReverbSize",         // 10
    "MatrixReverbDecay",        // 11
    "MatrixReverbModFrequency", // 12
};

constexpr std::array<const char*, 168> globalParameterTable = makeGlobalParameterTable();

// A selection of the global ids without gaps. It has gates (8 + n) and velos (16 + n) for all
// eight steps but not the step values, and of the swings only step 2. Unlike the sequencer table
// it includes the rhythm, at 30.
constexpr std::array<const char*, 65> midiDefaultParameterTable{
    "KeyboardVoiceMode",        // 0
    "KeyboardSplit",            // 1
    "KeyboardPolyCycle",        // 2
    "KeyboardUnison",           // 3
    "SequencerOn",              // 4
    "DelayBypass",              // 5
    "SequencerOutput",          // 6
    "SequencerSet",             // 7
    "SequencerHold",            // 8
    "Sequencer1Gate",           // 9
    "Sequencer2Gate",           // 10
    "Sequencer3Gate",           // 11
    "Sequencer4Gate",           // 12
    "Sequencer5Gate",           // 13
    "Sequencer6Gate",           // 14
    "Sequencer7Gate",           // 15
    "Sequencer8Gate",           // 16
    "Sequencer1Velo",           // 17
    "Sequencer2Velo",           // 18
    "Sequencer3Velo",           // 19
    "Sequencer4Velo",           // 20
    "Sequencer5Velo",           // 21
    "Sequencer6Velo",           // 22
    "Sequencer7Velo",           // 23
    "Sequencer8Velo",           // 24
    "SequencerScale",           // 25
    "SequencerGatesReset",      // 26
    "SequencerVelosReset",      // 27
    "SequencerDawSync",         // 28
    "SequencerMode",            // 29
    "SequencerRhythm",          // 30
    "SequencerStartKvo",        // 31
    "SequencerOctaves",         // 32
    "SequencerSteps",           // 33
    "SequencerStart",           // 34
    "SequencerRate",            // 35
    "Sequencer2Swing",          // 36
    "DelaySync",                // 37
    "DelayCrossover",           // 38
    "DelaySplit",               // 39
    "DelayTimeLeftSynced",      // 40
    "DelayTimeRightSynced",     // 41
    "DelayFeedback",            // 42
    "DelayMix",                 // 43
    "DelayHighpass",            // 44
    "MatrixReverbSplit",        // 45
    "MatrixReverbPreDelay",     // 46
    "MatrixReverbSize",         // 47
    "MatrixReverbDecay",        // 48
    "MatrixReverbModFrequency", // 49
    "MatrixReverbModDepth",     // 50
    "MatrixReverbDamping",      // 51
    "MatrixReverbMix",          // 52
    "VCO1GlobalFrequency",      // 53
    "VCO2GlobalFrequency",      // 54
    "GlobalPortamento",         // 55
    "GlobalPortamentoSplit",    // 56
    "GlobalVibratoRate",        // 57
    "GlobalVibratoAmount",      // 58
    "GlobalVibratoSplit",       // 59
    "GlobalVintage",            // 60
    "GlobalDetune",             // 61
    "GlobalOctaveShift",        // 62
    "LowerModuleAmp",           // 63
    "UpperModuleAmp",           // 64
};

// The two placeholders act as markers: a row added or removed between them moves the second away
// from 32 and stops the build.
static_assert (sameText (voiceParameterTable[0], deactivated) && sameText (voiceParameterTable[32], deactivated));
// Proves that the curve was inserted; without it this slot would hold the next module row.
static_assert (sameText (voiceParameterTable[47], "vcfkeyscalecurve"));
// Checks the last slot and with it the length: with too few rows it would be null, and reading it
// in a constant expression does not compile.
static_assert (sameText (voiceParameterTable[67], "VCO3LFOFREQ"));
} // namespace ParameterIdTables
