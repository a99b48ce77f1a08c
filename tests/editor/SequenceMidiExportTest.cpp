/*
 * Turns step settings into MIDI files and reads these back byte by byte, to check the order,
 * timing and ranges of the notes, the frame of the file and the folder it is dragged from. Most
 * cases run from steps through buildSequence and writeMidiFile to a temporary file, which
 * notesOfFile turns into a list of notes to compare. The last test starts the same export from the
 * editor, where the rig records the drags.
 */
#include "EditorShellRig.h"

#include "editor/SequenceMidiExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace
{
using namespace SequenceMidiExport;

struct Note
{
    int note;
    // In ticks from the start of the track; off is -1 while the note still waits for its note-off.
    int on, off;
    bool operator== (const Note& other) const { return note == other.note && on == other.on && off == other.off; }
};

// Lets a failed comparison print its notes readably; it must share Note's namespace for the test
// framework to find it.
std::ostream& operator<< (std::ostream& stream, const Note& n)
{
    return stream << "{" << n.note << " " << n.on << ".." << n.off << "}";
}

// Fills every step whatever the count, with note 60 + k for step k, so a note in the file tells
// which step it came from. The start counts from 1: start 3 begins with note 62.
Settings steps (int start, int count, int mode, int rate, float swing, float gate = 0.5f)
{
    Settings settings;
    for (int k = 0; k < numSteps; ++k)
        settings.steps[static_cast<std::size_t> (k)] = {60 + k, 100, gate};
    settings.start = start;
    settings.count = count;
    settings.mode = mode;
    settings.rate = rate;
    settings.swing = swing;
    return settings;
}

// The notes of the file, read from its bytes as written (no reader's re-sorting): each note-on
// paired with the next note-off of its note, in note-on order, in ticks.
std::vector<Note> notesOfFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();
    std::vector<Note> notes;
    // The first 22 bytes are the 14-byte file header and the track's name and length, four bytes
    // each; the events follow.
    if (size < 22 || std::memcmp (data + 14, "MTrk", 4) != 0)
    {
        ADD_FAILURE() << "not a one-track file";
        return notes;
    }

    std::size_t i = 22;
    int tick = 0, status = 0;
    // Reads a delta time, seven bits to a byte, the high bit saying that another follows: 0x81
    // 0x40 gives (1 << 7) | 0x40 = 192 ticks.
    const auto readVariableLength = [&]
    {
        int value = 0;
        while (i < size)
        {
            const int byte = data[i++];
            value = (value << 7) | (byte & 0x7F);
            if ((byte & 0x80) == 0)
                break;
        }
        return value;
    };
    while (i < size)
    {
        tick += readVariableLength();
        // Any meta event ends the reading, so one written ahead of the notes, such as a tempo,
        // would make the file look empty.
        if (data[i] == 0xFF)
            break; // end of track
        // With running status a message may leave out its status byte; the last one then still
        // holds, which is why status lives outside the loop.
        if ((data[i] & 0x80) != 0)
            status = data[i++];
        // Takes two data bytes for every message. A message with one, such as a program change,
        // would put the rest of the reading out of step.
        const int note = data[i], velocity = data[i + 1];
        i += 2;
        // By the MIDI standard a note-on of velocity 0 is a note-off.
        const bool on = (status & 0xF0) == 0x90 && velocity > 0;
        if (on)
        {
            notes.push_back ({note, tick, -1});
            continue;
        }
        // Picks the earliest open note of that number, so when a note repeats the first one
        // started is the first one ended.
        const auto open =
            std::find_if (notes.begin(), notes.end(), [note] (const Note& n) { return n.note == note && n.off < 0; });
        if (open == notes.end())
            ADD_FAILURE() << "a note-off of " << note << " at " << tick << " before its note-on";
        else
            open->off = tick;
    }
    // Catches notes of no length and also those never ended, whose off is still -1.
    for (const auto& n : notes)
        EXPECT_GE (n.off, n.on + 1) << "note " << n.note << " at " << n.on;
    return notes;
}

class SequenceExportTest : public ::testing::Test
{
protected:
    std::vector<Note> export_ (const Settings& settings)
    {
        // The fixed seed makes the random mode give the same order on every run.
        juce::Random random (7);
        const auto sequence = buildSequence (settings, random);
        // Every export goes to the same file, so the writer has to replace what the case before
        // left there.
        EXPECT_TRUE (writeMidiFile (sequence, file));
        return notesOfFile (file);
    }

    juce::ScopedJuceInitialiser_GUI framework;
    juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("vorda-export", ".mid", false);
    ~SequenceExportTest() override { file.deleteFile(); }
};

TEST_F (SequenceExportTest, StepsBecomeNotesInTicksByModeStartAndSwing)
{
    struct Case
    {
        const char* name;
        Settings settings;
        // The order wraps after the last step, so start 3 with count 8 ends on 60 and 61. Up and
        // down plays its end notes twice. A count of 0 or an unknown mode gives no notes, but
        // still a file with a readable track.
        std::vector<Note> notes;
    };
    // Rate 10 puts steps 96 ticks apart and rate 12 puts them 48 apart; gate 0.5 sounds half a
    // step. Swing moves one edge of each note: above 0.5 even positions end later and odd ones
    // start later, below it even ones start earlier and odd ones end earlier. At swing 0 the shift
    // is 96 ticks: position 2 starts at 192 - 96 = 96 and still ends at 240, while position 1
    // would end at 144 - 96 = 48, before its start at 96, and is kept to one tick.
    const Case cases[] = {
        {"up, one beat, straight",
         steps (1, 4, 0, 10, 0.5f),
         {{60, 0, 48}, {61, 96, 144}, {62, 192, 240}, {63, 288, 336}}},
        // Swing 0.75: d = -48; the odd positions start late and would end where they start.
        {"up, swing 0.75", steps (1, 4, 0, 10, 0.75f), {{60, 0, 96}, {61, 144, 145}, {62, 192, 288}, {63, 336, 337}}},
        // Swing 1 with gate 0.5 would end the odd notes 48 ticks before they start.
        {"up, swing 1 keeps every pair in order", steps (1, 2, 0, 10, 1.0f), {{60, 0, 144}, {61, 192, 193}}},
        {"start 3",
         steps (3, 8, 0, 10, 0.5f),
         {{62, 0, 48},
          {63, 96, 144},
          {64, 192, 240},
          {65, 288, 336},
          {66, 384, 432},
          {67, 480, 528},
          {60, 576, 624},
          {61, 672, 720}}},
        {"up and down",
         steps (1, 3, 2, 12, 0.5f),
         {{60, 0, 24}, {61, 48, 72}, {62, 96, 120}, {62, 144, 168}, {61, 192, 216}, {60, 240, 264}}},
        {"down, swing 0: even positions early, never before 0",
         steps (1, 3, 1, 10, 0.0f),
         {{62, 0, 48}, {61, 96, 97}, {60, 96, 240}}},
        {"count 0", steps (1, 0, 0, 10, 0.5f), {}},
        {"mode 5", steps (1, 4, 5, 10, 0.5f), {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (export_ (c.settings), c.notes);
    }
}

TEST_F (SequenceExportTest, ChordsRandomOrderAndTheFileHeader)
{
    const auto chords = export_ (steps (1, 3, 4, 10, 0.5f));
    // Three steps of three notes each; index 5 is therefore the last note of the second chord, at
    // tick 96.
    ASSERT_EQ (chords.size(), 9u);
    EXPECT_EQ (chords[0], (Note{60, 0, 48}));
    EXPECT_EQ (chords[5], (Note{62, 96, 144}));

    const auto random = export_ (steps (1, 5, 3, 10, 0.5f));
    ASSERT_EQ (random.size(), 5u);
    for (const auto& note : random)
        EXPECT_TRUE (note.note >= 60 && note.note <= 64);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    // A header of 6 bytes: format 1, one track, 96 ticks to the quarter note.
    const juce::uint8 header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    ASSERT_GT (bytes.getSize(), sizeof (header) + 4);
    EXPECT_EQ (std::memcmp (b, header, sizeof (header)), 0);
    // A delta time of 0, then the end-of-track event with no data, which must close the file.
    const juce::uint8 endOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ (std::memcmp (b + bytes.getSize() - 4, endOfTrack, 4), 0);
}

TEST_F (SequenceExportTest, VelocitiesAndNotesKeepToTheirMidiRanges)
{
    auto settings = steps (1, 2, 0, 10, 0.5f);
    // The two ranges are kept in different ways: note 200 loses its high bit and becomes 72, while
    // velocity 200 is held at 127.
    settings.steps[0] = {200, 200, 0.5f};
    settings.steps[1] = {61, 0, 0.5f};
    juce::Random random (1);
    const auto sequence = buildSequence (settings, random);
    ASSERT_EQ (sequence.getNumEvents(), 4);
    EXPECT_EQ (sequence.getEventPointer (0)->message.getNoteNumber(), 200 & 0x7F);
    EXPECT_EQ (sequence.getEventPointer (0)->message.getRawData()[2], 127);
    // The events run on, off, on, off, so index 2 is the second step's note-on.
    EXPECT_EQ (sequence.getEventPointer (2)->message.getRawData()[2], 0) << "a velocity of 0 stays 0";
}

TEST_F (SequenceExportTest, TheDragFileLivesInAFolderOnlyItsOwnerCanEnter)
{
    const auto dragFile = getDragFile();
    ASSERT_NE (dragFile, juce::File());
    EXPECT_EQ (dragFile.getFileName(), "vorda.mid");
    // If the variable is not set, the "?" matches no full path and the check fails, where an empty
    // text would match everything.
    EXPECT_TRUE (
        dragFile.getFullPathName().startsWith (juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", "?")));
    // The word struct is needed because a function is called stat too; the empty braces zero the
    // variable.
    struct stat info
    {
    };
    ASSERT_EQ (::stat (dragFile.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    // A folder opened up by someone is closed again; a link in its place is refused.
    ::chmod (dragFile.getParentDirectory().getFullPathName().toRawUTF8(), 0777);
    EXPECT_EQ (getDragFile(), dragFile);
    ASSERT_EQ (::stat (dragFile.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    const auto folder = dragFile.getParentDirectory();
    // The real folder has to go before a link can take its name.
    folder.deleteRecursively();
    const auto elsewhere = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vorda-elsewhere");
    elsewhere.createDirectory();
    ASSERT_TRUE (elsewhere.createSymbolicLink (folder, true));
    EXPECT_EQ (getDragFile(), juce::File());
    // Removes the link itself and not its target; left in place, it would make later calls refuse
    // the folder as well.
    folder.deleteFile();
    elsewhere.deleteRecursively();
}

TEST (SequenceDrag, OneDragGestureWritesAndDragsTheFileOnce)
{
    vorda::test::EditorShellRig rig;
    rig.open();
    auto& root = rig.root();

    // The button stays down through all five messages, so they are one gesture and only the first
    // may write and drag.
    rig.fileDrag.buttonDown = true;
    for (int event = 0; event < 5; ++event)
        root.actionListenerCallback ("midiDrag");
    ASSERT_EQ (rig.fileDrag.dragged.size(), 1);
    const juce::File dragged (rig.fileDrag.dragged[0]);
    EXPECT_EQ (dragged, getDragFile());
    EXPECT_EQ (notesOfFile (dragged).size(), 8u) << "the default sequence: eight steps going up";

    // The button went up: the next gesture drags again.
    rig.fileDrag.buttonDown = false;
    root.actionListenerCallback ("midiDrag");
    EXPECT_EQ (rig.fileDrag.dragged.size(), 2);

    // From the sequencer panel's MIDI key, through the message chain.
    rig.fileDrag.buttonDown = false;
    root.getSequencerView().midiDragButton.sendActionMessage ("midiDrag");
    // Action messages are delivered later by the message loop, so it has to run before the drags
    // are counted.
    vorda::test::EditorShellRig::settle();
    EXPECT_EQ (rig.fileDrag.dragged.size(), 3);
}
} // namespace
