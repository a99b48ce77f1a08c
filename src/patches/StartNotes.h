// What a start did that the musician must hear of (the patches its rescan no longer lists, factory
// patches it could not write), kept in ".start-notes" in the data folder until a browser has shown
// them: a start that rescans where no browser is shown (a host creating the plug-in to scan it or to
// open a project without its editor, the standalone played and closed from the strip) leaves them
// for the first browser shown in any later run or instance. Each note keeps the time of its start.
// Any thread; the file is read and replaced whole under the data folder's lock for it, so instances
// and processes take turns.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace StartNotes
{
// The notes kept at most, and the most bytes of one note and of all. A start writes at most a few,
// each within some 450 KB (a hundred patches named with their paths of the longest length); past
// the bounds the oldest go first, and are counted.
constexpr int mostNotes = 64;
constexpr int mostNoteBytes = 1024 * 1024;
constexpr juce::int64 mostFileBytes = 8 * 1024 * 1024;

struct Note
{
    juce::String id;
    juce::Time madeAt;
    juce::String text;
};

struct Kept
{
    std::vector<Note> notes;
    int dropped = 0; // older notes that made room for newer ones
};

// ".start-notes" beside the global data file.
juce::File fileBeside (const juce::File& globalDataFile);

// A file that is there but cannot be read whole (damaged, past the bounds, a pipe) is never written
// over by any of the three below: it is kept aside as ".start-notes.bad" in its folder, and a note
// in its place says so (when it cannot be moved aside, nothing is written and the file stays).

// Adds the note (cut to mostNoteBytes). False when the file could not be written: the caller keeps
// the note for its own browser.
bool add (const juce::File& file, const juce::String& text, juce::Time madeAt);
// The notes kept, oldest first; none when the file is missing. Of a file that cannot be read and
// cannot be moved aside, a note (of no id) that says so.
Kept read (const juce::File& file);
// Takes out the notes of these ids (a browser showed them) and forgets `droppedShown` of the count
// of dropped ones. The file goes once nothing is left in it.
bool remove (const juce::File& file, const juce::StringArray& ids, int droppedShown);

// A note as a browser says it: "(16 Dec 2026, 20:15) " and its text.
juce::String withTimeOfStart (const juce::String& text, juce::Time madeAt);
// The notes as a browser says them: each with the time of its start, and how many older ones could
// not be kept.
juce::String describe (const Kept& kept);
} // namespace StartNotes
