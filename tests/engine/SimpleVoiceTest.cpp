#include "engine/SimpleVoice.h"

#include "engine/RuntimeRandom.h"
#include "engine/TestParameterHost.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A voice module reduced to what the allocator can observe: the note it holds, where notes start
// and end inside the block, the pedal hold and the mono flags. A release at an offset takes effect
// after that many rendered samples, as a real module's would.
class FakeVoice final : public SimpleObject, public AllocatedVoice
{
public:
    void noteOn (int noteNumber, int noteVelocity, int sampleOffset) override
    {
        // A release still waiting belongs to the note being replaced. It is carried out now,
        // because if it stayed pending its countdown would run out later and end the new note
        // instead.
        if (releasePending)
        {
            releasePending = false;
            release (pendingNote, pendingVelocity);
        }
        idle = false;
        note = noteNumber;
        velocity = noteVelocity;
        lastOnOffset = sampleOffset;
        ++noteOns;
    }

    void noteOff (int noteNumber, int noteVelocity) override
    {
        // An immediate note-off replaces a waiting one. Left pending, the old release would act a
        // second time when its countdown ended.
        releasePending = false;
        release (noteNumber, noteVelocity);
    }

    void noteOffAt (int noteNumber, int noteVelocity, int sampleOffset) noexcept override
    {
        lastOffOffset = sampleOffset;
        // A module without a note has nothing to release, so only the pitch is recorded and no
        // countdown starts. The number -1 is let through because it stands for all notes rather
        // than a key.
        if (note == -1 && noteNumber != -1)
        {
            pitchNote = noteNumber;
            return;
        }
        pendingNote = noteNumber;
        pendingVelocity = noteVelocity;
        // The countdown is in rendered samples, so a later note-off simply overwrites the earlier
        // one and starts counting afresh.
        releaseCountdown = sampleOffset;
        releasePending = true;
    }

    void setKeyboardLegato (bool on) noexcept override { legato = on; }
    void setRestartOnNextNote (bool on) noexcept override { restartOnNextNote = on; }
    void setSkipGlide (bool on) noexcept override { skipGlide = on; }

    void setSustain (bool on) noexcept override
    {
        // The hold must be cleared before noteOff is called, since release keeps the note for as
        // long as sustainHold is set.
        sustainHold = on;
        // Velocity 0 with a note still held means the key went up under the pedal, so lifting the
        // pedal frees the module. A module whose key is still down has a velocity above 0 and
        // keeps sounding. The 0 passed as note number is not compared with the held note.
        if (!on && velocity == 0 && note != -1)
            noteOff (0, 0);
    }

    void renderSample (double*, double*) override
    {
        if (!releasePending)
            return;
        // The note lasts for exactly the requested number of samples. With an offset of 2, the
        // first two calls count down to 0 and the third one releases; with an offset of 0, the
        // very next call releases.
        if (releaseCountdown > 0)
        {
            --releaseCountdown;
            return;
        }
        releasePending = false;
        release (pendingNote, pendingVelocity);
    }

    bool isReleasePending() const noexcept { return releasePending; }
    bool holdsNoteAfterPendingRelease() const noexcept override
    {
        // Answers for the moment after the waiting release has played out. A module with a pending
        // release counts as free already, unless the pedal is down, because then the release only
        // clears the velocity and the note stays.
        return note != -1 && !(releasePending && !sustainHold);
    }

    // Offsets start at -1, which no script position can produce, so a test can tell an offset that
    // arrived from one that never did.
    int lastOnOffset = -1, lastOffOffset = -1, noteOns = 0, pitchNote = 0;
    bool legato = false, restartOnNextNote = true, skipGlide = false, sustainHold = false;

private:
    void release (int noteNumber, int)
    {
        if (note == -1 && noteNumber != -1)
        {
            pitchNote = noteNumber;
            return;
        }
        // The velocity is cleared before the pedal is checked. That zero is the only trace that
        // the key is up, and setSustain needs it later to decide whether the module may be freed.
        velocity = 0;
        if (sustainHold)
            return;
        note = -1;
        idle = true;
    }

    int pendingNote = -1, pendingVelocity = 0, releaseCountdown = 0;
    bool releasePending = false;
};

// The defaults describe a plain polyphonic keyboard using all modules, so a test case names only
// what differs from that.
struct AllocatorSettings
{
    int keyboardMode = SimpleVoice::polyphonic;
    bool unison = false;
    bool split = false;
    int splitNote = 60;
    bool reserved = false;
    bool continuous = false;
    bool drums = false;
    int cyclePosition = -1; // -1: left where the other settings put it
};

// Couples the allocator under test with direct pointers to its modules. The modules are handed
// over through addChild and are not deleted here; the pointers in voices serve to inspect them and
// to play module 8 past the allocator.
class Allocator
{
public:
    explicit Allocator (const AllocatorSettings& settings = {})
    {
        for (auto*& voice : voices)
        {
            voice = new FakeVoice;
            allocator.addChild (voice);
        }
        allocator.setSplitNote (settings.splitNote);
        allocator.setSplit (settings.split);
        allocator.setKeyboardMode (static_cast<float> (settings.keyboardMode));
        allocator.setUnison (settings.unison ? 1.0f : 0.0f);
        allocator.setContinuous (settings.continuous);
        allocator.setLastVoiceReserved (settings.reserved);
        allocator.setDrumMapping (settings.drums);
        // Comes after all other settings, so that none of them can move the position again.
        if (settings.cyclePosition >= 0)
            allocator.setCyclePosition (settings.cyclePosition);
    }

    void render (int samples = 64)
    {
        double left = 0.0, right = 0.0;
        // Both outputs go to the same two variables and are ignored, because rendering matters
        // here only for letting pending releases count down.
        for (int i = 0; i < samples; ++i)
            allocator.renderSample (&left, &right);
    }

    // Runs a script of ';'-separated commands: "on N [vV] [@P]", "off N [@P]", "pedal on|off",
    // "solo M on|off" (module 1..8), "cycle P", "alloff", "render", "seq N" (the sequencer plays
    // module 8 directly), "seqoff".
    void run (const std::string& script)
    {
        std::stringstream commands (script);
        std::string command;
        while (std::getline (commands, command, ';'))
        {
            std::stringstream words (command);
            std::string verb;
            words >> verb;
            // An offset of -1 means the command had no "@", which keeps a plain note-off apart
            // from one placed at position 0.
            int number = 0, velocity = 100, offset = -1;
            std::string word;
            // Handled before the number is read, because "pedal on" has no number. Trying to read
            // one would put the stream in a failed state, and "on" could then no longer be read.
            if (verb == "pedal")
            {
                words >> word;
                allocator.setSustain (word == "on");
                continue;
            }
            // Commands without an argument, such as "render", leave the number at 0 and the loop
            // below finds no words.
            words >> number;
            while (words >> word)
            {
                // The first character decides what a word means, so velocity and position may come
                // in either order. Scripts count modules from 1 while setSolo counts from 0, hence
                // "solo 3 on" reaches index 2.
                if (word[0] == 'v')
                    velocity = std::stoi (word.substr (1));
                else if (word[0] == '@')
                    offset = std::stoi (word.substr (1));
                else if (verb == "solo")
                    allocator.setSolo (number - 1, word == "on");
            }

            // Solo was already carried out while its words were read, so the chain only has to
            // exempt it from the error. Empty commands, such as one after a trailing semicolon,
            // pass silently, and a misspelt verb fails the test instead of being skipped.
            if (verb == "on")
                allocator.noteOn (number, velocity, offset < 0 ? 0 : offset);
            else if (verb == "off" && offset < 0)
                allocator.noteOff (number, 0);
            else if (verb == "off")
                allocator.noteOff (number, 0, offset);
            else if (verb == "cycle")
                allocator.setCyclePosition (number);
            else if (verb == "alloff")
                allocator.noteOff (-1, 0);
            else if (verb == "render")
                render();
            else if (verb == "seq")
                voices[7]->noteOn (number, 100, 0);
            else if (verb == "seqoff")
                voices[7]->noteOff (voices[7]->getNote(), 0);
            else if (verb != "solo" && !verb.empty())
                ADD_FAILURE() << "unknown command " << verb;
        }
    }

    // The note each module holds, modules 1 to 8: "60 -- 64 -- -- -- -- --".
    std::string sounding()
    {
        // Reading the state also advances it. The default 64 samples are enough for every offset
        // from 0 to 63, since a release at 63 happens on the 64th sample.
        render();
        std::string result;
        for (const auto* voice : voices)
        {
            if (!result.empty())
                result += ' ';
            result += voice->hasNote() ? std::to_string (voice->getNote()) : "--";
        }
        return result;
    }

    SimpleVoice allocator{SimpleVoice::moduleCount, nullptr, nullptr};
    // Index 0 is module 1 in scripts and result strings, and index 7 is the module the sequencer
    // plays.
    std::array<FakeVoice*, SimpleVoice::moduleCount> voices{};
};

AllocatorSettings poly()
{
    return {};
}
AllocatorSettings mono()
{
    AllocatorSettings s;
    s.keyboardMode = SimpleVoice::mono;
    return s;
}
AllocatorSettings legato()
{
    AllocatorSettings s;
    s.keyboardMode = SimpleVoice::monoLegato;
    return s;
}
// Takes the settings by value and returns the changed copy, which lets a table row be written as
// one expression.
template <typename Change> AllocatorSettings with (AllocatorSettings s, Change change)
{
    change (s);
    return s;
}

// One table row: the settings to start with, the script to run and the text that sounding() must
// return afterwards. The behaviour text doubles as the name shown in failures.
struct AllocationCase
{
    const char* behaviour;
    AllocatorSettings settings;
    const char* script;
    const char* expected;
};

// Scripts and results number modules from 1, but "cycle" takes an index from 0, so "cycle 7"
// points at module 8. With the default split note of 60, key 59 belongs to the lower half and key
// 60 to the upper, which begins at module 5. Drum mapping gives key 48 to module 1 and so on up to
// key 55 on module 8, while 47 and 56 play nothing. In rotating mono play, 60 takes module 1, 64
// takes module 2, and lifting 64 brings 60 back on module 3.
const AllocationCase allocationCases[] = {
    {"poly: overlapping notes take modules in order", poly(), "on 60; on 62; on 64", "60 62 64 -- -- -- -- --"},
    {"poly: a freed module is the first one taken again", poly(), "on 60; on 62; on 64; off 62; on 67",
     "60 67 64 -- -- -- -- --"},
    {"poly: a ninth note sounds nowhere and its note-off is harmless", poly(),
     "on 60; on 61; on 62; on 63; on 64; on 65; on 66; on 67; on 72; off 72", "60 61 62 63 64 65 66 67"},
    {"poly: with module 8 reserved an eighth note sounds nowhere",
     with (poly(), [] (AllocatorSettings& s) { s.reserved = true; }),
     "on 60; on 61; on 62; on 63; on 64; on 65; on 66; on 67", "60 61 62 63 64 65 66 --"},
    {"poly: a cycle position past the reserved module starts at module 1",
     with (poly(), [] (AllocatorSettings& s) { s.reserved = true; }), "cycle 7; on 60", "60 -- -- -- -- -- -- --"},
    {"mono: the latest key sounds", mono(), "on 60; on 64", "64 -- -- -- -- -- -- --"},
    {"mono: lifting the latest key returns to the held one", mono(), "on 60; on 64; off 64", "60 -- -- -- -- -- -- --"},
    {"mono: lifting an earlier key changes nothing", mono(), "on 60; on 64; off 60", "64 -- -- -- -- -- -- --"},
    {"mono: the last key up releases", mono(), "on 60; on 64; off 60; off 64", "-- -- -- -- -- -- -- --"},
    {"mono: a key struck twice ends with one note-off", mono(), "on 60; on 64; on 60; off 60",
     "64 -- -- -- -- -- -- --"},
    {"legato: the latest key sounds on the same module", legato(), "on 60; on 64; on 67; off 67",
     "64 -- -- -- -- -- -- --"},
    {"legato: the last key up releases", legato(), "on 60; on 64; off 64; off 60", "-- -- -- -- -- -- -- --"},
    {"mono: a cycle position on the reserved module 8 plays module 1",
     with (mono(), [] (AllocatorSettings& s) { s.reserved = true; }), "cycle 7; on 60; on 64",
     "64 -- -- -- -- -- -- --"},
    {"legato: a cycle position on the reserved module 8 plays module 1",
     with (legato(), [] (AllocatorSettings& s) { s.reserved = true; }), "cycle 7; on 60; on 64",
     "64 -- -- -- -- -- -- --"},
    {"mono split: the upper half's start past the reserved module plays module 5",
     with (mono(), [] (AllocatorSettings& s) { s.reserved = s.split = true; }), "cycle 7; on 72; on 76; off 76",
     "-- -- -- -- 72 -- -- --"},
    {"mono: the sequencer's note on module 8 survives keyboard play",
     with (mono(), [] (AllocatorSettings& s) { s.reserved = true; }),
     "seq 70; cycle 7; on 60; on 64; off 64; off 60; on 62", "62 -- -- -- -- -- -- 70"},
    {"poly: a keyboard note-off leaves the sequencer's equal note on module 8",
     with (poly(), [] (AllocatorSettings& s) { s.reserved = true; }), "seq 60; on 60; off 60",
     "-- -- -- -- -- -- -- 60"},
    {"unison: one note takes every module", with (poly(), [] (AllocatorSettings& s) { s.unison = true; }), "on 60",
     "60 60 60 60 60 60 60 60"},
    {"unison: one note takes seven modules while module 8 is reserved",
     with (mono(), [] (AllocatorSettings& s) { s.unison = s.reserved = true; }), "on 60; on 62",
     "62 62 62 62 62 62 62 --"},
    {"unison split: each half takes its four modules",
     with (mono(), [] (AllocatorSettings& s) { s.unison = s.split = true; }), "on 59; on 60",
     "59 59 59 59 60 60 60 60"},
    {"unison split: the upper half takes three modules while module 8 is reserved",
     with (mono(), [] (AllocatorSettings& s) { s.unison = s.split = s.reserved = true; }), "on 59; on 60",
     "59 59 59 59 60 60 60 --"},
    {"split poly: each half fills its own modules", with (poly(), [] (AllocatorSettings& s) { s.split = true; }),
     "on 48; on 50; on 72; on 74", "48 50 -- -- 72 74 -- --"},
    {"rotation poly: each note takes the next module",
     with (poly(), [] (AllocatorSettings& s) { s.continuous = true; }), "on 60; off 60; on 62; off 62; on 64",
     "-- -- 64 -- -- -- -- --"},
    {"rotation poly: wraps before the reserved module",
     with (poly(), [] (AllocatorSettings& s) { s.continuous = s.reserved = true; }),
     "on 60; off 60; on 61; off 61; on 62; off 62; on 63; off 63; on 64; off 64; on 65; off 65; on 66; off 66; on 67",
     "67 -- -- -- -- -- -- --"},
    {"rotation poly under the pedal replaces what the next module plays",
     with (poly(), [] (AllocatorSettings& s) { s.continuous = true; }),
     "pedal on; on 60; on 61; on 62; on 63; on 64; on 65; on 66; on 67; on 72", "72 61 62 63 64 65 66 67"},
    {"rotation mono: a new key moves to the next module",
     with (mono(), [] (AllocatorSettings& s) { s.continuous = true; }), "on 60; on 64", "-- 64 -- -- -- -- -- --"},
    {"rotation mono: returning to a held key moves on again",
     with (mono(), [] (AllocatorSettings& s) { s.continuous = true; }), "on 60; on 64; off 64",
     "-- -- 60 -- -- -- -- --"},
    {"drums: note 50 plays module 3 only", with (poly(), [] (AllocatorSettings& s) { s.drums = true; }), "on 50; on 47",
     "-- -- 50 -- -- -- -- --"},
    {"drums: notes 48 and 55 play modules 1 and 8", with (mono(), [] (AllocatorSettings& s) { s.drums = true; }),
     "on 48; on 55; on 56", "48 -- -- -- -- -- -- 55"},
    {"drums: note 55 stays off the reserved module",
     with (poly(), [] (AllocatorSettings& s) { s.drums = s.reserved = true; }), "on 55; on 54",
     "-- -- -- -- -- -- 54 --"},
    {"drums: a note-off releases its module", with (poly(), [] (AllocatorSettings& s) { s.drums = true; }),
     "on 49; on 52; off 49", "-- -- -- -- 52 -- -- --"},
    {"solo: poly notes go only to the soloed modules", poly(), "solo 3 on; solo 5 on; on 60; on 62; on 64",
     "-- -- 60 -- 62 -- -- --"},
    {"solo: muted modules keep their notes until their keys are up", poly(), "on 60; on 62; solo 2 on; on 64; off 60",
     "-- 62 -- -- -- -- -- --"},
    {"sustain: the pedal holds a released key", poly(), "pedal on; on 60; off 60; on 62", "60 62 -- -- -- -- -- --"},
    {"sustain: lifting the pedal frees only modules whose keys are up", poly(),
     "on 60; pedal on; on 62; on 64; off 62; pedal off", "60 -- 64 -- -- -- -- --"},
    {"sustain mono: lifting the pedal releases the held note", mono(), "pedal on; on 60; off 60; on 64; off 64",
     "64 -- -- -- -- -- -- --"},
    {"sustain mono: ... and nothing is left after the pedal", mono(),
     "pedal on; on 60; off 60; on 64; off 64; pedal off", "-- -- -- -- -- -- -- --"},
    {"sustain never holds the sequencer's module", with (poly(), [] (AllocatorSettings& s) { s.reserved = true; }),
     "pedal on; seq 70; seqoff; on 60; off 60", "60 -- -- -- -- -- -- --"},
    {"all notes off releases every module, the sequencer's too",
     with (poly(), [] (AllocatorSettings& s) { s.reserved = true; }), "seq 70; on 60; on 62; alloff",
     "-- -- -- -- -- -- -- --"},
};

// GoogleTest finds this function by its name and argument type. Without it a parameter of this
// type would be printed as raw bytes in test listings and failures.
void PrintTo (const AllocationCase& testCase, std::ostream* stream)
{
    *stream << testCase.behaviour;
}

class SimpleVoiceAllocation : public ::testing::TestWithParam<AllocationCase>
{
};

TEST_P (SimpleVoiceAllocation, ModulesSoundAsTheKeyboardSettingsSay)
{
    const auto& testCase = GetParam();
    Allocator allocator (testCase.settings);
    allocator.run (testCase.script);
    // The left side is a std::string, so the texts are compared by content and not by pointer. The
    // script is added to the message because one test body serves every row.
    EXPECT_EQ (allocator.sounding(), testCase.expected) << testCase.behaviour << "\n  script: " << testCase.script;
}

INSTANTIATE_TEST_SUITE_P (Table, SimpleVoiceAllocation, ::testing::ValuesIn (allocationCases));

//==================================================================================================

TEST (SimpleVoice, SampleOffsetsOfNoteOnsAndNoteOffsReachTheModules)
{
    Allocator allocator;
    // Nothing has been rendered yet, so the modules show the offsets exactly as they were passed
    // on: 60 goes to the first module with 17 and 62 to the second with 40.
    allocator.run ("on 60 @17; on 62 @40");
    EXPECT_EQ (allocator.voices[0]->lastOnOffset, 17);
    EXPECT_EQ (allocator.voices[1]->lastOnOffset, 40);

    allocator.run ("off 60 @33");
    EXPECT_EQ (allocator.voices[0]->lastOffOffset, 33);
    EXPECT_TRUE (allocator.voices[0]->hasNote()) << "the release waits for its sample";
    // After 33 samples the countdown has just reached 0 and the note is still held. The 34th
    // sample performs the release, which pins the position down to a single sample.
    allocator.render (33);
    EXPECT_TRUE (allocator.voices[0]->hasNote());
    allocator.render (1);
    EXPECT_FALSE (allocator.voices[0]->hasNote());
    EXPECT_TRUE (allocator.voices[1]->hasNote());
}

TEST (SimpleVoice, MonoReturnTakesTheLatestVelocityAtTheReleasePosition)
{
    Allocator allocator (mono());
    // Lifting 64 makes 60 sound again as a new note-on. It carries velocity 50 from the key struck
    // last, not the 100 that 60 was first played with, and offset 20 from the release, not 0 from
    // its own start.
    allocator.run ("on 60 v100 @0; on 64 v50 @10; off 64 @20");
    const auto& voice = *allocator.voices[0];
    EXPECT_EQ (voice.getNote(), 60);
    EXPECT_EQ (voice.getVelocity(), 50);
    EXPECT_EQ (voice.lastOnOffset, 20);
}

TEST (SimpleVoice, LegatoKeepsModulatorsRunningAndGlidesOnlyBetweenOverlappingNotes)
{
    Allocator allocator (legato());
    // The flag has to be on every module and not just the one that plays, and it must be there
    // before any note arrives.
    for (const auto* voice : allocator.voices)
        EXPECT_TRUE (voice->legato);

    allocator.allocator.setLegatoPortamento (true);
    auto& voice = *allocator.voices[0];
    // No key is held, so this note opens a phrase: modulators restart and the glide is skipped.
    // The next key arrives while 60 is still down, which turns both flags off.
    allocator.run ("on 60");
    EXPECT_TRUE (voice.restartOnNextNote);
    EXPECT_TRUE (voice.skipGlide) << "a phrase's first note jumps to its pitch";

    allocator.run ("on 64");
    EXPECT_FALSE (voice.restartOnNextNote);
    EXPECT_FALSE (voice.skipGlide) << "an overlapping note glides";

    // Leaving legato must withdraw the legato flag. The skip flag was already off after the
    // overlapping note and has to remain off, or polyphonic notes would inherit it.
    allocator.allocator.setKeyboardMode (SimpleVoice::polyphonic);
    EXPECT_FALSE (voice.legato);
    EXPECT_FALSE (voice.skipGlide);
}

TEST (SimpleVoice, SoloMutesEveryOtherModuleUntilTheLastSoloEnds)
{
    Allocator allocator;
    // Within this test, voices is the allocator itself, while allocator.voices is the array of its
    // modules.
    auto& voices = allocator.allocator;
    auto muted = [&]
    {
        std::string flags;
        // Muting is looked at first, so a module that was wrongly both muted and soloed would show
        // as M and fail the comparison. Position 3 in the text belongs to index 2.
        for (const auto* voice : allocator.voices)
            flags += voice->mutedBySolo ? 'M' : (voice->soloed ? 'S' : '-');
        return flags;
    };

    voices.setSolo (2, false);
    EXPECT_EQ (muted(), "--------") << "unsolo without any solo does nothing";
    voices.setSolo (2, true);
    EXPECT_EQ (muted(), "MMSMMMMM");
    voices.setSolo (4, true);
    EXPECT_EQ (muted(), "MMSMSMMM");
    // If the repeat were counted, the count would reach 3, and the two calls that end the solos
    // would leave it at 1 with modules still muted.
    voices.setSolo (4, true);
    EXPECT_EQ (voices.getSoloCount(), 2) << "a repeated request is ignored";
    voices.setSolo (2, false);
    EXPECT_EQ (muted(), "MMMMSMMM");
    voices.setSolo (4, false);
    EXPECT_EQ (muted(), "--------");
    EXPECT_EQ (voices.getSoloCount(), 0);
}

TEST (SimpleVoice, ReservingModule8LiftsItsPedalHoldAndFreeingItRestoresThePedal)
{
    // The pedal stays down throughout. Module 8 loses its hold only because it is set aside, and
    // must get it back when it returns to the keyboard, without a new pedal event.
    Allocator allocator;
    auto& module8 = *allocator.voices[7];
    allocator.run ("pedal on");
    EXPECT_TRUE (module8.sustainHold);

    allocator.allocator.setLastVoiceReserved (true);
    EXPECT_FALSE (module8.sustainHold);
    EXPECT_EQ (allocator.allocator.getMaxVoices(), 7);

    allocator.allocator.setLastVoiceReserved (false);
    EXPECT_TRUE (module8.sustainHold);
    EXPECT_EQ (allocator.allocator.getMaxVoices(), 8);
}

TEST (SimpleVoice, ModeSplitAndUnisonChangesReleaseTheKeyboardAndForgetHeldKeys)
{
    Allocator allocator (mono());
    // Both keys are physically still down when the split changes. The held-key list has to be
    // emptied along with the modules, because in mono play lifting 64 would otherwise return to
    // the remembered 60.
    allocator.run ("on 60; on 64");
    allocator.allocator.setSplit (true);
    EXPECT_EQ (allocator.sounding(), "-- -- -- -- -- -- -- --");
    EXPECT_EQ (allocator.allocator.getHeldNoteCount (false), 0);

    // A key from before the change cannot bring back a stale note.
    allocator.run ("on 50; off 64");
    // Key 50 lies below the split note and takes module 1. The late note-off for 64 concerns a key
    // that is no longer remembered, so it must neither start a note nor disturb 50.
    EXPECT_EQ (allocator.sounding(), "50 -- -- -- -- -- -- --");
}

TEST (SimpleVoice, ChildrenBeyondTheVoiceCountAreRefused)
{
    SimpleVoice allocator (2, nullptr, nullptr);
    auto first = std::make_unique<FakeVoice>();
    auto second = std::make_unique<FakeVoice>();
    auto third = std::make_unique<FakeVoice>();
    // Ownership passes with release() for the two children that fit. The third is passed with
    // get(), so the refused child stays with its unique_ptr and is destroyed here.
    EXPECT_TRUE (allocator.addChild (first.release()));
    EXPECT_TRUE (allocator.addChild (second.release()));
    EXPECT_FALSE (allocator.addChild (third.get()));
    EXPECT_EQ (allocator.getNumChildren(), 2u);
}

TEST (SimpleVoice, KeyboardParametersFollowTheirHostParametersFromTheFirstBlock)
{
    // The defaults 2, 0, 1 and 3 are the values the allocator must end up with: mono legato, no
    // unison, rotation on and start position 3.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID{"KeyboardVoiceMode", 1}, "Mode", 0, 2, 2));
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID{"KeyboardUnison", 1}, "Unison", 0, 1, 0));
    layout.add (
        std::make_unique<juce::AudioParameterInt> (juce::ParameterID{"KeyboardPolyCycle", 1}, "Cycle", 0, 1, 1));
    layout.add (
        std::make_unique<juce::AudioParameterInt> (juce::ParameterID{"GlobalCyclePosition", 1}, "Position", 0, 7, 3));
    vorda::test::TestParameterHost host (std::move (layout));
    LockFreeQueue<SimpleParam*> queue;

    // The host state and the queue are declared before the allocator and therefore outlive it.
    SimpleVoice allocator (SimpleVoice::moduleCount, &host.state, &queue);
    EXPECT_EQ (allocator.getVoicesPerNote(), 8) << "unison until the first block";

    // The array is as large as the queue's capacity, so whatever the queue holds fits into it.
    std::array<SimpleParam*, LockFreeQueue<SimpleParam*>::capacity> drained{};
    const int count = queue.popAll (drained.data());
    // Stops the test on a wrong count, as the loop below calls through each popped pointer.
    // Calling notifyChange by hand plays the part of the first block, and only then do the
    // parameter values take hold.
    ASSERT_EQ (count, 4);
    for (int i = 0; i < count; ++i)
        drained[static_cast<std::size_t> (i)]->notifyChange();

    EXPECT_TRUE (allocator.isMono());
    EXPECT_TRUE (allocator.isLegato());
    EXPECT_EQ (allocator.getVoicesPerNote(), 1);
    EXPECT_TRUE (allocator.isContinuous());
    EXPECT_EQ (allocator.getLowerStart(), 3);
}

//==================================================================================================
// MIDI-like fuzz: keys, pedal and every keyboard setting change at random, the sequencer playing
// module 8 while it is reserved. Nothing may allocate, keyboard play must never touch the
// sequencer's module, and once every key and the pedal are up nothing may sound.

struct FuzzEvent
{
    enum Kind
    {
        keyDown,
        keyUp,
        pedal,
        keyboardMode,
        split,
        splitNote,
        reserve,
        unison,
        continuous,
        drums,
        solo,
        cyclePosition,
        sequencerNote,
        render
    };
    Kind kind;
    int a = 0, b = 0, c = 0;
};

// Makes every random choice in advance, so that playing the script needs no generator and no
// vector growth. The down table follows the keys so that the script can end by lifting exactly
// those still pressed.
std::vector<FuzzEvent> makeFuzzScript (std::uint32_t seed, int length)
{
    RuntimeRandom random (seed);
    auto below = [&] (int n) { return random.next() % n; };
    std::vector<FuzzEvent> events;
    std::array<bool, 128> down{};

    for (int i = 0; i < length; ++i)
    {
        // Each roll from 0 to 99 falls into one band, whose width sets how common the event is.
        // Rolls 0 to 37 press a key and 38 to 71 lift one, while 83 and 84 change the reservation
        // and 93 to 99 render.
        const int roll = below (100);
        if (roll < 38)
        {
            // Keys run from 44 to 75, which covers the whole drum range and lies on both sides of
            // every split note the script can choose, 52 to 67.
            const int key = 44 + below (32);
            // A key that is already down is not pressed twice, so such a roll adds no event and
            // the script may be shorter than the requested length. Braced initialisers are
            // evaluated left to right, which fixes the order in which velocity and offset are
            // drawn.
            if (!down[static_cast<std::size_t> (key)])
                events.push_back ({FuzzEvent::keyDown, key, 1 + below (127), below (64)});
            down[static_cast<std::size_t> (key)] = true;
        }
        else if (roll < 72)
        {
            const int key = 44 + below (32);
            // Now and then a stray note-off for a key that is up, as MIDI streams do.
            if (down[static_cast<std::size_t> (key)] || below (8) == 0)
                events.push_back ({FuzzEvent::keyUp, key, below (2) == 0 ? -1 : below (64)});
            down[static_cast<std::size_t> (key)] = false;
        }
        else if (roll < 78)
            events.push_back ({FuzzEvent::pedal, below (2)});
        else if (roll < 80)
            events.push_back ({FuzzEvent::keyboardMode, below (3)});
        else if (roll < 82)
            events.push_back ({FuzzEvent::split, below (2)});
        else if (roll < 83)
            events.push_back ({FuzzEvent::splitNote, 52 + below (16)});
        else if (roll < 85)
            events.push_back ({FuzzEvent::reserve, below (2)});
        else if (roll < 86)
            events.push_back ({FuzzEvent::unison, below (2)});
        else if (roll < 87)
            events.push_back ({FuzzEvent::continuous, below (2)});
        else if (roll < 88)
            events.push_back ({FuzzEvent::drums, below (4) == 0 ? 1 : 0});
        else if (roll < 90)
            events.push_back ({FuzzEvent::solo, below (8), below (2)});
        else if (roll < 91)
            events.push_back ({FuzzEvent::cyclePosition, below (8)});
        else if (roll < 93)
            events.push_back ({FuzzEvent::sequencerNote, below (3) == 0 ? -1 : 60 + below (12)});
        else
            events.push_back ({FuzzEvent::render});
    }

    // Let everything go: every key still down, the pedal, the solos.
    for (int key = 0; key < 128; ++key)
        if (down[static_cast<std::size_t> (key)])
            events.push_back ({FuzzEvent::keyUp, key, -1});
    // The pedal goes up after the keys, so modules it was holding are freed here. The closing
    // render lets releases that still wait on an offset play out; offsets stay below 64, so one
    // render is enough.
    events.push_back ({FuzzEvent::pedal, 0});
    for (int module = 0; module < SimpleVoice::moduleCount; ++module)
        events.push_back ({FuzzEvent::solo, module, 0});
    events.push_back ({FuzzEvent::sequencerNote, -1});
    events.push_back ({FuzzEvent::render});
    return events;
}

class SimpleVoiceFuzz : public ::testing::TestWithParam<std::uint32_t>
{
};

TEST_P (SimpleVoiceFuzz, EveryModuleIsFreeOnceKeysAndPedalAreUpAndNothingAllocates)
{
    Allocator fixture;
    auto& allocator = fixture.allocator;
    auto& module8 = *fixture.voices[7];
    // Built before the allocation guard exists, since filling the vector uses the heap.
    const auto events = makeFuzzScript (GetParam(), 6000);

    // The test's own model of the keyboard and the sequencer, kept apart from the allocator so
    // that the two can be compared. The two position variables hold the index of the first event
    // that went wrong, or -1.
    std::array<bool, 128> keyDown{};
    int sequencerNote = -1;
    int firstTouchOfTheSequencersModule = -1;
    int firstNoteWithoutItsKey = -1;
    int stuckModules = 0;

    const auto apply = [&] (const FuzzEvent& event)
    {
        switch (event.kind)
        {
        case FuzzEvent::keyDown:
            // Channels run from 1 to 16 and follow from the key, for example key 44 gives channel
            // 13.
            allocator.setCurrentChannel (1 + event.a % 16);
            allocator.noteOn (event.a, event.b, event.c);
            keyDown[static_cast<std::size_t> (event.a)] = true;
            break;
        case FuzzEvent::keyUp:
            if (event.b < 0)
                allocator.noteOff (event.a, 0);
            else
                allocator.noteOff (event.a, 0, event.b);
            keyDown[static_cast<std::size_t> (event.a)] = false;
            break;
        case FuzzEvent::pedal:
            allocator.setSustain (event.a != 0);
            break;
        case FuzzEvent::keyboardMode:
            allocator.setKeyboardMode (static_cast<float> (event.a));
            break;
        case FuzzEvent::split:
            allocator.setSplit (event.a != 0);
            break;
        case FuzzEvent::splitNote:
            allocator.setSplitNote (event.a);
            break;
        case FuzzEvent::reserve:
            allocator.setLastVoiceReserved (event.a != 0);
            // After a reservation event the model expects module 8 to be empty, even when the
            // request repeats the current state. The check after each event would report a
            // sequencer note that survived.
            sequencerNote = -1;
            break;
        case FuzzEvent::unison:
            allocator.setUnison (static_cast<float> (event.a));
            break;
        case FuzzEvent::continuous:
            allocator.setContinuous (event.a != 0);
            break;
        case FuzzEvent::drums:
            allocator.setDrumMapping (event.a != 0);
            break;
        case FuzzEvent::solo:
            allocator.setSolo (event.a, event.b != 0);
            break;
        case FuzzEvent::cyclePosition:
            allocator.setCyclePosition (event.a);
            break;
        case FuzzEvent::sequencerNote:
            // Without the reservation, module 8 belongs to the keyboard, and playing it directly
            // would upset the allocator's notes. The event is then ignored and the model stays
            // unchanged.
            if (!allocator.isLastVoiceReserved())
                break;
            if (sequencerNote >= 0)
                module8.noteOff (sequencerNote, 0);
            sequencerNote = event.a;
            if (sequencerNote >= 0)
                module8.noteOn (sequencerNote, 100, 0);
            break;
        case FuzzEvent::render:
            fixture.render();
            break;
        }
    };

    // Once pending releases have played out, a keyboard module whose key velocity is still set
    // must have its key down: only the pedal may hold a note longer.
    const auto everySoundingKeyIsDown = [&]
    {
        // getMaxVoices leaves out the reserved module, whose notes have no key in keyDown.
        for (int index = 0; index < allocator.getMaxVoices(); ++index)
        {
            const auto& voice = *fixture.voices[static_cast<std::size_t> (index)];
            // Notes held by the pedal have velocity 0 and pass. The test is meaningful only right
            // after a render, because a module waiting for its release offset still shows the old
            // velocity although the key is up.
            if (voice.hasNote() && voice.getVelocity() > 0 && !keyDown[static_cast<std::size_t> (voice.getNote())])
                return false;
        }
        return true;
    };

    {
        // The scope contains just the event loop and the closing calls. Findings are stored in
        // integers and checked after the block, because assertion messages and the string from
        // sounding() may use the heap themselves.
        vorda::test::AllocationGuard guard;

        for (std::size_t i = 0; i < events.size(); ++i)
        {
            apply (events[i]);
            const int position = static_cast<int> (i);

            // Checked after every event, not just at the end, so that a brief disturbance of
            // module 8 is caught and traced to the event that caused it.
            if (firstTouchOfTheSequencersModule < 0 && allocator.isLastVoiceReserved() &&
                module8.getNote() != sequencerNote)
                firstTouchOfTheSequencersModule = position;
            if (firstNoteWithoutItsKey < 0 && events[i].kind == FuzzEvent::render && !everySoundingKeyIsDown())
                firstNoteWithoutItsKey = position;
        }

        // Counted before the all-notes-off below, which would silence any stuck module and hide
        // it.
        for (const auto* voice : fixture.voices)
            stuckModules += voice->hasNote() ? 1 : 0;

        allocator.noteOff (-1, 0);
        fixture.render();
    }

    EXPECT_EQ (firstTouchOfTheSequencersModule, -1) << "keyboard play reached the reserved module";
    EXPECT_EQ (firstNoteWithoutItsKey, -1) << "a module went on sounding after its key was lifted";
    EXPECT_EQ (stuckModules, 0) << "still sounding after every key and the pedal were up";
    EXPECT_EQ (fixture.sounding(), "-- -- -- -- -- -- -- --");
    // The call takes a flag and both of its values are added up, so a key left over on either side
    // makes the sum differ from 0.
    EXPECT_EQ (allocator.getHeldNoteCount (false) + allocator.getHeldNoteCount (true), 0);
}

// Fixed seeds keep the scripts the same from run to run, so a reported event index can be looked
// up again.
INSTANTIATE_TEST_SUITE_P (Seeds, SimpleVoiceFuzz, ::testing::Values (1u, 7u, 42u, 1234u, 99991u, 31337u));

// Holds all 128 keys at once in mono play, the fullest the held-key list can get with distinct
// notes. Lifting them from the top down makes each release hit the sounding key and return to the
// one below, 127 to 126 and so on, so the return path runs as well. The setting changes and reset
// follow under the same condition.
TEST (SimpleVoice, NoteEventsAndSettingChangesNeverTouchTheHeap)
{
    Allocator fixture (mono());
    auto& allocator = fixture.allocator;
    EXPECT_NO_HEAP_USE ({
        for (int note = 0; note < 128; ++note)
            allocator.noteOn (note, 100, note % 64);
        for (int note = 127; note >= 0; --note)
            allocator.noteOff (note, 0, note % 64);
        allocator.setKeyboardMode (SimpleVoice::polyphonic);
        allocator.setSplit (true);
        allocator.setUnison (1.0f);
        allocator.setLastVoiceReserved (true);
        allocator.setSustain (true);
        allocator.setSolo (3, true);
        allocator.reset();
    });
}
} // namespace
