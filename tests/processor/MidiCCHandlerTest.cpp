/*
 * Checks how MIDI controllers are learned, looked up, saved, reloaded and applied to parameters.
 * Most tests build an Instance, a processor with a handler on its parameter state, and let it go
 * out of scope to play the part of quitting. A mapping is visible in three places that have to
 * agree: the handler's lookup, the MidiCCMappings tree inside the parameter state, and the mapping
 * file on disk. The file tests feed in hand-written, broken and oversized files, and the last ones
 * cover the calls made on the audio thread, which must neither use the heap nor see a half-changed
 * map.
 */
#include "processor/MidiCCHandler.h"

#include "engine/ParameterIdTables.h"

#include "patches/DataFileTexts.h"
#include "patches/FolderScheme.h"
#include "processor/VordaAudioProcessor.h"
#include "support/AllocationGuard.h"
#include "support/TemporaryXdgFolders.h"
#include "support/TextShapes.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

namespace
{
// The expected files use these line ends, and the round-trip tests compare whole texts, so a bare
// line feed would fail them.
constexpr const char* crlf = "\r\n";

// Stands in for an editor control: what MIDI learn sees of it.
class LearnControl : public MidiLearnControl
{
public:
    // Stays unset for a control that is bound to no parameter, which clearMapping has to leave
    // alone.
    juce::String parameterID;
    bool highlighted = false;

    juce::String getLearnParameterID() const override { return parameterID; }
    void setLearnHighlight (bool shouldHighlight) override { highlighted = shouldHighlight; }
};

const juce::String xmlHeader = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + crlf + crlf;

// One "instance": a processor with its parameter state and a handler initialised the way the
// processor's constructor does it.
struct Instance
{
    // Runs after all members are initialised, so the state reference is already valid when the
    // handler is given it.
    Instance()
    {
        handler = std::make_unique<MidiCCHandler> (state);
        handler->initialiseMappings (state);
    }

    // The order of these members matters. The state is a reference into the processor, and as
    // members are destroyed in reverse, the handler goes first, while the state it works on still
    // exists.
    std::unique_ptr<VordaAudioProcessor> processor = std::make_unique<VordaAudioProcessor>();
    juce::AudioProcessorValueTreeState& state = processor->getParameterState();
    std::unique_ptr<MidiCCHandler> handler;

    // The ID has to name a parameter. EXPECT_NE reports an unknown one but does not stop, and the
    // pointer is dereferenced on the next line.
    juce::RangedAudioParameter& parameter (const juce::String& id) const
    {
        auto* found = state.getParameter (id);
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }

    // Looks the tree up anew at each call, so it also finds one that a later initialiseMappings
    // has put in place of the first.
    juce::ValueTree mappings() const { return state.state.getChildWithName ("MidiCCMappings"); }

    // Modes as the tests use them: 0 is group, 1 is normal, 2 is offset. The host call takes 0 to
    // 1, hence the conversion.
    void setEditMode (int mode)
    {
        auto& editMode = parameter ("EditMode");
        editMode.setValueNotifyingHost (editMode.convertTo0to1 (static_cast<float> (mode)));
    }

    // Calls learnController directly instead of going through the queue, so the mapping is in
    // place on return and no message loop has to run. The edit mode at this moment decides whether
    // one parameter or eight are mapped.
    void learn (const juce::String& id, int controllerNumber)
    {
        handler->setLearnTarget (&parameter (id), nullptr);
        handler->learnController (controllerNumber);
    }

    float normalised (const juce::String& id) const { return parameter (id).getValue(); }
};

class MidiCCHandlerTest : public ::testing::Test
{
protected:
    // Has to come before any Instance, which needs JUCE running. The folders follow, so they too
    // are in place before a test body builds an Instance and touches the mapping file.
    juce::ScopedJuceInitialiser_GUI framework;
    vorda::test::TemporaryXdgFolders folders;

    static juce::File mappingFile() { return juce::File (getMidiMappingFile()); }

    // ASSERT can only be used in a function returning void, and it leaves just this helper, not
    // the test that called it.
    static void writeMappingFile (const juce::String& text)
    {
        ASSERT_TRUE (mappingFile().getParentDirectory().createDirectory().wasOk());
        // The null line-ending argument makes JUCE write the text's line ends unchanged, which the
        // byte-for-byte test depends on.
        ASSERT_TRUE (mappingFile().replaceWithText (text, false, false, nullptr));
    }

    // The controller of each "Mapping" element of the file, by ParameterID.
    static std::map<juce::String, int> controllersInFile()
    {
        // An ID missing from the file reads as 0 through the map's operator[], so a test that
        // expects -1 also proves that the element is there. With a file that cannot be parsed the
        // map stays empty.
        std::map<juce::String, int> controllers;
        if (auto xml = juce::parseXML (mappingFile()))
            for (auto* mapping : xml->getChildIterator())
                controllers[mapping->getStringAttribute ("ParameterID")] = mapping->getIntAttribute ("CCNumber");
        return controllers;
    }
};

// The inner scope is one run of the program, and its end is the quitting that writes the file.
TEST_F (MidiCCHandlerTest, FirstStartBuildsTheDefaultTreeAndQuittingWritesIt)
{
    {
        Instance instance;
        const auto mappings = instance.mappings();
        // 609 is 8 modules times 68 voice entries, 544, plus 65 others. The order is checked as
        // well: module by module, then the rest.
        ASSERT_EQ (mappings.getNumChildren(), 609);
        juce::StringArray expectedIds;
        for (int module = 1; module <= 8; ++module)
            for (const char* baseId : ParameterIdTables::voiceParameterTable)
                expectedIds.add ("voice" + juce::String (module) + baseId);
        for (const char* id : ParameterIdTables::midiDefaultParameterTable)
            expectedIds.add (id);

        for (int i = 0; i < mappings.getNumChildren(); ++i)
        {
            EXPECT_EQ (mappings.getChild (i)["ParameterID"].toString(), expectedIds[i]) << i;
            EXPECT_EQ (static_cast<int> (mappings.getChild (i)["CCNumber"]), -1) << i;
        }

        EXPECT_FALSE (mappingFile().exists()); // nothing is written before quitting
    }

    auto xml = juce::parseXML (mappingFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("MidiCCMappings"));
    EXPECT_EQ (xml->getNumChildElements(), 609);
    // Element 32 belongs to a deactivated slot of the voice table. Such slots keep their place in
    // the file, with the module's prefix like the rest.
    EXPECT_EQ (xml->getChildElement (32)->getStringAttribute ("ParameterID"), "voice1deactivated");
}

TEST_F (MidiCCHandlerTest, MappingFileRoundTripsByteForByte)
{
    // Long enough to make the XML writer wrap the element. Its second attribute then moves to a
    // new line, indented 11 columns to stand under the first, as the expected text below has it.
    const juce::String longId (juce::String::repeatedString ("x", 50)); // names no parameter; kept in the tree
    const juce::String text =
        xmlHeader + "<MidiCCMappings>" + crlf + "  <Mapping ParameterID=\"voice3vcfcutoff\" CCNumber=\"74\"/>" + crlf +
        "  <Mapping ParameterID=\"GlobalPortamento\" CCNumber=\"-1\"/>" + crlf + "  <Mapping ParameterID=\"" + longId +
        "\"" + crlf + "           CCNumber=\"5\"/>" + crlf + "</MidiCCMappings>" + crlf;
    writeMappingFile (text);

    Instance instance;
    EXPECT_EQ (instance.handler->getControllerNumber ("voice3vcfcutoff"), 74);
    // Removes the input, so the bytes compared below can only come from writeMappingFile.
    mappingFile().deleteFile();
    ASSERT_TRUE (instance.handler->writeMappingFile());

    juce::MemoryBlock written;
    ASSERT_TRUE (mappingFile().loadFileAsData (written));
    EXPECT_EQ (written.toString(), text);
}

// Learning one controller first makes the file differ from the plain defaults, so the second run
// shows that a learned number survives reading and writing.
TEST_F (MidiCCHandlerTest, DefaultFileReadsBackAndWritesTheSameBytes)
{
    {
        Instance instance;
        instance.learn ("voice2env1attack", 21);
    }
    const auto firstWrite = mappingFile().loadFileAsString();

    {
        Instance instance;
        EXPECT_EQ (instance.handler->getControllerNumber ("voice2env1attack"), 21);
        ASSERT_TRUE (instance.handler->writeMappingFile());
    }
    EXPECT_EQ (mappingFile().loadFileAsString(), firstWrite);
}

// Checks the same mapping in the lookup, the tree and the file. The file is read while the
// instance is still alive, so learning saves at once and does not wait for quitting.
TEST_F (MidiCCHandlerTest, NormalModeLearnMapsOnlyTheTargetAndSavesIt)
{
    Instance instance;
    instance.setEditMode (1);
    instance.learn ("voice3vcfcutoff", 74);

    EXPECT_EQ (instance.handler->getControllerNumber ("voice3vcfcutoff"), 74);
    EXPECT_EQ (instance.handler->getControllerNumber ("voice1vcfcutoff"), -1);
    EXPECT_EQ (static_cast<int> (instance.handler->findMapping ("voice3vcfcutoff")["CCNumber"]), 74);
    EXPECT_EQ (controllersInFile()["voice3vcfcutoff"], 74);
    EXPECT_EQ (controllersInFile()["voice4vcfcutoff"], -1);
}

TEST_F (MidiCCHandlerTest, GroupModeLearnMapsTheParameterOfAllEightModules)
{
    Instance instance;
    // Gives module 5 a controller of its own first, so that the group learn below has an older
    // mapping to replace.
    instance.setEditMode (1);
    instance.learn ("voice5vcfcutoff", 20);

    instance.setEditMode (0);
    ASSERT_EQ (instance.handler->getEditMode(), 0);
    instance.learn ("voice3vcfcutoff", 74);

    for (int module = 1; module <= 8; ++module)
    {
        const auto id = "voice" + juce::String (module) + "vcfcutoff";
        EXPECT_EQ (instance.handler->getControllerNumber (id), 74) << id;
        EXPECT_EQ (controllersInFile()[id], 74) << id;
    }

    // Module 5 has moved to 74 with the others, so nothing may be left on its former controller.
    int targetsOf20 = 0;
    instance.handler->visitControllerTargets (20, [&] (const ControllerTarget&) { ++targetsOf20; });
    EXPECT_EQ (targetsOf20, 0);
}

TEST_F (MidiCCHandlerTest, GroupModeLearnOnAParameterOutsideTheModulesMapsItAlone)
{
    Instance instance;
    instance.setEditMode (0);
    instance.learn ("DelayMix", 30);
    EXPECT_EQ (instance.handler->getControllerNumber ("DelayMix"), 30);
}

// The lookup runs in two directions, from parameter to controller and from controller to targets,
// and a relearn has to update both. A target left under 10 would let the old controller keep
// moving the parameter.
TEST_F (MidiCCHandlerTest, RelearningAParameterRemovesItsOldController)
{
    Instance instance;
    instance.learn ("voice3vcfcutoff", 10);
    instance.learn ("voice3vcfcutoff", 20);

    EXPECT_EQ (instance.handler->getControllerNumber ("voice3vcfcutoff"), 20);
    EXPECT_EQ (static_cast<int> (instance.handler->findMapping ("voice3vcfcutoff")["CCNumber"]), 20);

    int targetsOf10 = 0;
    int targetsOf20 = 0;
    instance.handler->visitControllerTargets (10, [&] (const ControllerTarget&) { ++targetsOf10; });
    instance.handler->visitControllerTargets (20, [&] (const ControllerTarget&) { ++targetsOf20; });
    EXPECT_EQ (targetsOf10, 0);
    // Exactly one target also shows that a fresh instance does not learn in group mode, since no
    // mode was set here.
    EXPECT_EQ (targetsOf20, 1);
}

TEST_F (MidiCCHandlerTest, OneControllerMayDriveManyParameters)
{
    Instance instance;
    instance.learn ("DelayMix", 7);
    instance.learn ("voice2vcfcutoff", 7);

    std::vector<juce::String> driven;
    instance.handler->visitControllerTargets (7, [&] (const ControllerTarget& target)
                                              { driven.push_back (target.parameter->getParameterID()); });
    EXPECT_EQ (driven, (std::vector<juce::String>{"DelayMix", "voice2vcfcutoff"})); // the IDs' order
}

// pushLearnController only queues a number; the mapping is made later, by a timer on the message
// thread. This test runs on that thread, so nothing can be learned until it runs the message loop
// itself.
TEST_F (MidiCCHandlerTest, QueuedControllersAreLearnedOnTheMessageThreadAndTheLastWins)
{
    Instance instance;
    instance.handler->setLearnTarget (&instance.parameter ("voice1vcfresonance"), nullptr);
    instance.handler->setLearnActive (true);

    instance.handler->pushLearnController (11);
    instance.handler->pushLearnController (12);
    EXPECT_EQ (instance.handler->getControllerNumber ("voice1vcfresonance"), -1); // not before the timer runs

    // Waits for 12 and not just for any mapping, since 11 may be in force for a moment before it.
    vorda::test::loopMessagesUntil ([&] { return instance.handler->getControllerNumber ("voice1vcfresonance") == 12; },
                                    vorda::test::waitLimitMilliseconds, 2);

    EXPECT_EQ (instance.handler->getControllerNumber ("voice1vcfresonance"), 12);
    // The return value counts controllers still waiting, and both have been used up by now.
    EXPECT_EQ (instance.handler->setLearnActive (false), 0);
}

TEST_F (MidiCCHandlerTest, SwitchingLearnOffReportsAndDropsWaitingControllers)
{
    Instance instance;
    instance.handler->setLearnTarget (&instance.parameter ("voice1vcfresonance"), nullptr);
    instance.handler->setLearnActive (true);
    // No message loop runs between these pushes and the switch-off, so the timer cannot take
    // anything out of the queue and the count below is exact.
    for (int controller : {3, 4, 5, 200})
        instance.handler->pushLearnController (controller);

    EXPECT_EQ (instance.handler->setLearnActive (false), 3); // 200 is no controller number

    instance.handler->setLearnActive (true);
    // With learn on again, the timer gets time to run. Had the three been kept, they would now be
    // learned.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (instance.handler->getControllerNumber ("voice1vcfresonance"), -1);
    instance.handler->setLearnActive (false);
}

// With no target there is nothing to map, and no file is written either, so a stray controller
// cannot create one.
TEST_F (MidiCCHandlerTest, AControllerLearnedWithoutATargetIsIgnored)
{
    Instance instance;
    instance.handler->learnController (40);
    EXPECT_EQ (instance.handler->getControllerNumber ("voice1vcfcutoff"), -1);
    EXPECT_FALSE (mappingFile().exists());
}

TEST_F (MidiCCHandlerTest, TheLearnHighlightFollowsTheTargetAndADestroyedControlIsForgotten)
{
    Instance instance;
    auto& parameter = instance.parameter ("voice1vcfcutoff");
    auto first = std::make_unique<LearnControl>();
    LearnControl second;

    instance.handler->setLearnTarget (&parameter, first.get());
    EXPECT_TRUE (first->highlighted);

    first.reset(); // the editor closes while learn is on
    // The handler lets go of the destroyed control but keeps the parameter, so learning can go on
    // without an editor.
    EXPECT_EQ (instance.handler->getLearnTargetControl(), nullptr);
    EXPECT_EQ (instance.handler->getLearnTargetParameter(), &parameter);

    instance.handler->setLearnTarget (&parameter, &second);
    EXPECT_TRUE (second.highlighted);
    // Passing no control keeps the parameter as target and must switch off the highlight of the
    // control that had it.
    instance.handler->setLearnTarget (&parameter, nullptr);
    EXPECT_FALSE (second.highlighted);
}

// The parameter to forget is taken from the control's own learn ID, not from the current learn
// target. A control bound to none changes nothing.
TEST_F (MidiCCHandlerTest, ClearMappingForgetsOnlyTheBoundParameter)
{
    Instance instance;
    instance.learn ("voice3vcfcutoff", 74);
    instance.learn ("DelayMix", 75);

    LearnControl unbound;
    instance.handler->clearMapping (unbound);
    EXPECT_EQ (instance.handler->getControllerNumber ("voice3vcfcutoff"), 74);

    LearnControl bound;
    bound.parameterID = "voice3vcfcutoff";
    instance.handler->clearMapping (bound);
    EXPECT_EQ (instance.handler->getControllerNumber ("voice3vcfcutoff"), -1);
    // The element stays in the tree with -1. Had it been removed, the number would read as 0, the
    // value of a missing property.
    EXPECT_EQ (static_cast<int> (instance.handler->findMapping ("voice3vcfcutoff")["CCNumber"]), -1);
    EXPECT_EQ (instance.handler->getControllerNumber ("DelayMix"), 75);
}

// Clearing changes the mappings in memory first, and the file follows only at the end of the
// scope. Learning differs in this, as it saves at once.
TEST_F (MidiCCHandlerTest, ClearAllMappingsThenQuittingWritesEveryControllerAsNone)
{
    {
        Instance instance;
        instance.learn ("voice3vcfcutoff", 74);
        instance.learn ("SequencerOn", 80);
        ASSERT_EQ (controllersInFile()["SequencerOn"], 80);

        instance.handler->clearAllMappings();
        EXPECT_EQ (controllersInFile()["SequencerOn"], 80); // written at quitting, not here
    }

    auto xml = juce::parseXML (mappingFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 609);
    for (auto* mapping : xml->getChildIterator())
        EXPECT_EQ (mapping->getIntAttribute ("CCNumber"), -1) << mapping->getStringAttribute ("ParameterID");
}

// Reading goes by the elements and not by the root's name. Odd entries are neither dropped nor do
// they spoil the file: the tree holds all five, while the lookup answers with a usable controller
// or -1.
TEST_F (MidiCCHandlerTest, HandEditedFilesAreTakenAsTheyAre)
{
    writeMappingFile (xmlHeader + "<AnyRootName>"
                                  "<Mapping ParameterID=\"voice2vcfcutoff\"/>"
                                  "<Mapping ParameterID=\"NoSuchParameter\" CCNumber=\"9\"/>"
                                  "<Mapping ParameterID=\"DelayMix\" CCNumber=\"300\"/>"
                                  "<Mapping ParameterID=\"DelayTimeLeft\" CCNumber=\"9\"/>"
                                  "<Mapping ParameterID=\"DelayTimeLeft\" CCNumber=\"10\"/>"
                                  "</AnyRootName>");
    Instance instance;

    EXPECT_EQ (instance.mappings().getNumChildren(), 5);
    EXPECT_EQ (instance.handler->getControllerNumber ("voice2vcfcutoff"), 0); // no number reads as 0
    EXPECT_EQ (instance.handler->getControllerNumber ("DelayMix"), -1);       // not a MIDI controller
    EXPECT_EQ (instance.handler->getControllerNumber ("DelayTimeLeft"), 9);   // the first one counts
}

// An empty mapping file is a valid one. The defaults are for a missing or rejected file, so they
// must not be filled in here.
TEST_F (MidiCCHandlerTest, AnEmptyFileRootGivesNoMappings)
{
    writeMappingFile (xmlHeader + "<MidiCCMappings/>");
    Instance instance;
    EXPECT_TRUE (instance.mappings().isValid());
    EXPECT_EQ (instance.mappings().getNumChildren(), 0);
}

// A file that cannot be parsed is moved out of the way before a new one is saved, so its contents
// are not lost.
TEST_F (MidiCCHandlerTest, AnUnreadableFileIsKeptAsideAndTheDefaultsAreUsed)
{
    const juce::String broken = "<MidiCCMappings><Mapping ParameterID=";
    writeMappingFile (broken);
    const auto aside = mappingFile().getSiblingFile ("midicc.xml.bad");

    {
        Instance instance;
        EXPECT_EQ (instance.mappings().getNumChildren(), 609);
        EXPECT_EQ (aside.loadFileAsString(), broken);

        instance.learn ("voice1vcfcutoff", 74); // learning still works and saves
        EXPECT_EQ (controllersInFile()["voice1vcfcutoff"], 74);
    }

    // A second unreadable file does not replace the first one kept aside.
    writeMappingFile ("not xml");
    // The name ending in .bad is taken by the first file, so this one gets a number after it.
    Instance second;
    EXPECT_EQ (aside.loadFileAsString(), broken);
    EXPECT_EQ (mappingFile().getSiblingFile ("midicc.xml.bad2").loadFileAsString(), "not xml");
}

// The mapping tree joins the parameter state, which every state request writes out whole, and is
// searched at every assignment: a file holding more than ours (609 mappings of two attributes) is
// no mapping file, up to the 4 MB cap, and the defaults are used.
TEST_F (MidiCCHandlerTest, MappingFilesHoldingMoreThanOursAreSetAsideUpToTheCap)
{
    // Builds a file of the given number of mappings, with optional further attributes and inner
    // elements in each. All name the same parameter, as only the size and shape matter here.
    const auto mappingFileText = [] (int mappings, const juce::String& extra = {}, const juce::String& inside = {})
    {
        juce::MemoryOutputStream text;
        text << xmlHeader << "<MidiCCMappings>";
        for (int i = 0; i < mappings; ++i)
            text << "<Mapping ParameterID=\"voice1vcfcutoff\" CCNumber=\"-1\"" << extra << ">" << inside
                 << "</Mapping>";
        text << "</MidiCCMappings>";
        return text.toString();
    };
    // Numbers the attributes a0, a1 and so on, because XML does not allow a name twice in one
    // element.
    const auto attributes = [] (int count)
    {
        juce::String text;
        for (int i = 0; i < count; ++i)
            text << " a" << i << "=\"\"";
        return text;
    };
    // The length one mapping adds, found as the difference between two files. The text is ASCII,
    // so characters and bytes are the same: 63 for the plain form.
    const int mappingBytes = static_cast<int> (mappingFileText (1).length() - mappingFileText (0).length());

    struct Case
    {
        const char* what;
        juce::String text;
        int mappings; // read, or -1 when set aside
    };
    // The bounds are tested from both sides: 4096 mappings pass and 4097 do not. A mapping has two
    // attributes of its own, so 14 more make the permitted 16 and 15 more make one too many.
    const Case cases[] = {
        {"our 609 mappings", mappingFileText (609), 609},
        {"as many mappings as allowed", mappingFileText (4096), 4096},
        {"one more", mappingFileText (4097), -1},
        {"4 MB of mappings", mappingFileText (static_cast<int> (largestDataFileBytes - 256) / mappingBytes), -1},
        {"mappings of sixteen attributes", mappingFileText (609, attributes (14)), 609},
        {"mappings of seventeen attributes", mappingFileText (609, attributes (15)), -1},
        {"mappings holding elements", mappingFileText (609, {}, "<a/><a/>"), -1},
        {"a root of seventeen attributes",
         mappingFileText (609).replace ("<MidiCCMappings>", "<MidiCCMappings" + attributes (17) + ">"), -1},
    };

    Instance instance;
    const auto aside = mappingFile().getSiblingFile ("midicc.xml.bad");
    for (const auto& c : cases)
    {
        // Keeps each case within the file size cap, so that a rejection is due to what the file
        // holds and not to its size.
        ASSERT_LE (c.text.getNumBytesAsUTF8(), static_cast<size_t> (largestDataFileBytes)) << c.what;
        // Frees the name for this case. A file left from the case before would make the check
        // below true by itself, and a new one would get another name.
        aside.deleteFile();
        writeMappingFile (c.text);
        MidiCCHandler handler (instance.state);
        handler.initialiseMappings (instance.state);
        EXPECT_EQ (instance.mappings().getNumChildren(), c.mappings < 0 ? 609 : c.mappings) << c.what;
        EXPECT_EQ (aside.existsAsFile(), c.mappings < 0) << c.what;
    }
}

// Lines the program writes to its log meanwhile.
struct MappingLog : juce::Logger
{
    // Installs itself for its own lifetime. The destructor has to take it out again, or JUCE would
    // go on logging to a destroyed object.
    MappingLog() { juce::Logger::setCurrentLogger (this); }
    ~MappingLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

// Our own mappings and, after them, `others` more naming no parameter, each of an ID of the stem
// and four digits, as the instance's writer writes them.
juce::String mappingFileWith (int others, const juce::String& idStem)
{
    juce::ValueTree mappings ("MidiCCMappings");
    for (int module = 1; module <= 8; ++module)
        for (const char* baseId : ParameterIdTables::voiceParameterTable)
            mappings.appendChild (juce::ValueTree ("Mapping")
                                      .setProperty ("ParameterID", "voice" + juce::String (module) + baseId, nullptr)
                                      .setProperty ("CCNumber", -1, nullptr),
                                  nullptr);
    // Four digits keep the IDs distinct and of equal length for up to 10,000 mappings. They add 4
    // bytes, so callers pass a stem 4 bytes shorter than the ID they want. The remainder keeps the
    // number within 0 to 127.
    for (int i = 0; i < others; ++i)
        mappings.appendChild (juce::ValueTree ("Mapping")
                                  .setProperty ("ParameterID", idStem + juce::String (i).paddedLeft ('0', 4), nullptr)
                                  .setProperty ("CCNumber", i % 128, nullptr),
                              nullptr);
    return mappings.createXml()->toString();
}

// What an instance writes back of a mapping file at its bounds reads back whole at the next start,
// controllers it learned included: the most mappings a file may hold, of IDs of 64 bytes in every
// shape, and a mapping of an ID of a path's length.
TEST_F (MidiCCHandlerTest, MappingFilesAtTheirBoundsInEveryShapeComeBackWhole)
{
    const int mostMappings = 4096;
    // mappingFileWith writes the 8 * 68 module mappings only, without the 65 others of the default
    // tree. That leaves 4096 - 544 = 3552 for the IDs under test.
    const int ours = 544;
    for (const auto& shape : vorda::test::textShapes)
    {
        for (const auto& [others, idBytes] :
             {std::pair<int, int>{mostMappings - ours, 64}, {1, DataFileTexts::longestPathBytes}})
        {
            SCOPED_TRACE (juce::String (shape.what) + ", " + juce::String (others) + " others");
            writeMappingFile (mappingFileWith (others, vorda::test::textOfBytes (shape.shape, idBytes - 4)));
            juce::ValueTree learned;
            {
                Instance instance;
                ASSERT_EQ (instance.mappings().getNumChildren(), ours + others);
                instance.learn ("voice4vcfcutoff", 74);
                // A ValueTree is a handle to shared data, so a deep copy is taken to hold what was
                // learned at this point, whatever happens to the instance afterwards.
                learned = instance.mappings().createCopy();
            }

            Instance next;
            EXPECT_TRUE (next.mappings().isEquivalentTo (learned));
            EXPECT_EQ (next.handler->getControllerNumber ("voice4vcfcutoff"), 74);
            // Equal trees alone do not show that the file was accepted as it stood; that nothing
            // was set aside does.
            EXPECT_FALSE (mappingFile().getSiblingFile ("midicc.xml.bad").exists());
        }
    }
}

// A mapping file is read only when what it holds can be written back, with a controller in every
// mapping, and read again whole: each text a path's length at most, the file as it is written
// back within 2 MB and the checked parse. Past a bound it is set aside when it is read, and the log
// says why; the instance's own mappings then last.
TEST_F (MidiCCHandlerTest, MappingFilesPastTheirTextBoundsAreSetAsideWhenReadAndSaySo)
{
    using vorda::test::TextShape;
    const auto ofBytes = [] (TextShape shape, int bytes) { return vorda::test::textOfBytes (shape, bytes - 4); };
    // One huge ID in an otherwise ordinary file. The 200 bytes held back make room for the header
    // and the tags, so the file stays under the size cap and fails for the length of its text.
    const juce::String fourMegabytesBeyondAscii =
        xmlHeader + "<MidiCCMappings><Mapping ParameterID=\"" +
        vorda::test::textOfBytes (TextShape::nonAscii, static_cast<int> (largestDataFileBytes) - 200) +
        "\" CCNumber=\"1\"/></MidiCCMappings>";
    struct Case
    {
        const char* what;
        juce::String text;
        const char* why;
    };
    // In the last case each ID is well within its limit, and 3552 of them at 130 bytes are only
    // about 462 KB. Escaping makes the written form several times longer, and it is that form
    // which is measured.
    const Case cases[] = {
        {"an ID one byte longer than a path",
         mappingFileWith (1, ofBytes (TextShape::asciiWords, DataFileTexts::longestPathBytes + 1)),
         "a text of 4,097 bytes, more than the 4,096"},
        {"four megabytes of an ID beyond ASCII", fourMegabytesBeyondAscii, "a text of 4,194,"},
        {"4,096 mappings of IDs of 130 bytes of characters the writer escapes",
         mappingFileWith (4096 - 544, ofBytes (TextShape::escaped, 130)), "written back it would take"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_LE (c.text.getNumBytesAsUTF8(), static_cast<size_t> (largestDataFileBytes));
        const auto aside = mappingFile().getSiblingFile ("midicc.xml.bad");
        aside.deleteFile();
        writeMappingFile (c.text);
        // Set up before the instance, so the line logged while the file is being read is caught.
        MappingLog log;
        {
            Instance instance;
            EXPECT_EQ (instance.mappings().getNumChildren(), 609);
            EXPECT_TRUE (aside.existsAsFile());
            EXPECT_EQ (log.lines.size(), 1);
            EXPECT_TRUE (log.lines[0].contains (c.why)) << log.lines[0];
            instance.learn ("voice4vcfcutoff", 74);
        }
        Instance next;
        EXPECT_EQ (next.handler->getControllerNumber ("voice4vcfcutoff"), 74);
        // Still the one line from the first start: the file written after the rejection is read
        // without complaint.
        EXPECT_EQ (log.lines.size(), 1) << "the file written reads back";
    }
}

TEST_F (MidiCCHandlerTest, AnInstanceThatLearnedNothingLeavesAnotherInstancesMappings)
{
    {
        // Leaves a mapping file on disk, so the next instance starts from an existing one and has
        // no reason of its own to write.
        Instance seed; // writes the default file on quitting
    }

    auto quiet = std::make_unique<Instance>();
    {
        Instance learner;
        learner.learn ("DelayMix", 33);
    }
    // The order is the point: this instance quits last, still holding the older mappings. If it
    // wrote them, the controller learned by the other would be lost.
    quiet.reset();

    EXPECT_EQ (controllersInFile()["DelayMix"], 33);
}

TEST_F (MidiCCHandlerTest, RebuildFollowsAReplacedMappingTree)
{
    Instance instance;
    instance.learn ("DelayMix", 33);

    // A handle to the tree in the parameter state, so these edits change the state itself without
    // passing through the handler. rebuildMappings then has to bring the lookup in line with it.
    auto mappings = instance.mappings();
    mappings.removeAllChildren (nullptr);
    mappings.appendChild (juce::ValueTree ("Mapping")
                              .setProperty ("ParameterID", "DelayTimeLeft", nullptr)
                              .setProperty ("CCNumber", 44, nullptr),
                          nullptr);
    instance.handler->rebuildMappings();

    EXPECT_EQ (instance.handler->getControllerNumber ("DelayMix"), -1);
    EXPECT_EQ (instance.handler->getControllerNumber ("DelayTimeLeft"), 44);
}

// One controller message and what it may change. The expected value is in the host's 0 to 1, and
// the edit mode is the one passed with the message, not the one in force while learning.
struct ControllerCase
{
    const char* name;
    const char* learnedId;
    int editMode;
    int channel;
    int value;
    const char* changedId; // null: nothing changes
    float expected;
};

TEST_F (MidiCCHandlerTest, MappedControllersDriveTheirParameters)
{
    // The middle controller value 64 is 64 / 127 = 0.504, not exactly one half. Its cube, for the
    // parameters that take one, is about 0.128.
    const float half = 64.0f / 127.0f;
    // In normal mode a module's parameter moves only if the message comes on that module's
    // channel, which is 2 for module 3. DelayMix belongs to no module and follows channel 9. In
    // offset mode module 1 is driven from channel 5, though its own is 1.
    const ControllerCase cases[] = {
        {"normal mode, module's channel", "voice3vcfcutoff", 1, 2, 64, "voice3vcfcutoff", half},
        {"normal mode, other channel", "voice3vcfcutoff", 1, 1, 64, nullptr, 0.0f},
        {"group mode drives module 1", "voice3vcfcutoff", 0, 1, 64, "voice1vcfcutoff", half},
        {"offset mode drives module 1", "voice3vcfcutoff", 2, 5, 127, "voice1vcfcutoff", 1.0f},
        {"portamento takes the cube", "GlobalPortamento", 1, 1, 64, "GlobalPortamento", half * half * half},
        {"envelope decay takes the cube", "voice3env2decay", 1, 2, 64, "voice3env2decay", half * half * half},
        {"full scale", "DelayMix", 1, 9, 127, "DelayMix", 1.0f},
    };
    // Module 3's last note came on channel 2.
    const std::array<int, 8> moduleChannels{1, 1, 2, 1, 1, 1, 1, 1};

    for (const auto& c : cases)
    {
        mappingFile().deleteFile(); // each case starts from the defaults
        Instance instance;
        instance.learn (c.learnedId, 74);
        // Taken after learning and before the message, so that any difference found later comes
        // from the controller.
        std::map<juce::String, float> before;
        for (auto* parameter : instance.processor->getParameters())
            before[dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID()] = parameter->getValue();

        instance.handler->handleController (c.channel, 74, c.value, c.editMode, moduleChannels);
        // Controller 75 has no mapping, so even its full value must leave all parameters as they
        // are.
        instance.handler->handleController (c.channel, 75, 127, c.editMode, moduleChannels); // unmapped

        for (auto* parameter : instance.processor->getParameters())
        {
            // The whole list is checked and not just the target, since driving the wrong module as
            // well would otherwise pass unnoticed.
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
            if (c.changedId != nullptr && id == c.changedId)
                EXPECT_NEAR (parameter->getValue(), c.expected, 1.0e-6f) << c.name;
            else
                EXPECT_EQ (parameter->getValue(), before[id]) << c.name << ": " << id;
        }
    }
}

TEST_F (MidiCCHandlerTest, AudioThreadEntryPointsTouchNoHeap)
{
    Instance instance;
    instance.setEditMode (0);
    instance.learn ("voice3vcfcutoff", 74); // eight targets
    instance.setEditMode (1);
    instance.learn ("GlobalPortamento", 74);
    // Learning and switching learn on are done ahead of the guarded block, so only the calls meant
    // for the audio thread are measured.
    instance.handler->setLearnActive (true);
    const std::array<int, 8> moduleChannels{1, 1, 1, 1, 1, 1, 1, 1};

    // Covers a mapped controller in two edit modes and an unmapped one. The 128 pushes pile up
    // because no message loop runs meanwhile, so the queue has to cope with them without
    // allocating.
    EXPECT_NO_HEAP_USE ({
        for (int value = 0; value < 128; ++value)
        {
            instance.handler->handleController (1, 74, value, 1, moduleChannels);
            instance.handler->handleController (1, 74, value, 0, moduleChannels);
            instance.handler->handleController (1, 12, value, 1, moduleChannels);
            if (instance.handler->isLearnActive())
                instance.handler->pushLearnController (value);
        }
    });

    instance.handler->setLearnActive (false);
}

TEST (MidiCCHandlerConcurrency, TheAudioThreadAlwaysSeesAWholeControllerMapWhileTheMessageThreadRelearns)
{
    juce::ScopedJuceInitialiser_GUI framework;
    vorda::test::TemporaryXdgFolders folders;
    Instance instance;
    instance.setEditMode (0);

    // These are shared by both threads, hence atomic. The thread starts after them and is joined
    // before they go out of scope.
    std::atomic<bool> stop{false};
    std::atomic<int> tornReads{0};
    std::atomic<int> reads{0};

    // Group-mode learning maps eight parameters at once: a reader sees all eight or none.
    std::thread audioThread (
        [&]
        {
            while (!stop.load())
            {
                for (int controller : {10, 20})
                {
                    int count = 0;
                    std::set<int> modules;
                    instance.handler->visitControllerTargets (controller,
                                                              [&] (const ControllerTarget& target)
                                                              {
                                                                  ++count;
                                                                  if (target.parameter != nullptr &&
                                                                      target.groupParameter != nullptr)
                                                                      modules.insert (target.moduleNumber);
                                                              });
                    // A whole map gives either no target or eight, each with both pointers set and
                    // a module number of its own. Seven targets, or eight with one module twice,
                    // count as torn.
                    if ((count != 0 && count != 8) || static_cast<int> (modules.size()) != count)
                        ++tornReads;
                    ++reads;
                }
            }
        });

    // After each change of the map the message thread waits until the reader has read it twice over
    // (both controllers, each at least once after the change), however the two threads are scheduled:
    // every round is read, never only the rounds a time slice happened to cover.
    bool everyChangeRead = true;
    // The read in progress when a change is made may still have seen the old map. Of four more
    // finished reads at least three therefore began after it, and as the reader alternates between
    // 10 and 20, these cover both.
    const auto awaitReadsOfTheChange = [&]
    {
        const int before = reads.load();
        // The wait stands on the left of the && so that it is carried out at each call. Once one
        // has timed out the flag stays false and ends the loop.
        everyChangeRead = vorda::test::yieldUntil ([&] { return reads.load() >= before + 4; }) && everyChangeRead;
    };
    // Each round replaces the map three times: eight targets on 10 or 20 in turn, then none, then
    // a rebuild from the cleared tree.
    for (int round = 0; round < 300 && everyChangeRead; ++round)
    {
        instance.learn ("voice3vcfcutoff", round % 2 == 0 ? 10 : 20);
        awaitReadsOfTheChange();
        instance.handler->clearAllMappings();
        awaitReadsOfTheChange();
        instance.handler->rebuildMappings();
        awaitReadsOfTheChange();
    }

    // The thread must be stopped and joined on every way out, as destroying a running std::thread
    // ends the program. For this reason no ASSERT, which would return early, may stand between its
    // start and here.
    stop = true;
    vorda::test::joinWithinLimit (audioThread, "the audio thread");

    EXPECT_TRUE (everyChangeRead) << "the audio thread stopped reading";
    EXPECT_EQ (tornReads.load(), 0);
}
} // namespace
