// The factory bank as a fresh installation meets it: extracted before the first patch manager,
// listed in the library, starting on the default patch; its fixed names where the quick slots and
// the MONO and POLY buttons look; complete metadata whose every tag narrows the browser; every
// patch audible and within one loudness window while it loads on the message thread and audio
// renders on another; and five reverb presets whose decay rises with their names.
#include "patches/ExtractionEndedEarly.h"
#include "patches/FactoryPatchExtraction.h"
#include "patches/FolderScheme.h"
#include "patches/PatchTestHost.h"
#include "patches/PatchTree.h"
#include "patches/ReverbPresets.h"
#include "patches/VORDA_PatchManager.h"
#include "processor/ProcessorTestHost.h"
#include "support/AllocationGuard.h"
#include "support/PatchFileRefusals.h"
#include "support/SignalAnalysis.h"

#include "engine/MatrixReverb.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <thread>

namespace
{
using vorda::test::makeProcessor;

// Compared with the patch files on disk, the records in the library and the trees parsed from the
// compiled-in bank, so adding or removing a factory patch means changing it here. The
// interrupted-start test's last value, 59, follows from it: one change for the record plus 58
// patch files.
constexpr int bankPatches = 58;
// Written out rather than taken from getDefaultPatchName(), so that a changed default name fails a
// test here instead of being followed silently.
const juce::String defaultPatch = "Dovozara Ze Rir Adavizaru Da Vozaro D2";

// Reads the patches from the bank compiled into the program, not from disk, so it needs no
// processor and no extraction. An entry whose XML does not parse is left out without a message,
// which is why the caller checks the count before anything else.
std::vector<juce::ValueTree> bankPatchTrees()
{
    std::vector<juce::ValueTree> patches;
    // The bank also holds files that are not patches; the path prefix keeps those out.
    for (const auto& file : FactoryPatches::getCompiledInBank())
        if (juce::String (file.relativePath).startsWith ("Presets/"))
            if (auto xml = juce::parseXML (juce::String::fromUTF8 (file.data, static_cast<int> (file.size))))
                patches.push_back (juce::ValueTree::fromXml (*xml));
    return patches;
}

// Only builds the path: the file may be missing, and some tests use the result to delete, write or
// put back a file.
juce::File factoryFile (const juce::String& collection, const juce::String& name)
{
    return juce::File (getFactoryPresetsDirectory()).getChildFile (collection).getChildFile (name + ".xml");
}

// Takes an amplitude, not a power, hence the factor 20. The floor of 1.0e-10 turns silence into
// -200 dB rather than minus infinity, so comparisons and messages stay readable.
double decibels (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-10));
}

// Renders 100 blocks of 256 samples, about 0.53 s at 48 kHz, and returns the RMS level of both
// channels together in dB. The chord starts at block 4, so the blocks before it are averaged in
// too, which lowers the result by less than 0.2 dB if they are silent. No note-offs are sent, so
// the chord is still held on return.
double chordLevel (VordaAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    double sum = 0.0;
    int samples = 0;
    for (int block = 0; block < 100; ++block)
    {
        // The same buffer serves every block; without clearing it, the note-ons added at block 4
        // could be handed over again in the blocks that follow.
        midi.clear();
        if (block == 4)
            for (const int note : {48, 55, 60, 64})
                midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                sum += buffer.getSample (c, i) * buffer.getSample (c, i);
        // 256 samples in each of two channels, matching the squares just added to the sum.
        samples += 512;
    }
    return decibels (std::sqrt (sum / samples));
}

// The processor is made before anything is looked at, because starting it is what writes the
// files. The checks then follow the bank outwards: files on disk, records in the library, the
// patch loaded, and sound.
TEST (FactoryBank, AFreshInstallationWritesTheBankStartsOnTheDefaultPatchAndSounds)
{
    // Declared before the processor so that it is destroyed after it: the processor and its patch
    // manager need JUCE's message thread set up for their whole life.
    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = makeProcessor (48000.0, 256);

    const auto patchFiles =
        juce::File (getFactoryPresetsDirectory()).findChildFiles (juce::File::findFiles, true, "*.xml");
    EXPECT_EQ (patchFiles.size(), bankPatches);
    for (int number = 0; number < ReverbPresets::numberOfPresets; ++number)
        EXPECT_TRUE (ReverbPresets::getPresetFile (number).existsAsFile()) << number;

    auto& manager = processor->getPatchManager();
    EXPECT_EQ (manager.getLibrary().getLibrary().getNumChildren(), bankPatches);
    EXPECT_EQ (manager.getCurrentPatchName(), defaultPatch);

    EXPECT_GT (chordLevel (*processor), -40.0) << "the default patch plays a chord";
}

TEST (FactoryBank, AnInstanceWhoseDefaultPatchFileIsGoneStillStartsOnItAndSounds)
{
    juce::ScopedJuceInitialiser_GUI framework;
    // A first start that is closed at once, only to have the bank written. The deletion then falls
    // between two starts, as when a musician removes the file while the program is closed.
    makeProcessor (48000.0, 256).reset();
    ASSERT_TRUE (factoryFile ("Alpha Patches V2", defaultPatch).deleteFile());

    auto processor = makeProcessor (48000.0, 256);
    EXPECT_FALSE (factoryFile ("Alpha Patches V2", defaultPatch).exists()) << "a deleted patch stays deleted";
    EXPECT_EQ (processor->getPatchManager().getCurrentPatchName(), defaultPatch);
    // The name alone could be shown without a patch behind it; the chord shows that sound
    // parameters were loaded as well.
    EXPECT_GT (chordLevel (*processor), -40.0);
}

// The factory patches' folder removed by hand, and the start that writes it again ended (as a kill
// ends it) after its record of what it writes, after 10, 36 or 41 patch files, or after the last:
// the next start lists the whole bank, says nothing, and MONO and POLY play.
TEST (FactoryBank, AStartEndedWhileWritingTheBankIsCompletedByTheNextAndMonoAndPolyPlay)
{
    juce::ScopedJuceInitialiser_GUI framework;
    makeProcessor (48000.0, 256).reset();
    const juce::File factory (getFactoryPresetsDirectory());
    // Change 1 is the record, so a start ended after change n leaves n - 1 patch files: 11 leaves
    // 10, 42 leaves 41 and 59 leaves all 58.
    for (const int endedAfterChanges : {1, 11, 37, 42, 59})
    {
        SCOPED_TRACE ("ended after change " + std::to_string (endedAfterChanges));
        // Each pass begins without any factory patch, otherwise the files completed by the pass
        // before would hide what this one leaves out.
        ASSERT_TRUE (factory.deleteRecursively());
        EXPECT_TRUE (vorda::test::extractEndedAfterChange (endedAfterChanges, FactoryPatches::getCompiledInBank(),
                                                           juce::File (getPresetsRootDirectory()),
                                                           FactoryPatches::getExtractedBankNote()));

        // This is the next start, which has to find the unfinished bank and write the rest. The
        // counts below are exact, so both a missing file and a surplus one fail.
        auto processor = makeProcessor (48000.0, 256);
        auto& manager = processor->getPatchManager();
        EXPECT_EQ (factory.findChildFiles (juce::File::findFiles, true, "*.xml").size(), bankPatches);
        EXPECT_EQ (manager.getLibrary().getLibrary().getNumChildren(), bankPatches);
        EXPECT_TRUE (manager.getStartNotes().isEmpty()) << manager.getStartNotes().joinIntoString ("\n\n");
        for (const juce::String name : {"Mono", "Poly"})
        {
            EXPECT_TRUE (manager.selectPatchByName (name)) << name;
            EXPECT_GT (chordLevel (*processor), -40.0) << name;
        }
    }
}

// The musician deletes "Mono.xml" and "Poly.xml" by hand while the program runs, and the library
// still lists them: MONO and POLY play the copies built into the program at once, as after a
// restart, and nothing says a file is missing.
TEST (FactoryBank, MonoAndPolyPlayTheirBuiltInCopiesWhenTheirFilesAreDeletedWhileTheProgramRuns)
{
    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = makeProcessor (48000.0, 256);
    auto& manager = processor->getPatchManager();
    // Kept over both passes, so a message from either name shows up in the single check after the
    // loop.
    const vorda::test::PatchFileRefusals refusals (manager);

    for (const auto& [name, voiceMode] : {std::pair{"Mono", 1.0f}, std::pair{"Poly", 0.0f}})
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (factoryFile ("Init", name).deleteFile());
        // The case under test needs the record to outlive its file. If the library had already
        // dropped it, the selection below would take a different path.
        ASSERT_TRUE (manager.getLibrary().findRecord (name).isValid());
        // Moves away from the name first, so that the checks below can only be met by the
        // selection that follows and not by a patch left over from the previous pass.
        ASSERT_TRUE (manager.selectPatchByName (defaultPatch));

        EXPECT_TRUE (FactoryPatches::selectFactoryPatch (manager, name));
        EXPECT_EQ (manager.getCurrentPatchName(), name);
        // The two names expect opposite values, 1 for Mono and 0 for Poly, so loading the wrong
        // built-in copy would show here even with the right name displayed.
        EXPECT_EQ (vorda::test::plainValue (*processor, "KeyboardVoiceMode"), voiceMode);
        EXPECT_GT (chordLevel (*processor), -40.0) << "it plays";
    }
    EXPECT_EQ (refusals.said.joinIntoString ("\n"), "");
}

// The musician saves what MONO or POLY played as the built-in copy under its name in User (as the
// message of a quick save of the copy advises), with the other voice mode: MONO and POLY never load
// that patch. They play the built-in copy while the factory file is gone, standing in for that file,
// and the factory file once it is put back, though the library lists the musician's under the name.
TEST (FactoryBank, MonoAndPolyNeverLoadAPatchOfTheMusiciansThatSharesTheirName)
{
    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = makeProcessor (48000.0, 256);
    auto& manager = processor->getPatchManager();
    const juce::File user (getUserPresetsDirectory());

    for (const auto& [name, voiceMode] : {std::pair{"Mono", 1.0f}, std::pair{"Poly", 0.0f}})
    {
        SCOPED_TRACE (name);
        const auto factoryPatch = factoryFile ("Init", name);
        // Read before the file is deleted, since the second round below writes this same text
        // back.
        const auto bankText = factoryPatch.loadFileAsString();
        ASSERT_TRUE (factoryPatch.deleteFile());
        ASSERT_TRUE (FactoryPatches::selectFactoryPatch (manager, name));
        // Gives the musician's patch the opposite mode: 1 - 1 = 0 under the name Mono, 1 - 0 = 1
        // under Poly. The name is the same in both patches, so this value and the file path are
        // what tell them apart later.
        vorda::test::setParameter (*processor, "KeyboardVoiceMode", 1.0f - voiceMode);
        // The metadata is saved unchanged, so the patch keeps the factory name and lands in User
        // as a second patch called the same.
        ASSERT_TRUE (manager.savePatch (manager.getCurrentMetadata().createCopy(), user.getFullPathName()).wasOk());
        // Makes sure the trap is set: a plain lookup by name now finds the musician's file, so
        // selectFactoryPatch passes below only if it does not rely on that lookup.
        ASSERT_EQ (manager.getLibrary().findRecord (name)[PatchIds::path].toString(),
                   user.getChildFile (juce::String (name) + ".xml").getFullPathName());

        // The order matters: the file is already gone when the loop begins, and the second round
        // restores it.
        for (const bool putBack : {false, true})
        {
            SCOPED_TRACE (putBack ? "the factory file put back" : "the factory file gone");
            if (putBack)
                vorda::test::writeTextFile (factoryPatch, bankText);
            ASSERT_TRUE (manager.selectPatchByName (defaultPatch));
            EXPECT_TRUE (FactoryPatches::selectFactoryPatch (manager, name));
            EXPECT_EQ (manager.getCurrentPatchName(), name);
            // Holds in both rounds, so even while the file does not exist the built-in copy
            // reports the factory path as its own, and not the musician's file.
            EXPECT_EQ (manager.getCurrentPatchFile(), factoryPatch.getFullPathName());
            EXPECT_EQ (vorda::test::plainValue (*processor, "KeyboardVoiceMode"), voiceMode);
        }
    }
}

// The edited Poly is put in place before the first start, so the extraction meets a file already
// standing where it wants to write. Afterwards the default folders are scanned again directly,
// which gives the lists of refused files that the manager's finished library does not show here.
TEST (FactoryBank, FactoryFilesNeverReplaceTheUsersAndTheBankScansCleanly)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const auto userEdit = factoryFile ("Init", "Poly");
    const auto edited = vorda::test::patchText (vorda::test::standardMetadata ("Poly", "Init"));
    vorda::test::writeTextFile (userEdit, edited);

    auto processor = makeProcessor (48000.0, 256);
    // Compares the whole text, so a rewrite that kept the name but lost the edit would fail.
    EXPECT_EQ (userEdit.loadFileAsString(), edited);

    auto& manager = processor->getPatchManager();
    juce::Array<juce::File> fileList;
    const auto scan = manager.getLibrary().buildLibraryFromFolders (nullptr, getDefaultPresetDirectories(), fileList,
                                                                    manager.getAcceptFunction());
    EXPECT_TRUE (scan.invalidFiles.isEmpty());
    EXPECT_TRUE (scan.legacyFiles.isEmpty());
    EXPECT_TRUE (scan.duplicateFiles.isEmpty());
    // The edited Poly takes the place of the bank's own: 57 extracted files and this one still
    // make 58, with no duplicate beside it.
    EXPECT_EQ (scan.library.getNumChildren(), bankPatches);
}

TEST (FactoryBank, TheFixedNamesStandWhereTheQuickSlotsAndTheModeButtonsLookForThem)
{
    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = makeProcessor (48000.0, 256);
    auto& manager = processor->getPatchManager();

    for (const char* name :
         {"Dovozara Ze Rir Adavizaru Da Vozaro D2", "Ooo-quorlan Poly V2", "Distant Lights V2", "Beauty Gongs in C V2"})
        EXPECT_TRUE (factoryFile ("Alpha Patches V2", name).existsAsFile()) << name;
    // Ties the name written in this test to the one the program starts on; the loop above has
    // shown that its file exists.
    EXPECT_EQ (getDefaultPatchName(), defaultPatch);

    const auto slots = processor->getParameterState().state.getChildWithName ("PresetBrowser");
    ASSERT_EQ (slots.getNumChildren(), 4);
    for (const auto& slot : slots)
    {
        const juce::File file (slot["path"].toString());
        ASSERT_TRUE (file.existsAsFile()) << slot["path"].toString();
        const auto patch = readPatchFile (file);
        // A slot holds a path while patches are selected by name. The two meet only if the name
        // inside the file equals the file name without its extension.
        EXPECT_EQ (patch.getChildWithName (PatchIds::metadata)[PatchIds::name].toString(),
                   file.getFileNameWithoutExtension());
    }

    for (const char* name : {"Mono", "Poly", "Init"})
    {
        EXPECT_TRUE (manager.selectPatchByName (name)) << name;
        EXPECT_EQ (manager.getCurrentPatchName(), name);
        EXPECT_EQ (manager.getLibrary().findRecord (name)["collection"].toString(), "Init");
    }
    // Init was the last patch loaded by the loop, so this reads Init's voice mode, not Mono's.
    // Reordering the names above would change what is checked.
    EXPECT_EQ (vorda::test::plainValue (*processor, "KeyboardVoiceMode"), 1.0f);
    manager.selectPatchByName ("Poly");
    EXPECT_EQ (vorda::test::plainValue (*processor, "KeyboardVoiceMode"), 0.0f);
}

// One pass over the parsed trees checks each patch by itself and counts how often each category,
// tag and collection occurs; the counts are judged only after the loop, once the whole bank has
// been seen.
TEST (FactoryBank, EveryPatchIsCompleteAndEveryCategoryAndTagNarrowsTheList)
{
    const auto patches = bankPatchTrees();
    ASSERT_EQ (static_cast<int> (patches.size()), bankPatches);

    std::map<juce::String, int> categories, types, timbres, collections;
    std::set<int> alphas;
    std::set<juce::String> names;
    for (const auto& patch : patches)
    {
        ASSERT_FALSE (isInvalidPatchTree (patch, {}));
        const auto metadata = patch.getChildWithName (PatchIds::metadata);
        const auto name = metadata[PatchIds::name].toString();
        SCOPED_TRACE (name.toStdString());
        // insert() reports false for a name already present. Names must be unique because patches
        // are found and selected by name.
        EXPECT_TRUE (names.insert (name).second);
        for (const auto& property : {PatchIds::author, PatchIds::collection, PatchIds::notes, PatchIds::category,
                                     PatchIds::types, PatchIds::timbres})
            EXPECT_TRUE (metadata[property].toString().isNotEmpty()) << property.toString();
        EXPECT_EQ (metadata[PatchIds::favourite].toString(), "0");
        EXPECT_EQ (metadata[PatchIds::instrument].toString(), "Vorda");
        EXPECT_TRUE (alphas.insert (static_cast<int> (metadata["alpha"])).second) << "alpha ranks are distinct";

        ++categories[metadata[PatchIds::category].toString()];
        ++collections[metadata[PatchIds::collection].toString()];
        // The tags are one comma-separated text. Neighbouring commas give empty tokens, which are
        // skipped so that no empty tag is counted.
        for (const auto& tag : juce::StringArray::fromTokens (metadata[PatchIds::types].toString(), ",", {}))
            if (tag.isNotEmpty())
                ++types[tag];
        for (const auto& tag : juce::StringArray::fromTokens (metadata[PatchIds::timbres].toString(), ",", {}))
            if (tag.isNotEmpty())
                ++timbres[tag];

        // The instrument's own captured shape: nothing is reset by omission when it loads.
        const auto data = patch.getChildWithName (PatchIds::parameterData);
        int params = 0;
        for (const auto& child : data)
            params += child.hasType (PatchIds::param) ? 1 : 0;
        // An exact count: when the instrument gains or loses a parameter, the bank's files and
        // this number have to change together. Only children of the param type count, so the two
        // lock states below are not among them.
        EXPECT_EQ (params, 657);
        EXPECT_TRUE (data.getChildWithName ("SequencerLockState").isValid());
        EXPECT_TRUE (data.getChildWithName ("FXLockState").isValid());
    }

    EXPECT_GE (collections.size(), 5u);
    // Each tag must be on at least 2 and at most 57 of the 58 patches. Collections are left out of
    // this rule and only have to number five or more.
    for (const auto* vocabulary : {&categories, &types, &timbres})
        for (const auto& [tag, count] : *vocabulary)
        {
            EXPECT_GE (count, 2) << tag << " narrows to a single patch";
            EXPECT_LT (count, bankPatches) << tag << " narrows nothing";
        }
    // Indexing the map creates a missing category with the count 0, which then fails here. That is
    // also why this comes after the loop above, which should see only what the patches contain.
    for (const char* category : {"Basses", "Leads", "Pads", "Keys", "Brass", "Bells", "Plucks", "Sequences", "Splits"})
        EXPECT_GE (categories[category], 2) << category;
    for (const char* type : {"Unison", "Split", "Sequenced", "Pressure"})
        EXPECT_GE (types[type], 2) << type;
}

// The phrase the patch generator measures too: a chord held 0.8 s, then four short notes.
std::vector<juce::MidiBuffer> phraseBlocks (int blockSize, int blocks)
{
    // One MIDI buffer for each audio block, most of them empty, so the audio thread only has to
    // copy the buffer of the block it renders.
    std::vector<juce::MidiBuffer> phrase (static_cast<std::size_t> (blocks));
    // Turns a time into a block and an offset within it, at a fixed 48 kHz. For 0.9 s and blocks
    // of 256: sample 43200, block 168, offset 192. Nothing checks the range, so the phrase must be
    // longer than its last message; that one, at 1.45 s, falls in block 271 of 282.
    const auto at = [&] (double seconds, const juce::MidiMessage& message)
    {
        const int sample = static_cast<int> (seconds * 48000.0);
        phrase[static_cast<std::size_t> (sample / blockSize)].addEvent (message, sample % blockSize);
    };
    for (const int note : {48, 52, 55, 60})
    {
        at (0.0, juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)));
        at (0.8, juce::MidiMessage::noteOff (1, note));
    }
    const int line[] = {60, 62, 64, 67};
    // Each note lasts 0.1 s and the next begins 0.12 s after the last one did, so 20 ms lie
    // between them. The fourth ends at 1.36 s.
    for (int i = 0; i < 4; ++i)
    {
        at (0.9 + 0.12 * i, juce::MidiMessage::noteOn (1, line[i], static_cast<juce::uint8> (100)));
        at (1.0 + 0.12 * i, juce::MidiMessage::noteOff (1, line[i]));
    }
    at (1.45, juce::MidiMessage::allNotesOff (1));
    return phrase;
}

// The test's own thread loads patches while a second thread renders without pause. For each patch
// it waits until the load has been rendered, asks for the phrase by raising a counter, waits for
// the answer and then measures the recording. Levels are compared across the bank only after the
// audio thread has ended.
TEST (FactoryBankConcurrency, EveryPatchLoadedByNameWhileAudioRendersSoundsWithinOneLoudnessWindow)
{
    juce::ScopedJuceInitialiser_GUI framework;
    constexpr int blockSize = 256;
    constexpr int phraseLength = 282; // blocks: 1.5 s
    auto processor = makeProcessor (48000.0, blockSize);
    auto& manager = processor->getPatchManager();

    juce::StringArray names;
    for (const auto& record : manager.getLibrary().getLibrary())
        names.add (record[PatchIds::name].toString());
    ASSERT_EQ (names.size(), bankPatches);
#if defined(VORDA_NO_ALLOCATION_GUARD)
    // Under the sanitizer every sixth patch: the load path is the same for each, and the
    // sanitizer's pace would make the whole bank a matter of minutes.
    for (int i = names.size() - 1; i >= 0; --i)
        if (i % 6 != 0)
            names.remove (i);
#endif

    const auto phrase = phraseBlocks (blockSize, phraseLength);
    // Allocated up front because the audio thread may not allocate. The whole left channel comes
    // first and the right one follows from sample 72192 (282 blocks of 256).
    std::vector<float> recording (static_cast<std::size_t> (phraseLength * blockSize * 2));
    // The counters hand the recording back and forth without a lock: the audio thread writes it
    // only while played is below requested, and this thread reads it only once played has caught
    // up. Touching the recording outside those turns would be a data race.
    std::atomic<int> requested{0}, played{0}, blocks{0};
    std::atomic<bool> stop{false};
    // Needs no atomic: the audio thread writes it once before ending, and it is read only after
    // the join.
    std::size_t allocations = 0;

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (4096);

            // Created on the audio thread and after the buffers above, so their own allocations
            // are not counted and the loop's are.
            vorda::test::AllocationGuard guard;
            while (!stop.load())
            {
                // Without a request the thread keeps rendering with no notes, so each patch loads
                // against a running audio callback, not an idle one.
                if (played.load() < requested.load())
                {
                    for (int b = 0; b < phraseLength; ++b)
                    {
                        midi.clear();
                        // The length -1 takes all events of the block, and the offset 0 leaves
                        // their positions as they are.
                        midi.addEvents (phrase[static_cast<std::size_t> (b)], 0, -1, 0);
                        processor->processBlock (buffer, midi);
                        for (int c = 0; c < 2; ++c)
                            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + blockSize,
                                       recording.begin() + (c * phraseLength + b) * blockSize);
                    }
                    // Half a second for the echoes to die before the next patch.
                    midi.clear();
                    // 94 blocks of 256 samples are 24064, just over 0.5 s at 48 kHz.
                    for (int b = 0; b < 94; ++b)
                        processor->processBlock (buffer, midi);
                    // Raised only after the tail, so the next patch is not loaded while this one
                    // still rings.
                    played.fetch_add (1);
                }
                else
                {
                    midi.clear();
                    processor->processBlock (buffer, midi);
                }
                // Counts passes of the loop, not blocks: a whole phrase with its tail adds just
                // one.
                blocks.fetch_add (1);
            }
            allocations = guard.allocations();
            guard.dismiss();
        });

    std::map<juce::String, double> loudness;
    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        ASSERT_TRUE (manager.selectPatchByName (name));
        EXPECT_EQ (manager.getCurrentPatchName(), name);

        // Let the audio thread take the load's changes, then play the phrase.
        const int seen = blocks.load();
        // The pass under way when the count was read may have begun before the load finished.
        // Waiting for three more makes sure that at least two began after it.
        if (!vorda::test::yieldUntil ([&] { return blocks.load() >= seen + 3; }))
        {
            ADD_FAILURE() << "the audio thread rendered no block";
            // Leaves the loop rather than the test, so that the audio thread is still stopped and
            // joined below.
            break;
        }
        requested.fetch_add (1);
        if (!vorda::test::yieldUntil ([&] { return played.load() >= requested.load(); }))
        {
            ADD_FAILURE() << "the audio thread did not play the phrase";
            break;
        }

        double peak = 0.0, loudest = 0.0;
        bool finite = true;
        // Windows of 0.4 s (19200 samples) every 0.1 s. In the 72192 samples of the phrase that
        // gives 12 windows, the last starting at 52800. The loudest one counts, so a patch with a
        // short sound is not marked down for its silence.
        const int window = 48000 * 4 / 10, step = 4800;
        for (int start = 0; start + window <= phraseLength * blockSize; start += step)
        {
            double sum = 0.0;
            for (int c = 0; c < 2; ++c)
                for (int i = start; i < start + window; ++i)
                {
                    const double x = recording[static_cast<std::size_t> (c * phraseLength * blockSize + i)];
                    // Kept separately because std::max keeps its first argument when the second is
                    // not a number: a NaN would pass unnoticed through both the peak and the
                    // loudest window.
                    finite = finite && std::isfinite (x);
                    peak = std::max (peak, std::abs (x));
                    sum += x * x;
                }
            loudest = std::max (loudest, sum / (2.0 * window));
        }
        EXPECT_TRUE (finite);
        EXPECT_LE (peak, 1.0) << "peaks at most 0 dBFS";
        // The value is a mean square, a power, hence the factor 10 here and 20 in decibels(). The
        // floor again stands for -200 dB.
        loudness[name] = 10.0 * std::log10 (std::max (loudest, 1.0e-20));
        EXPECT_GT (loudness[name], -40.0) << "audible";
    }

    stop.store (true);
    vorda::test::joinWithinLimit (audio, "the audio thread");
    // Without an active guard the count says nothing, so it is not judged.
    if (vorda::test::AllocationGuard::isActive())
        EXPECT_EQ (allocations, 0u) << "the audio thread allocated while patches loaded";

    std::vector<double> levels;
    for (const auto& entry : loudness)
        levels.push_back (entry.second);
    std::sort (levels.begin(), levels.end());
    const auto quietest = std::min_element (loudness.begin(), loudness.end(),
                                            [] (const auto& a, const auto& b) { return a.second < b.second; });
    const auto loudest = std::max_element (loudness.begin(), loudness.end(),
                                           [] (const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_LE (loudest->second - quietest->second, 12.0)
        << quietest->first << " " << quietest->second << " dB, " << loudest->first << " " << loudest->second << " dB";
    // The median, which a few loud or quiet patches hardly move, must lie between -21 and -15 dB.
    // With 58 levels it is the upper of the two middle ones.
    EXPECT_NEAR (levels[levels.size() / 2], -18.0, 3.0) << "the bank's typical level";
}

// RT60 from the energy decay curve (Schroeder's backward integration), fitted between -5 and
// -25 dB and extended to 60 dB.
double reverberationTime (const std::vector<double>& energy, double sampleRate)
{
    // Each entry becomes the energy from that sample to the end, so the curve can only fall,
    // however uneven the echoes are. The list must not be empty and must hold some energy, since
    // the curve is measured against its first value.
    std::vector<double> curve (energy.size());
    double remaining = 0.0;
    // Tests before it decrements, so the unsigned index runs from the last sample down to 0
    // without wrapping round.
    for (std::size_t i = energy.size(); i-- > 0;)
        curve[i] = (remaining += energy[i]);
    const double total = curve.front();
    std::size_t from = 0, to = 0;
    for (std::size_t i = 0; i < curve.size(); ++i)
    {
        const double db = 10.0 * std::log10 (curve[i] / total);
        // 0 can mean "not found yet" because the curve starts at 0 dB, so the first sample is
        // never the -5 dB point.
        if (from == 0 && db <= -5.0)
            from = i;
        if (db <= -25.0)
        {
            to = i;
            break;
        }
    }
    // Reached when the curve never falls to -25 dB, or when both points are the same sample. The
    // negative result fails the caller's check that each time exceeds the one before, which starts
    // from 0.
    if (to <= from)
        return -1.0;
    // The stretch covers 20 dB, a third of 60. With 4800 samples between the points at 48 kHz, 0.1
    // s becomes 0.3 s.
    return 3.0 * static_cast<double> (to - from) / sampleRate;
}

// Each preset is loaded into the processor's parameters, and its values are then given to a
// separate reverb, so the decay is measured on the wet signal alone, without synth or dry sound.
TEST (FactoryBank, ReverbPresetsDecayLongerFromSlapbackToTheLargestAndKeepTheDrySoundInFront)
{
    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = makeProcessor (48000.0, 256);
    auto& state = processor->getParameterState();

    double previous = 0.0;
    for (int number = 0; number < ReverbPresets::numberOfPresets; ++number)
    {
        SCOPED_TRACE (ReverbPresets::getPresetFile (number).getFileName().toStdString());
        ASSERT_TRUE (ReverbPresets::loadPreset (state, number).wasOk());
        const auto plain = [&processor] (const char* id) { return vorda::test::plainValue (*processor, id); };
        EXPECT_EQ (plain ("MatrixReverbSplit"), 1.0f);
        EXPECT_LE (plain ("MatrixReverbMix"), 0.4f) << "the dry sound stays in front";

        // A new reverb for each preset, so no tail of the one before adds to the measured energy.
        MatrixReverb reverb (48000.0f);
        reverb.prepare (48000.0f);
        // The values are matched to the settings by position, so their order must follow the
        // members of the struct.
        const MatrixReverb::Settings settings{plain ("MatrixReverbPreDelay"), plain ("MatrixReverbSize"),
                                              plain ("MatrixReverbDecay"),    plain ("MatrixReverbModFrequency"),
                                              plain ("MatrixReverbModDepth"), plain ("MatrixReverbDamping")};
        // 1500 blocks, 8 s of response. The decay must fall by 25 dB within that time to be
        // measured.
        constexpr int blockSize = 256, blocks = 48000 * 8 / blockSize;
        std::vector<double> energy;
        std::vector<float> in (blockSize), wetLeft (blockSize), wetRight (blockSize);
        for (int block = 0; block < blocks; ++block)
        {
            std::fill (in.begin(), in.end(), 0.0f);
            // A single full-scale sample at the very start, then silence: what comes out is the
            // impulse response whose energy the decay time is taken from.
            in[0] = block == 0 ? 1.0f : 0.0f;
            reverb.processBlock (in.data(), in.data(), wetLeft.data(), wetRight.data(), blockSize, settings);
            for (int i = 0; i < blockSize; ++i)
                energy.push_back (static_cast<double> (wetLeft[static_cast<std::size_t> (i)]) *
                                      wetLeft[static_cast<std::size_t> (i)] +
                                  static_cast<double> (wetRight[static_cast<std::size_t> (i)]) *
                                      wetRight[static_cast<std::size_t> (i)]);
        }

        const double rt60 = reverberationTime (energy, 48000.0);
        std::cout << ReverbPresets::getPresetFile (number).getFileName() << ": RT60 " << rt60 << " s\n";
        // Strictly longer, so two presets with equal decay fail as well, and the order of the
        // preset numbers is part of what is checked.
        EXPECT_GT (rt60, previous) << "each preset decays longer than the one before";
        if (number == 0)
            EXPECT_LT (rt60, 0.5) << "a slapback is short";
        if (number == ReverbPresets::numberOfPresets - 1)
            EXPECT_GT (rt60, 3.0) << "the largest lasts several seconds";
        previous = rt60;
    }
}
} // namespace
