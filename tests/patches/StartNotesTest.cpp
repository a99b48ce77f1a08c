// The notes a start keeps in the data folder for a later browser: at their bounds they read back
// whole, past them the oldest make room and are counted, and a note past its own bound is cut.
#include "patches/StartNotes.h"

#include "support/TemporaryXdgFolders.h"

#include <gtest/gtest.h>

namespace
{
TEST (StartNotes, AtTheirBoundsTheyReadBackWholeAndPastThemTheOldestMakeRoom)
{
    const vorda::test::TemporaryXdgFolders folders;
    const auto file = StartNotes::fileBeside (folders.root.getChildFile ("Data/data.tavrin"));
    const auto madeAt = juce::Time (2026, 11, 16, 20, 15);

    // As many notes as are kept, then one more.
    for (int i = 0; i < StartNotes::mostNotes; ++i)
        ASSERT_TRUE (StartNotes::add (file, "note " + juce::String (i), madeAt));
    auto kept = StartNotes::read (file);
    ASSERT_EQ (kept.notes.size(), static_cast<size_t> (StartNotes::mostNotes));
    EXPECT_EQ (kept.notes.front().text, "note 0");
    EXPECT_EQ (kept.dropped, 0);
    ASSERT_TRUE (StartNotes::add (file, "one more", madeAt));
    kept = StartNotes::read (file);
    ASSERT_EQ (kept.notes.size(), static_cast<size_t> (StartNotes::mostNotes));
    EXPECT_EQ (kept.notes.front().text, "note 1");
    EXPECT_EQ (kept.notes.back().text, "one more");
    EXPECT_EQ (kept.dropped, 1);
    EXPECT_TRUE (StartNotes::describe (kept).endsWith (
        "1 older note(s) of earlier starts could not be kept, as there were more than the data folder keeps."));

    // Notes of the most bytes, in letters of four bytes each: those kept read back whole.
    ASSERT_TRUE (file.deleteFile());
    const auto longest =
        juce::String::repeatedString (juce::String::charToString (0x1F3B9), StartNotes::mostNoteBytes / 4);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (StartNotes::add (file, longest, madeAt));
    kept = StartNotes::read (file);
    ASSERT_FALSE (kept.notes.empty());
    EXPECT_EQ (static_cast<int> (kept.notes.size()) + kept.dropped, 3);
    for (const auto& note : kept.notes)
        EXPECT_EQ (note.text, longest);

    // A note one letter longer is cut to the bound.
    ASSERT_TRUE (StartNotes::add (file, longest + "x", madeAt));
    kept = StartNotes::read (file);
    EXPECT_LE (static_cast<int> (kept.notes.back().text.getNumBytesAsUTF8()), StartNotes::mostNoteBytes);
    EXPECT_TRUE (kept.notes.back().text.endsWith ("..."));
    EXPECT_EQ (StartNotes::withTimeOfStart ("x", madeAt), "(16 Dec 2026, 20:15) x");
}

// A note goes once a browser has shown it, and only that one: a note another start added meanwhile
// stays. A file that is not whole counts as no notes, and the next note replaces it.
TEST (StartNotes, ShownNotesGoAndOthersStay)
{
    const vorda::test::TemporaryXdgFolders folders;
    const auto file = StartNotes::fileBeside (folders.root.getChildFile ("Data/data.tavrin"));
    ASSERT_TRUE (StartNotes::add (file, "shown", juce::Time::getCurrentTime()));
    const auto shown = StartNotes::read (file);
    ASSERT_TRUE (StartNotes::add (file, "added meanwhile", juce::Time::getCurrentTime()));

    ASSERT_TRUE (StartNotes::remove (file, {shown.notes[0].id}, shown.dropped));
    const auto left = StartNotes::read (file);
    ASSERT_EQ (left.notes.size(), 1u);
    EXPECT_EQ (left.notes[0].text, "added meanwhile");
    ASSERT_TRUE (StartNotes::remove (file, {left.notes[0].id}, 0));
    EXPECT_FALSE (file.exists());

    ASSERT_TRUE (file.replaceWithText ("damaged"));
    EXPECT_TRUE (StartNotes::read (file).notes.empty());
    ASSERT_TRUE (StartNotes::add (file, "after the damage", juce::Time::getCurrentTime()));
    EXPECT_EQ (StartNotes::read (file).notes.size(), 1u);
}

// The count of older notes that made room goes down by what a browser said of it once the musician
// took it in, and only by that: what was dropped after the browser read the notes is said next time,
// and once nothing is left to say the file goes.
TEST (StartNotes, TheCountOfDroppedNotesGoesDownByWhatWasShown)
{
    const vorda::test::TemporaryXdgFolders folders;
    const auto file = StartNotes::fileBeside (folders.root.getChildFile ("Data/data.tavrin"));
    for (int i = 0; i <= StartNotes::mostNotes; ++i)
        ASSERT_TRUE (StartNotes::add (file, "note " + juce::String (i), juce::Time::getCurrentTime()));
    const auto shown = StartNotes::read (file);
    ASSERT_EQ (shown.dropped, 1);
    ASSERT_TRUE (StartNotes::add (file, "added meanwhile", juce::Time::getCurrentTime()));
    ASSERT_EQ (StartNotes::read (file).dropped, 2) << "one more made room";

    juce::StringArray shownIds;
    for (const auto& note : shown.notes)
        shownIds.add (note.id);
    ASSERT_TRUE (StartNotes::remove (file, shownIds, shown.dropped));
    const auto left = StartNotes::read (file);
    ASSERT_EQ (left.notes.size(), 1u);
    EXPECT_EQ (left.notes[0].text, "added meanwhile");
    EXPECT_EQ (left.dropped, 1) << "the one dropped after the notes were shown";

    ASSERT_TRUE (StartNotes::remove (file, {left.notes[0].id}, left.dropped));
    EXPECT_FALSE (file.exists());
}
} // namespace
