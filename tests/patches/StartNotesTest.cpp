// The notes a start keeps in the data folder for a later browser: at their bounds they read back
// whole, past them the oldest make room and are counted, and a note past its own bound is cut.
#include "patches/StartNotes.h"

#include "patches/MessageNames.h"
#include "support/TemporaryXdgFolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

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
        "1 older note of an earlier start could not be kept, as there were more than the data folder keeps."));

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
// stays.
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
}

// A notes file that cannot be read (damaged, or a pipe in its place), met by a start adding its note,
// by a browser reading the notes or by its OK taking them out, is never written over: it is kept as
// ".start-notes.bad" beside, and a note in its place says so until the musician has taken it in.
TEST (StartNotes, AFileThatCannotBeReadIsKeptAsideAndSaid)
{
    const vorda::test::TemporaryXdgFolders folders;
    const auto file = StartNotes::fileBeside (folders.root.getChildFile ("Data/data.tavrin"));
    const auto kept = file.getSiblingFile (".start-notes.bad");
    const std::pair<const char*, std::function<void()>> damages[] = {
        {"not a notes file", [&] { ASSERT_TRUE (file.replaceWithText ("damaged")); }},
        {"a pipe", [&] { ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0); }},
    };
    const std::pair<const char*, std::function<void()>> meetings[] = {
        {"a start's note", [&] { EXPECT_TRUE (StartNotes::add (file, "after the damage", juce::Time())); }},
        {"a browser's reading", [&] { StartNotes::read (file); }},
        {"a browser's OK", [&] { EXPECT_TRUE (StartNotes::remove (file, {"some id"}, 0)); }},
    };
    for (const auto& [damage, makeDamage] : damages)
        for (const auto& [meeting, meet] : meetings)
        {
            SCOPED_TRACE (juce::String (damage) + ", met by " + meeting);
            ASSERT_TRUE (file.getParentDirectory().deleteRecursively());
            ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            makeDamage();
            meet();

            EXPECT_TRUE (kept.exists()) << "what the file held is kept";
            const auto notes = StartNotes::read (file);
            ASSERT_FALSE (notes.notes.empty());
            EXPECT_EQ (notes.notes[0].text, "The notes that earlier starts left could not be read; their file is "
                                            "kept as " +
                                                MessageNames::quotedPath (kept) + ".");
            const bool added = juce::String (meeting) == "a start's note";
            ASSERT_EQ (notes.notes.size(), added ? 2u : 1u);
            if (added)
                EXPECT_EQ (notes.notes[1].text, "after the damage");

            // Said until taken in, and then gone; the kept file stays.
            ASSERT_TRUE (StartNotes::remove (file, {notes.notes[0].id}, 0));
            EXPECT_EQ (StartNotes::read (file).notes.size(), added ? 1u : 0u);
            EXPECT_TRUE (kept.exists());
        }
}

// A notes file found unreadable again, after one was kept aside, is kept beside the first under the
// next free name: what each held stays, and the note says where the new one went.
TEST (StartNotes, ASecondFileThatCannotBeReadIsKeptBesideTheFirst)
{
    const vorda::test::TemporaryXdgFolders folders;
    const auto file = StartNotes::fileBeside (folders.root.getChildFile ("Data/data.tavrin"));
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    const juce::StringArray damages{"first damage", "second damage"};
    const juce::StringArray keptAs{".start-notes.bad", ".start-notes.bad2"};
    for (int i = 0; i < damages.size(); ++i)
    {
        ASSERT_TRUE (file.replaceWithText (damages[i]));
        const auto notes = StartNotes::read (file);
        ASSERT_EQ (notes.notes.size(), 1u);
        EXPECT_EQ (notes.notes[0].text, "The notes that earlier starts left could not be read; their file is kept as " +
                                            MessageNames::quotedPath (file.getSiblingFile (keptAs[i])) + ".");
    }
    for (int i = 0; i < damages.size(); ++i)
        EXPECT_EQ (file.getSiblingFile (keptAs[i]).loadFileAsString(), damages[i]) << keptAs[i];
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

// The notes that made room are counted, the count agreeing with its noun.
TEST (StartNotes, TheCountOfDroppedNotesAgreesWithItsNounForOneAndForSeveral)
{
    struct Case
    {
        int dropped;
        const char* said;
    };
    const Case cases[] = {
        {1, "1 older note of an earlier start could not be kept, as there were more than the data folder keeps."},
        {2, "2 older notes of earlier starts could not be kept, as there were more than the data folder keeps."},
    };
    for (const auto& c : cases)
    {
        StartNotes::Kept kept;
        kept.dropped = c.dropped;
        EXPECT_EQ (StartNotes::describe (kept), c.said);
    }
}
} // namespace
