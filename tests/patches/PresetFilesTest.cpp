// Module presets (".kvo" and the two XML forms) and sequencer presets (".seq") through the
// processor's operations, as the editor's choosers call them.
#include "patches/PresetFiles.h"

#include "engine/ParameterIdTables.h"
#include "patches/FolderScheme.h"
#include "patches/MessageNames.h"
#include "patches/PatchTestHost.h"
#include "patches/XmlDepthCheck.h"
#include "processor/ProcessorTestHost.h"
#include "support/TextShapes.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using vorda::test::hostParameter;
using vorda::test::makeProcessor;
using vorda::test::plainValue;
using vorda::test::setParameter;

// Builds a parameter's full id from the module's number and the suffix the tables hold: moduleId
// (7, "pan") is "voice7pan".
juce::String moduleId (int moduleNumber, const char* suffix)
{
    return "voice" + juce::String (moduleNumber) + suffix;
}

// Gives each test a new processor and the folder for its preset files. Tests follow one pattern:
// set values, snapshot them with plainValues, save or load through the processor, then compare.
// The id lists follow the preset tables, and their order is the order of the fields in a preset
// line, so field i belongs to entry i.
class PresetFileTest : public ::testing::Test
{
protected:
    // Each of the parameters at a random legal value.
    void randomise (const std::vector<juce::String>& ids)
    {
        for (const auto& id : ids)
        {
            // The random position between 0 and 1 is turned into a plain value, snapped to what
            // the range allows, and turned back, because the host interface takes positions. A
            // stepped parameter thus starts on one of its steps.
            auto& parameter = hostParameter (*processor, id);
            const auto& range = parameter.getNormalisableRange();
            parameter.setValueNotifyingHost (
                range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (random.nextFloat()))));
        }
    }

    // Lists the parameters a module preset holds, in field order. The module's pan and master are
    // not among them.
    std::vector<juce::String> moduleIds (int moduleNumber) const
    {
        std::vector<juce::String> ids;
        for (const char* suffix : ParameterIdTables::modulePresetTable)
            ids.push_back (moduleId (moduleNumber, suffix));
        return ids;
    }

    std::vector<juce::String> sequencerIds() const
    {
        return {ParameterIdTables::sequencerPresetTable.begin(), ParameterIdTables::sequencerPresetTable.end()};
    }

    // Takes a snapshot by id in plain units, not host positions, so two snapshots can be compared
    // as a whole to show that nothing changed.
    std::map<juce::String, float> plainValues (const std::vector<juce::String>& ids)
    {
        std::map<juce::String, float> values;
        for (const auto& id : ids)
            values[id] = plainValue (*processor, id);
        return values;
    }

    // Writes into the module presets' folder whatever the extension; the sequencer tests use it
    // for ".seq" files too. An existing file of that name gets the new text.
    juce::File writeText (const juce::String& name, const juce::String& text)
    {
        return vorda::test::writeTextFile (folder.getChildFile (name), text);
    }

    // Sixty fields "1," to "60," with the ones given replaced.
    static juce::String sixtyFields (const std::map<int, juce::String>& replaced = {})
    {
        // A field that is not replaced is "0.5". The keys count from 0, so {14, "7"} changes the
        // fifteenth field. The last field has its comma too, which gives as many commas as fields.
        juce::String text;
        for (int i = 0; i < PresetFiles::modulePresetFields; ++i)
            text << (replaced.count (i) != 0 ? replaced.at (i) : juce::String ("0.5")) << ",";
        return text;
    }

    // Declared before the processor, so the framework is started before the processor is made and
    // shut down after it is destroyed. Changing the order of these members would change that.
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor = makeProcessor (48000.0, 256);
    const juce::File folder = juce::File (getModulePresetsDirectory());
    // A fixed seed, so a test meets the same random values in every run and a failure can be
    // repeated.
    juce::Random random{77};
};

// Six significant digits: what the text keeps of a value.
void expectSixDigits (float actual, float expected, const juce::String& id)
{
    // The tolerance is relative above 1 and absolute below: 12000 may be off by 0.12, 0.35 by
    // 0.00001. Rounding to six digits moves a value by at most 0.000005 of its size, so there is
    // room left for the conversion to and from a host position.
    EXPECT_NEAR (actual, expected, 1.0e-5f * std::max (1.0f, std::abs (expected))) << id;
}

//==============================================================================
TEST_F (PresetFileTest, AModulePresetSavedFromOneModuleLoadsIntoAnother)
{
    randomise (moduleIds (3));
    // These two belong to the target module but not to the preset. They get values of their own
    // here so that the checks after loading can show they were left alone.
    setParameter (*processor, "voice7pan", 0.8f);
    setParameter (*processor, "voice7master", 0.35f);
    const auto saved = plainValues (moduleIds (3));

    const auto file = folder.getChildFile ("User/Module Three.kvo");
    ASSERT_TRUE (processor->saveKvoPreset (file, 3).wasOk());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    // As many characters as bytes means plain ASCII: a byte-order mark or any other character
    // above U+007F would take more bytes than characters.
    EXPECT_EQ (text.length(), static_cast<int> (bytes.getSize())) << "plain UTF-8 without a byte-order mark";
    EXPECT_EQ (text.retainCharacters (",").length(), 60);
    EXPECT_TRUE (text.endsWithChar (','));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    ASSERT_TRUE (processor->loadKvoPreset (file, 7).wasOk());
    // The suffix pairs the modules: what was read from voice3 before saving must now be in voice7,
    // as close as six digits allow.
    for (const char* suffix : ParameterIdTables::modulePresetTable)
        expectSixDigits (plainValue (*processor, moduleId (7, suffix)), saved.at (moduleId (3, suffix)),
                         moduleId (7, suffix));
    EXPECT_FLOAT_EQ (plainValue (*processor, "voice7pan"), 0.8f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "voice7master"), 0.35f);
    EXPECT_EQ (processor->lastKvoPresetFolder, file.getParentDirectory().getFullPathName());
}

TEST_F (PresetFileTest, NumbersAreWrittenInTheClassicFormWithSixDigits)
{
    // Zeros at the end and a bare decimal point are dropped. The exponent form starts below 0.0001
    // and, with six digits, from a million up: 0.0001 stays as it is, 0.00001 becomes "1e-05" and
    // 1234567 is rounded to "1.23457e+06".
    const std::pair<double, const char*> cases[] = {
        {0.5, "0.5"},     {120.0, "120"}, {1.0 / 3.0, "0.333333"},    {1.0e-5, "1e-05"},
        {-0.25, "-0.25"}, {0.0, "0"},     {1234567.0, "1.23457e+06"}, {0.0001, "0.0001"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ (PresetFiles::formatNumber (value), text) << value;
}

TEST_F (PresetFileTest, TextThatIsNoPresetLineIsRefusedAndChangesNothing)
{
    randomise (moduleIds (2));
    const auto before = plainValues (moduleIds (2));

    // Each case fails in its own way: no text at all, words between commas, the right count of
    // fields without one number in them, numbers spread over several lines, and a document that is
    // not a module preset.
    const std::pair<const char*, juce::String> cases[] = {
        {"empty", ""},
        {"a note", "Remember: buy strings, rosin, and a metronome."},
        {"sixty empty fields", juce::String::repeatedString (",", 60)},
        {"several lines", "0.5,0.25,\n0.5,0.25,\n"},
        {"a whole patch", "<patch><metadata name=\"Pluck\"/><parameter_data/></patch>"}};

    for (const auto& [what, text] : cases)
    {
        const auto result = processor->loadKvoPreset (writeText ("Short.kvo", text), 2);
        EXPECT_TRUE (result.failed()) << what;
        EXPECT_TRUE (result.getErrorMessage().contains ("Short.kvo")) << what;
        EXPECT_TRUE (result.getErrorMessage().contains ("is not a module preset")) << what;
        // The snapshots must be exactly equal, with no tolerance: a refused text may not write
        // even the fields that could be read before the refusal.
        EXPECT_EQ (plainValues (moduleIds (2)), before) << what;
    }

    EXPECT_TRUE (processor->loadKvoPreset (folder.getChildFile ("Missing.kvo"), 2).failed());
    EXPECT_TRUE (processor->loadKvoPreset (folder, 2).failed()) << "a folder";
    // Every load in this test failed, so the remembered folder is still empty; a successful ".kvo"
    // load would have set it.
    EXPECT_TRUE (processor->lastKvoPresetFolder.isEmpty()) << "no chooser starts where nothing was loaded";
}

// Earlier versions wrote shorter lines, and hand-edited files hold empty fields: what is missing,
// empty or no number reads as 0, taken into the parameter's range.
TEST_F (PresetFileTest, MissingEmptyAndNonNumericFieldsReadAsZero)
{
    struct Case
    {
        const char* what;
        juce::String text;
        std::map<int, float> values; // by field; every other field reads 0
    };

    // Fields 0 to 58 at 0.5. The last is left out of the map, which the loop below takes as "reads
    // 0".
    std::map<int, float> allButLast;
    for (int i = 0; i < PresetFiles::modulePresetFields - 1; ++i)
        allButLast[i] = 0.5f;

    // "Fifty-nine fields" cuts off the first field with its comma; the fields are alike, so this
    // equals a line that lacks its last. Text after a number is ignored, so "0.75x" is 0.75, and
    // blanks around one do not matter. Fields beyond the sixtieth, the two nines, are dropped.
    const Case cases[] = {{"two numbers", "0.5,0.25,", {{0, 0.5f}, {1, 0.25f}}},
                          {"no final comma", "0.5,0.25", {{0, 0.5f}, {1, 0.25f}}},
                          {"fifty-nine fields", sixtyFields().fromFirstOccurrenceOf (",", false, false), allButLast},
                          {"an empty field", "0.5,,0.25,", {{0, 0.5f}, {2, 0.25f}}},
                          {"a word", "0.5,abc,0.25,", {{0, 0.5f}, {2, 0.25f}}},
                          {"a number with text after it", "0.5,0.75x,", {{0, 0.5f}, {1, 0.75f}}},
                          {"spaces and a line end", " 7.5 ,0.25,\n", {{0, 7.5f}, {1, 0.25f}}},
                          {"sixty fields and more", sixtyFields ({{14, ""}, {15, "abc"}}) + "9,9,",
                           [&allButLast]
                           {
                               // Starts from the map of fifty-nine, adds the last field, and
                               // removes 14 and 15, which hold an empty text and a word and must
                               // therefore read 0.
                               auto values = allButLast;
                               values[59] = 0.5f;
                               values.erase (14);
                               values.erase (15);
                               return values;
                           }()}};

    for (const auto& testCase : cases)
    {
        // New random values before each case, so a field that was skipped and not set to 0 would
        // show up as a leftover.
        randomise (moduleIds (4));
        const auto result = processor->loadKvoPreset (writeText ("Older.kvo", testCase.text), 4);
        ASSERT_TRUE (result.wasOk()) << testCase.what << ": " << result.getErrorMessage();

        for (int i = 0; i < PresetFiles::modulePresetFields; ++i)
        {
            const auto id = moduleId (4, ParameterIdTables::modulePresetTable[static_cast<std::size_t> (i)]);
            auto& parameter = hostParameter (*processor, id);
            const float written = testCase.values.count (i) != 0 ? testCase.values.at (i) : 0.0f;
            // The expected value takes the same way as a loaded one: to a host position, limited
            // to 0 to 1, and back. Where 0 lies outside a range this gives the nearer end, and for
            // a stepped parameter it gives a step.
            const float expected =
                parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.convertTo0to1 (written)));
            EXPECT_NEAR (plainValue (*processor, id), expected, 1.0e-4f * std::max (1.0f, std::abs (expected)))
                << testCase.what << ", field " << i + 1 << " (" << id << ")";
        }
    }
}

TEST_F (PresetFileTest, ValuesBeyondARangeAreTakenAsItsEnds)
{
    // Field 14 is the cutoff, whose range ends at 1, so 7 becomes 1. Field 0 is the first
    // oscillator's frequency, which starts at -24, so -100 becomes -24. The load succeeds all the
    // same.
    const auto file = writeText ("Far.kvo", sixtyFields ({{14, "7"}, {0, "-100"}}));
    ASSERT_TRUE (processor->loadKvoPreset (file, 1).wasOk());
    EXPECT_FLOAT_EQ (plainValue (*processor, "voice1vcfcutoff"), 1.0f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "voice1vco1frequency"), -24.0f);
}

//==============================================================================
// Crafted lines at the size a preset file is read up to: each is split in one walk that stops
// where the line has more fields than any preset holds, and refused or read at once.

struct CraftedLine
{
    // `read` tells whether the loaders accept the line. It is false both for too many fields and
    // for a line without any number, two reasons the split test has to keep apart.
    const char* what;
    juce::String text;
    bool read;
};

const std::vector<CraftedLine>& craftedLines()
{
    // Built once, on first use, and shared by the two tests below, as several of these texts are
    // four megabytes long.
    static const std::vector<CraftedLine> lines = []
    {
        constexpr int fourMegabytes = 4000000;
        const auto repeated = [] (const char* piece, int count) { return juce::String::repeatedString (piece, count); };
        // "0.5," is four characters, so a quarter of the size gives a million fields. A comma at
        // the end opens no further field: the bound's number of "0.5," is accepted, but the same
        // line with "0.5" after the last comma has one field more and is refused. A single huge
        // number is accepted, since length alone is no reason to refuse.
        return std::vector<CraftedLine>{
            {"twenty thousand fields", repeated ("0.5,", 20000), false},
            {"a million fields", repeated ("0.5,", fourMegabytes / 4), false},
            {"four megabytes of commas", repeated (",", fourMegabytes), false},
            {"a million fields without the last comma", repeated ("0.5,", fourMegabytes / 4).dropLastCharacters (1),
             false},
            {"one field of four megabytes of digits", repeated ("1", fourMegabytes), true},
            {"a number, then four megabytes of digits", "0.5," + repeated ("9", fourMegabytes), true},
            {"four megabytes of blanks", repeated (" ", fourMegabytes), false},
            {"four megabytes of line ends", repeated ("\n", fourMegabytes), false},
            {"as many fields as a line may hold", repeated ("0.5,", PresetFiles::mostPresetFields), true},
            {"one field more", repeated ("0.5,", PresetFiles::mostPresetFields + 1), false},
            {"as many fields and text after the last comma", repeated ("0.5,", PresetFiles::mostPresetFields) + "0.5",
             false},
        };
    }();
    return lines;
}

TEST (PresetLineSplit, ALineIsWalkedOnceAndNoFurtherThanTheFieldsAPresetMayHold)
{
    for (const auto& line : craftedLines())
    {
        const auto split = PresetFiles::splitFields (line.text);
        const auto length = static_cast<juce::int64> (line.text.length());
        EXPECT_LE (split.fields.size(), PresetFiles::mostPresetFields) << line.what;
        // The end of the text counts as one more character read, hence the + 1. More than that
        // would mean the line was walked again.
        ASSERT_LE (split.charactersRead, length + 1) << line.what;

        // Blanks and line ends are refused too, but for holding no number; without a comma they
        // are one field. Thus only refused lines that have a comma may report more fields than
        // allowed.
        EXPECT_EQ (split.hasMoreFields, !line.read && line.text.containsChar (',')) << line.what;
        // The fields of these lines are four characters at most: a line of more fields than a
        // preset holds is walked up to the first field beyond them and no further.
        if (split.hasMoreFields)
            ASSERT_LE (split.charactersRead, 4 * (PresetFiles::mostPresetFields + 1)) << line.what;
    }

    struct Case
    {
        juce::String text;
        juce::StringArray fields;
    };
    // An empty line has no fields, a lone comma has one empty field, and a final comma adds none.
    // Fields come back untrimmed: " 7.5 " keeps its blanks and a line end after the last comma is
    // a field. The last case has a two-byte letter, because the count is in characters: three of
    // them, so four read.
    const Case cases[] = {{"", {}},
                          {",", {""}},
                          {"0.5,0.25,", {"0.5", "0.25"}},
                          {"0.5,,x", {"0.5", "", "x"}},
                          {" 7.5 ,\n", {" 7.5 ", "\n"}},
                          {juce::CharPointer_UTF8 ("\xc3\xa9,1"),
                           juce::StringArray (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), "1")}};
    for (const auto& c : cases)
    {
        const auto split = PresetFiles::splitFields (c.text);
        EXPECT_EQ (split.fields.joinIntoString ("|"), c.fields.joinIntoString ("|")) << c.text;
        // Joining hides one difference: no fields and one empty field both give "". The count
        // tells them apart.
        EXPECT_EQ (split.fields.size(), c.fields.size()) << c.text;
        EXPECT_FALSE (split.hasMoreFields) << c.text;
        // A short line is walked to its end, the end included: "0.5,0.25," has nine characters and
        // reads ten.
        EXPECT_EQ (split.charactersRead, c.text.length() + 1) << c.text;
    }
}

TEST_F (PresetFileTest, PresetsOfCraftedLinesAtTheSizeCapAreRefusedOrReadAtOnce)
{
    // Random values in both sets, so that "unchanged" below does not merely mean that the
    // parameters still have their defaults.
    randomise (moduleIds (3));
    randomise (sequencerIds());

    for (const auto& line : craftedLines())
    {
        // Taken again for each line, because an accepted line changes the parameters and the next
        // refusal must be compared with what that one left.
        const auto modules = plainValues (moduleIds (3));
        const auto sequencer = plainValues (sequencerIds());

        const auto modulePreset = processor->loadKvoPreset (writeText ("Cap.kvo", line.text), 3);
        const auto sequencerPreset =
            processor->loadSequencerPreset (vorda::test::writeTextFile (folder.getChildFile ("Cap.seq"), line.text));

        EXPECT_EQ (modulePreset.wasOk(), line.read) << line.what << ": " << modulePreset.getErrorMessage();
        EXPECT_EQ (sequencerPreset.wasOk(), line.read) << line.what << ": " << sequencerPreset.getErrorMessage();
        // For an accepted line the outcome alone is checked. The message and the untouched values
        // matter for refused ones.
        if (line.read)
            continue;

        EXPECT_TRUE (modulePreset.getErrorMessage().startsWith ("\"Cap.kvo\" is not a module preset")) << line.what;
        EXPECT_TRUE (sequencerPreset.getErrorMessage().startsWith ("\"Cap.seq\" is not a sequencer preset"))
            << line.what;
        EXPECT_EQ (plainValues (moduleIds (3)), modules) << line.what;
        EXPECT_EQ (plainValues (sequencerIds()), sequencer) << line.what;
    }
}

// The XML forms look each setting up among the children of "parameter_data" in one walk; a form
// of more children than any element of ours holds is no document, and is then read as text.
TEST_F (PresetFileTest, XmlModulePresetsOfManyChildrenReadTheFirstOfEachSettingOrAreRefused)
{
    // The children are placed directly under "parameter_data", so their number is the number the
    // bound applies to; the wrapper around them stays small and names the instrument the loader
    // expects.
    const auto elementForm = [] (const juce::String& children)
    {
        return "<KVOPreset><metadata><instrument>KVO</instrument></metadata><parameter_data>" + children +
               "</parameter_data></KVOPreset>";
    };
    const auto patchForm = [] (const juce::String& children)
    { return "<patch><metadata instrument=\"KVO\"/><parameter_data>" + children + "</parameter_data></patch>"; };
    const auto filler = [] (const char* piece, int count) { return juce::String::repeatedString (piece, count); };
    const int most = mostXmlChildElements;

    struct Case
    {
        const char* what;
        juce::String text;
        float cutoff; // -1 when refused
    };
    // With most - 2 others, the two entries for the cutoff bring the count to exactly the bound:
    // the document loads and the first entry wins, 0.25 over 0.5 and 0.4 over 0.6. With `most`
    // others, a single entry for the cutoff is already one too many, and it is not applied.
    const Case cases[] = {
        {"elements: the setting after as many others as allowed",
         elementForm (filler ("<other>1</other>", most - 2) + "<VcfCutoff>0.25</VcfCutoff><vcfcutoff>0.5</vcfcutoff>"),
         0.25f},
        {"elements: one child too many",
         elementForm (filler ("<other>1</other>", most) + "<vcfcutoff>0.25</vcfcutoff>"), -1.0f},
        {"elements: a million", elementForm (filler ("<a/>", 1000000)), -1.0f},
        {"entries: the setting after as many others as allowed",
         patchForm (filler ("<PARAM id=\"other\" value=\"1\"/>", most - 2) +
                    "<PARAM id=\"vcfcutoff\" value=\"0.4\"/><PARAM id=\"vcfcutoff\" value=\"0.6\"/>"),
         0.4f},
        {"entries: one child too many",
         patchForm (filler ("<PARAM id=\"other\" value=\"1\"/>", most) + "<PARAM id=\"vcfcutoff\" value=\"0.4\"/>"),
         -1.0f},
        {"entries: a million", patchForm (filler ("<P/>", 1000000)), -1.0f},
    };

    for (const auto& c : cases)
    {
        // Set anew for each case to a value none of the documents hold: 0.7 afterwards means
        // nothing was written, and anything else shows which entry was taken.
        setParameter (*processor, "voice4vcfcutoff", 0.7f);
        const auto result = processor->loadKvoPreset (writeText ("Many.xml", c.text), 4);
        EXPECT_EQ (result.wasOk(), c.cutoff >= 0.0f) << c.what << ": " << result.getErrorMessage();
        EXPECT_FLOAT_EQ (plainValue (*processor, "voice4vcfcutoff"), c.cutoff >= 0.0f ? c.cutoff : 0.7f) << c.what;
        if (result.failed())
            EXPECT_TRUE (result.getErrorMessage().startsWith ("\"Many.xml\" is not a module preset")) << c.what;
    }
}

//==============================================================================
// The XML forms

TEST_F (PresetFileTest, TheElementFormLoadsOnlyAsThisInstrumentsModulePreset)
{
    // These two must survive the load: the document has no element for the resonance, and its rate
    // is a word where a number belongs.
    setParameter (*processor, "voice5vcfresonance", 0.2f);
    setParameter (*processor, "voice5lforate", 3.0f);
    const auto elementForm = [] (const char* instrument)
    {
        // The case of the names is mixed on purpose, since elements are matched without regard to
        // it: "VCFCUTOFF" sets vcfcutoff and "Parameter_Data" is found as parameter_data.
        return juce::String ("<?xml version=\"1.0\"?>\n<KVOPreset><MetaData><author>Tavrin</author><Instrument>") +
               instrument +
               "</Instrument></MetaData><Parameter_Data><VCFCUTOFF>0.25</VCFCUTOFF><vcfmode>0.75</vcfmode>"
               "<LFOWV>3</LFOWV><vcfkeyscalecentre>60.4</vcfkeyscalecentre><lforate>fast</lforate>"
               "</Parameter_Data></KVOPreset>";
    };

    ASSERT_TRUE (processor->loadKvoPreset (writeText ("Other.xml", elementForm ("Dronex")), 5).failed());
    // Nothing in this test has set the cutoff yet, so 0.7 is the value it started with: a document
    // for another instrument changed nothing.
    EXPECT_FLOAT_EQ (plainValue (*processor, "voice5vcfcutoff"), 0.7f);

    // The extension is in capitals here, and the file is still read as XML.
    ASSERT_TRUE (processor->loadKvoPreset (writeText ("Element.XML", elementForm ("KVO")), 5).wasOk());
    EXPECT_FLOAT_EQ (plainValue (*processor, "voice5vcfcutoff"), 0.25f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "voice5vcfmode"), 0.75f);
    EXPECT_EQ (plainValue (*processor, "voice5LFOWV"), 3.0f);
    EXPECT_EQ (plainValue (*processor, "voice5vcfkeyscalecentre"), 60.0f) << "snapped to a whole step";
    EXPECT_FLOAT_EQ (plainValue (*processor, "voice5vcfresonance"), 0.2f) << "a missing element changes nothing";
    EXPECT_FLOAT_EQ (plainValue (*processor, "voice5lforate"), 3.0f) << "a value that is no number changes nothing";
    EXPECT_TRUE (processor->lastKvoPresetFolder.isEmpty()) << "XML presets leave the chooser's folder";
}

TEST_F (PresetFileTest, ThePatchFormLoadsWithInstrumentKvoAndOtherwiseIsReadAsText)
{
    const auto patchForm = [] (const char* instrument)
    {
        // The three entries show three outcomes: 0.4 is taken as it is, 2.2 is snapped to the
        // whole step 2, and an entry without a value attribute leaves its parameter as it was,
        // here at the 0.6 set below.
        return juce::String ("<?xml version=\"1.0\"?>\n<patch><metadata name=\"Pluck\" instrument=\"") + instrument +
               "\"/><parameter_data><PARAM id=\"vcfcutoff\" value=\"0.4\"/><PARAM id=\"LFOWV\" value=\"2.2\"/>"
               "<PARAM id=\"vcfmode\"/></parameter_data></patch>";
    };

    setParameter (*processor, "voice6vcfmode", 0.6f);
    ASSERT_TRUE (processor->loadKvoPreset (writeText ("Pluck.xml", patchForm ("KVO")), 6).wasOk());
    EXPECT_FLOAT_EQ (plainValue (*processor, "voice6vcfcutoff"), 0.4f);
    EXPECT_EQ (plainValue (*processor, "voice6LFOWV"), 2.0f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "voice6vcfmode"), 0.6f);

    // A whole patch of the instrument is no module preset: as text it is far too short.
    const auto result = processor->loadKvoPreset (writeText ("Whole.xml", patchForm ("Vorda")), 6);
    // The other instrument name rules out the patch form, so the loader goes on to read the
    // document as a line of fields, where it finds no preset and refuses it.
    EXPECT_TRUE (result.failed());
    EXPECT_FLOAT_EQ (plainValue (*processor, "voice6vcfcutoff"), 0.4f);
}

//==============================================================================
TEST_F (PresetFileTest, ASequencerPresetRoundTripsItsThirtyEightValues)
{
    const auto ids = sequencerIds();
    ASSERT_EQ (ids.size(), 38u);
    randomise (ids);
    const auto saved = plainValues (ids);
    // On while saving and off while loading: if the file held this switch, the load would turn it
    // on again, so 0 at the end shows that it does not.
    setParameter (*processor, "SequencerOn", 1.0f); // not part of a sequencer preset

    const auto file = juce::File (getSequencerPresetsDirectory()).getChildFile ("Walk.seq");
    ASSERT_TRUE (processor->saveSequencerPreset (file).wasOk());
    EXPECT_EQ (file.loadFileAsString().retainCharacters (",").length(), 38);

    // New values after saving, so what is compared below can only have come from the file.
    randomise (ids);
    setParameter (*processor, "SequencerOn", 0.0f);
    ASSERT_TRUE (processor->loadSequencerPreset (file).wasOk());

    for (const auto& id : ids)
        expectSixDigits (plainValue (*processor, id), saved.at (id), id);
    EXPECT_EQ (plainValue (*processor, "SequencerOn"), 0.0f);
    EXPECT_EQ (processor->lastSequencerPresetFolder, file.getParentDirectory().getFullPathName());

    // Two fields: the rest of the list reads 0, taken into each range.
    randomise (ids);
    ASSERT_TRUE (processor->loadSequencerPreset (writeText ("Two.seq", "1,2,")).wasOk());
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        auto& parameter = hostParameter (*processor, ids[i]);
        // The text is "1,2,", so the first two parameters of the list get 1 and 2 and the
        // remaining ones 0, with each then limited to its range as for a module preset.
        const float written = i < 2 ? static_cast<float> (i + 1) : 0.0f;
        EXPECT_FLOAT_EQ (plainValue (*processor, ids[i]),
                         parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.convertTo0to1 (written))))
            << ids[i];
    }

    // A snapshot of what the short preset left; a text without numbers must leave all of it in
    // place.
    const auto before = plainValues (ids);
    const auto refused = processor->loadSequencerPreset (writeText ("Notes.seq", "walking bass, slow"));
    EXPECT_TRUE (refused.failed());
    EXPECT_TRUE (refused.getErrorMessage().contains ("is not a sequencer preset"));
    EXPECT_EQ (plainValues (ids), before);
}

TEST_F (PresetFileTest, AFailedSaveSaysSoAndLeavesNoFileBehind)
{
    // The target's parent is an ordinary file, so no folder can be made there and the save has to
    // fail whatever rights the user running the test has.
    const auto blocker = writeText ("NotAFolder", "a file where a folder should be");
    const auto target = blocker.getChildFile ("Module.kvo");

    const auto result = processor->saveKvoPreset (target, 1);
    EXPECT_TRUE (result.failed());
    // The path as messages quote it: cut around its middle where it is long (a long temporary folder).
    EXPECT_TRUE (result.getErrorMessage().contains (MessageNames::quotedPath (target))) << result.getErrorMessage();
    EXPECT_TRUE (blocker.existsAsFile());
    EXPECT_EQ (blocker.loadFileAsString(), "a file where a folder should be");

    // A folder in the way stays a folder.
    const auto folderTarget = folder.getChildFile ("Taken.seq");
    // A folder that already has the target's own name. The save must fail without removing or
    // replacing it.
    ASSERT_TRUE (folderTarget.createDirectory());
    EXPECT_TRUE (processor->saveSequencerPreset (folderTarget).failed());
    EXPECT_TRUE (folderTarget.isDirectory());

    // A module number that does not exist fails before anything is written, so no file of that
    // name appears.
    EXPECT_TRUE (processor->saveKvoPreset (folder.getChildFile ("Nine.kvo"), 9).failed());
    EXPECT_FALSE (folder.getChildFile ("Nine.kvo").exists());
}

// Whatever file a chooser gives is written and read back whole: names of the longest a file name
// may be (255 bytes) in every shape, and a file at the longest path the system takes; every value
// at either end of its range.
TEST_F (PresetFileTest, PresetsOfTheLongestNamesAndPathsComeBackWholeAtEitherEndOfEveryRange)
{
    using vorda::test::textOfBytes;
    // Puts the two preset types behind one interface, so the loops below run the same steps for
    // both: `ids` are the parameters the file holds, and `save` and `load` call the fixture's
    // processor.
    struct Kind
    {
        const char* extension;
        std::vector<juce::String> ids;
        std::function<juce::Result (const juce::File&)> save, load;
    };
    const Kind kinds[] = {
        {".kvo", moduleIds (2), [this] (const juce::File& f) { return processor->saveKvoPreset (f, 2); },
         [this] (const juce::File& f) { return processor->loadKvoPreset (f, 2); }},
        {".seq", sequencerIds(), [this] (const juce::File& f) { return processor->saveSequencerPreset (f); },
         [this] (const juce::File& f) { return processor->loadSequencerPreset (f); }},
    };

    for (const auto& kind : kinds)
    {
        std::vector<juce::File> files;
        // 251 bytes of name and the four of ".kvo" or ".seq" make 255, the longest a file name may
        // be. The shapes differ in their characters, not in this length in bytes.
        for (const auto& shape : vorda::test::textShapes)
            files.push_back (folder.getChildFile (textOfBytes (shape.shape, 251) + kind.extension));
        // Added last on purpose: it is the last file loaded for its type, which the check of the
        // remembered folder at the end relies on.
        files.push_back (vorda::test::fileEndingTheLongestPath (folder, 100, kind.extension));

        for (const auto& file : files)
        {
            for (const float end : {0.0f, 1.0f})
            {
                SCOPED_TRACE (juce::String (kind.extension) + " at " + juce::String (end) + ", " +
                              juce::String (file.getFullPathName().getNumBytesAsUTF8()) +
                              " bytes: " + file.getFileName().substring (0, 16));
                // 0 and 1 are host positions, which are the lower and upper end of whatever range
                // the parameter has.
                for (const auto& id : kind.ids)
                    hostParameter (*processor, id).setValueNotifyingHost (end);
                const auto saved = plainValues (kind.ids);
                ASSERT_TRUE (kind.save (file).wasOk());

                // Moves each parameter to the opposite end after saving, so a value that the load
                // failed to set would be a whole range away from the expected one.
                for (const auto& id : kind.ids)
                    hostParameter (*processor, id).setValueNotifyingHost (1.0f - end);
                ASSERT_TRUE (kind.load (file).wasOk());
                for (const auto& id : kind.ids)
                    expectSixDigits (plainValue (*processor, id), saved.at (id), id);
            }
        }
    }
    // The ".seq" files come second and the longest path is their last file, so its folder is the
    // one remembered. The helper is called again with the same arguments and must give the same
    // path.
    EXPECT_EQ (processor->lastSequencerPresetFolder,
               vorda::test::fileEndingTheLongestPath (folder, 100, ".seq").getParentDirectory().getFullPathName());
}
} // namespace
