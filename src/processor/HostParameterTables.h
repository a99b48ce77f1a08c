// The host parameter list as data: one row per parameter outside the voice modules and one row per
// parameter of a voice module, expanded for modules 1 to 8. The layout, the lookups by ID and the voice
// ID table are all generated from these rows. Constant; read from any thread.
#pragma once

#include <array>

// Chooses which kind of parameter object a row stands for, and with it which columns of the row
// carry meaning. A row gets its class from the maker it is written with, so changing qi to b in a
// table line changes the class even when the range of 0 to 1 stays the same.
enum class HostParameterClass
{
    // Set by qi. Its whole-number bounds are stored as floats, which hold values of this size
    // exactly. It also serves two-way choices such as SequencerOn with 0 to 1, so an integer range
    // of two values doesn't mean that the row is a bool.
    qvInt,           // QV_AudioParameterInt
    // Set by qb, with the default stored as 1.0 or 0.0. The rows of this class are the module lock
    // and the solo and mute switches of the upper and lower group, and each of them is also marked
    // as meta.
    qvBool,          // QV_AudioParameterBool
    // Set by qp. Such a row keeps a host index occupied: taking out "fqpo" at index 6 would move
    // GlobalBendRange from 7 to 6 and pull everything after it along.
    placeholder,     // QV_AudioParameterPlaceholder
    // Shared by the makers f, ms and balance, which differ only in the text and the extra columns
    // they fill. With this class the text column has to name a pair, which is why f takes it
    // without a default.
    continuousFloat, // juce::AudioParameterFloat on a linear range without steps, with its own texts
    // Set by f01, which offers no text argument. From -24 to 24 the step of 0.01 gives 4800
    // intervals, so 4801 values. A new default should sit on a step counted from the minimum: 0.1
    // in a range from 0.05 is five steps up.
    hundredthsFloat, // juce::AudioParameterFloat from minimum, maximum and default: steps of 0.01, framework texts
    frameworkBool,   // juce::AudioParameterBool
    // Set by i and used for GlobalOctaveShift, whose range of -1 to 1 has its default in the
    // middle. Other whole-number rows go through qi and get qvInt instead.
    frameworkInt     // juce::AudioParameterInt
};

// Which text and reader pair of ParameterValueTexts a parameter shows its value with.
enum class ValueText
{
    // The value a row has when its maker is given no text. It is the first enumerator and also the
    // member default in HostParameterRow, so qb, qp, f01 and i rows end up here without saying so.
    framework,
    // For values stored in seconds: GlobalPortamento with 0 to 5 and MatrixReverbPreDelay with 0
    // to 1. The times built with ms use the milliseconds pair instead.
    seconds,
    // For the tuning reference and the continuous vibrato and LFO rates. MatrixReverbModFrequency
    // and DelayLFORate are f01 rows and keep the framework text, so a rate doesn't get this pair
    // by itself.
    hertz,
    // Used by the two pulse width rows, which are stored as a fraction: the default is 0.5, not
    // 50.
    percent,
    // Used by vcfmode and pan, both continuous from 0 to 1. Rows with Split in their name, such as
    // GlobalPortamentoSplit, are integers from 0 to 2 and don't use it.
    split,
    // Used by vcfcutoff alone. The row stores a position from 0 to 1 and no frequency, so its
    // default of 0.7 must not be read as a value in hertz.
    cutoff,
    // Used by both envelope sustains and by master. Their rows hold a linear column from 0 to 1,
    // so a default belongs there as 0.7 or 1.0 and not as a decibel figure.
    decibel,
    // Set by ms together with millisecondsFactor. The two belong together, because the same stored
    // range can stand for different times depending on the factor.
    milliseconds,
    // Set by the balance maker, which also supplies the two end labels. A row given this text by
    // way of f would have null labels.
    balance,
    // For integer rows from 0 to 15 that pick a note length: LFOSYNCRATE, VCO3SYNCFREQ and
    // SequencerRate. The row stores the position in the list, so 12 is a choice and not a
    // duration.
    noteLength,
    // For LFOSYNCINTRO and VCO3SYNCINTRO. They have the same range of 0 to 15 as the note length
    // rows but a separate pair, so the two are not interchangeable just because the bounds match.
    introLength,
    // For the synced delay times, which run from 0 to 13. That is 14 choices against the 16 of the
    // note length rows, so a choice number must not be carried over from one kind to the other.
    delayLength,
    // Used by SequencerMode with its five values, 0 to 4. Widening that range means that the text
    // and reader pair has to know the added values too.
    sequencerMode,
    // Passed explicitly for copy and paste. The other frameworkBool rows, zoom in the same block
    // among them, stay with the framework text.
    onOff
};

// A plain aggregate without constructors, so the makers can fill it by position and the tables can
// be constant expressions. Member order is therefore part of the contract: a member inserted
// before the labels shifts what every positional initializer below writes. New members go at the
// end with a default, as the last four have, and then existing makers keep working.
struct HostParameterRow
{
    // Points to a string literal, so it stays valid for the whole program and nobody frees it.
    // Case counts: "VCO1V" and "vco1mix" are spelled as they must be looked up. In moduleRows
    // "vco1frequency" becomes "voice1vco1frequency" for module 1, while the placeholder "kvo"
    // becomes "kvo1".
    const char* id;   // the whole ID; for a voice-module row the base ID
    // Not unique, so never use it as a key. Within one module "LFO Rate" belongs to both lforate
    // and LFOSYNCRATE, and "VCO3 Modulation Source" to both VCO3EXT and VCO3ENVSOURCE.
    // Placeholders have a null pointer here, which has to be tested before the name is joined to a
    // prefix.
    const char* name; // display name; for a voice-module row the part after "KVO N "; nullptr: the ID itself
    HostParameterClass parameterClass;
    // In the parameter's own unit, not normalised. Float serves all classes so that one row type
    // fits them all; the integer makers convert their bounds on the way in. Placeholders keep the
    // member defaults, 0 to 1 with 0.
    float minimum = 0.0f;
    float maximum = 1.0f;
    // Also in the parameter's own unit: 60 for Sequencer1 in a range of 0 to 127, not 60 / 127. It
    // must lie between minimum and maximum, and nothing in this header checks that, so verify it
    // by hand for a new row.
    float defaultValue = 0.0f;
    // Names the pair instead of pointing to functions, which keeps the row a simple constant and
    // the header free of the framework.
    ValueText text = ValueText::framework;
    // Has meaning with ValueText::milliseconds. The attack and decay rows of both envelopes use 3;
    // the intro and delay times use 1. Whoever changes a factor changes the time shown for a
    // stored value, while the stored value and its range stay as they are.
    int millisecondsFactor = 1;
    // Both labels are set by the balance maker and are null in the other rows, so check the text
    // column or the pointer before reading them. For vco1mix they are "Saw" and "Square", in this
    // order.
    const char* lowLabel = nullptr;
    const char* highLabel = nullptr;
    // Tells the host that changing this parameter can change others. It is set for the module
    // lock, the solo and mute switches of the two groups, and SequencerRhythm.
    bool meta = false;
    // False for placeholders, which get it from qp, and for GlobalZoomState, which is marked in
    // its table line. The parameter still takes up its index when this is false.
    bool automatable = true;
    // The framework takes this hint along with the ID to tell parameters of a first release from
    // those added later. The default of 1 fits the original list; the filter tracking curve and
    // legato portamento carry 2. Give an added parameter a higher hint and leave the existing ones
    // alone.
    int versionHint = 1;
    // Set for vcfkeyscalecurve, which is called "Filter Tracking Curve" in all eight modules. The
    // IDs still have to differ per module, since lookups go by ID. In a block that isn't repeated
    // per module the flag has nothing to act on.
    bool sameNameInEveryModule = false;

    // Returns a changed copy, so it can be chained to a maker inside a constant table. Calling it
    // as a statement and dropping the result has no effect on the row.
    constexpr HostParameterRow markedMeta() const
    {
        auto row = *this;
        row.meta = true;
        return row;
    }

    // For a real parameter that keeps its name, range and class but is withheld from automation.
    // Placeholders don't need it, because qp clears the same flag itself.
    constexpr HostParameterRow markedNotAutomatable() const
    {
        auto row = *this;
        row.automatable = false;
        return row;
    }

    // The copy carries over whatever earlier calls in the chain have set. The filter curve row
    // calls withSameNameInEveryModule first and this second, and ends with both; the reverse order
    // would give the same row.
    constexpr HostParameterRow withVersionHint (int hint) const
    {
        auto row = *this;
        row.versionHint = hint;
        return row;
    }

    // Stops the "KVO N " prefix for this row. Hosts then list eight parameters with an identical
    // name, so code that needs the module has to take it from the ID or the index.
    constexpr HostParameterRow withSameNameInEveryModule() const
    {
        auto row = *this;
        row.sameNameInEveryModule = true;
        return row;
    }
};

namespace HostParameterTables
{
// One maker per parameter class and argument pattern, so each row below reads like its table line.
constexpr HostParameterRow qi (const char* id, const char* name, int minimum, int maximum, int defaultValue,
                               ValueText text = ValueText::framework)
{
    // The casts are required: braces refuse to narrow an int argument to float silently. The
    // members after text keep their defaults, so the row is automatable, isn't meta and has
    // version hint 1 until one of the marking methods changes that.
    return {id, name, HostParameterClass::qvInt, (float)minimum, (float)maximum, (float)defaultValue, text};
}

// Takes no text argument, unlike b, so the value is shown with the framework's own text.
constexpr HostParameterRow qb (const char* id, const char* name, bool defaultValue)
{
    // Range and default are written out as floats so that code reading the columns can treat a
    // switch like any other row: false becomes 0.0 and true becomes 1.0.
    return {id, name, HostParameterClass::qvBool, 0.0f, 1.0f, defaultValue ? 1.0f : 0.0f};
}

// Takes an ID and nothing else. The ID still has to be distinct from all others, since a
// placeholder is a full member of the list.
constexpr HostParameterRow qp (const char* id)
{
    // Stops after the class, so minimum, maximum and default keep the member values 0, 1 and 0.
    // The null name makes the ID double as the display name.
    HostParameterRow row{id, nullptr, HostParameterClass::placeholder};
    // Set by assignment because automatable sits behind several members that a positional
    // initializer would otherwise have to spell out.
    row.automatable = false;
    return row;
}

constexpr HostParameterRow f (const char* id, const char* name, float minimum, float maximum, float defaultValue,
                              ValueText text)
{
    // Minimum, maximum and default are already floats and pass through unchanged. For GlobalTune
    // that gives 430, 450 and 440 with the hertz text.
    return {id, name, HostParameterClass::continuousFloat, minimum, maximum, defaultValue, text};
}

constexpr HostParameterRow ms (const char* id, const char* name, float minimum, float maximum, float defaultValue,
                               int factor)
{
    // Fixes the text to milliseconds, so a factor can't be combined with another text by accident.
    // The env1attack row comes out as 0 to 2.2 with default 0 and factor 3.
    return {id,    name, HostParameterClass::continuousFloat, minimum, maximum, defaultValue, ValueText::milliseconds,
            factor};
}

constexpr HostParameterRow balance (const char* id, const char* name, float minimum, float maximum, float defaultValue,
                                    const char* lowLabel, const char* highLabel)
{
    // Initialization goes by position, so the 1 for millisecondsFactor is needed just to reach the
    // two labels behind it; the balance text doesn't use it. Without it lowLabel would land on an
    // int member and the build would stop.
    return {
        id,       name,     HostParameterClass::continuousFloat, minimum, maximum, defaultValue, ValueText::balance, 1,
        lowLabel, highLabel};
}

constexpr HostParameterRow f01 (const char* id, const char* name, float minimum, float maximum, float defaultValue)
{
    // Text and all later columns stay at their defaults. The 0.01 step isn't a column of the row:
    // it comes with the class, so a row that needs another step needs another class.
    return {id, name, HostParameterClass::hundredthsFloat, minimum, maximum, defaultValue};
}

constexpr HostParameterRow b (const char* id, const char* name, bool defaultValue,
                              ValueText text = ValueText::framework)
{
    // Stores the default the same way as qb does. Text is passed through because copy and paste
    // ask for onOff; leaving the argument out gives the framework text.
    return {id, name, HostParameterClass::frameworkBool, 0.0f, 1.0f, defaultValue ? 1.0f : 0.0f, text};
}

constexpr HostParameterRow i (const char* id, const char* name, int minimum, int maximum, int defaultValue)
{
    // The casts serve the same purpose as in qi. A text argument is not offered, so the framework
    // formats the number.
    return {id, name, HostParameterClass::frameworkInt, (float)minimum, (float)maximum, (float)defaultValue};
}

// Host indices 0 to 91: keyboard and global controls, with placeholders where earlier versions had
// parameters that are gone.
inline constexpr std::array keyboardAndGlobalRows{
    qi ("KeyboardVoiceMode", "Keyboard Voice Mode", 0, 2, 1),                            // 0
    qi ("KeyboardUnison", "Keyboard Unison", 0, 1, 0),                                   // 1
    qi ("KeyboardPolyCycle", "Keyboard Poly Cycle", 0, 1, 0),                            // 2
    qi ("GlobalCyclePosition", "Global Cycle Position", 0, 7, 1),                        // 3
    f ("GlobalPortamento", "Global Portamento", 0.0f, 5.0f, 0.0f, ValueText::seconds),   // 4
    qi ("GlobalPortamentoSplit", "Global Portamento Split", 0, 2, 1),                    // 5
    qp ("fqpo"),                                                                         // 6
    qi ("GlobalBendRange", "Global Bend Range", 0, 48, 2),                               // 7
    f ("GlobalTune", "Global Tune", 430.0f, 450.0f, 440.0f, ValueText::hertz),           // 8
    qi ("VCO1GlobalFrequency", "VCO1 Global Frequency", 0, 12, 0),                       // 9
    qi ("VCO2GlobalFrequency", "VCO2 Global Frequency", 0, 12, 0),                       // 10
    f01 ("UpperModuleAmp", "Upper Module Amp", 0.0f, 1.0f, 1.0f),                        // 11
    f01 ("LowerModuleAmp", "Lower Module Amp", 0.0f, 1.0f, 1.0f),                        // 12
    qp ("kvoCopy"),                                                                      // 13
    qp ("kvoPaste"),                                                                     // 14
    qp ("undo"),                                                                         // 15
    qp ("redo"),                                                                         // 16
    qp ("uiScale"),                                                                      // 17
    qp ("zoom"),                                                                         // 18
    qp ("zoomedKvo"),                                                                    // 19
    b ("KeyboardSplit", "Keyboard Split", false),                                        // 20
    qi ("KeyboardSplitPosition", "Keyboard Split Position", 36, 84, 60),                 // 21
    qi ("EditMode", "Edit Mode", 0, 2, 1),                                               // 22
    b ("DrumMode", "Drum Mode", false),                                                  // 23
    qp ("oscTune"),                                                                      // 24
    f01 ("GlobalDetune", "Global Detune", 0.0f, 1.0f, 0.0f),                             // 25
    f ("GlobalVibratoRate", "Global Vibrato Rate", 0.1f, 12.0f, 5.0f, ValueText::hertz), // 26
    f01 ("GlobalVibratoAmount", "Global Vibrato Amount", 0.0f, 1.0f, 0.0f),              // 27
    qi ("GlobalVibratoSplit", "Global Vibrato Split", 0, 2, 1),                          // 28
    qp ("kP_GlobalVCO1Freq"),                                                            // 29
    qp ("kP_GlobalVCO2Freq"),                                                            // 30
    qp ("kP_GlobalVCFCutoff"),                                                           // 31
    qp ("kP_GlobalVCFRes"),                                                              // 32
    qp ("kP_GlobalVCFVel"),                                                              // 33
    qp ("kP_GlobalVCFKey"),                                                              // 34
    qp ("kP_GlobalVCO1PW"),                                                              // 35
    qp ("kP_GlobalVCO2PW"),                                                              // 36
    qp ("kP_GlobalVCO1Mix"),                                                             // 37
    qp ("kP_GlobalVCO2Mix"),                                                             // 38
    qp ("kP_GlobalVCO1Mod"),                                                             // 39
    qp ("kP_GlobalVCO2Mod"),                                                             // 40
    qp ("kP_GlobalVCO1ModSource"),                                                       // 41
    qp ("kP_GlobalVCO2ModSource"),                                                       // 42
    qp ("kP_GlobalSync"),                                                                // 43
    qp ("kP_GlobalVCFMode"),                                                             // 44
    qp ("kP_GlobalVCFModSource"),                                                        // 45
    qp ("kP_GlobalVCFModDepth"),                                                         // 46
    qp ("kP_GlobalENV1A"),                                                               // 47
    qp ("kP_GlobalENV1D"),                                                               // 48
    qp ("kP_GlobalENV1S"),                                                               // 49
    qp ("kP_GlobalENV2A"),                                                               // 50
    qp ("kP_GlobalENV2D"),                                                               // 51
    qp ("kP_GlobalENV2S"),                                                               // 52
    qp ("kP_GlobalLFORate"),                                                             // 53
    qp ("kP_GlobalVCAVelocity"),                                                         // 54
    i ("GlobalOctaveShift", "Global Octave Shift", -1, 1, 0),                            // 55
    qp ("kP_GlobalBandpass"),                                                            // 56
    qp ("kP_GlobalVCFType"),                                                             // 57
    qp ("kP_GlobalVCO2V"),                                                               // 58
    qp ("kP_GlobalVCO3MX"),                                                              // 59
    qp ("kP_GlobalVCO3V"),                                                               // 60
    qp ("kP_GlobalVCO3FQ"),                                                              // 61
    qp ("kP_GlobalVCO3EXT"),                                                             // 62
    qp ("kP_GlobalLFOSY"),                                                               // 63
    qp ("kP_GlobalLFOWV"),                                                               // 64
    qp ("kP_GlobalLFOINT"),                                                              // 65
    qp ("kP_GlobalLFOPH"),                                                               // 66
    qp ("kP_GlobalVCO3LFOMODE"),                                                         // 67
    qp ("kP_GlobalVCO3ENVSOURCE"),                                                       // 68
    qp ("kP_GlobalVCO3WAVEOUT"),                                                         // 69
    qp ("kP_GlobalVCFVELFUNC"),                                                          // 70
    qp ("kP_GlobalVCFKEYFUNC"),                                                          // 71
    qp ("kP_GlobalPressureAmount"),                                                      // 72
    qp ("kP_GlobalPressureDest"),                                                        // 73
    qp ("kP_GlobalVCFRESVEL"),                                                           // 74
    qp ("kP_GlobalVCFMODEVEL"),                                                          // 75
    qp ("kP_GlobalVCO1MODVEL"),                                                          // 76
    qp ("kP_GlobalVCO2MODVEL"),                                                          // 77
    qp ("kP_GlobalENV1VEL"),                                                             // 78
    qp ("kP_GlobalENV2VEL"),                                                             // 79
    qp ("kP_GlobalVCO3Intro"),                                                           // 80
    qp ("kP_GlobalVCO3Retrigger"),                                                       // 81
    qp ("kP_GlobalAmpVelocity"),                                                         // 82
    qp ("kP_GlobalAmpPressureTrim"),                                                     // 83
    qp ("kP_GlobalV1MPressureTrim"),                                                     // 84
    qp ("kP_GlobalV2MPressureTrim"),                                                     // 85
    qp ("kP_GlobalLFORatePressureTrim"),                                                 // 86
    qp ("kP_GLOBALLFOSYNCRATE"),                                                         // 87
    qp ("kP_GLOBALLFOSYNCINTRO"),                                                        // 88
    qp ("kP_GLOBALVCO3SYNCFREQ"),                                                        // 89
    qp ("kP_GLOBALVCO3SYNCINTRO"),                                                       // 90
    qp ("kP_GLOBALVCO3LFOFREQ"),                                                         // 91
};

// One voice module's block (module N at host index 92 + 67 x (N - 1) + row). IDs are "voice" + N + base ID,
// names "KVO " + N + " " + name; the two placeholders are base ID + N instead.
inline constexpr std::array moduleRows{
    qp ("kvo"),                                                                                // 0
    f01 ("vco1frequency", "VCO1 Frequency", -24.0f, 24.0f, 0.0f),                              // 1
    f01 ("vco2frequency", "VCO2 Frequency", -24.0f, 24.0f, 0.0f),                              // 2
    f ("vco1pulse", "VCO1 Pulse Width", 0.0f, 1.0f, 0.5f, ValueText::percent),                 // 3
    f ("vco2pulse", "VCO2 Pulse Width", 0.0f, 1.0f, 0.5f, ValueText::percent),                 // 4
    balance ("vco1mix", "VCO1 Mix", 0.0f, 1.0f, 0.5f, "Saw", "Square"),                        // 5
    balance ("vco2mix", "VCO2 Mix", 0.0f, 1.0f, 0.5f, "Saw", "Square"),                        // 6
    balance ("vco1mod", "VCO1 Modulation", 0.0f, 1.0f, 0.5f, "Frequency", "Pulse Width"),      // 7
    balance ("vco2mod", "VCO2 Modulation", 0.0f, 1.0f, 0.5f, "Frequency", "Pulse Width"),      // 8
    qi ("vco1modsource", "VCO1 Modulation Source", 0, 2, 0),                                   // 9
    qi ("vco2modsource", "VCO2 Modulation Source", 0, 2, 0),                                   // 10
    b ("oscsync", "VCO Sync", false),                                                          // 11
    f ("vcfcutoff", "VCF Cutoff", 0.0f, 1.0f, 0.7f, ValueText::cutoff),                        // 12
    f01 ("vcfresonance", "VCF Resonance", 0.0f, 1.0f, 0.0f),                                   // 13
    f01 ("vcfvelocity", "VCF Velocity", -1.0f, 1.0f, 0.0f),                                    // 14
    f01 ("vcfkeyscale", "VCF Keyscale", -1.0f, 1.0f, 0.0f),                                    // 15
    f ("vcfmode", "VCF Mode", 0.0f, 1.0f, 0.0f, ValueText::split),                             // 16
    qi ("vcfmodsource", "VCF Modulation Source", 0, 2, 0),                                     // 17
    balance ("vcfmoddepth", "VCF Modulation Depth", 0.0f, 1.0f, 0.5f, "Negative", "Positive"), // 18
    ms ("env1attack", "ENV1 Attack", 0.0f, 2.2f, 0.0f, 3),                                     // 19
    ms ("env1decay", "ENV1 Decay", 0.0f, 4.5f, 0.0f, 3),                                       // 20
    f ("env1sustain", "ENV1 Sustain", 0.0f, 1.0f, 1.0f, ValueText::decibel),                   // 21
    ms ("env2attack", "ENV2 Attack", 0.0f, 2.2f, 0.0f, 3),                                     // 22
    ms ("env2decay", "ENV2 Decay", 0.0f, 4.5f, 0.0f, 3),                                       // 23
    f ("env2sustain", "ENV2 Sustain", 0.0f, 1.0f, 1.0f, ValueText::decibel),                   // 24
    f ("lforate", "LFO Rate", 0.1f, 12.0f, 2.0f, ValueText::hertz),                            // 25
    f01 ("VCO1V", "VCO1 Velocity", -1.0f, 1.0f, 0.0f),                                         // 26
    f ("pan", "Pan", 0.0f, 1.0f, 0.5f, ValueText::split),                                      // 27
    f ("master", "Amp", 0.0f, 1.0f, 0.7f, ValueText::decibel),                                 // 28
    b ("mute", "Mute", false),                                                                 // 29
    b ("solo", "Solo", false),                                                                 // 30
    b ("Bandpass", "Bandpass", false),                                                         // 31
    qp ("vcfTypePlaceholder"),                                                                 // 32
    f01 ("VCO2V", "VCO2 Velocity", -1.0f, 1.0f, 0.0f),                                         // 33
    balance ("VCO3MX", "VCO3 Mix", 0.0f, 1.0f, 0.5f, "VCO3 Wave", "Noise"),                    // 34
    f01 ("VCO3V", "VCO3 Velocity", -1.0f, 1.0f, 0.0f),                                         // 35
    f01 ("VCO3FQ", "VCO3 Frequency", -24.0f, 24.0f, 0.0f),                                     // 36
    qi ("VCO3EXT", "VCO3 Modulation Source", 0, 1, 0),                                         // 37
    b ("lfosync", "LFO Sync", false),                                                          // 38
    qi ("LFOWV", "LFO Shape", 0, 5, 0),                                                        // 39
    ms ("LFOINT", "LFO Intro", 0.0f, 10.0f, 0.0f, 1),                                          // 40
    b ("LFORetrigger", "LFO Retrigger", false),                                                // 41
    qi ("VCO3LFOMODE", "VCO3 LFO Mode", 0, 2, 0),                                              // 42
    qi ("VCO3ENVSOURCE", "VCO3 Modulation Source", 0, 2, 1),                                   // 43
    qi ("VCO3WAVEOUT", "VCO3 Wave Shape", 0, 2, 0),                                            // 44
    f01 ("VCFVELFUNC", "Filter Cutoff Velocity Function", 0.0f, 17.0f, 9.0f),                  // 45
    qi ("vcfkeyscalecentre", "VCF Filter Track Centre", 0, 127, 64),                           // 46
    f01 ("PRESSUREAMOUNT", "Aftertouch VCF Cutoff", -1.0f, 1.0f, 0.0f),                        // 47
    qi ("PRESSUREDEST", "Aftertouch Destination", 0, 4, 0),                                    // 48
    f01 ("VCFRESVEL", "Filter Resonance Velocity", -1.0f, 1.0f, 0.0f),                         // 49
    f01 ("VCFMODEVEL", "Filter Mode Velocity", -1.0f, 1.0f, 0.0f),                             // 50
    f01 ("VCO1MODVEL", "VCO1 Mod Velocity", -1.0f, 1.0f, 0.0f),                                // 51
    f01 ("VCO2MODVEL", "VCO2 Mod Velocity", -1.0f, 1.0f, 0.0f),                                // 52
    f01 ("ENV1VEL", "Env 1 Velocity", -1.0f, 1.0f, 0.0f),                                      // 53
    f01 ("ENV2VEL", "Env 2 Velocity", -1.0f, 1.0f, 0.0f),                                      // 54
    ms ("VCO3Intro", "VCO3 Intro", 0.0f, 10.0f, 0.0f, 1),                                      // 55
    b ("VCO3Retrigger", "VCO3 Retrigger", false),                                              // 56
    f01 ("AmpVelocity", "Amp Velocity", -1.0f, 1.0f, 0.0f),                                    // 57
    f01 ("AmpPressureTrim", "Aftertouch Amp", -1.0f, 1.0f, 0.0f),                              // 58
    f01 ("V1MPressureTrim", "Aftertouch VCO1 Mod", -1.0f, 1.0f, 0.0f),                         // 59
    f01 ("V2MPressureTrim", "Aftertouch VCO2 Mod", -1.0f, 1.0f, 0.0f),                         // 60
    f01 ("LFORatePressureTrim", "Aftertouch LFO Rate", -1.0f, 1.0f, 0.0f),                     // 61
    qi ("LFOSYNCRATE", "LFO Rate", 0, 15, 10, ValueText::noteLength),                          // 62
    qi ("LFOSYNCINTRO", "LFO Intro Sync", 0, 15, 10, ValueText::introLength),                  // 63
    qi ("VCO3SYNCFREQ", "VCO3 Frequency Sync", 0, 15, 10, ValueText::noteLength),              // 64
    qi ("VCO3SYNCINTRO", "VCO3 LFO Intro", 0, 15, 10, ValueText::introLength),                 // 65
    f ("VCO3LFOFREQ", "VCO3 LFO Frequency", 0.1f, 12.0f, 2.0f, ValueText::hertz),              // 66
};

// Host indices 628 to 692: legacy lock placeholders, sequencer, delay.
inline constexpr std::array sequencerAndDelayRows{
    qp ("kP_lock1"),                                                                          // 628
    qp ("kP_lock2"),                                                                          // 629
    qp ("kP_lock3"),                                                                          // 630
    qp ("kP_lock4"),                                                                          // 631
    qp ("kP_lock5"),                                                                          // 632
    qp ("kP_lock6"),                                                                          // 633
    qp ("kP_lock7"),                                                                          // 634
    qp ("kP_lock8"),                                                                          // 635
    qi ("SequencerOn", "Sequencer On", 0, 1, 0),                                              // 636
    qi ("SequencerDawSync", "Sequencer Daw Sync", 0, 1, 0),                                   // 637
    qi ("Sequencer1", "Sequencer 1", 0, 127, 60),                                             // 638
    qi ("Sequencer2", "Sequencer 2", 0, 127, 60),                                             // 639
    qi ("Sequencer3", "Sequencer 3", 0, 127, 60),                                             // 640
    qi ("Sequencer4", "Sequencer 4", 0, 127, 60),                                             // 641
    qi ("Sequencer5", "Sequencer 5", 0, 127, 60),                                             // 642
    qi ("Sequencer6", "Sequencer 6", 0, 127, 60),                                             // 643
    qi ("Sequencer7", "Sequencer 7", 0, 127, 60),                                             // 644
    qi ("Sequencer8", "Sequencer 8", 0, 127, 60),                                             // 645
    f01 ("Sequencer1Gate", "Sequencer 1 Gate", 0.0f, 1.0f, 0.5f),                             // 646
    f01 ("Sequencer2Gate", "Sequencer 2 Gate", 0.0f, 1.0f, 0.5f),                             // 647
    f01 ("Sequencer3Gate", "Sequencer 3 Gate", 0.0f, 1.0f, 0.5f),                             // 648
    f01 ("Sequencer4Gate", "Sequencer 4 Gate", 0.0f, 1.0f, 0.5f),                             // 649
    f01 ("Sequencer5Gate", "Sequencer 5 Gate", 0.0f, 1.0f, 0.5f),                             // 650
    f01 ("Sequencer6Gate", "Sequencer 6 Gate", 0.0f, 1.0f, 0.5f),                             // 651
    f01 ("Sequencer7Gate", "Sequencer 7 Gate", 0.0f, 1.0f, 0.5f),                             // 652
    f01 ("Sequencer8Gate", "Sequencer 8 Gate", 0.0f, 1.0f, 0.5f),                             // 653
    qi ("Sequencer1Velo", "Sequencer 1 Velo", 0, 127, 64),                                    // 654
    qi ("Sequencer2Velo", "Sequencer 2 Velo", 0, 127, 64),                                    // 655
    qi ("Sequencer3Velo", "Sequencer 3 Velo", 0, 127, 64),                                    // 656
    qi ("Sequencer4Velo", "Sequencer 4 Velo", 0, 127, 64),                                    // 657
    qi ("Sequencer5Velo", "Sequencer 5 Velo", 0, 127, 64),                                    // 658
    qi ("Sequencer6Velo", "Sequencer 6 Velo", 0, 127, 64),                                    // 659
    qi ("Sequencer7Velo", "Sequencer 7 Velo", 0, 127, 64),                                    // 660
    qi ("Sequencer8Velo", "Sequencer 8 Velo", 0, 127, 64),                                    // 661
    f01 ("Sequencer2Swing", "Sequencer 2 Swing", 0.0f, 1.0f, 0.5f),                           // 662
    f01 ("Sequencer4Swing", "Sequencer 4 Swing", 0.0f, 1.0f, 0.5f),                           // 663
    f01 ("Sequencer6Swing", "Sequencer 6 Swing", 0.0f, 1.0f, 0.5f),                           // 664
    f01 ("Sequencer8Swing", "Sequencer 8 Swing", 0.0f, 1.0f, 0.5f),                           // 665
    qi ("SequencerRate", "Sequencer Rate", 0, 15, 12, ValueText::noteLength),                 // 666
    qi ("SequencerSteps", "Sequencer Steps", 1, 8, 8),                                        // 667
    qi ("SequencerStart", "Sequencer Start", 1, 8, 1),                                        // 668
    qi ("SequencerSet", "Sequencer Set", 0, 2, 1),                                            // 669
    qi ("SequencerHold", "Sequencer Hold", 0, 2, 0),                                          // 670
    qp ("seqGate"),                                                                           // 671
    qi ("SequencerOutput", "Sequencer Output", 0, 1, 0),                                      // 672
    qi ("SequencerStartKvo", "Sequencer Start Kvo", 1, 8, 1),                                 // 673
    qi ("SequencerMode", "Sequencer Mode", 0, 4, 0, ValueText::sequencerMode),                // 674
    qi ("SequencerRhythm", "Sequencer Rhythm", 0, 14, 0).markedMeta(),                        // 675
    qi ("SequencerOctaves", "Sequencer Octaves", 1, 6, 1),                                    // 676
    b ("SequencerGatesReset", "Sequencer Gates Reset", false),                                // 677
    b ("SequencerVelosReset", "Sequencer Velos Reset", false),                                // 678
    b ("SequencerSwingReset", "Sequencer Swing Reset", false),                                // 679
    qi ("DelayBypass", "FX Bypass", 0, 1, 0),                                                 // 680
    ms ("DelayTimeLeft", "Delay Time Left", 0.01f, 1.0f, 0.2f, 1),                            // 681
    ms ("DelayTimeRight", "Delay Time Right", 0.01f, 1.0f, 0.2f, 1),                          // 682
    f01 ("DelayFeedback", "Delay Feedback", 0.0f, 1.0f, 0.7f),                                // 683
    f01 ("DelayMix", "Delay Mix", 0.0f, 1.0f, 0.45f),                                         // 684
    f01 ("DelayLFODepth", "Delay LFO Depth", 0.0f, 0.25f, 0.2f),                              // 685
    f01 ("DelayLFORate", "Delay LFO Rate", 0.05f, 7.0f, 0.1f),                                // 686
    qi ("DelaySync", "Delay Sync", 0, 1, 0),                                                  // 687
    qi ("DelayCrossover", "Delay Crossover", 0, 1, 0),                                        // 688
    qi ("DelaySplit", "Delay Split", 0, 2, 1),                                                // 689
    qi ("DelayTimeLeftSynced", "Delay Time Left Synced", 0, 13, 5, ValueText::delayLength),   // 690
    qi ("DelayTimeRightSynced", "Delay Time Right Synced", 0, 13, 5, ValueText::delayLength), // 691
    f01 ("DelayHighpass", "Delay Highpass", 0.0f, 1.0f, 0.0f),                                // 692
};

// Copy, paste, lock and zoom of module N at host index 693 + 4 x (N - 1) + row.
inline constexpr std::array moduleActionRows{
    b ("copy", "Copy", false, ValueText::onOff),   // 0
    b ("paste", "Paste", false, ValueText::onOff), // 1
    qb ("lock", "Lock", false).markedMeta(),       // 2
    b ("zoom", "Zoom", false),                     // 3
};

// Host indices 725 to 743: reverb, zoom state, vintage, tempo, group solo, mute and lock, reference tone,
// sequencer scale.
inline constexpr std::array reverbAndGlobalRows{
    qi ("MatrixReverbSplit", "Matrix Reverb Split", 0, 2, 1),                                    // 725
    f ("MatrixReverbPreDelay", "Matrix Reverb Pre Delay", 0.0f, 1.0f, 0.1f, ValueText::seconds), // 726
    f01 ("MatrixReverbSize", "Matrix Reverb Size", 0.0f, 1.0f, 0.2f),                            // 727
    f01 ("MatrixReverbDecay", "Matrix Reverb Decay", 0.0f, 1.0f, 0.5f),                          // 728
    f01 ("MatrixReverbModFrequency", "Matrix Reverb Mod Frequency", 0.05f, 5.0f, 1.0f),          // 729
    f01 ("MatrixReverbModDepth", "Matrix Reverb Mod Depth", 0.0f, 1.0f, 0.3f),                   // 730
    f01 ("MatrixReverbDamping", "Matrix Reverb Damping", -1.0f, 1.0f, 0.0f),                     // 731
    f01 ("MatrixReverbMix", "Matrix Reverb Mix", 0.0f, 1.0f, 0.2f),                              // 732
    qi ("GlobalZoomState", "Global Zoom State", 0, 8, 0).markedNotAutomatable(),                 // 733
    f01 ("GlobalVintage", "Global Vintage", 0.0f, 1.0f, 0.0f),                                   // 734
    f01 ("GlobalTempo", "Global Tempo", 0.0f, 200.0f, 120.0f),                                   // 735
    qb ("UpperModuleSolo", "Upper Module Solo", false).markedMeta(),                             // 736
    qb ("LowerModuleSolo", "Lower Module Solo", false).markedMeta(),                             // 737
    qb ("UpperModuleMute", "Upper Module Mute", false).markedMeta(),                             // 738
    qb ("LowerModuleMute", "Lower Module Mute", false).markedMeta(),                             // 739
    b ("UpperModuleLock", "Upper Module Lock", false),                                           // 740
    b ("LowerModuleLock", "Lower Module Lock", false),                                           // 741
    qi ("GlobalReferenceTone", "Global Reference Tone", 0, 1, 0),                                // 742
    qi ("SequencerScale", "Sequencer Scale", 0, 48, 0),                                          // 743
};

// The filter tracking curve of module N at host index 743 + N; added in a later version, so it carries
// version hint 2 and one name for all modules.
inline constexpr std::array moduleFilterCurveRows{
    qi ("vcfkeyscalecurve", "Filter Tracking Curve", 0, 1, 0).withSameNameInEveryModule().withVersionHint (2), // 0
};

// Host index 752.
inline constexpr std::array legatoPortamentoRows{
    b ("GlobalLegatoPortamento", "Legato Portamento", false).withVersionHint (2), // 752
};
// The host order: blocks marked per module repeat for modules 1 to 8 before the next block starts.
struct HostParameterBlock
{
    // Points into one of the constant arrays above, which live as long as the program. The arrays
    // have different lengths and so different types; a pointer and a count let one table hold them
    // all.
    const HostParameterRow* rows;
    // Rows as written in the table, not after expansion: 67 for the voice module block, although
    // it fills 536 host indices.
    int rowCount;
    // When true, the whole block is laid out for module 1, then for module 2 and so on; the
    // modules are not interleaved row by row. So vco1frequency, row 1, is at 92 + 1 = 93 for
    // module 1 and at 92 + 67 + 1 = 160 for module 2.
    bool perModule;
};

// Each module accounts for 67 + 4 + 1 = 72 host parameters. Raising this to 9 would give 825 and
// fail the assertion below, and it would also move everything from index 628 on.
inline constexpr int numberOfModules = 8;

// The sequence of entries is the host index order, so existing blocks must keep their place and
// length, and additions go to the end. The filter curve shows why: as a 68th row of moduleRows it
// would sit at index 159 and push module 2 and all that follows upwards, whereas in a block of its
// own after index 743 it leaves the earlier indices untouched.
inline constexpr std::array hostParameterBlocks{
    HostParameterBlock{keyboardAndGlobalRows.data(), (int)keyboardAndGlobalRows.size(), false},
    HostParameterBlock{moduleRows.data(), (int)moduleRows.size(), true},
    HostParameterBlock{sequencerAndDelayRows.data(), (int)sequencerAndDelayRows.size(), false},
    HostParameterBlock{moduleActionRows.data(), (int)moduleActionRows.size(), true},
    HostParameterBlock{reverbAndGlobalRows.data(), (int)reverbAndGlobalRows.size(), false},
    HostParameterBlock{moduleFilterCurveRows.data(), (int)moduleFilterCurveRows.size(), true},
    HostParameterBlock{legatoPortamentoRows.data(), (int)legatoPortamentoRows.size(), false},
};

// Adds up the expanded blocks at compile time. The running totals are also the index at which the
// next block starts: 92, then 628 after 8 x 67 more, 693, 725 after 8 x 4 more, 744, 752 and
// finally 753.
constexpr int countHostParameters()
{
    int count = 0;

    // A block that isn't per module counts once. An empty block would add nothing, so the sum
    // needs no special case for it.
    for (const auto& block : hostParameterBlocks)
        count += block.rowCount * (block.perModule ? numberOfModules : 1);

    return count;
}

// Derived from the blocks instead of typed in, so it follows the tables and can size arrays at
// compile time. The literal 753 in the assertion is the independent figure it is held against.
inline constexpr int numberOfHostParameters = countHostParameters();
// Guards the length and nothing else. Swapping two rows, or removing one and adding another, still
// gives 753 while automation recorded by index would reach a different parameter. Keep the order
// by hand and use the index notes beside the rows as a check. An intended addition at the end
// needs this number raised with it.
static_assert (numberOfHostParameters == 753, "hosts store automation by index; the list must not change length");
} // namespace HostParameterTables
